#include "platform/kernel/Timer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include <time.h>

#include "platform/kernel/HandlerChain.h"

namespace {

constexpr uint64_t kCountRange = 0x10000;  // the count register is 16 bits wide

struct TimerState {
    std::recursive_mutex lock;
    std::function<uint64_t()> source;
    bool clockSeen = false;
    uint64_t lastTick = 0;
    uint64_t count = 0;
    uint32_t mode = 0;
    uint32_t compare = 0;
    uint32_t writes = 0;
    bool inInterrupt = false;
    bool failAdd = false;
    int32_t nextHandlerId = 1;
    std::map<int32_t, CHandlerChain<IntcHandler>> chains;
    std::map<int32_t, bool> enabled;
    // The chain being walked, kept from interrupt to interrupt (no walk
    // starts inside another: time stands still in a handler).
    std::vector<CHandlerChain<IntcHandler>::SEntry> walk;
};

TimerState& State()
{
    static TimerState state;
    return state;
}

uint64_t HostTicks()
{
    static const auto epoch = std::chrono::steady_clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - epoch);
    return static_cast<uint64_t>(ns.count()) / kKernelNanosecondsPerTick;
}

// Runs the chain of a cause as the interrupt controller would. The lock is
// held (recursively), so handlers may touch the timer registers.
void Deliver(TimerState& s, int32_t cause)
{
    if (!s.enabled[cause]) return;  // a masked cause's interrupts are lost
    s.inInterrupt = true;
    // A copy, so a handler that edits the chain does not disturb this walk.
    const auto& chain = s.chains[cause].Entries();
    s.walk.assign(chain.begin(), chain.end());
    CHandlerChain<IntcHandler>::Run(s.walk);
    s.inInterrupt = false;
}

// Brings the count register up to the clock, raising every compare match
// and overflow that happened on the way, in order.
void Advance(TimerState& s)
{
    if (s.inInterrupt) return;  // time stands still inside a handler
    const uint64_t now = s.source ? s.source() : HostTicks();
    if (!s.clockSeen) {
        s.clockSeen = true;
        s.lastTick = now;
    }
    uint64_t delta = now > s.lastTick ? now - s.lastTick : 0;
    s.lastTick = std::max(now, s.lastTick);
    if (!(s.mode & kTimerModeCountEnable)) return;
    while (delta > 0) {
        const uint64_t toOverflow = kCountRange - s.count;
        const uint64_t toCompare = s.count < s.compare ? s.compare - s.count : toOverflow + s.compare;
        const uint64_t step = std::min({delta, toOverflow, toCompare});
        s.count += step;
        delta -= step;
        if (s.count == kCountRange) {
            s.count = 0;
            s.mode |= kTimerModeOverflowFlag;
            if (s.mode & kTimerModeOverflowIntEnable) Deliver(s, kIntcTimer0);
        }
        if (step == toCompare) {
            s.mode |= kTimerModeCompareFlag;
            if (s.mode & kTimerModeZeroReturn) s.count = 0;
            if (s.mode & kTimerModeCompareIntEnable) Deliver(s, kIntcTimer0);
        }
    }
}

}  // namespace

void SetKernelClockSource(std::function<uint64_t()> source)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);  // time up to the switch belongs to the old source
    s.source = std::move(source);
    s.lastTick = s.source ? s.source() : HostTicks();
}

uint64_t HostClockTicks() { return HostTicks(); }

uint64_t HostThreadCpuNanoseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t KernelClockTicks()
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    return s.source ? s.source() : HostTicks();
}

uint32_t ReadTimer0Count()
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    return static_cast<uint32_t>(s.count);
}

void WriteTimer0Count(uint32_t value)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    s.count = value & (kCountRange - 1);
    ++s.writes;
}

uint32_t ReadTimer0Mode()
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    return s.mode;
}

void WriteTimer0Mode(uint32_t value)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    const uint32_t flags = kTimerModeCompareFlag | kTimerModeOverflowFlag;
    // Flag bits are cleared by writing 1 and kept by writing 0.
    s.mode = (value & ~flags) | (s.mode & flags & ~value);
    ++s.writes;
}

uint32_t ReadTimer0Compare()
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    return s.compare;
}

void WriteTimer0Compare(uint32_t value)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    s.compare = value & (kCountRange - 1);
    ++s.writes;
}

int32_t AddIntcHandler(int32_t cause, IntcHandler handler, int32_t position)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    if (s.failAdd || handler == nullptr) return -1;
    const int32_t id = s.nextHandlerId++;
    s.chains[cause].Add(id, handler, position);
    return id;
}

int32_t RemoveIntcHandler(int32_t cause, int32_t handlerId)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    return s.chains[cause].Remove(handlerId) ? 0 : -1;
}

int32_t EnableIntc(int32_t cause)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    if (s.enabled[cause]) return 0;
    s.enabled[cause] = true;
    return 1;
}

int32_t DisableIntc(int32_t cause)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    Advance(s);
    if (!s.enabled[cause]) return 0;
    s.enabled[cause] = false;
    return 1;
}

void SetAddIntcHandlerFailure(bool fail)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    s.failAdd = fail;
}

uint32_t GetIntcHandlerCount(int32_t cause)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    return static_cast<uint32_t>(s.chains[cause].Size());
}

bool IsIntcEnabled(int32_t cause)
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    return s.enabled[cause];
}

uint32_t GetTimer0WriteCount()
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    return s.writes;
}

void ResetKernelTimer()
{
    TimerState& s = State();
    std::lock_guard guard(s.lock);
    s.source = nullptr;
    s.clockSeen = false;
    s.lastTick = 0;
    s.count = 0;
    s.mode = 0;
    s.compare = 0;
    s.writes = 0;
    s.inInterrupt = false;
    s.failAdd = false;
    s.nextHandlerId = 1;
    s.chains.clear();
    s.enabled.clear();
}
