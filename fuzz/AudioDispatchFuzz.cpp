// ZOVAUDIO's dispatcher, running as the boot leaves it (started, stream and
// voice systems up, sound time stepping on a thread of its own), fed
// arbitrary requests: each record is a 32-bit function word, a 16-bit
// length and that many request bytes (at most 8096). A drive request
// (0x8220) blocks by design until the drive is given back, so each one is
// followed by its 0x8230. The module must go on answering every call.
// ZOV_RPC_COMPLETION_DELAY_US (0 to 100000) pauses every remote call's
// completion that many microseconds between its end and its caller's
// wake-up, to show that no caller acts on a call half done.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/ProgramClasses.h"
#include "iop/audio/AudioProtocol.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"
#include "platform/sound/SoundProcessor.h"

namespace audiodispatchfuzz {

namespace {

SifRpcClientData g_client;
std::atomic<bool> g_stopSoundTime{false};
std::thread g_soundTime;

// Before the exit destroys static objects: sound time stops and the I/O
// processor's threads end, so that none of them runs on into those objects.
void StopThreads()
{
    g_stopSoundTime = true;
    if (g_soundTime.joinable()) g_soundTime.join();
    iop::EndIopThreads();
}

void ApplyCompletionDelay()
{
    const char* text = std::getenv("ZOV_RPC_COMPLETION_DELAY_US");
    if (!text) return;
    char* end = nullptr;
    errno = 0;
    const unsigned long micros = std::strtoul(text, &end, 10);
    if (end == text || *end || errno || text[0] == '-' || micros > 100000) {
        std::fprintf(stderr, "ZOV_RPC_COMPLETION_DELAY_US=\"%s\": expected whole microseconds from 0 to 100000\n",
                     text);
        std::exit(2);
    }
    SetSifRpcCompletionDelay(uint32_t(micros));
}

int32_t Call(uint32_t fno, const void* data, int32_t size)
{
    int32_t reply[16] = {};
    if (sceSifCallRpc(&g_client, fno, 0, data, size, reply, sizeof reply, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "ZOVAUDIO stopped answering (function 0x%08x)\n", unsigned(fno));
        std::abort();
    }
    if (reply[5] != 1 || reply[6] != 2) {
        std::fprintf(stderr, "ZOVAUDIO's constant reply words changed (function 0x%08x)\n", unsigned(fno));
        std::abort();
    }
    return reply[0];
}

bool Boot()
{
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    iop::UseVirtualIopClock(false);
    if (const char* root = std::getenv("ZOV_DISC_ROOT")) SetDiscRoot(root);
    ApplyCompletionDelay();
    // Sound time runs freely for the whole session.
    g_soundTime = std::thread([] {
        while (!g_stopSoundTime) iop::StepSoundClock(1, 1000);
    });
    if (sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr) <= 0)
        std::abort();
    while (!g_client.server) {
        sceSifBindRpc(&g_client, zovaudio::kServerId, 0);
        std::this_thread::yield();
    }
    SifCmdSRegData handshake = zovaudio::MakeHandshake();
    sceSifSendCmd(SIF_CMD_SET_SREG, &handshake, sizeof handshake, nullptr, 0, 0);
    const uint32_t none[8] = {};
    if (Call(zovaudio::kCmdStartup, none, sizeof none) != 0) std::abort();
    // Registered after the disc's objects were made, so it runs before they
    // are destroyed.
    std::atexit(StopThreads);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool booted = Boot();
    (void)booted;
    static std::vector<uint8_t> request(zovaudio::kRequestBufferSize);
    size_t at = 0;
    while (at + 6 <= size) {
        uint32_t fno;
        uint16_t length;
        std::memcpy(&fno, data + at, 4);
        std::memcpy(&length, data + at + 4, 2);
        at += 6;
        const size_t n = std::min<size_t>({length, size - at, zovaudio::kRequestBufferSize});
        std::memcpy(request.data(), data + at, n);
        at += n;
        Call(fno, request.data(), int32_t(n));
        // A request without bytes runs no command, so it holds no drive.
        if (zovaudio::FunctionCommand(fno) == zovaudio::kCmdIoRequestCD && n > 0) {
            const uint32_t none[8] = {};
            Call(zovaudio::kCmdIoReturnCD, none, sizeof none);
        }
    }
    // What the session keeps for tests: the console and the disc's read log.
    iop::TakeIopConsole();
    CdClearReadLog();
    return 0;
}

}  // namespace audiodispatchfuzz
