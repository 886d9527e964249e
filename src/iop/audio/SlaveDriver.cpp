#include "iop/audio/SlaveDriver.h"

#include <cstring>

#include "iop/audio/Debug.h"
#include "iop/audio/Slave.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/SifCmd.h"

namespace zovaudio {

uint32_t gCmdLoop = 0;

namespace {

uint32_t gStreamPaths[kMaxStreamPaths] = {};  // arena addresses, 0 when free

constexpr uint32_t kAllCommands = 0xFF;

void LockQueue(uint32_t channel)
{
    Trace(kDebugCmdQueueSema, "SEMA: CmdQueueSema[%d] WAIT...\n", int(channel));
    __WaitSema(gStream[channel].miCmdQueueSema);
    Trace(kDebugCmdQueueSema, "SEMA: CmdQueueSema[%d] ACQUIRED!\n", int(channel));
}

void UnlockQueue(uint32_t channel)
{
    Trace(kDebugCmdQueueSema, "SEMA: CmdQueueSema[%d] SIGNAL\n", int(channel));
    iop::SignalSema(gStream[channel].miCmdQueueSema);
}

}  // namespace

bool sld_IsValidTask(uint32_t task)
{
    if (task & kAllCommands) return true;
    PrintError("ERROR IOP: sld_IsValidTask, task INVALID 0x%08x\n", task);
    return false;
}

int32_t sld_GiveSlaveTask(uint32_t channel, uint32_t task, uintptr_t argument)
{
    if (channel > MAX_CHANNEL_ID) {
        PrintError("ERROR IOP: sld_GiveSlaveTask ulChannel > NUM_SUPPORTED\n");
        return 1;
    }
    if (!sld_IsValidTask(task)) {
        PrintError("ERROR IOP: sld_GiveSlaveTask: INVALID TASK\n");
        return 1;
    }
    StreamChannel& s = gStream[channel];
    const auto* open = reinterpret_cast<const SlaveOpenArgs*>(argument);
    // The name buffers hold 63 characters and the zero; a longer name would
    // open some other file, so it is refused.
    if ((task & SLAVE_CMD_OPEN) && (!open || !open->fileName || std::strlen(open->fileName) >= 64)) {
        PrintError("ERROR IOP: sld_GiveSlaveTask: file name missing or longer than 63 characters\n");
        return 1;
    }
    LockQueue(channel);
    s.mulCommandQueue |= task;
    if (task & SLAVE_CMD_OPEN) {
        std::memset(s.mucFileName[0], 0, sizeof s.mucFileName[0]);
        std::strncpy(s.mucFileName[0], open->fileName, sizeof s.mucFileName[0] - 1);
        s.mulStreamPlayID[0] = open->playId;
        s.mulSetVolume[0] = open->volume;
        s.mulSetLoopCount[0] = open->loopCount;
        s.mulTempStartit[0] = open->startIt;
        s.mulTempStartByteOffset[0] = open->byteOffset;
        s.mulTempFileSize[0] = 0;
        s.mulTempStartLsn[0] = 0;
        s.mulStreamDevice = 1;
        Trace(kDebugGeneral, "IOP: slavedriver: SLAVE_CMD_OPEN (HOST)\n");
        Trace(kDebugGeneral, "                  fname:%s ID:%d byteoffset:%d\n", s.mucFileName[0],
              int(open->playId), int(open->byteOffset));
    }
    if (task & SLAVE_CMD_OPEN_DIRECT) {
        const auto* direct = reinterpret_cast<const SlaveOpenDirectArgs*>(argument);
        s.mulTempStartLsn[0] = direct->startLsn;
        s.mulTempFileSize[0] = direct->fileSize;
        s.mulTempStartByteOffset[0] = direct->byteOffset;
        s.mulStreamPlayID[0] = direct->playId;
        s.mulSetVolume[0] = direct->volume;
        s.mulSetLoopCount[0] = direct->loopCount;
        s.mulTempStartit[0] = direct->startIt;
        s.mulStreamDevice = 0;
        Trace(kDebugGeneral, "IOP: slavedriver: SLAVE_CMD_OPEN_DIRECT (CD)\n");
        Trace(kDebugGeneral, "                  size:%d sector:%d byteoffset:%d ID:%d\n", int(direct->fileSize),
              int(direct->startLsn), int(direct->byteOffset), int(direct->playId));
    }
    if (task & SLAVE_CMD_TERMINATE) s.mulCommandQueue = SLAVE_CMD_TERMINATE;
    if (task & SLAVE_CMD_SETLOOPCOUNT) {
        s.mulSetLoopCount[0] = uint32_t(argument);
        Trace(kDebugGeneral, "SDrv Set Loop Count: %d\n", int(argument));
    }
    if (task & SLAVE_CMD_SETVOLUME) {
        s.mulSetVolume[0] = uint32_t(argument);
        Trace(kDebugGeneral, "SDrv Set Volume: 0x%08x\n", uint32_t(argument));
    }
    if (task & SLAVE_CMD_PAUSE) s.mulCommandQueue &= ~SLAVE_CMD_RESUME;
    if (task & SLAVE_CMD_RESUME) s.mulCommandQueue &= ~SLAVE_CMD_PAUSE;
    RaiseSemaphore(s.miIdleSema);
    UnlockQueue(channel);
    return 0;
}

int32_t sld_IsStreamReady(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) return -1;
    return (gStream[channel].mulStreamState & STREAM_MODE_READY) ? 1 : 0;
}

