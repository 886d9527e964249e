// Scratch directories of a fuzz target's own under the temporary
// directory, named after the target and the process, removed when the
// process exits (a run that crashes leaves them, beside its failing input).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::filesystem::path MakeFuzzScratch(const std::string& stem)
{
    // Made before the removal is registered, so it is still there when that runs.
    static std::vector<std::filesystem::path> made;
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            for (const std::filesystem::path& dir : made) std::filesystem::remove_all(dir, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    made.push_back(dir);
    return dir;
}
