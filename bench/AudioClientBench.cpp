// One frame of the audio client over ZOVAUDIO and the sound-processor
// stand-in: 44 handles playing (each its own looping sample), 56 more
// samples resident, so 100 records; the frame writes 20 voice entries
// (volume, pan) and serves: the packet's send, the two end-flag reads, end
// detection over the 44 handles and the purge over the 100 records. The
// voices loop with auto-end 0, so end detection looks at every handle and
// ends none. Sound time runs on a thread of its own.
// BM_ClientOwnWork runs the same frame with the serve's three module calls
// answered by stand-ins (the end flags the module last read), so it times
// the client's own work alone; BM_ModuleCalls times the three calls alone,
// and BM_PlainArrays the same packet writes and scans over plain arrays (the
// baseline of the client's own work).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ProgramClasses.h"
#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/SdRemote.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSdr.h"
#include "platform/sound/SoundProcessor.h"
#include "soundtool/SoundFiles.h"

namespace {

constexpr int kHandles = 44;
constexpr int kRecords = 100;
constexpr int kWrites = 20;

std::atomic<bool> g_stop{false};
std::thread g_soundTime;

void Stop()
{
    g_stop = true;
    if (g_soundTime.joinable()) g_soundTime.join();
    iop::EndIopThreads();
}

// A looping tone of 40 blocks.
std::vector<uint8_t> LoopingVag()
{
    std::vector<int16_t> pcm(28 * 40);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * std::sin(2 * M_PI * double(i) / 40.0));
    soundtool::VagOptions options;
    options.loop = true;
    return soundtool::MakeVag(pcm, 24000, options);
}

bool Boot()
{
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    iop::UseVirtualIopClock(false);
    SetDiscRoot(ZOV_SOURCE_DIR "/data/disc");
    g_soundTime = std::thread([] {
        while (!g_stop) iop::StepSoundClock(1, 1000);
    });
    if (sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr) <= 0 || ZOVAL_init() != 0)
        std::abort();
    std::atexit(Stop);
    const std::vector<uint8_t> vag = LoopingVag();
    ZOVAL_set_send_on_start(0);
    for (int i = 0; i < kRecords; ++i) {
        const std::string name = "s" + std::to_string(i);
        const bool attach = i < kHandles;
        const uint32_t handle = attach ? uint32_t(ZOVAL_alloc_handle()) : kZovalHandles;  // none: a preload
        if (!ZOVAL_set_sample_file(handle, vag.data(), vag.size(), 5, name.c_str(), 0, nullptr, attach, attach,
                                   1.0f, 0.0f, 1.0f))
            std::abort();
    }
    if (ZOVAL_serve() != 0 || gZOVAudio.ActiveHandles().size() != size_t(kHandles) ||
        gZOVAudio.Samples().size() != size_t(kRecords))
        std::abort();
    return true;
}

// Once for all the benchmarks.
void Booted()
{
    static const bool booted = Boot();
    (void)booted;
}

void ClientFrames(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state) {
        const float volume = 0.5f + 0.01f * float(frame % 40);
        for (int i = 0; i < kWrites / 2; ++i) {
            ZOVAL_set_sample_volume(uint32_t(i), volume);
            ZOVAL_set_sample_pan(uint32_t(i + kWrites / 2), 0.25f);
        }
        benchmark::DoNotOptimize(ZOVAL_serve());
        ++frame;
    }
    if (gZOVAudio.ActiveHandles().size() != size_t(kHandles)) state.SkipWithError("a handle ended");
}

void BM_ClientFrame(benchmark::State& state)
{
    Booted();
    ClientFrames(state);
}
BENCHMARK(BM_ClientFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The stand-ins answer as the module does: the packet taken, and each
// core's end flags as the module last read them.
uint32_t g_endFlags[2];

int32_t TakePacket(uint32_t, uintptr_t packet, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    benchmark::DoNotOptimize(packet);
    return 0;
}

int32_t ReadEndFlags(int32_t, int32_t, uint32_t code, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return int32_t(g_endFlags[code & 1]);
}

void BM_ClientOwnWork(benchmark::State& state)
{
    Booted();
    for (uint32_t core = 0; core < 2; ++core)
        g_endFlags[core] =
            uint32_t(sceSdRemote(audioclient::kSdWait, audioclient::kSdGetSwitch, audioclient::kSwitchEndx | core));
    const audioclient::ServeCalls real = audioclient::gServeCalls;
    audioclient::gServeCalls = {TakePacket, ReadEndFlags};
    ClientFrames(state);
    audioclient::gServeCalls = real;
}
BENCHMARK(BM_ClientOwnWork)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ModuleCalls(benchmark::State& state)
{
    Booted();
    alignas(64) static zovaudio::VoiceCommand packet[44];
    for (auto _ : state) {
        std::memset(packet, 0, sizeof packet);
        for (int i = 0; i < kWrites; ++i) {
            packet[i].mulCommands = zovaudio::kVoiceVolume;
            packet[i].mulVollr = 0x20002000;
        }
        benchmark::DoNotOptimize(audioclient::CallAudioModule(
            zovaudio::kCmdVoicePacket, reinterpret_cast<uintptr_t>(packet), uint32_t(sizeof packet)));
        benchmark::DoNotOptimize(sceSdRemote(1, 0x8040, 0x1700));
        benchmark::DoNotOptimize(sceSdRemote(1, 0x8040, 0x1701));
    }
}
BENCHMARK(BM_ModuleCalls)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same arithmetic and writes into a plain 1056-byte array, and scans of
// 44 handles' voices and 100 records' counts.
void BM_PlainArrays(benchmark::State& state)
{
    alignas(64) static uint8_t packet[1056];
    struct Handle {
        uint32_t status;
        uint32_t voice;
    };
    static Handle handles[kHandles];
    static int32_t counts[kRecords];
    static uint8_t resident[kRecords];
    for (int i = 0; i < kHandles; ++i) handles[i] = {4, uint32_t(i)};
    for (int i = 0; i < kRecords; ++i) {
        counts[i] = i < kHandles ? 2 : 0;
        resident[i] = i < kHandles ? 0 : 1;
    }
    int frame = 0;
    for (auto _ : state) {
        const float volume = 0.5f + 0.01f * float(frame % 40);
        for (int i = 0; i < kWrites; ++i) {
            const float pan = i < kWrites / 2 ? 0.0f : 0.25f;
            const float left = pan > 0 ? 1.0f - pan : 1.0f, right = pan < 0 ? 1.0f + pan : 1.0f;
            const uint32_t word = uint32_t(16383.0 * left * volume) << 16 | uint32_t(16383.0 * right * volume);
            const uint32_t command = zovaudio::kVoiceVolume;
            std::memcpy(packet + i * 24, &command, 4);
            std::memcpy(packet + i * 24 + 4, &word, 4);
        }
        benchmark::DoNotOptimize(packet);
        std::memset(packet, 0, sizeof packet);
        const uint32_t ended = uint32_t(frame) & 0;  // nothing ends
        int done = 0;
        for (const Handle& h : handles)
            if (h.status != 8 && (ended >> (h.voice % 22) & 1)) ++done;
        int purged = 0;
        for (int i = 0; i < kRecords; ++i)
            if (counts[i] == 0 && resident[i] == 0) ++purged;
        benchmark::DoNotOptimize(done + purged);
        ++frame;
    }
}
BENCHMARK(BM_PlainArrays)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
