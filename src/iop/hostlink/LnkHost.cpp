#include "iop/hostlink/LnkHost.h"

#include <algorithm>
#include <cstring>

#include "iop/hostlink/IlinkBuffer.h"
#include "iop/hostlink/IlinkFile.h"
#include "platform/ieee1394/Ieee1394.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifRpc.h"

namespace lnkhost {
namespace {

alignas(16) uint8_t gSharedRpcBuffer[kRpcBufferSize];
alignas(16) uint8_t gReadRpcBuffer[kRpcBufferSize];
alignas(16) uint8_t gTrtestBuffer[16];

void PutWord0(void* buffer, int32_t value) { std::memcpy(buffer, &value, 4); }

uint32_t GetWord(const void* buffer, uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(buffer) + 4 * index, 4);
    return value;
}

// A zero-terminated text starting at offset inside size bytes: its length,
// or -1 when no terminator lies inside.
int32_t TextLength(const void* data, int32_t offset, int32_t size)
{
    if (offset >= size) return -1;
    const char* start = static_cast<const char*>(data) + offset;
    const void* nul = std::memchr(start, 0, size_t(size - offset));
    return nul ? int32_t(static_cast<const char*>(nul) - start) : -1;
}

void* svr_trtest(int32_t, void* data, int32_t)
{
    iop::DelayThread(1000000);
    _ilink_SendOkToWrite();
    PutWord0(data, 1);
    return data;
}

void* svr_ilink_write(int32_t, void* data, int32_t size)
{
    uint32_t sent = 0;
    if (size > 0) _ilink_Write(data, uint32_t(size), &sent);
    PutWord0(data, int32_t(sent));
    return data;
}

void* svr_ilink_read(int32_t, void* data, int32_t size)
{
    const uint32_t wanted = size > 4 ? uint32_t(size - 4) : 0;
    uint32_t read = 0;
    _ilink_Read(static_cast<uint8_t*>(data) + 4, wanted, &read);
    PutWord0(data, int32_t(read));
    return data;
}

void* svr_ilink_fopen(int32_t, void* data, int32_t size)
{
    int32_t handle = 0;
    const int32_t pathLength = TextLength(data, 0, size);
    const int32_t modeLength = pathLength >= 0 ? TextLength(data, pathLength + 1, size) : -1;
    if (modeLength >= 0) {
        const char* path = static_cast<const char*>(data);
        handle = ilink_fopen(path, path + pathLength + 1);
    }
    PutWord0(data, handle);
    return data;
}

void* svr_ilink_fclose(int32_t, void* data, int32_t size)
{
    PutWord0(data, size >= 4 ? ilink_fclose(int32_t(GetWord(data, 0))) : -1);
    return data;
}

void* svr_ilink_fread(int32_t, void* data, int32_t size)
{
    int32_t read = 0;
    if (size >= 12) {
        const uint64_t wanted = uint64_t(GetWord(data, 0)) * GetWord(data, 1);
        const int32_t handle = int32_t(GetWord(data, 2));
        // The reply carries at most what follows the count word.
        const int32_t count = int32_t(std::min<uint64_t>(wanted, kMaxReadPerCall));
        read = ilink_fread(static_cast<uint8_t*>(data) + 4, 1, count, handle);
    }
    PutWord0(data, read);
    return data;
}

void* svr_ilink_fwrite(int32_t, void* data, int32_t size)
{
    int32_t result = -1;
    if (size >= 12) {
        const uint64_t total = uint64_t(GetWord(data, 0)) * GetWord(data, 1);
        const int32_t handle = int32_t(GetWord(data, 2));
        // Only bytes that actually came with the call are written.
        if (total <= uint64_t(size - 12))
            result = ilink_fwrite(static_cast<uint8_t*>(data) + 12, 1, int32_t(total), handle);
    }
    PutWord0(data, result);
    return data;
}

void* svr_ilink_LoadIopHeap(int32_t, void* data, int32_t size)
{
    int32_t result = -1;
    const int32_t pathLength = TextLength(data, 0, size);
    if (pathLength >= 0 && size - (pathLength + 1) >= 4) {
        char* path = static_cast<char*>(data);
        uint32_t addr;
        std::memcpy(&addr, path + pathLength + 1, 4);
        iop::Kprintf("svr_ilink_LoadIopHeap. fname =%s, addr = 0x%x\n", path, unsigned(addr));
        const int32_t handle = ilink_fopen(path, "rb");
        if (handle > 0) {
            ilink_fseek(handle, 0, 2);
            const int32_t length = ilink_ftell(handle);
            ilink_fseek(handle, 0, 0);
            // The file must fit the room at the address: the rest of the
            // block allocated there, else the rest of the arena.
            uint32_t room = iop::QueryBlockRoom(addr);
            if (room == 0 && iop::IopMemoryPointer(addr, 0)) room = iop::kIopMemorySize - addr;
            uint8_t* target = length >= 0 ? iop::IopMemoryPointer(addr, uint32_t(length)) : nullptr;
            if (length >= 0 && uint32_t(length) <= room && target) {
                result = ilink_fread(target, 1, length, handle);
            } else {
                iop::Kprintf("ERROR IOP: ");
                iop::Kprintf("svr_ilink_LoadIopHeap: %d bytes do not fit at 0x%x\n", int(length), unsigned(addr));
            }
            ilink_fclose(handle);
        }
    }
    PutWord0(data, result);
    return data;
}

struct ServerEntry {
    uint32_t sid;
    const char* label;
    iop::SifRpcFunc func;
    uint8_t* buffer;
    int32_t bufferSize;
    int32_t stackSize;
};

const ServerEntry kServers[] = {
    {kServerTrtest, "trtest", svr_trtest, gTrtestBuffer, sizeof gTrtestBuffer, 6144},
    {kServerWrite, "ilink_write", svr_ilink_write, gSharedRpcBuffer, kRpcBufferSize, 1280},
    {kServerRead, "ilink_read", svr_ilink_read, gReadRpcBuffer, kRpcBufferSize, 1280},
    {kServerOpen, "ilink_fopen", svr_ilink_fopen, gSharedRpcBuffer, kRpcBufferSize, 1280},
    {kServerClose, "ilink_fclose", svr_ilink_fclose, gSharedRpcBuffer, kRpcBufferSize, 1280},
    {kServerReadFile, "ilink_fread", svr_ilink_fread, gSharedRpcBuffer, kRpcBufferSize, 1280},
    {kServerWriteFile, "ilink_fwrite", svr_ilink_fwrite, gSharedRpcBuffer, kRpcBufferSize, 1280},
    {kServerLoadIopHeap, "ilink_LoadIopHeap", svr_ilink_LoadIopHeap, gSharedRpcBuffer, kRpcBufferSize, 1280},
};
constexpr int32_t kServerCount = int32_t(sizeof kServers / sizeof kServers[0]);

iop::SifRpcServerData gServerData[kServerCount];
iop::SifRpcDataQueue gQueues[kServerCount];

void ServerThread(void* arg)
{
    const intptr_t index = reinterpret_cast<intptr_t>(arg);
    const ServerEntry& entry = kServers[index];
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&gQueues[index], iop::GetThreadId());
    iop::sceSifRegisterRpc(&gServerData[index], entry.sid, entry.func, entry.buffer, entry.bufferSize,
                           entry.bufferSize, &gQueues[index]);
    iop::sceSifRpcLoop(&gQueues[index]);
}

