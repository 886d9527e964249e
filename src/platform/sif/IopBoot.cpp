#include "platform/sif/IopBoot.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"

namespace {

// The platform's own modules: stand-ins that only stay resident. A real
// stand-in registered under the same file name takes their place.
int32_t PlatformModuleEntry(int32_t, char**) { return iop::RESIDENT_END; }
const iop::CIopModuleRegistration g_sio2man("SYS\\SIO2MAN.IRX", "sio2man", PlatformModuleEntry, nullptr, true);
const iop::CIopModuleRegistration g_padman("SYS\\PADMAN.IRX", "padman", PlatformModuleEntry, nullptr, true);
const iop::CIopModuleRegistration g_mcman("SYS\\MCMAN.IRX", "mcman", PlatformModuleEntry, nullptr, true);

// Request of the loadfile service: kind, address, argument length, then the
// path (with its NUL) and the argument block.
struct LoadRequest {
    uint32_t kind;   // 0 by path, 1 from memory
    uint32_t addr;
    int32_t argLen;
    char text[500];
};
constexpr int32_t kLoadReplySize = 4;

struct BootState {
    std::mutex mu;
    bool booted = false;
    int32_t refusals = 0;
    int32_t syncPolls = 0;
    int32_t reboots = 0;
};

BootState& B()
{
    static BootState* state = new BootState;
    return *state;
}

// ----------------------------------------------- I/O-processor services

LoadRequest g_loadBuffer;
int32_t g_loadReply;
iop::SifRpcServerData g_loadServer;
iop::SifRpcDataQueue g_loadQueue;

void* LoadfileServe(int32_t, void* data, int32_t size)
{
    g_loadReply = -1;
    if (size < int32_t(offsetof(LoadRequest, text)) + 1) return &g_loadReply;
    const LoadRequest* request = static_cast<const LoadRequest*>(data);
    const int32_t textBytes = size - int32_t(offsetof(LoadRequest, text));
    const void* nul = std::memchr(request->text, '\0', size_t(textBytes));
    if (!nul) return &g_loadReply;
    const int32_t pathBytes = int32_t(static_cast<const char*>(nul) - request->text) + 1;
    int32_t argLen = request->argLen;
    if (argLen < 0 || argLen > textBytes - pathBytes) argLen = 0;
    const char* args = request->text + pathBytes;
    const iop::CIopModuleRegistration* module = nullptr;
    if (request->kind == 0) {
        module = iop::FindIopModule(request->text);
    } else {
        // Only the image's head is needed to name the module.
        const uint32_t room = iop::kIopMemorySize - std::min(request->addr, iop::kIopMemorySize);
        const uint8_t* image = iop::IopMemoryPointer(request->addr, std::min<uint32_t>(room, 300));
        if (image) module = iop::FindIopModuleByImage(image, std::min<uint32_t>(room, 300));
    }
    if (!module) return &g_loadReply;
    g_loadReply = iop::StartIopModule(module, request->kind == 0 ? request->text : module->mpFileName, argLen, args);
    return &g_loadReply;
}

uint32_t g_heapBuffer[2];
uint32_t g_heapReply;
iop::SifRpcServerData g_heapServer;
iop::SifRpcDataQueue g_heapQueue;

void* HeapServe(int32_t fno, void* data, int32_t size)
{
    g_heapReply = 0;
    if (size < 4) return &g_heapReply;
    uint32_t value;
    std::memcpy(&value, data, 4);
    if (fno == 1) g_heapReply = iop::AllocSysMemory(iop::ALLOC_FIRST, value, 0);
    else if (fno == 2) g_heapReply = uint32_t(iop::FreeSysMemory(value));
    return &g_heapReply;
}

void LoadfileThread(void*)
{
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&g_loadQueue, iop::GetThreadId());
    iop::sceSifRegisterRpc(&g_loadServer, kSifLoadfileServer, LoadfileServe, &g_loadBuffer, sizeof g_loadBuffer,
                           kLoadReplySize, &g_loadQueue);
    iop::sceSifRpcLoop(&g_loadQueue);
}

void HeapThread(void*)
{
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&g_heapQueue, iop::GetThreadId());
    iop::sceSifRegisterRpc(&g_heapServer, kSifHeapServer, HeapServe, g_heapBuffer, sizeof g_heapBuffer, 4,
                           &g_heapQueue);
    iop::sceSifRpcLoop(&g_heapQueue);
}

