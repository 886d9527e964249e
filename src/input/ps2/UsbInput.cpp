#include "input/ps2/UsbInput.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "input/ps2/PadPort.h"
#include "iop/usb/ZovglUsb.h"
#include "platform/graphics/VSync.h"
#include "platform/host/ShownText.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifRpc.h"

namespace {

SifRpcClientData g_client;
bool g_bound = false;
// For each reader (EUsbReader): what the polls gathered since it last read,
// and what it was answered then.
SUsbReport g_gathered[2];
SUsbReport g_answered[2];
uint32_t g_successfulPolls = 0;

constexpr uint32_t kSnapshotBytes = 128;
// Five seconds of fields.
constexpr uint32_t kGiveUpVSyncs = 300;

int32_t LoadModule(const std::string& path)
{
    const int32_t result = sceSifLoadModule(path.c_str(), 0, nullptr);
    if (result < 0) {
        std::printf("zovgl_usb error: Can't load module '%s'. Result = %d (0x%08x)\n", host::CShownText(path).c_str(),
            result, static_cast<unsigned>(result));
        return -1;
    }
    return 0;
}

}  // namespace

int32_t InitUsbInput(const std::string& prefix)
{
    if (g_bound) return 0;
    if (!prefix.empty()) {
        if (LoadModule(prefix + "usbd.irx") != 0 || LoadModule(prefix + "zovgl_usb.irx") != 0) return -1;
    }
    for (uint32_t waits = 0;; ++waits) {
        const int32_t result = sceSifBindRpc(&g_client, zovgl_usb::kServerId, 0);
        // A module that is still not resident after a while will not
        // register its server: waiting on would never end.
        const bool absent = waits >= kGiveUpVSyncs && !iop::IsIopModuleResident(zovgl_usb::kModuleName);
        if (result < 0 || (!g_client.server && absent)) {
            std::printf("zovgl_usb error: sceSifBindRpc() failed.\n");
            return -1;
        }
        if (g_client.server) break;
        WaitVSync();
    }
    g_bound = true;
    std::printf("ZovGL USB initialization success.\n");
    return 0;
}

int32_t PollUsbInput(SUsbReport& report)
{
    if (!g_bound) return -1;
    uint32_t send[kSnapshotBytes / 4] = {};
    uint32_t reply[kSnapshotBytes / 4] = {};
    if (sceSifCallRpc(&g_client, 2, SIF_RPC_M_NOWAIT, send, kSnapshotBytes, reply, kSnapshotBytes, nullptr,
                      nullptr) != 0)
        return -1;
    WaitSifRpcCall(&g_client);
    report.mice = static_cast<int32_t>(reply[0]);
    report.reports = static_cast<int32_t>(reply[1]);
    report.buttons = static_cast<int32_t>(reply[2]);
    report.x = static_cast<int32_t>(reply[3]);
    report.y = static_cast<int32_t>(reply[4]);
    report.wheel = static_cast<int32_t>(reply[5]);
    for (int i = 0; i < 8; ++i) report.keyboard[i] = static_cast<uint8_t>(reply[6 + i] & 0xFF);
    return 0;
}

decltype(&PollUsbInput) gPollUsbInput = PollUsbInput;

bool IsUsbInputBound() { return g_bound; }

const SUsbReport* GetUsbReport(EUsbReader reader)
{
    SUsbReport fresh;
    if (IsPadBackEndStarted() && gPollUsbInput(fresh) == 0) {
        ++g_successfulPolls;
        // The module answers the movement since its last poll, whoever asked:
        // every reader gathers it until it reads.
        for (SUsbReport& gathered : g_gathered) {
            gathered.mice = fresh.mice;
            gathered.buttons = fresh.buttons;
            std::memcpy(gathered.keyboard, fresh.keyboard, sizeof gathered.keyboard);
            gathered.reports += fresh.reports;
            gathered.x += fresh.x;
            gathered.y += fresh.y;
            gathered.wheel += fresh.wheel;
        }
    }
    const size_t index = static_cast<size_t>(reader);
    g_answered[index] = g_gathered[index];
    SUsbReport& gathered = g_gathered[index];
    gathered.reports = gathered.x = gathered.y = gathered.wheel = 0;
    return &g_answered[index];
}

uint32_t GetUsbPollCount() { return g_successfulPolls; }

void ResetUsbInput()
{
    g_client = SifRpcClientData{};
    g_bound = false;
    for (SUsbReport& report : g_gathered) report = SUsbReport{};
    for (SUsbReport& report : g_answered) report = SUsbReport{};
    g_successfulPolls = 0;
}
