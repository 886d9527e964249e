#include "platform/host/BriefSpin.h"

#include <time.h>

namespace host {

uint64_t SpinClockNanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

}  // namespace host
