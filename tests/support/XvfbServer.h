#pragma once
// An X server of a test's (or a benchmark's) own, on a display number it
// picks free itself, ended with the object; and the search path's programs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

// A program on the search path, or empty.
inline std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

class CXvfb {
public:
    CXvfb() = default;
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;
    ~CXvfb() { Stop(); }

    // The server program given, its screen width x height at 24 bits.
    bool Start(const std::string& program, const std::string& screen = "1600x1200x24")
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        // No reset when the last client leaves: the server refuses a client
        // that connects while it resets (a test's xdotool leaving as the
        // game connects, or SDL's probe of the display just before its own
        // connection).
        std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                                         "-noreset"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            mPid = 0;
            return false;
        }
        // The server writes its display number once it takes connections.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        mDisplay = ":" + number;
        return true;
    }
    // Ends the server (signal: SIGTERM, or SIGKILL as a crash would).
    void Stop(int signal = SIGTERM)
    {
        if (mPid <= 0) return;
        const pid_t pid = mPid;
        kill(mPid, signal);
        waitpid(mPid, nullptr, 0);
        mPid = 0;
        // A server killed outright leaves its lock and socket: the next
        // server to start, another test's perhaps at the same moment, would
        // take them for stale and the two could race for the number. Only
        // a lock that still names the dead server goes, with its socket.
        if (signal == SIGKILL && mDisplay.size() > 1) {
            const std::string number = mDisplay.substr(1), lock = "/tmp/.X" + number + "-lock";
            char text[32] = {};
            const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
            if (fd >= 0) close(fd);
            if (got > 0 && std::atoi(text) == pid) {
                unlink(("/tmp/.X11-unix/X" + number).c_str());
                unlink(lock.c_str());
            }
        }
    }
    const std::string& Display() const { return mDisplay; }
    pid_t Pid() const { return mPid; }

private:
    pid_t mPid = 0;
    std::string mDisplay;
};