int32_t sld_GetStreamStatus(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) return -1;
    const uint32_t state = gStream[channel].mulStreamState;
    if (state & STREAM_MODE_READY) {
        Trace(kDebugGeneral, "IOP GetStatus: STREAM_MODE_READY (SMP_STOPPED)\n");
        return 8;
    }
    if (state & (STREAM_MODE_PLAY | STREAM_MODE_BUFCHG | STREAM_MODE_FINISHEDREADING | STREAM_MODE_JUSTSTARTED))
        return 4;
    if (state & STREAM_MODE_PAUSED) {
        Trace(kDebugGeneral, "IOP GetStatus: STREAM_MODE_*** (SMP_PLAYING)\n");
        return 8;
    }
    if (state == STREAM_MODE_IDLE) {
        Trace(kDebugGeneral, "IOP GetStatus: STREAM_MODE_IDLE (SMP_DONE)\n");
        return 2;
    }
    PrintError("IOP GetStatus: STREAM_MODE_UNKNOWN (0x%08x)\n", state);
    return -1;
}

int32_t sld_Test()
{
    return 0;
}

uint32_t sld_GetStreamPosition(uint32_t channel)
{
    return slv_GetStreamPosition(channel);
}

int32_t sld_SetStreamPosition(uint32_t channel, uint32_t position)
{
    return slv_SetStreamPosition(channel, position);
}

uint32_t sld_GetStreamSampleRate(uint32_t channel)
{
    return slv_GetStreamSRate(channel);
}

uint32_t __slv_HandoffCommandQueue(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    LockQueue(channel);
    const uint32_t queue = s.mulCommandQueue;
    s.mulCommandQueue = 0;
    s.mulTempFileSize[1] = s.mulTempFileSize[0];
    s.mulTempStartLsn[1] = s.mulTempStartLsn[0];
    s.mulTempStartByteOffset[1] = s.mulTempStartByteOffset[0];
    s.mulSetLoopCount[1] = s.mulSetLoopCount[0];
    s.mulSetVolume[1] = s.mulSetVolume[0];
    s.mulTempStartit[1] = s.mulTempStartit[0];
    ++gCmdLoop;
    UnlockQueue(channel);
    return queue;
}

uint32_t __slv_HandoffCommandQueue2(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    LockQueue(channel);
    const uint32_t queue = s.mulCommandQueue;
    s.mulCommandQueue &= ~(SLAVE_CMD_SETVOLUME | SLAVE_CMD_PAUSE | SLAVE_CMD_RESUME);
    s.mulSetVolume[1] = s.mulSetVolume[0];
    UnlockQueue(channel);
    return queue;
}

int32_t SendStreamCallback(uint32_t channel, uint32_t playId)
{
    Trace(kDebugGeneral, "SendStreamCallback (ch: %d)\n", int(channel));
    Trace(kDebugGeneral, "IOP Sending stream end callback EE: ch:%d playID:%d\n", int(channel), int(playId));
    if (playId > 0x7FFFFFFFu) PrintError("ulStreamPlayID > 0x7fffffff\n");
    SifCmdHeader header{};
    header.opt = (channel & 1) | playId << 1;
    if (iop::sceSifSendCmd(0, &header, sizeof header, 0, nullptr, 0) != 0) return 0;
    iop::Kprintf("sceSifSendCmd FAILED TO QUEUE\n");
    return 1;
}

int32_t u_InitStreamPaths()
{
    for (uint32_t& path : gStreamPaths) path = 0;
    return 0;
}

int32_t u_AddToStreamPath(const char* path)
{
    if (!path) {
        PrintError("AddToStreamPath, pPath == NULL\n");
        return 1;
    }
    if (std::strlen(path) >= kStreamPathBytes) {
        PrintError("AddToStreamPath, path longer than 63 characters\n");
        return 1;
    }
    uint32_t slot = 0;
    while (slot < kMaxStreamPaths && gStreamPaths[slot]) ++slot;
    if (slot == kMaxStreamPaths) {
        PrintError(" Cannot add Stream Path: %s\n", path);
        PrintError(" 64 Stream paths already declared\n");
        return 1;
    }
    const uint32_t block = iop::AllocSysMemory(iop::ALLOC_FIRST, kStreamPathBytes, 0);
    char* bytes = block ? reinterpret_cast<char*>(iop::IopMemoryPointer(block, kStreamPathBytes)) : nullptr;
    if (!bytes) {
        PrintError(" uAddToStreamPath could not allocate 64 bytes\n");
        return 1;
    }
    std::memset(bytes, 0, kStreamPathBytes);
    std::memcpy(bytes, path, std::strlen(path));
    gStreamPaths[slot] = block;
    iop::Kprintf("Add Path: %s\n", path);
    return 0;
}

const char* u_GetStreamPathAtIndex(uint32_t index)
{
    if (index >= kMaxStreamPaths) {
        PrintError("GetStreamPathAtIndex: Index(%d) > MAX: (%d)\n", int(index), int(kMaxStreamPaths));
        return nullptr;
    }
    if (!gStreamPaths[index]) return nullptr;
    return reinterpret_cast<const char*>(iop::IopMemoryPointer(gStreamPaths[index], kStreamPathBytes));
}

void ResetSlaveDriver()
{
    u_InitStreamPaths();
    gCmdLoop = 0;
}

}  // namespace zovaudio
