#pragma once
// The I/O processor's kernel as its modules see it: threads, semaphores,
// event flags, delays, interrupt switches and the console. The I/O processor
// was one CPU, so exactly one of its threads runs at a time: a thread holds
// the CPU until it blocks (wait, delay, sleep, exit) or a kernel call finds a
// thread of better priority (a lower number) ready, and the ready thread of
// best priority, first come first served within a priority, runs next. A
// thread that spins without kernel calls keeps the CPU.
//
// Threads of the main program, the IEEE 1394 host and tests are not I/O-
// processor threads: they may call the calls that do not block (signal,
// set, create ...), which then act like an interrupt, and reach the CPU for
// longer work through RunIopInterrupt. Time comes from a clock that tests
// replace with a virtual one; ResetIopKernel ends every thread.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace iop {

// Kernel results (negative) and the calls' success value.
enum : int32_t {
    KE_OK = 0,
    KE_ERROR = -1,
    KE_ILLEGAL_CONTEXT = -100,
    KE_NO_MEMORY = -400,
    KE_ILLEGAL_ENTRY = -402,
    KE_ILLEGAL_PRIORITY = -403,
    KE_UNKNOWN_THID = -407,
    KE_UNKNOWN_SEMID = -408,
    KE_UNKNOWN_EVFID = -409,
    KE_DORMANT = -413,
    KE_NOT_DORMANT = -414,
    KE_CAN_NOT_WAIT = -416,
    KE_RELEASE_WAIT = -418,
    KE_SEMA_ZERO = -419,
    KE_SEMA_OVF = -420,
    KE_EVF_COND = -421,
    KE_EVF_ILPAT = -423,
    KE_WAIT_DELETE = -425,
};

// Thread attribute of the modules' threads: a thread whose code is C
// (0x2000000), the only kind the modules make.
constexpr uint32_t TH_C = 0x02000000;
constexpr int32_t kLowestPriority = 127;
constexpr int32_t kHighestPriority = 1;

struct iop_thread_t {
    uint32_t attr = TH_C;
    uint32_t option = 0;
    void (*thread)(void* arg) = nullptr;
    int32_t stacksize = 0x800;
    int32_t priority = 64;
};

// Thread status and wait type as ReferThreadStatus answers them.
enum : int32_t { THS_RUN = 1, THS_READY = 2, THS_WAIT = 4, THS_SUSPEND = 8, THS_WAITSUSPEND = 12, THS_DORMANT = 16 };
enum : int32_t { TSW_SLEEP = 1, TSW_DELAY = 2, TSW_SEMA = 3, TSW_EVENTFLAG = 4, TSW_MBX = 5, TSW_VPL = 6, TSW_FPL = 7 };

struct iop_thread_info_t {
    uint32_t attr, option;
    int32_t status;
    int32_t stackSize;          // threads here run on host stacks: the size asked for
    int32_t initPriority, currentPriority;
    int32_t waitType;           // 0 when not waiting
    int32_t waitId;             // the semaphore or event flag waited on
    int32_t wakeupCount;
};

struct iop_sema_t {
    uint32_t attr = 0;
    uint32_t option = 0;
    int32_t initial = 0;
    int32_t max = 1;
};

struct iop_sema_info_t {
    uint32_t attr, option;
    int32_t initial, max, current, numWaitThreads;
};

struct iop_event_t {
    uint32_t attr = 0;
    uint32_t option = 0;
    uint32_t bits = 0;  // initial pattern
};

// WaitEventFlag modes: all bits or any bit; on success clear the whole
// pattern (WEF_CLEAR) or only the bits waited for (WEF_CLEARPAT).
enum : uint32_t { WEF_AND = 0x00, WEF_OR = 0x01, WEF_CLEAR = 0x10, WEF_CLEARPAT = 0x20 };

// Host threads the I/O processor's threads run on, started ahead when the
// kernel is made (or sooner, by the program): as many as the boot of the
// disc's modules keeps busy at once (its services, the modules' threads, the
// interrupt thread), so that none of them waits for a new host thread's
// first turn, which on a busy machine takes milliseconds.
constexpr size_t kBootHostThreads = 10;

