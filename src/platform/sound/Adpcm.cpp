#include "platform/sound/Adpcm.h"

#include <algorithm>
#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// Eight blocks' bytes (one row each) as their columns, two to a vector:
// columns[k] holds byte 2k of each block in its low half and byte 2k + 1 in
// its high half.
void TransposeBlocks(const __m128i* rows, __m128i* columns)
{
    __m128i t[8], u[8];
    for (uint32_t j = 0; j < 4; ++j) {
        t[2 * j] = _mm_unpacklo_epi8(rows[2 * j], rows[2 * j + 1]);
        t[2 * j + 1] = _mm_unpackhi_epi8(rows[2 * j], rows[2 * j + 1]);
    }
    for (uint32_t h = 0; h < 2; ++h) {
        // Four bytes of four blocks each, from bytes 0, 4, 8 and 12 on.
        u[4 * h] = _mm_unpacklo_epi16(t[4 * h], t[4 * h + 2]);
        u[4 * h + 1] = _mm_unpackhi_epi16(t[4 * h], t[4 * h + 2]);
        u[4 * h + 2] = _mm_unpacklo_epi16(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = _mm_unpackhi_epi16(t[4 * h + 1], t[4 * h + 3]);
    }
    for (uint32_t q = 0; q < 4; ++q) {
        columns[2 * q] = _mm_unpacklo_epi32(u[q], u[q + 4]);
        columns[2 * q + 1] = _mm_unpackhi_epi32(u[q], u[q + 4]);
    }
}

// The 8 x 8 matrix of 16-bit rows as columns.
void TransposeEight(const __m128i* a, __m128i* columns)
{
    const __m128i t0 = _mm_unpacklo_epi16(a[0], a[1]), t1 = _mm_unpackhi_epi16(a[0], a[1]);
    const __m128i t2 = _mm_unpacklo_epi16(a[2], a[3]), t3 = _mm_unpackhi_epi16(a[2], a[3]);
    const __m128i t4 = _mm_unpacklo_epi16(a[4], a[5]), t5 = _mm_unpackhi_epi16(a[4], a[5]);
    const __m128i t6 = _mm_unpacklo_epi16(a[6], a[7]), t7 = _mm_unpackhi_epi16(a[6], a[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    columns[0] = _mm_unpacklo_epi64(u0, u4);
    columns[1] = _mm_unpackhi_epi64(u0, u4);
    columns[2] = _mm_unpacklo_epi64(u1, u5);
    columns[3] = _mm_unpackhi_epi64(u1, u5);
    columns[4] = _mm_unpacklo_epi64(u2, u6);
    columns[5] = _mm_unpackhi_epi64(u2, u6);
    columns[6] = _mm_unpacklo_epi64(u3, u7);
    columns[7] = _mm_unpackhi_epi64(u3, u7);
}

// A group of eight lanes: each lane's predictor pair, the multipliers that
// make its shift, and its history.
struct LaneGroup {
    __m128i c03, c47;     // (c0, c1) of lanes 0..3 and 4..7
    __m128i below, above; // 2^(12 - shift) for shifts to 12, 2^(16 - shift) past
    __m128i s1, s2;
    __m128i bytes[8];     // the blocks' bytes, TransposeBlocks' columns
};

// Up to 8 G jobs (count of them) in the vector unit, G groups of eight side
// by side, one job per 16-bit lane; lanes past count decode a silent block
// and are dropped. A residual (nibble << 12) >> shift is the nibble times
// 2^(12 - shift) for a shift up to 12 and the high half of (nibble << 12)
// times 2^(16 - shift) past it, in 64ths plus the prediction's rounding by a
// multiply-add with (64, 32). The prediction is the multiply-add of the
// interleaved (s1, s2) with (c0, c1), and the pack to 16 bits saturates as
// the clamp does. Answers false, having done nothing, when a history does
// not fit 16 bits (never one the decoder or the encoder left).
template <uint32_t G>
bool DecodeEightLanes(const AdpcmJob* jobs, uint32_t count)
{
    constexpr uint32_t K = 8 * G;
    for (uint32_t k = 0; k < count; ++k) {
        const AdpcmHistory& h = *jobs[k].history;
        if (h.s1 != int16_t(h.s1) || h.s2 != int16_t(h.s2)) return false;
    }
    alignas(16) int16_t coefficients[K][2] = {}, below[K] = {}, above[K] = {}, s1[K] = {}, s2[K] = {};
    LaneGroup groups[G];
    for (uint32_t g = 0; g < G; ++g) {
        __m128i rows[8];
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t k = 8 * g + j;
            if (k >= count) {
                rows[j] = _mm_setzero_si128();
                below[k] = 1;
                continue;
            }
            const uint8_t* block = jobs[k].block;
            rows[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            const int32_t shift = block[0] & 0x0F;
            int32_t predictor = block[0] >> 4;
            if (predictor > 4) predictor = 0;
            coefficients[k][0] = int16_t(kCoefficients[predictor][0]);
            coefficients[k][1] = int16_t(kCoefficients[predictor][1]);
            if (shift <= 12)
                below[k] = int16_t(1 << (12 - shift));
            else
                above[k] = int16_t(1 << (16 - shift));
            s1[k] = int16_t(jobs[k].history->s1);
            s2[k] = int16_t(jobs[k].history->s2);
        }
        LaneGroup& lanes = groups[g];
        TransposeBlocks(rows, lanes.bytes);
        lanes.c03 = _mm_load_si128(reinterpret_cast<const __m128i*>(coefficients[8 * g]));
        lanes.c47 = _mm_load_si128(reinterpret_cast<const __m128i*>(coefficients[8 * g + 4]));
        lanes.below = _mm_load_si128(reinterpret_cast<const __m128i*>(below + 8 * g));
        lanes.above = _mm_load_si128(reinterpret_cast<const __m128i*>(above + 8 * g));
        lanes.s1 = _mm_load_si128(reinterpret_cast<const __m128i*>(s1 + 8 * g));
        lanes.s2 = _mm_load_si128(reinterpret_cast<const __m128i*>(s2 + 8 * g));
    }
    const __m128i top = _mm_set1_epi16(int16_t(0xF000)), ones = _mm_set1_epi16(1);
    const __m128i inSixtyFourths = _mm_set1_epi32(32 << 16 | 64);
    alignas(16) int16_t samples[kAdpcmBlockSamples + 4][K];
    std::memset(samples[kAdpcmBlockSamples], 0, sizeof samples[0] * 4);
    // Bytes 2k and 2k + 1 hold samples 4 (k - 1) to 4 (k - 1) + 3, the low
    // nibble first.
    for (uint32_t k = 1; k < 8; ++k) {
#pragma GCC unroll 4
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t i = 4 * (k - 1) + j;
#pragma GCC unroll 2
            for (uint32_t g = 0; g < G; ++g) {
                LaneGroup& lanes = groups[g];
                // Sample i's nibble at the top of each lane.
                const __m128i byte = (j & 2) ? _mm_unpackhi_epi8(_mm_setzero_si128(), lanes.bytes[k])
                                             : _mm_unpacklo_epi8(_mm_setzero_si128(), lanes.bytes[k]);
                const __m128i nibble = (j & 1) ? _mm_and_si128(byte, top) : _mm_slli_epi16(byte, 4);
                const __m128i residual = _mm_add_epi16(_mm_mullo_epi16(_mm_srai_epi16(nibble, 12), lanes.below),
                                                       _mm_mulhi_epi16(nibble, lanes.above));
                const __m128i t03 = _mm_madd_epi16(_mm_unpacklo_epi16(residual, ones), inSixtyFourths);
                const __m128i t47 = _mm_madd_epi16(_mm_unpackhi_epi16(residual, ones), inSixtyFourths);
                const __m128i p03 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lanes.s1, lanes.s2), lanes.c03), t03);
                const __m128i p47 = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(lanes.s1, lanes.s2), lanes.c47), t47);
                lanes.s2 = lanes.s1;
                lanes.s1 = _mm_packs_epi32(_mm_srai_epi32(p03, 6), _mm_srai_epi32(p47, 6));
                _mm_store_si128(reinterpret_cast<__m128i*>(samples[i] + 8 * g), lanes.s1);
            }
        }
    }
    // Lanes back to blocks, eight samples of eight lanes at a time (the
    // last four rows are padding).
    for (uint32_t g = 0; g < G; ++g) {
        for (uint32_t r = 0; r < kAdpcmBlockSamples; r += 8) {
            __m128i rows[8];
            for (uint32_t j = 0; j < 8; ++j) rows[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(samples[r + j] + 8 * g));
            __m128i columns[8];
            TransposeEight(rows, columns);
            for (uint32_t j = 0; j < 8 && 8 * g + j < count; ++j) {
                __m128i* out = reinterpret_cast<__m128i*>(jobs[8 * g + j].out + r);
                if (r + 8 <= kAdpcmBlockSamples)
                    _mm_storeu_si128(out, columns[j]);
                else
                    _mm_storel_epi64(out, columns[j]);
            }
        }
    }
    for (uint32_t k = 0; k < count; ++k) {
        jobs[k].history->s1 = samples[kAdpcmBlockSamples - 1][k];
        jobs[k].history->s2 = samples[kAdpcmBlockSamples - 2][k];
    }
    return true;
}
#endif

}  // namespace

void DecodeAdpcmBlock(const uint8_t* block, int16_t* out, AdpcmHistory& history)
{
    const AdpcmJob job{block, out, &history};
    DecodeLanes<1>(&job);
}

void DecodeAdpcmBlocks(const AdpcmJob* jobs, uint32_t count)
{
#ifdef __SSE2__
    // Two groups of lanes hide the prediction's latency; a short batch
    // fills the rest of its group with silent lanes.
    for (; count; ) {
        const uint32_t take = std::min<uint32_t>(count, 16);
        if (!(take > 8 ? DecodeEightLanes<2>(jobs, take) : DecodeEightLanes<1>(jobs, take))) break;
        jobs += take;
        count -= take;
    }
#endif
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
