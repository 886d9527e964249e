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

}  // namespace

void DecodeAdpcmBlock(const uint8_t* block, int16_t* out, AdpcmHistory& history)
{
    const int32_t shift = block[0] & 0x0F;
    int32_t predictor = block[0] >> 4;
    if (predictor > 4) predictor = 0;
    const int32_t c0 = kCoefficients[predictor][0];
    const int32_t c1 = kCoefficients[predictor][1];
    // The residuals first, each in 64ths with the prediction's rounding:
    // (p + 32) >> 6 plus r is (p + 32 + 64 r) >> 6 exactly, so only the
    // prediction itself is left in the chain from sample to sample.
    int32_t terms[kAdpcmBlockSamples];
    for (uint32_t i = 0; i < kAdpcmBlockSamples / 2; ++i) {
        const uint32_t byte = block[2 + i];
        // Sign-extend each nibble: shift it to the top of a 32-bit word.
        terms[2 * i] = Residual(int32_t(byte << 28) >> 28, shift) * 64 + 32;
        terms[2 * i + 1] = Residual(int32_t(byte << 24) >> 28, shift) * 64 + 32;
    }
    int32_t s1 = history.s1;
    int32_t s2 = history.s2;
    for (uint32_t i = 0; i < kAdpcmBlockSamples; ++i) {
        int32_t sample = (s1 * c0 + (s2 * c1 + terms[i])) >> 6;
        // Rare: kept off the chain's path as a branch.
        if (uint32_t(sample + 32768) > 0xFFFFu) [[unlikely]]
            sample = ClampSample16(sample);
        out[i] = int16_t(sample);
        s2 = s1;
        s1 = sample;
    }
    history.s1 = s1;
    history.s2 = s2;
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
