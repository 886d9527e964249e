#pragma once
// A child process stopped by a signal while it waits: the child, with core
// files off (SIGQUIT's own action would leave one), runs `child` with the
// write end of a pipe, tells through it what it has to, and waits to be
// stopped; the parent reads all it told, looks at what it needs to while
// the child waits (`meanwhile`, with what was told), then sends the signal
// and reaps it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

struct SSignalledChild {
    std::string told;  // what the child wrote before the signal
    int status = -1;   // its wait status
};

inline SSignalledChild RunChildUntilSignalled(const std::function<void(int tellFd)>& child, int signalNumber,
                                              const std::function<void(const std::string& told)>& meanwhile = {})
{
    SSignalledChild result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        child(fds[1]);
        ::close(fds[1]);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.told.append(buffer, size_t(n));
    ::close(fds[0]);
    if (meanwhile) meanwhile(result.told);
    ::kill(pid, signalNumber);
    ::waitpid(pid, &result.status, 0);
    return result;
}
