// What the end-to-end scenarios read from a flightgame run: how many runs a
// scenario plays, and the lines of its log.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

extern "C" void __asan_init() __attribute__((weak));

namespace missionlog {

// The runs of a scenario: two side by side show that a run is the same
// every time. Under the sanitizers, whose programs run several times
// slower, one: a second run of the same input takes the same path through
// the code, so it adds nothing for them to find. The tests' own code is
// compiled without the sanitizers in every tree, so the running program is
// asked: AddressSanitizer's run-time library, linked into every program of
// the sanitizer tree, defines __asan_init.
inline size_t RunsOfAScenario() { return __asan_init != nullptr ? 1 : 2; }

inline size_t Occurrences(const std::string& log, const std::string& line)
{
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++count;
    return count;
}

// The milestones found in the log in their order; the first one missing
// ends the list, so a comparison names it.
inline std::vector<std::string> MilestonesInOrder(const std::string& log, const std::vector<std::string>& milestones)
{
    std::vector<std::string> found;
    size_t at = 0;
    for (const std::string& line : milestones) {
        const size_t where = log.find(line, at);
        if (where == std::string::npos) break;
        found.push_back(line);
        at = where + line.size();
    }
    return found;
}

// A normal run writes no warning and no error.
inline void ExpectNoWarnings(const std::string& log)
{
    EXPECT_EQ(Occurrences(log, "WARN:") + Occurrences(log, "ERR:"), 0u) << "warnings";
}

}  // namespace missionlog
