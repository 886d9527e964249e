#include "platform/host/FrameClock.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/cdvd/CdClock.h"
#include "platform/kernel/Timer.h"

namespace host {
namespace {

using SharedHook = std::shared_ptr<const FrameHook>;

struct SFrameClock {
    std::mutex mu;
    // Shared, so that a frame's walk holds the hooks it runs without
    // copying them: a hook removed meanwhile still runs to its end.
    std::vector<std::pair<uint32_t, SharedHook>> hooks;
    // The walk's list, kept from frame to frame so that passing a frame
    // allocates nothing; a walk that starts while another has it (a hook
    // that passes a frame) takes a list of its own.
    std::vector<SharedHook> walk;
    bool walking = false;
    uint32_t nextId = 1;
    uint64_t frames = 0;
    uint32_t stepMs = 0;
    uint32_t stepHook = 0;
    // Time of the fixed-step clock since it started.
    uint64_t elapsedNs = 0;
};

// Outside the clock's lock: a halt may come while a thread holds it.
std::atomic<bool> g_hooksEnded{false};

SFrameClock& Clock()
{
    static SFrameClock* clock = new SFrameClock;  // hooks may run during exit
    return *clock;
}

uint8_t ToBcd(int value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

uint64_t ElapsedNs()
{
    SFrameClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mu);
    return clock.elapsedNs;
}

int32_t ReadFixedDate(CdClockBytes& bytes)
{
    std::tm start{};
    start.tm_year = int(kFixedClockDate.year) - 1900;
    start.tm_mon = int(kFixedClockDate.month) - 1;
    start.tm_mday = int(kFixedClockDate.day);
    start.tm_hour = int(kFixedClockDate.hour);
    start.tm_min = int(kFixedClockDate.minute);
    start.tm_sec = int(kFixedClockDate.second);
    const std::time_t now = timegm(&start) + std::time_t(ElapsedNs() / 1000000000u);
    std::tm parts{};
    if (!gmtime_r(&now, &parts)) return 0;
    bytes = {ToBcd(parts.tm_sec), ToBcd(parts.tm_min), ToBcd(parts.tm_hour),
             ToBcd(parts.tm_mday), ToBcd(parts.tm_mon + 1), ToBcd(parts.tm_year % 100)};
    return 1;
}

}  // namespace

std::optional<uint32_t> ReadFrameStepMs()
{
    const char* value = std::getenv(kFrameStepSetting);
    if (!value || !*value) return 0u;
    const char* end = value + std::strlen(value);
    uint32_t ms = 0;
    const auto parsed = std::from_chars(value, end, ms);
    if (parsed.ec != std::errc() || parsed.ptr != end || ms < 1 || ms > kMaxFrameStepMs) return std::nullopt;
    return ms;
}

uint32_t AddFrameHook(FrameHook hook)
{
    SFrameClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mu);
    const uint32_t id = clock.nextId++;
    clock.hooks.emplace_back(id, std::make_shared<const FrameHook>(std::move(hook)));
    return id;
}

void RemoveFrameHook(uint32_t id)
{
    SFrameClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mu);
    std::erase_if(clock.hooks, [id](const auto& entry) { return entry.first == id; });
}

void NotifyFrameShown()
{
    if (g_hooksEnded.load(std::memory_order_acquire)) return;
    SFrameClock& clock = Clock();
    std::vector<SharedHook> own;
    std::vector<SharedHook>* hooks = &own;
    uint64_t frame = 0;
    {
        std::lock_guard<std::mutex> lock(clock.mu);
        frame = clock.frames++;
        if (!clock.walking) {
            clock.walking = true;
            hooks = &clock.walk;
        }
        hooks->reserve(clock.hooks.size());
        for (const auto& entry : clock.hooks) hooks->push_back(entry.second);
    }
    // The hooks removed meanwhile end with this walk, not the next frame's,
    // and the kept list is given back even when a hook throws.
    struct SWalkEnd {
        SFrameClock& clock;
        std::vector<SharedHook>& hooks;
        ~SWalkEnd()
        {
            hooks.clear();
            if (&hooks != &clock.walk) return;
            std::lock_guard<std::mutex> lock(clock.mu);
            clock.walking = false;
        }
    } end{clock, *hooks};
    // Run outside the lock: a hook may add or remove hooks.
    for (const SharedHook& hook : end.hooks) (*hook)(frame);
}

void NotifyFrameRun(uint64_t passedAtStart)
{
    if (CountFramesPassed() == passedAtStart) NotifyFrameShown();
}

void EndFrameHooks() { g_hooksEnded.store(true, std::memory_order_release); }

uint64_t CountFramesPassed()
{
    SFrameClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mu);
    return clock.frames;
}

void StartFrameStepClock(uint32_t ms)
{
    SFrameClock& clock = Clock();
    uint32_t oldHook = 0;
    {
        std::lock_guard<std::mutex> lock(clock.mu);
        oldHook = std::exchange(clock.stepHook, 0);
        clock.stepMs = ms;
        clock.elapsedNs = 0;
    }
    if (oldHook != 0) RemoveFrameHook(oldHook);
    if (ms == 0) {
        SetKernelClockSource(nullptr);
        SetCdClockSource(nullptr);
        return;
    }
    SetKernelClockSource([] { return ElapsedNs() / kKernelNanosecondsPerTick; });
    SetCdClockSource(ReadFixedDate);
    const uint32_t id = AddFrameHook([ms](uint64_t) {
        SFrameClock& c = Clock();
        std::lock_guard<std::mutex> lock(c.mu);
        c.elapsedNs += uint64_t(ms) * 1000000u;
    });
    std::lock_guard<std::mutex> lock(clock.mu);
    clock.stepHook = id;
}

uint32_t GetFrameStepMs()
{
    SFrameClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mu);
    return clock.stepMs;
}

void ResetFrameClock()
{
    StartFrameStepClock(0);
    g_hooksEnded.store(false, std::memory_order_release);
    SFrameClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mu);
    clock.hooks.clear();
    clock.frames = 0;
}

}  // namespace host
