#include "platform/sound/LibSdr.h"

#include <atomic>
#include <mutex>

#include "platform/iop/IopModules.h"
#include "platform/sif/SifRpc.h"
#include "platform/sound/SdrDrv.h"

namespace {

struct Remote {
    std::mutex mu;
    SifRpcClientData client;
    uint32_t send[sdrdrv::kArgCount] = {};
    int32_t reply = 0;
    std::atomic<bool> failInit{false};
};

Remote& R()
{
    static Remote* remote = new Remote;
    return *remote;
}

// A call made without waiting finishes before the next one starts.
void WaitPrevious(Remote& r)
{
    if (r.client.server) WaitSifRpcCall(&r.client);
}

// Up to a second in all: each try waits until the server registers, or
// this long.
constexpr int32_t kBindTries = 5000;
constexpr uint32_t kBindWaitMicros = 200;

}  // namespace

int32_t sceSdRemoteInit()
{
    Remote& r = R();
    if (r.failInit) return -1;
    std::lock_guard<std::mutex> lock(r.mu);
    if (!iop::IsIopModuleResident(sdrdrv::kModuleName)) return -1;
    WaitPrevious(r);
    r.client = SifRpcClientData{};
    // The driver's thread registers its server soon after the load.
    for (int32_t i = 0; i < kBindTries; ++i) {
        sceSifBindRpc(&r.client, sdrdrv::kServerId, 0);
        if (r.client.server) return 0;
        WaitSifRpcServer(sdrdrv::kServerId, kBindWaitMicros);
    }
    return -1;
}

int32_t sceSdRemote(int32_t wait, int32_t command, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                    uint32_t f)
{
    Remote& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    if (!r.client.server) return -1;
    WaitPrevious(r);
    const uint32_t args[sdrdrv::kArgCount] = {a, b, c, d, e, f};
    for (int32_t i = 0; i < sdrdrv::kArgCount; ++i) r.send[i] = args[i];
    r.reply = -1;
    const uint32_t mode = wait ? 0u : uint32_t(SIF_RPC_M_NOWAIT);
    if (sceSifCallRpc(&r.client, uint32_t(command), mode, r.send, sizeof r.send, &r.reply, sizeof r.reply, nullptr,
                      nullptr) != 0)
        return -1;
    return wait ? r.reply : 0;
}

void SetSdRemoteInitFailure(bool fail)
{
    R().failInit = fail;
}
