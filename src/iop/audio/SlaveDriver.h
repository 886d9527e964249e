#pragma once
// The server thread's side of the stream channels: requests are queued as
// command bits with their parameters in the [0] slots of the channel record,
// and the channel's stream thread takes them over (the hand-offs) under the
// queue semaphore. Also the stream directories searched for host files.
#include <cstdint>

namespace zovaudio {

// Command bits (mulCommandQueue).
enum : uint32_t {
    SLAVE_CMD_OPEN = 0x01,
    SLAVE_CMD_OPEN_DIRECT = 0x02,
    SLAVE_CMD_START = 0x04,
    SLAVE_CMD_TERMINATE = 0x08,
    SLAVE_CMD_SETLOOPCOUNT = 0x10,
    SLAVE_CMD_SETVOLUME = 0x20,
    SLAVE_CMD_PAUSE = 0x40,
    SLAVE_CMD_RESUME = 0x80,
};

// State bits (mulStreamState); none is STREAM_MODE_IDLE.
enum : uint32_t {
    STREAM_MODE_IDLE = 0x00,
    STREAM_MODE_PLAY = 0x01,
    STREAM_MODE_BUFCHG = 0x02,
    STREAM_MODE_READY = 0x04,
    STREAM_MODE_FINISHEDREADING = 0x08,
    STREAM_MODE_JUSTSTARTED = 0x10,
    STREAM_MODE_PAUSED = 0x20,
};

// Parameters of an open from the stream directories.
struct SlaveOpenArgs {
    const char* fileName;
    uint32_t playId;
    uint32_t volume;
    uint32_t loopCount;
    uint32_t startIt;
    uint32_t byteOffset;
};

// Parameters of an open by disc position.
struct SlaveOpenDirectArgs {
    uint32_t startLsn;
    uint32_t fileSize;
    uint32_t byteOffset;
    uint32_t playId;
    uint32_t volume;
    uint32_t loopCount;
    uint32_t startIt;
};

// The argument: SlaveOpenArgs* for OPEN, SlaveOpenDirectArgs* for
// OPEN_DIRECT, the value for SETLOOPCOUNT and SETVOLUME, else unused.
// Queues the task and wakes the stream thread: 0, or 1 for a bad channel, a
// task without a command bit, or a name longer than 63 characters.
int32_t sld_GiveSlaveTask(uint32_t channel, uint32_t task, uintptr_t argument);
bool sld_IsValidTask(uint32_t task);
// 1 when the channel is READY, 0 when not, -1 for a bad channel.
int32_t sld_IsStreamReady(uint32_t channel);
// 8 ready or paused, 4 playing, 2 idle, -1 bad channel or unknown state.
int32_t sld_GetStreamStatus(uint32_t channel);
int32_t sld_Test();
// The server thread's names for the stream thread's answers (Slave.h).
uint32_t sld_GetStreamPosition(uint32_t channel);
int32_t sld_SetStreamPosition(uint32_t channel, uint32_t position);
uint32_t sld_GetStreamSampleRate(uint32_t channel);

// The stream thread's copies: the queue taken and cleared, the [0] slots
// copied to [1]. Counted in gCmdLoop. Answers the queue taken.
uint32_t __slv_HandoffCommandQueue(uint32_t channel);
// While a block plays: SETVOLUME, PAUSE and RESUME taken out of the queue
// (the rest stays for the full hand-off), the pending volume copied. Answers
// the whole queue as it was.
uint32_t __slv_HandoffCommandQueue2(uint32_t channel);
extern uint32_t gCmdLoop;

// The stream-end notice: command 0 to the program, a bare header whose
// option word is channel | play ID << 1 (a play ID above 0x7FFFFFFF is named
// and sent all the same). 0 sent, 1 when it cannot be queued.
int32_t SendStreamCallback(uint32_t channel, uint32_t playId);

// Stream directories: 64 slots, each path in its own 64-byte block of
// system memory.
constexpr uint32_t kMaxStreamPaths = 64;
constexpr uint32_t kStreamPathBytes = 64;
int32_t u_InitStreamPaths();
// 0, or 1 for no path, a path longer than 63 characters, no free slot or no
// memory.
int32_t u_AddToStreamPath(const char* path);
// The path in the slot, or nullptr.
const char* u_GetStreamPathAtIndex(uint32_t index);

// The queue, parameters and stream directories back to load time.
void ResetSlaveDriver();

}  // namespace zovaudio
