#pragma once
// Remote calls between the main program and the I/O processor. A module's
// server registers by number with its own receive buffer and is served by
// sceSifRpcLoop on the module's thread. The main program binds a server by
// number (the client record's server stays empty while no such server exists
// yet, and the caller retries) and calls it: the send bytes are copied into
// the server's receive buffer (up to its size), the server function runs on
// the server thread, and its reply is copied back (up to the caller's
// receive size and the server's reply capacity). Only bytes cross.
#include <atomic>
#include <cstdint>
#include <memory>

// ------------------------------------------------------------ module side
namespace iop {

// The server function: function number, the received bytes (in the
// server's buffer) and their count; answers the reply bytes or nullptr.
using SifRpcFunc = void* (*)(int32_t fno, void* data, int32_t size);

struct SifRpcDataQueue;

struct SifRpcServerData {
    uint32_t sid = 0;
    SifRpcFunc func = nullptr;
    void* buffer = nullptr;
    int32_t bufferSize = 0;
    int32_t replyCapacity = 0;
    SifRpcDataQueue* queue = nullptr;
};

struct SifRpcDataQueue {
    int32_t threadId = 0;
    int32_t sema = -1;
};

void sceSifInitRpc(int32_t mode);
SifRpcDataQueue* sceSifSetRpcQueue(SifRpcDataQueue* queue, int32_t threadId);
// Registers sid; the reply of a call is read from what func answers, at
// most replyCapacity bytes (0: the receive buffer's size). A number already
// registered is refused (nullptr).
SifRpcServerData* sceSifRegisterRpc(SifRpcServerData* sd, uint32_t sid, SifRpcFunc func, void* buffer,
                                    int32_t bufferSize, int32_t replyCapacity, SifRpcDataQueue* queue);
SifRpcServerData* sceSifRemoveRpc(SifRpcServerData* sd, SifRpcDataQueue* queue);
// Serves the queue's calls in arrival order; returns only when the thread
// is ended.
void sceSifRpcLoop(SifRpcDataQueue* queue);

}  // namespace iop

// -------------------------------------------------------- main-program side

enum : uint32_t { SIF_RPC_M_NOWAIT = 0x01, SIF_RPC_M_NOWBDC = 0x02 };

struct SifRpcCall;

struct SifRpcClientData {
    // Set by a bind that found the server; empty while it does not exist.
    void* server = nullptr;
    uint32_t sid = 0;
    uint32_t bootEpoch = 0;
    std::shared_ptr<SifRpcCall> call;
    // The record before it, kept when the server's thread still held it as
    // the next call was made (it lets go just after the caller wakes).
    std::shared_ptr<SifRpcCall> spare;
};

using SifRpcEndFunc = void (*)(void* param);

int32_t sceSifInitRpc(uint32_t mode);
// 0; cd->server stays nullptr when no server has that number yet.
int32_t sceSifBindRpc(SifRpcClientData* cd, uint32_t sid, uint32_t mode);
// 0 when the call was made (and, without SIF_RPC_M_NOWAIT, completed); -1
// for an unbound client, a server gone with a reboot, or a client whose
// previous call is still running. The end function runs on the main side's
// interrupt thread when the call completes.
int32_t sceSifCallRpc(SifRpcClientData* cd, uint32_t fno, uint32_t mode, const void* send, int32_t ssize,
                      void* recv, int32_t rsize, SifRpcEndFunc end, void* endParam);
// 1 while the client's call runs, 0 when it is done (or none was made).
int32_t sceSifCheckStatRpc(SifRpcClientData* cd);

// What a caller polling the two above waits for, as a wait that wakes when
// it happens rather than a loop that spins meanwhile. WaitSifRpcCall returns
// once the client's call is done (at once when none runs). WaitSifRpcServer
// returns true once a server with the number exists, false when the time
// (microseconds) has passed first; a reboot ends the wait early too, so
// the caller can look at what else it waits on.
void WaitSifRpcCall(SifRpcClientData* cd);
// True while a program thread waits for a call's end (in the two waits
// above or in a waiting sceSifCallRpc) and the call has reached its server
// and not ended. A sound clock that follows the frames steps on while it
// does and the I/O processor rests, since the module may wait for sound
// time; it turns false as the call ends, before the server's thread rests
// again, however late the waiting thread wakes, so a caller that a busy
// machine keeps waiting adds no step.
bool IsProgramWaitingForRpc();
bool WaitSifRpcServer(uint32_t sid, uint32_t timeoutMicros);
// A function run before each call reaches its server and after each wait
// for a call's end (nullptr, the default: none). A sound clock that follows
// the frames sets one that lets the sound step under way end, the I/O
// processor settle and the notices it sent reach the program, so that what
// the modules have done when a call arrives (whether the call must wait for
// sound time, at which sound sample it acts) and what the program has heard
// of them follow the calls and the frames alone, never how far the modules'
// or the sound's host threads got meanwhile.
using SifRpcSettle = void (*)();
void SetSifRpcSettle(SifRpcSettle settle);

// Test seams and the reboot: which server numbers exist; ending the RPC
// world completes every pending call without a reply and forgets servers.
bool IsSifRpcServerRegistered(uint32_t sid);
void ResetSifRpc();
uint32_t GetSifBootEpoch();
// Widens the window between a call's end becoming visible and its waiters
// being woken by a pause of that many microseconds in every completion (0:
// none), so tests and fuzzing can show that no caller sees a call half done.
void SetSifRpcCompletionDelay(uint32_t micros);
