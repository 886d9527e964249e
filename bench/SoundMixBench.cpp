// The sound processor's mix through its stepped clock: 48 voices at mixed
// pitches for 10 s of output with an idle I/O processor, and beside it the
// plain sum of 48 voices of PCM already decoded at the output rate, with the
// same volumes. The counters "realtime" and "realtime cpu" are seconds of
// sound per second of work on the wall clock and on the thread's processor
// time. Goal: the mix within 2x of the plain sum. The plain sum neither
// decodes nor follows the pitch; a third benchmark does the mix's whole work
// the plainest way, for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchStatistics.h"
#include "platform/iop/IopKernel.h"
#include "platform/sound/Adpcm.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"

namespace {

std::vector<uint8_t> LoopingTone(uint32_t blocks, double period)
{
    std::vector<uint8_t> bytes(blocks * 16);
    iop::AdpcmHistory h;
    for (uint32_t b = 0; b < blocks; ++b) {
        int16_t in[28];
        for (int i = 0; i < 28; ++i) in[i] = int16_t(10000 * std::sin(2 * M_PI * (b * 28 + i) / period));
        iop::EncodeAdpcmBlock(in, uint8_t(b == 0 ? 6 : b + 1 == blocks ? 3 : 2), &bytes[b * 16], h);
    }
    return bytes;
}

// Seconds of sound per second of work, on the wall clock ("realtime") and
// on the thread's processor time ("realtime cpu"), which the machine's
// other work does not slow.
void ReportRealTime(benchmark::State& state, double cpuSeconds)
{
    const double sound = 10.0 * double(state.iterations());
    state.counters["realtime"] = benchmark::Counter(sound, benchmark::Counter::kIsRate);
    state.counters["realtime cpu"] = cpuSeconds > 0.0 ? sound / cpuSeconds : 0.0;
}

constexpr uint32_t kToneBlocks = 2048;
constexpr double kTonePeriod = 97.0;
constexpr uint16_t kVoiceVolL = 0x0800, kVoiceVolR = 0x0600;

// The tone at 0x10000 and the 48 voices keyed on, each core's 24 from 0x200
// apart at their own pitches.
void StartVoices(const std::vector<uint8_t>& tone)
{
    iop::UseVirtualIopClock(false);
    iop::WriteSoundMemory(0x10000, tone.data(), uint32_t(tone.size()));
    for (int32_t core = 0; core < 2; ++core) {
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLL), 0x3FFF);
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLR), 0x3FFF);
        for (int32_t v = 0; v < 24; ++v) {
            iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VA_SSA)), 0x10000 + uint32_t(v) * 0x200);
            iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VP_PITCH)), uint16_t(0x400 + v * 0x1A3 + core * 0x55));
            iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VP_VOLL)), kVoiceVolL);
            iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v, iop::SD_VP_VOLR)), kVoiceVolR);
        }
        iop::sceSdSetSwitch(uint16_t(core | iop::SD_S_KON), 0xFFFFFF);
    }
}