// Threads. CreateThread answers an ID above 0 or a negative result; a
// thread returning from its function (or calling ExitThread) goes dormant
// and may be started again.
int32_t CreateThread(const iop_thread_t* param);
int32_t DeleteThread(int32_t thid);
int32_t StartThread(int32_t thid, void* arg);
// Ends another thread at once and leaves it dormant, so that DeleteThread
// may follow. KE_UNKNOWN_THID, KE_DORMANT, or KE_ILLEGAL_CONTEXT for the
// caller itself.
int32_t TerminateThread(int32_t thid);
[[noreturn]] void ExitThread();
int32_t GetThreadId();               // the calling I/O-processor thread, or KE_ILLEGAL_CONTEXT
int32_t GetThreadPriority(int32_t thid);
int32_t ChangeThreadPriority(int32_t thid, int32_t priority);  // thid 0: the caller
// thid 0: the caller. KE_UNKNOWN_THID, or KE_ILLEGAL_CONTEXT from an
// interrupt handler.
int32_t ReferThreadStatus(int32_t thid, iop_thread_info_t* info);
// 0: the caller's priority. Rotating the caller's own priority with no
// other thread of it ready waits until the clock's next whole millisecond.
int32_t RotateThreadReadyQueue(int32_t priority);
// The host's addition: the calling thread expects its waits to end within
// microseconds (a remote-call server between the calls of a burst), so each
// of its waits for the CPU polls briefly before sleeping. Outside an I/O-
// processor thread it does nothing.
void PollBeforeSleeping();
// The host's addition, for a caller outside the I/O processor that would
// signal the semaphore and then wait for what the waiting thread does next:
// when the thread thid is the semaphore's first waiter and the signal would
// hand it the free CPU at once (no thread running or ready, no interrupt
// waiting), the calling host thread takes the thread's place instead of
// waking its host thread: the thread leaves its wait holding the CPU,
// afterWait runs as that thread (what the thread does when its wait ends,
// up to its next wait on the same semaphore), and the thread then waits on
// the semaphore again (or goes on at once on its own host thread when the
// semaphore was signalled meanwhile). Every kernel call of afterWait acts
// for the thread, blocking and yielding included. Saves the two hand-offs
// between host threads, each of which waits for a free host processor on a
// busy machine. False, with nothing done, when the conditions do not hold.
bool RunSemaWaiterInPlace(int32_t semid, int32_t thid, const std::function<void()>& afterWait);
// The same for a thread that a signal of the semaphore has already woken
// and given the CPU, while its own host thread has still to go on: a caller
// that signalled without waiting and then waits for what the thread does
// takes its place. False, with nothing done, when that does not hold.
bool RunWokenSemaWaiterInPlace(int32_t semid, int32_t thid, const std::function<void()>& afterWait);
int32_t DelayThread(uint32_t usec);
int32_t SleepThread();
int32_t WakeupThread(int32_t thid);
int32_t iWakeupThread(int32_t thid);
int32_t ReleaseWaitThread(int32_t thid);

// Semaphores: a signal beyond the maximum count fails with KE_SEMA_OVF.
int32_t CreateSema(const iop_sema_t* param);
int32_t DeleteSema(int32_t semid);
int32_t SignalSema(int32_t semid);
int32_t iSignalSema(int32_t semid);
int32_t WaitSema(int32_t semid);
int32_t PollSema(int32_t semid);     // KE_SEMA_ZERO when it would block
int32_t ReferSemaStatus(int32_t semid, iop_sema_info_t* info);

// Event flags. ClearEventFlag keeps only the given bits (pattern &= bits).
int32_t CreateEventFlag(const iop_event_t* param);
int32_t DeleteEventFlag(int32_t evfid);
int32_t SetEventFlag(int32_t evfid, uint32_t bits);
int32_t iSetEventFlag(int32_t evfid, uint32_t bits);
int32_t ClearEventFlag(int32_t evfid, uint32_t bits);
int32_t iClearEventFlag(int32_t evfid, uint32_t bits);
int32_t WaitEventFlag(int32_t evfid, uint32_t bits, uint32_t mode, uint32_t* result);
int32_t PollEventFlag(int32_t evfid, uint32_t bits, uint32_t mode, uint32_t* result);
uint32_t ReferEventFlagPattern(int32_t evfid);  // test seam: the current pattern

