// Preloaded into flightgame by the start-up timer, for dynamically linked
// builds that do not mark the end of their start-up themselves: the program
// reads "ZOV_NO_PACING" once, right after the platform start-up returns, so
// the first such read marks the end of the start-up. Its CLOCK_MONOTONIC
// time (nanoseconds) goes to the descriptor named by ZOV_STARTUP_MARK_FD; a
// build that marks itself has written its own mark first, which the timer
// takes. A statically linked program loads no preloaded library.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
using Getenv = char* (*)(const char*);
bool g_marked = false;
// Looked up on first use, without a guarded static (the library needs
// nothing of the C++ runtime).
Getenv g_real = nullptr;
}  // namespace

extern "C" char* getenv(const char* name)
{
    if (!g_real) g_real = reinterpret_cast<Getenv>(dlsym(RTLD_NEXT, "getenv"));
    const Getenv real = g_real;
    if (!g_marked && std::strcmp(name, "ZOV_NO_PACING") == 0) {
        g_marked = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const char* fdText = real ? real("ZOV_STARTUP_MARK_FD") : nullptr;
        if (fdText) {
            char line[32];
            const int n = std::snprintf(line, sizeof line, "%lld\n",
                                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            if (n > 0 && write(std::atoi(fdText), line, size_t(n)) < 0) {
                // The timer sees no mark and says so.
            }
        }
    }
    return real ? real(name) : nullptr;
}
