#include "platform/sound/Adpcm.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace iop {
namespace {

constexpr int32_t kCoefficients[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

int32_t Prediction(int32_t predictor, const AdpcmHistory& h)
{
    return (h.s1 * kCoefficients[predictor][0] + h.s2 * kCoefficients[predictor][1] + 32) >> 6;
}

int32_t Residual(int32_t nibble, int32_t shift)
{
    return (nibble << 12) >> shift;
}

// Decodes the K jobs' blocks side by side. The residuals come first, each in
// 64ths with the prediction's rounding: (p + 32) >> 6 plus r is
// (p + 32 + 64 r) >> 6 exactly, so only the prediction itself is left in the
// chain from sample to sample.
template <uint32_t K>
void DecodeLanes(const AdpcmJob* jobs)
{
    int32_t terms[kAdpcmBlockSamples][K];
    int32_t c0[K], c1[K], s1[K], s2[K];
    int16_t* out[K];
    for (uint32_t k = 0; k < K; ++k) {
        const uint8_t* block = jobs[k].block;
        const int32_t shift = block[0] & 0x0F;
        int32_t predictor = block[0] >> 4;
        if (predictor > 4) predictor = 0;
        c0[k] = kCoefficients[predictor][0];
        c1[k] = kCoefficients[predictor][1];
        for (uint32_t i = 0; i < kAdpcmBlockSamples / 2; ++i) {
            const uint32_t byte = block[2 + i];
            // Sign-extend each nibble: shift it to the top of a 32-bit word.
            terms[2 * i][k] = Residual(int32_t(byte << 28) >> 28, shift) * 64 + 32;
            terms[2 * i + 1][k] = Residual(int32_t(byte << 24) >> 28, shift) * 64 + 32;
        }
        out[k] = jobs[k].out;
        s1[k] = jobs[k].history->s1;
        s2[k] = jobs[k].history->s2;
    }
    for (uint32_t i = 0; i < kAdpcmBlockSamples; ++i) {
        for (uint32_t k = 0; k < K; ++k) {
            int32_t sample = (s1[k] * c0[k] + (s2[k] * c1[k] + terms[i][k])) >> 6;
            // Rare: kept off the chain's path as a branch.
            if (uint32_t(sample + 32768) > 0xFFFFu) [[unlikely]]
                sample = ClampSample16(sample);
            out[k][i] = int16_t(sample);
            s2[k] = s1[k];
            s1[k] = sample;
        }
    }
    for (uint32_t k = 0; k < K; ++k) {
        jobs[k].history->s1 = s1[k];
        jobs[k].history->s2 = s2[k];
    }
}

}  // namespace

void DecodeAdpcmBlock(const uint8_t* block, int16_t* out, AdpcmHistory& history)
{
    const AdpcmJob job{block, out, &history};
    DecodeLanes<1>(&job);
}

void DecodeAdpcmBlocks(const AdpcmJob* jobs, uint32_t count)
{
    // Four chains cover the multiply's latency; the rest go as they come.
    for (; count >= 4; count -= 4, jobs += 4) DecodeLanes<4>(jobs);
    switch (count) {
    case 3: DecodeLanes<3>(jobs); break;
    case 2: DecodeLanes<2>(jobs); break;
    case 1: DecodeLanes<1>(jobs); break;
    default: break;
    }
}

void EncodeAdpcmBlock(const int16_t* in, uint8_t flags, uint8_t* block, AdpcmHistory& history)
{
    int64_t bestError = std::numeric_limits<int64_t>::max();
    uint8_t best[kAdpcmBlockBytes] = {};
    AdpcmHistory bestHistory;
    for (int32_t predictor = 0; predictor <= 4; ++predictor) {
        for (int32_t shift = 0; shift <= 12; ++shift) {
            uint8_t trial[kAdpcmBlockBytes] = {};
            trial[0] = uint8_t(predictor << 4 | shift);
            AdpcmHistory h = history;
            int64_t error = 0;
            for (uint32_t i = 0; i < kAdpcmBlockSamples && error < bestError; ++i) {
                const int32_t p = Prediction(predictor, h);
                // The nearest nibble, then its neighbours, judged on the
                // clamped output the decoder will make.
                const int32_t want = (int32_t(in[i]) - p) * (1 << shift);
                int32_t guess = want >= 0 ? (want + 2048) >> 12 : -((-want + 2048) >> 12);
                int32_t bestNibble = 0;
                int32_t bestSample = 0;
                int64_t bestDiff = std::numeric_limits<int64_t>::max();
                for (int32_t n = guess - 1; n <= guess + 1; ++n) {
                    const int32_t nibble = std::clamp(n, -8, 7);
                    const int32_t s = ClampSample16(Residual(nibble, shift) + p);
                    const int64_t d = int64_t(s - in[i]) * (s - in[i]);
                    if (d < bestDiff) {
                        bestDiff = d;
                        bestNibble = nibble;
                        bestSample = s;
                    }
                }
                error += bestDiff;
                trial[2 + i / 2] |= uint8_t((bestNibble & 0x0F) << ((i & 1) ? 4 : 0));
                h.s2 = h.s1;
                h.s1 = bestSample;
            }
            if (error < bestError) {
                bestError = error;
                std::memcpy(best, trial, sizeof best);
                bestHistory = h;
            }
        }
    }
    best[1] = flags;
    std::memcpy(block, best, sizeof best);
    history = bestHistory;
}

}  // namespace iop