// Interrupts. The CPU switch only records its state (nothing interrupts a
// running thread here); the per-line switches are kept for tests to read.
int32_t CpuEnableIntr();
int32_t CpuDisableIntr();
int32_t CpuSuspendIntr(int32_t* state);
int32_t CpuResumeIntr(int32_t state);
int32_t EnableIntr(int32_t irq);
int32_t DisableIntr(int32_t irq, int32_t* result);
bool IsIntrEnabled(int32_t irq);
bool QueryIntrContext();            // true inside RunIopInterrupt
void FlushDcache();

// Console output (stdio): kept for tests to read, echoed to the standard
// error when echo is on (ZOV_IOP_ECHO=1 in the environment, or SetIopEcho).
int32_t Kprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t Kvprintf(const char* format, va_list args);
std::string TakeIopConsole();       // everything printed since the last take
void SetIopEcho(bool echo);

// Runs fn with the CPU held, as an interrupt handler runs: the running
// thread gives the CPU up at its next kernel call, fn runs, and then the
// ready thread of best priority goes on. From an I/O-processor thread fn
// runs at once. fn must not block.
void RunIopInterrupt(const std::function<void()>& fn);

// RunIopInterrupt for a caller that must not wait for the CPU: fn runs only
// when the CPU is free and no interrupt waits; false, with nothing done,
// otherwise.
bool TryRunIopInterrupt(const std::function<void()>& fn);

// The host's addition for a caller outside the I/O processor that steps its
// clock and waits for the processor to settle after each step (the sound
// clock): piece runs at once and then each time the processor has settled
// (no thread running or ready, no interrupt, no delay due), until it
// answers false, and the call then returns. A piece must not wait for the
// processor itself: it answers true to be run again at the next quiet
// point. Pieces run one at a time, as a caller outside the processor, on
// the calling thread or on the host thread of a thread whose wait just left
// the processor settled, which is about to sleep anyway: a step that
// readies that same thread again then costs no host thread a wake-up. So a
// piece must not take a lock that a thread may hold across a kernel call.
// When the processor has not settled settleTimeoutMs after the last piece,
// the next runs regardless and the call answers false. Must not be called
// from an I/O-processor thread.
bool RunWhenIopSettles(const std::function<bool()>& piece, uint32_t settleTimeoutMs);

// The clock. The real clock follows the host's monotonic time. The virtual
// clock only moves by AdvanceIopClock, or, with autoAdvance, jumps to the
// next expiring delay whenever no thread is ready, so delays cost no real
// time and their order stays exact.
void UseRealIopClock();
void UseVirtualIopClock(bool autoAdvance);
void AdvanceIopClock(uint64_t usec);
uint64_t GetIopTimeMicros();

// Test seams: number of threads that exist, number waiting for the CPU, and
// whether every thread is blocked (nothing ready, nothing running).
int32_t CountIopThreads();
bool IsIopIdle();
// Whether the processor is quiet and holds() answers true at one and the
// same moment: holds runs under the kernel's lock, so nothing the processor
// does can come between the two (it must not call the kernel).
bool IsIopIdleWhile(bool (*holds)());
// Blocks the calling (non-I/O-processor) thread until no I/O-processor
// thread is ready or running and no delay is due: the quiet point tests
// wait for. Answers false when that does not happen within timeoutMs of real
// time.
bool WaitIopIdle(uint32_t timeoutMs = 5000);

// Ends every thread (a thread blocked in a kernel call, or reaching its next
// one, leaves its function) and the kernel's timer thread, and joins them:
// what the process does before it ends, so that no thread runs on into
// objects the exit destroys. Semaphores and event flags stay. Must not be
// called from an I/O-processor thread.
void EndIopThreads();
// Ends every thread as above, forgets semaphores and event flags, empties
// the console, and leaves the clock as it is. Must not be called from an
// I/O-processor thread.
void ResetIopKernel();

}  // namespace iop
