#pragma once
// The main program's kernel as its threads see it: threads, semaphores, the
// interrupt switch, the cache flush and DMA-completion handlers. The main
// processor was one CPU without time slices, so exactly one program thread
// runs at a time: it keeps the CPU until it waits on a semaphore, rotates
// its ready queue, ends, or starts or wakes a thread of better priority (a
// lower number); the ready thread of best priority, first come first served
// within a priority, runs next. Two threads of one priority therefore take
// turns exactly where they yield.
//
// The program's main thread is the host thread that first calls into this
// kernel (after a reset); it runs at priority 0, the best, and holds the CPU
// from that call on. Threads made here run on host threads of their own.
// Any other host thread (the I/O-processor stand-in's, a test's helper) is
// outside the program: it may signal semaphores and raise DMA completions,
// and the calls that would block answer -1 there.
//
// A DMA completion raised by a device (the graphics stand-in after each
// image draw and buffer swap) runs the channel's handlers on the next
// program thread to enter the kernel with interrupts enabled, as the
// interrupt would arrive at the CPU a moment after the transfer; while
// interrupts are disabled the completions wait for EI.
#include <cstdint>

namespace ee {

constexpr int32_t kMainThreadPriority = 0;
constexpr int32_t kLowestThreadPriority = 127;

struct ee_thread_t {
    void (*func)(void* arg) = nullptr;
    void* stack = nullptr;     // threads run on host stacks: kept for the status only
    int32_t stackSize = 0;
    void* gpReg = nullptr;
    int32_t initialPriority = 0;
    uint32_t attr = 0;
    uint32_t option = 0;
};

// Thread status as ReferThreadStatus answers it.
enum : int32_t { THS_RUN = 0x01, THS_READY = 0x02, THS_WAIT = 0x04, THS_DORMANT = 0x10 };
enum : int32_t { TSW_NONE = 0, TSW_SEMA = 2 };

struct ee_thread_status_t {
    int32_t status = 0;
    void (*func)(void* arg) = nullptr;
    void* stack = nullptr;
    int32_t stackSize = 0;
    void* gpReg = nullptr;
    int32_t initialPriority = 0;
    int32_t currentPriority = 0;
    uint32_t attr = 0;
    uint32_t option = 0;
    int32_t waitType = TSW_NONE;
    int32_t waitId = 0;
};

// Threads. Every call answers -1 when it fails. A thread whose function
// returns goes dormant and may be started again.
int32_t CreateThread(const ee_thread_t* param);  // the new ID; a function and a priority 0..127 are needed
int32_t StartThread(int32_t thid, void* arg);     // a dormant thread only
// Ends another thread at once (its function is left, its locals destroyed)
// and leaves it dormant. Not the caller itself.
int32_t TerminateThread(int32_t thid);
int32_t DeleteThread(int32_t thid);               // a dormant thread only, not the main thread
int32_t GetThreadId();                            // -1 outside the program
// thid 0: the caller. Answers the thread's status bits.
int32_t ReferThreadStatus(int32_t thid, ee_thread_status_t* status);
// Moves the first ready thread of the priority to the end of its queue;
// when the caller runs at that priority, it goes behind the others of it,
// which run first. Answers the priority.
int32_t RotateThreadReadyQueue(int32_t priority);

// Semaphores. A signal beyond the maximum count fails; deleting a semaphore
// ends its waits with -1.
struct ee_sema_t {
    int32_t count = 0;      // ReferSemaStatus: the current count
    int32_t maxCount = 1;
    int32_t initCount = 0;
    int32_t waitThreads = 0;  // ReferSemaStatus: threads waiting
    uint32_t attr = 0;
    uint32_t option = 0;
};

int32_t CreateSema(const ee_sema_t* param);       // the new ID
int32_t DeleteSema(int32_t semid);
int32_t SignalSema(int32_t semid);
int32_t iSignalSema(int32_t semid);              // from a handler: never switches threads
int32_t WaitSema(int32_t semid);
int32_t PollSema(int32_t semid);                  // -1 when it would wait
int32_t ReferSemaStatus(int32_t semid, ee_sema_t* status);

// The CPU's interrupt switch. Each answers 1 when it changed the state, 0
// when it already was so.
int32_t DI();
int32_t EI();

// The host's memory is coherent, so nothing is written back; the calls are
// counted for tests.
enum : int32_t { WRITEBACK_DCACHE = 0, INVALIDATE_DCACHE = 1, INVALIDATE_ICACHE = 2, INVALIDATE_CACHE = 3 };
void FlushCache(int32_t operation);

// DMA-completion handlers. A handler answers 0 to let the channel's chain
// go on. next -1 appends to the chain, anything else puts the handler first.
constexpr int32_t kDmacChannels = 10;
constexpr int32_t kDmacGif = 2;  // the graphics interface's channel
using DmacHandler = int32_t (*)(int32_t channel);
int32_t AddDmacHandler(int32_t channel, DmacHandler handler, int32_t next);  // the handler's ID
int32_t RemoveDmacHandler(int32_t channel, int32_t handlerId);
// A device's side: a transfer on the channel has completed. Nothing is kept
// for a channel without handlers.
void RaiseDmacCompletion(int32_t channel);

// Test seams.
uint32_t GetFlushCacheCount();
uint32_t GetDmacHandlerCount(int32_t channel);
bool AreInterruptsEnabled();
// Ends every thread made here (each leaves its function) and joins their
// host threads, forgets semaphores and handlers, enables interrupts and
// unbinds the main thread. Not from a thread made here.
void ResetEeKernel();

}  // namespace ee