void StartService(void (*body)(void*), int32_t priority)
{
    iop::iop_thread_t param;
    param.thread = body;
    param.priority = priority;
    param.stacksize = 0x1000;
    iop::StartThread(iop::CreateThread(&param), nullptr);
}

void EnsureBooted()
{
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    if (b.booted) return;
    b.booted = true;
    StartService(LoadfileThread, 8);
    StartService(HeapThread, 8);
}

// The longest a bind waits for a registration before it tries again.
constexpr uint32_t kServerWaitMicros = 1000;

// Binds a boot service, waiting for its thread to register it.
void BindService(SifRpcClientData& cd, uint32_t sid)
{
    EnsureBooted();
    for (;;) {
        sceSifBindRpc(&cd, sid, 0);
        if (cd.server) return;
        WaitSifRpcServer(sid, kServerWaitMicros);
    }
}

void ResetWorld()
{
    iop::ResetIopKernel();
    ResetSifRpc();
    ResetSifCmdIopSide();
    iop::ResetIopMemory();
    iop::ResetIopModules();
    iop::RunIopResetHooks();
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    b.booted = false;
}

SifRpcClientData g_heapClient;

int32_t LoadThroughService(uint32_t kind, uint32_t addr, const char* path, int32_t argLen, const char* args)
{
    LoadRequest request{};
    request.kind = kind;
    request.addr = addr;
    const size_t pathLen = path ? std::strlen(path) : 0;
    if (argLen < 0 || (argLen > 0 && !args)) argLen = 0;
    if (pathLen + 1 + size_t(argLen) > sizeof request.text) return -1;
    if (pathLen) std::memcpy(request.text, path, pathLen);
    request.text[pathLen] = '\0';
    if (argLen > 0) std::memcpy(request.text + pathLen + 1, args, size_t(argLen));
    request.argLen = argLen;
    SifRpcClientData cd;
    BindService(cd, kSifLoadfileServer);
    int32_t result = -1;
    const int32_t size = int32_t(offsetof(LoadRequest, text) + pathLen + 1 + size_t(argLen));
    if (sceSifCallRpc(&cd, 0, 0, &request, size, &result, sizeof result, nullptr, nullptr) < 0) return -1;
    return result;
}

}  // namespace

int32_t sceSifRebootIop(const char*)
{
    {
        BootState& b = B();
        std::lock_guard<std::mutex> lock(b.mu);
        if (b.refusals > 0) {
            --b.refusals;
            return 0;
        }
        ++b.reboots;
    }
    ResetWorld();
    EnsureBooted();
    return 1;
}

int32_t sceSifSyncIop()
{
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    if (b.syncPolls > 0) {
        --b.syncPolls;
        return 0;
    }
    return 1;
}

int32_t sceSifLoadModule(const char* path, int32_t argLen, const char* args)
{
    if (!path) return -1;
    return LoadThroughService(0, 0, path, argLen, args);
}

int32_t sceSifLoadModuleBuffer(uint32_t iopAddr, int32_t argLen, const char* args)
{
    return LoadThroughService(1, iopAddr, "", argLen, args);
}

int32_t sceSifInitIopHeap()
{
    BindService(g_heapClient, kSifHeapServer);
    return 0;
}

uint32_t sceSifAllocIopHeap(uint32_t size)
{
    if (!g_heapClient.server || g_heapClient.bootEpoch != GetSifBootEpoch()) sceSifInitIopHeap();
    uint32_t result = 0;
    if (sceSifCallRpc(&g_heapClient, 1, 0, &size, 4, &result, 4, nullptr, nullptr) < 0) return 0;
    return result;
}

int32_t sceSifFreeIopHeap(uint32_t addr)
{
    if (!g_heapClient.server || g_heapClient.bootEpoch != GetSifBootEpoch()) sceSifInitIopHeap();
    uint32_t result = uint32_t(-1);
    if (sceSifCallRpc(&g_heapClient, 2, 0, &addr, 4, &result, 4, nullptr, nullptr) < 0) return -1;
    return int32_t(result);
}

void SetIopRebootRefusals(int32_t n)
{
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    b.refusals = n;
}

void SetIopSyncPolls(int32_t n)
{
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    b.syncPolls = n;
}

int32_t GetIopRebootCount()
{
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    return b.reboots;
}

void ResetIopForTests()
{
    ResetWorld();
    ResetSifCmd();
    iop::UseRealIopClock();
    g_heapClient = SifRpcClientData{};
    BootState& b = B();
    std::lock_guard<std::mutex> lock(b.mu);
    b.refusals = 0;
    b.syncPolls = 0;
    b.reboots = 0;
}
