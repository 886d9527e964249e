#include "platform/host/BriefSpin.h"

#include <pthread.h>
#include <time.h>

namespace host {

uint64_t SpinClockNanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void MakeMutexAdaptive(std::mutex& mutex)
{
#if defined(__GLIBC__) && defined(PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP)
    // The standard mutex is the C library's default mutex, so it can be set
    // up again, unused, as the adaptive kind.
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return;
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP) == 0) {
        pthread_mutex_destroy(mutex.native_handle());
        pthread_mutex_init(mutex.native_handle(), &attr);
    }
    pthread_mutexattr_destroy(&attr);
#else
    (void)mutex;
#endif
}

}  // namespace host
