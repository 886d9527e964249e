#pragma once
// Runs a built program of this tree in a child process, as a user would
// from a shell: its own working directory, settings added to or taken out
// of the environment, optionally a file-size limit (with SIGXFSZ ignored, so
// writes past it fail instead of killing the program, unless told not to). Collects both
// streams and the exit code, and stops a program that outlives the timeout.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SProgramRun {
    int exitCode = -1;       // -1 when the program did not exit by itself
    int signal = 0;          // the signal that ended it, if one did
    bool timedOut = false;
    bool killed = false;     // by killWhen
    double seconds = 0.0;
    std::string out;
    std::string err;
};

struct SProgramOptions {
    std::filesystem::path workingDirectory;  // empty: the test's own
    // Value: set it; nullopt: remove it from the environment.
    std::map<std::string, std::optional<std::string>> environment;
    uint64_t fileSizeLimit = 0;               // 0: none
    // Under the limit the program starts with SIGXFSZ ignored (a tool's write
    // past it then fails), or, false, as a shell's ulimit -f leaves it.
    bool ignoreFileSizeSignal = true;
    uint64_t addressSpaceLimit = 0;           // bytes; 0: none
    double timeoutSeconds = 60.0;  // a hang guard, generous for loaded machines
    // Asked about every 20 ms while the program runs: true kills it outright
    // (SIGKILL), as a power cut would stop it.
    std::function<bool()> killWhen;
};

// The path of a program built in this tree ("packtool", "flightgame").
std::filesystem::path BuiltProgram(const std::string& name);

SProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const SProgramOptions& options = {});

// Every file and directory under root, as paths relative to it, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& root);
