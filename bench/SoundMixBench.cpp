// The sound processor's mix through its stepped clock: 48 voices at mixed
// pitches for 10 s of output with an idle I/O processor. The counter
// "realtime" is seconds of sound per second of work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/iop/IopKernel.h"
#include "platform/sound/Adpcm.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"

namespace {

void LoadLoopingTone(uint32_t addr, uint32_t blocks, double period)
{
    std::vector<uint8_t> bytes(blocks * 16);
    iop::AdpcmHistory h;
    for (uint32_t b = 0; b < blocks; ++b) {
        int16_t in[28];
        for (int i = 0; i < 28; ++i) in[i] = int16_t(10000 * std::sin(2 * M_PI * (b * 28 + i) / period));
        iop::EncodeAdpcmBlock(in, uint8_t(b == 0 ? 6 : b + 1 == blocks ? 3 : 2), &bytes[b * 16], h);
    }
    iop::WriteSoundMemory(addr, bytes.data(), uint32_t(bytes.size()));
}

void BM_Mix48Voices10Seconds(benchmark::State& state)
{
    iop::UseVirtualIopClock(false);
    LoadLoopingTone(0x10000, 2048, 97.0);
    for (int32_t core = 0; core < 2; ++core) {
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLL), 0x3FFF);
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLR), 0x3FFF);
        for (int32_t v = 0; v < 24; ++v) {
            iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VA_SSA)), 0x10000 + uint32_t(v) * 0x200);
            iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VP_PITCH)), uint16_t(0x400 + v * 0x1A3 + core * 0x55));
            iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VP_VOLL)), 0x0800);
            iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VP_VOLR)), 0x0600);
        }
        iop::sceSdSetSwitch(uint16_t(core | iop::SD_S_KON), 0xFFFFFF);
    }
    for (auto _ : state) iop::StepSoundClock(10000);
    state.counters["realtime"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix48Voices10Seconds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
