#pragma once
// The test-disc fixture: boots the game application headless in a child
// process as flightgame does, on the sample disc (data/disc) with the host
// root in a temporary directory, and runs it to exit or until the staged
// start-up has reached a given pulse count (then it shuts down as after
// "Quit"). Answers everything the run logged, both streams in the order
// written, the exit code and the files the run left under the host root.
// A run that outlives the timeout is killed.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CVoskarGame;

struct STestDiscRun {
    int exitCode = -1;  // -1 when the child did not exit by itself
    bool timedOut = false;
    std::string log;
    // Name (relative to the host root, '/' separated) to bytes.
    std::map<std::string, std::string> hostFiles;
};

// The start-up's last stage; a stop pulse past it counts the frames after
// the start-up on from it (kLastStartUpPulse + 10: the tenth frame after).
constexpr uint32_t kLastStartUpPulse = 430;

// How long a run may take before it is taken for hung and killed. A guard,
// not a figure: the sanitizer build on a loaded two-core machine takes a
// start-up several times as long as a quiet one (28 s seen for 550 pulses
// on a quiet machine).
constexpr unsigned kBootTestTimeoutSeconds = 300;

// stopAtPulse 0: run until the game ends by itself. A probe runs in the
// child once, at the end of the frame that reached stopAtPulse (before the
// shut-down); what it prints joins the log. beforeBoot runs in the child
// first of all, before the clocks start (settings of the child alone, a pad
// script, hooks on the frames).
STestDiscRun BootTestDisc(uint32_t stopAtPulse = 0, unsigned timeoutSeconds = kBootTestTimeoutSeconds,
                          const std::function<void(CVoskarGame&)>& probe = {},
                          const std::function<void()>& beforeBoot = {});

// The log's error lines, one a line: empty when the run logged no error.
std::string ErrorLines(const std::string& log);
// The lines of a log that start with the prefix ("WARN:" ...), each ended by
// a newline.
std::string LinesStartingWith(const std::string& log, const char* prefix);
