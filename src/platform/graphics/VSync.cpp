#include "platform/graphics/VSync.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/kernel/Timer.h"

namespace {

// One NTSC field in timer ticks.
constexpr uint64_t kTicksPerField = 1000000000ull / 60 / kKernelNanosecondsPerTick;

std::mutex g_mu;
std::function<void()> g_wait;
std::atomic<uint64_t> g_count{0};

void WaitForNextField()
{
    const uint64_t next = (KernelClockTicks() / kTicksPerField + 1) * kTicksPerField;
    for (uint64_t now = KernelClockTicks(); now < next; now = KernelClockTicks()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds((next - now) * kKernelNanosecondsPerTick));
    }
}

}  // namespace

void WaitVSync()
{
    ++g_count;
    std::function<void()> wait;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        wait = g_wait;
    }
    if (wait)
        wait();
    else
        WaitForNextField();
}

void SetVSyncWait(std::function<void()> wait)
{
    std::lock_guard<std::mutex> lock(g_mu);
    g_wait = std::move(wait);
}

uint64_t GetVSyncWaitCount() { return g_count; }
