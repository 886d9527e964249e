// ZOVAUDIO's stream channels with an arbitrary file: the input is played
// from the host on channel 0 and by sector on channel 1. Each goes through
// the open (recognition, preload), a bounded stretch of sound time with the
// playback loop's refills and end handling, and a close. Nothing in the file
// may make the module read or write outside its buffers, the arena or sound
// memory, hang a stream thread, or keep a host file open.
//
// Input: byte 0 picks the loop count (its low two bits) and whether to
// start at once; the rest is the file.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "iop/audio/InterruptMgr.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/StreamStartup.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/SifCmd.h"
#include "platform/sound/SoundProcessor.h"

namespace streamfilefuzz {

namespace {
namespace fs = std::filesystem;

constexpr int32_t kServerPriority = 26;
constexpr uint32_t kSoundMs = 40;

const fs::path& Base()
{
    static const fs::path base = fs::temp_directory_path() / ("zov-fuzz-stream-" + std::to_string(::getpid()));
    return base;
}

// One thread of the server's priority runs the requests, as the server
// thread would; each request waits until it has run and the processor has
// settled.
void (*gFn)(void*) = nullptr;
void* gArg = nullptr;
std::atomic<bool> gDone{false};
int32_t gRequestSema = -1;

void ServerLoop(void*)
{
    for (;;) {
        iop::WaitSema(gRequestSema);
        gFn(gArg);
        gDone = true;
    }
}

void OnServer(void (*fn)(void*), void* arg)
{
    gFn = fn;
    gArg = arg;
    gDone = false;
    iop::SignalSema(gRequestSema);
    while (!gDone)
        if (!iop::WaitIopIdle()) std::abort();
    if (!iop::WaitIopIdle()) std::abort();
}

struct Request {
    uint32_t channel;
    uint32_t task;
    uintptr_t argument;
};

void Give(void* arg)
{
    const auto* r = static_cast<const Request*>(arg);
    zovaudio::sld_GiveSlaveTask(r->channel, r->task, r->argument);
    // The server wakes a channel that is not idle after queueing its close,
    // as the dispatcher does: a stream that never reaches its interrupt (a
    // pitch of 0) still ends.
    if (r->task == zovaudio::SLAVE_CMD_TERMINATE && zovaudio::sld_GetStreamStatus(r->channel) != 2) {
        zovaudio::intr_DisableSpuInterrupt(r->channel);
        iop::SignalSema(zovaudio::giSwapSema[r->channel]);
        iop::SignalSema(zovaudio::gStream[r->channel].miIdleSema);
    }
}

void Startup(void*)
{
    if (zovaudio::RPC_StreamStartup() != 0) std::abort();
    zovaudio::u_AddToStreamPath("host0:");
}

bool Idle(uint32_t channel)
{
    return zovaudio::gStream[channel].mulStreamState == 0 && zovaudio::gStream[channel].mulCommandQueue == 0;
}

void Close(uint32_t channel)
{
    Request close{channel, zovaudio::SLAVE_CMD_TERMINATE, 0};
    OnServer(Give, &close);
    // A close waits for the channel's next interrupt; a stream that never
    // reaches one has stalled.
    for (int ms = 0; ms < 2000 && !Idle(channel); ++ms) iop::StepSoundClock(1, 1000);
    if (!Idle(channel)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fs::create_directories(Base() / "ZOVRNM");
        iop::UseVirtualIopClock(false);
        SetHostRoot(Base());
        if (zovaudio::InitModuleState() != 0) std::abort();
        iop::iop_sema_t sema;
        sema.initial = 0;
        gRequestSema = iop::CreateSema(&sema);
        iop::iop_thread_t param;
        param.thread = ServerLoop;
        param.priority = kServerPriority;
        const int32_t server = iop::CreateThread(&param);
        if (server <= 0 || iop::StartThread(server, nullptr) != iop::KE_OK) std::abort();
        SifCmdSRegData command{};
        command.reg = 31;
        command.value = 1;
        sceSifSendCmd(SIF_CMD_SET_SREG, &command, sizeof command, nullptr, 0, 0);
        OnServer(Startup, nullptr);
        std::atexit([] { fs::remove_all(Base()); });
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const uint32_t loopCount = data[0] & 3;
    const uint32_t startIt = (data[0] >> 2) & 1;
    {
        std::ofstream out(Base() / "ZOVRNM" / "F.VBX", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    SetDiscRoot(Base());
    CdClearReadLog();
    sceCdlFILE found;
    if (sceCdSearchFile(&found, "\\ZOVRNM\\F.VBX;1") != 1) std::abort();
    const uint32_t handles = HostOpenHandleCount();

    const zovaudio::SlaveOpenArgs host{"ZOVRNM/F.VBX", 1, 0x3FFF3FFF, loopCount, startIt, 0};
    Request openHost{0, zovaudio::SLAVE_CMD_OPEN, reinterpret_cast<uintptr_t>(&host)};
    OnServer(Give, &openHost);
    const zovaudio::SlaveOpenDirectArgs direct{found.lsn, found.size, 0, 2, 0x3FFF3FFF, loopCount, startIt};
    Request openDisc{1, zovaudio::SLAVE_CMD_OPEN_DIRECT, reinterpret_cast<uintptr_t>(&direct)};
    OnServer(Give, &openDisc);
    for (uint32_t channel = 0; channel < 2; ++channel) {
        Request start{channel, zovaudio::SLAVE_CMD_START, 0};
        OnServer(Give, &start);
    }
    iop::StepSoundClock(kSoundMs, 1000);
    Close(0);
    Close(1);
    if (HostOpenHandleCount() != handles) std::abort();
    iop::TakeIopConsole();
    return 0;
}

}  // namespace streamfilefuzz