void BM_Mix48Voices10Seconds(benchmark::State& state)
{
    StartVoices(LoopingTone(kToneBlocks, kTonePeriod));
    const double start = ThreadSeconds();
    for (auto _ : state) iop::StepSoundClock(10000);
    ReportRealTime(state, ThreadSeconds() - start);
}
BENCHMARK(BM_Mix48Voices10Seconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

// The baseline: each voice's samples already decoded and at the output rate
// (the tone from the voice's start, round its loop), summed 1 ms at a time
// with the mixer's volume terms and clamp.
void BM_Sum48DecodedVoices10Seconds(benchmark::State& state)
{
    constexpr uint32_t kFrames = 48;
    const std::vector<uint8_t> tone = LoopingTone(kToneBlocks, kTonePeriod);
    std::vector<int16_t> pcm(kToneBlocks * 28 + kFrames);
    iop::AdpcmHistory h;
    for (uint32_t b = 0; b < kToneBlocks; ++b) iop::DecodeAdpcmBlock(&tone[b * 16], &pcm[b * 28], h);
    std::copy_n(pcm.begin(), kFrames, pcm.end() - kFrames);
    const uint32_t length = kToneBlocks * 28;
    int16_t out[kFrames * 2];
    const double start = ThreadSeconds();
    for (auto _ : state) {
        for (uint32_t t = 0; t < 480000; t += kFrames) {
            int32_t l[kFrames] = {}, r[kFrames] = {};
            for (uint32_t v = 0; v < 48; ++v) {
                const int16_t* in = &pcm[((v % 24) * 0x200 / 16 * 28 + t) % length];
                for (uint32_t i = 0; i < kFrames; ++i) {
                    l[i] += in[i] * kVoiceVolL / 0x3FFF;
                    r[i] += in[i] * kVoiceVolR / 0x3FFF;
                }
            }
            for (uint32_t i = 0; i < kFrames; ++i) {
                out[2 * i] = int16_t(std::clamp<int32_t>(l[i], -32768, 32767));
                out[2 * i + 1] = int16_t(std::clamp<int32_t>(r[i], -32768, 32767));
            }
            benchmark::DoNotOptimize(out);
        }
    }
    ReportRealTime(state, ThreadSeconds() - start);
}
BENCHMARK(BM_Sum48DecodedVoices10Seconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

// The voices played the plainest way: each voice's blocks decoded one by one
// from a copy of sound memory as it reaches them, the block after decoded
// ahead for the interpolation into it, the loop followed (the benchmark's
// sound only loops), the pitch stepped per sample with the same
// interpolation, volume terms, master volume and clamp; no stepped clock and
// no I/O processor.
class CPlainVoices {
public:
    explicit CPlainVoices(const std::vector<uint8_t>& tone) : m_memory(iop::kSoundMemorySize)
    {
        std::copy(tone.begin(), tone.end(), m_memory.begin() + 0x10000);
        for (uint32_t v = 0; v < 48; ++v) {
            m_voices[v].nax = 0x10000 + (v % 24) * 0x200;
            m_voices[v].step = 0x400 + (v % 24) * 0x1A3 + (v / 24) * 0x55;
        }
    }

    // One step of sound: 48 interleaved stereo frames.
    void Step(int16_t* out)
    {
        for (uint32_t i = 0; i < 48; ++i) {
            int32_t l = 0, r = 0;
            for (SVoice& voice : m_voices) {
                const int32_t tap = Next(voice);
                l += tap * kVoiceVolL / 0x3FFF;
                r += tap * kVoiceVolR / 0x3FFF;
            }
            out[2 * i] = int16_t(std::clamp<int64_t>(int64_t(l) * 0x3FFF / 0x3FFF, -32768, 32767));
            out[2 * i + 1] = int16_t(std::clamp<int64_t>(int64_t(r) * 0x3FFF / 0x3FFF, -32768, 32767));
        }
    }

private:
    struct SVoice {
        uint32_t nax = 0, lsax = 0, pos = 0, step = 0, aheadAddr = 0;
        bool enter = true, haveAhead = false;
        uint8_t flags = 0;
        iop::AdpcmHistory history, aheadHistory;
        int16_t samples[29] = {};
        int16_t ahead[28] = {};
    };

    int32_t Next(SVoice& voice)
    {
        if (voice.enter) {
            voice.enter = false;
            voice.flags = m_memory[voice.nax + 1];
            if (voice.flags & iop::ADPCM_LOOP_START) voice.lsax = voice.nax;
            if (voice.haveAhead && voice.aheadAddr == voice.nax) {
                std::copy_n(voice.ahead, 28, voice.samples);
                voice.history = voice.aheadHistory;
            } else {
                iop::DecodeAdpcmBlock(&m_memory[voice.nax], voice.samples, voice.history);
            }
            voice.aheadAddr = (voice.flags & iop::ADPCM_LOOP_END) ? voice.lsax : (voice.nax + 16) % iop::kSoundMemorySize;
            voice.aheadHistory = voice.history;
            iop::DecodeAdpcmBlock(&m_memory[voice.aheadAddr], voice.ahead, voice.aheadHistory);
            voice.haveAhead = true;
            voice.samples[28] = voice.ahead[0];
        }
        const uint32_t index = voice.pos >> 12;
        const int32_t here = voice.samples[index];
        const int32_t tap = here + (((voice.samples[index + 1] - here) * int32_t(voice.pos & 0xFFF)) >> 12);
        voice.pos += voice.step;
        if (voice.pos >= (28u << 12)) {
            voice.pos -= 28u << 12;
            voice.nax = voice.aheadAddr;
            voice.enter = true;
        }
        return tap;
    }

    std::vector<uint8_t> m_memory;
    SVoice m_voices[48];
};

// The first step, within the first 2 s, at which the plain voices and the
// mixer differ, or "" when none does (the sound processor is reset after).
std::string PlainVoicesDisagree(const std::vector<uint8_t>& tone)
{
    iop::ResetSoundProcessor();
    StartVoices(tone);
    std::vector<int16_t> mixed;
    iop::SetSoundSink([&](const int16_t* stereo, uint32_t frames) { mixed.insert(mixed.end(), stereo, stereo + 2 * frames); });
    iop::StepSoundClock(2000);
    iop::SetSoundSink(nullptr);
    iop::ResetSoundProcessor();
    CPlainVoices plain(tone);
    int16_t out[96];
    for (uint32_t step = 0; step < 2000; ++step) {
        plain.Step(out);
        if (mixed.size() < 96 * (step + 1) || !std::equal(out, out + 96, mixed.begin() + 96 * step))
            return "the plain voices and the mixer differ at step " + std::to_string(step);
    }
    return "";
}

void BM_Play48VoicesPlainly10Seconds(benchmark::State& state)
{
    const std::vector<uint8_t> tone = LoopingTone(kToneBlocks, kTonePeriod);
    if (const std::string disagreement = PlainVoicesDisagree(tone); !disagreement.empty()) {
        state.SkipWithError(disagreement.c_str());
        return;
    }
    CPlainVoices plain(tone);
    int16_t out[96];
    const double start = ThreadSeconds();
    for (auto _ : state) {
        for (uint32_t step = 0; step < 10000; ++step) {
            plain.Step(out);
            benchmark::DoNotOptimize(out);
        }
    }
    ReportRealTime(state, ThreadSeconds() - start);
}
BENCHMARK(BM_Play48VoicesPlainly10Seconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

}  // namespace