void* const kExports[] = {
    reinterpret_cast<void*>(&ilink_fopen),   reinterpret_cast<void*>(&ilink_fclose),
    reinterpret_cast<void*>(&ilink_fread),   reinterpret_cast<void*>(&ilink_fwrite),
    reinterpret_cast<void*>(&ilink_fseek),   reinterpret_cast<void*>(&ilink_ftell),
    reinterpret_cast<void*>(&ilink_getcmd),  reinterpret_cast<void*>(&ilink_fmodtime),
    reinterpret_cast<void*>(&ilink_log),
};
const iop::iop_library_t kLibrary = {"lnkhost", 0x0101, kExports, int32_t(sizeof kExports / sizeof kExports[0])};

const uint32_t kUnitDirectory[] = {0x00020000, 0x12BEEEEF, 0x13FEEEED};

uint32_t gEui64[2];
int32_t giNodeId = -1;
// Until the module starts, nothing writes its state: a reset then has
// nothing to clear (the buffers are 128 KB the process never touched).
bool gbStartedSinceReset = false;

}  // namespace

int32_t LnkHostStart(int32_t, char**)
{
    gbStartedSinceReset = true;
    iop::FlushDcache();
    iop::CpuEnableIntr();
    sce1394Initialize(nullptr);
    sce1394SbEui64(gEui64);
    giNodeId = sce1394SbNodeId();
    for (int32_t i = 0; i < kServerCount; ++i) {
        iop::iop_thread_t param;
        param.attr = iop::TH_C;
        param.thread = ServerThread;
        param.priority = 100;
        param.stacksize = kServers[i].stackSize;
        const int32_t thread = iop::CreateThread(&param);
        if (thread > 0) iop::StartThread(thread, reinterpret_cast<void*>(intptr_t(i)));
    }
    sce1394SbEnable();
    sce1394UnitAdd(kUnitDirectory, 3);
    sce1394SbReset();
    IlinkSetup(kHostNode);
    return iop::RegisterLibraryEntries(&kLibrary) == 0 ? iop::RESIDENT_END : iop::NO_RESIDENT_END;
}

void ResetLnkHost()
{
    if (!gbStartedSinceReset) return;
    gbStartedSinceReset = false;
    std::memset(gSharedRpcBuffer, 0, sizeof gSharedRpcBuffer);
    std::memset(gReadRpcBuffer, 0, sizeof gReadRpcBuffer);
    std::memset(gTrtestBuffer, 0, sizeof gTrtestBuffer);
    for (auto& sd : gServerData) sd = iop::SifRpcServerData{};
    for (auto& q : gQueues) q = iop::SifRpcDataQueue{};
    gEui64[0] = gEui64[1] = 0;
    giNodeId = -1;
    ResetIlinkBuffers();
}

}  // namespace lnkhost
