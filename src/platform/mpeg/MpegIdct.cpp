#include "platform/mpeg/MpegIdct.h"

namespace {

// 2048 * sqrt(2) * cos(k * pi / 16), rounded.
constexpr int32_t kW1 = 2841;
constexpr int32_t kW2 = 2676;
constexpr int32_t kW3 = 2408;
constexpr int32_t kW5 = 1609;
constexpr int32_t kW6 = 1108;
constexpr int32_t kW7 = 565;

int16_t Saturate(int64_t v) { return static_cast<int16_t>(v < -256 ? -256 : v > 255 ? 255 : v); }

// One row (then kept with 3 more bits of precision for the column pass) or
// one column, in 64 bits: a broken stream's extreme coefficients take the
// sums past 32. Answers false, with out left alone, when only the DC
// coefficient is set. The eight sums come out before their final shift.
template <bool kColumn, typename T>
bool Transform(const T *in, int32_t stride, int64_t out[8])
{
    constexpr int32_t kInShift = kColumn ? 8 : 11;
    constexpr int64_t kBias = kColumn ? 8192 : 128;
    constexpr int64_t kRound = kColumn ? 4 : 0;
    constexpr int32_t kShift = kColumn ? 3 : 0;
    int64_t x1 = static_cast<int64_t>(in[4 * stride]) * (1 << kInShift);
    int64_t x2 = in[6 * stride];
    int64_t x3 = in[2 * stride];
    int64_t x4 = in[1 * stride];
    int64_t x5 = in[7 * stride];
    int64_t x6 = in[5 * stride];
    int64_t x7 = in[3 * stride];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0)
        return false;
    int64_t x0 = static_cast<int64_t>(in[0]) * (1 << kInShift) + kBias;
    int64_t x8 = kW7 * (x4 + x5) + kRound;
    x4 = (x8 + (kW1 - kW7) * x4) >> kShift;
    x5 = (x8 - (kW1 + kW7) * x5) >> kShift;
    x8 = kW3 * (x6 + x7) + kRound;
    x6 = (x8 - (kW3 - kW5) * x6) >> kShift;
    x7 = (x8 - (kW3 + kW5) * x7) >> kShift;

    x8 = x0 + x1;
    x0 -= x1;
    x1 = kW6 * (x3 + x2) + kRound;
    x2 = (x1 - (kW2 + kW6) * x2) >> kShift;
    x3 = (x1 + (kW2 - kW6) * x3) >> kShift;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;

    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;

    out[0] = x7 + x1;
    out[1] = x3 + x2;
    out[2] = x0 + x4;
    out[3] = x8 + x6;
    out[4] = x8 - x6;
    out[5] = x0 - x4;
    out[6] = x3 - x2;
    out[7] = x7 - x1;
    return true;
}

}  // namespace

void MpegInverseDct(int16_t block[64])
{
    int64_t rows[64];
    int64_t sums[8];
    for (int y = 0; y < 8; ++y) {
        const int16_t *in = block + 8 * y;
        bool ac = Transform<false>(in, 1, sums);
        for (int x = 0; x < 8; ++x)
            rows[8 * y + x] = ac ? sums[x] >> 8 : in[0] * 8;
    }
    for (int x = 0; x < 8; ++x) {
        bool ac = Transform<true>(rows + x, 8, sums);
        for (int y = 0; y < 8; ++y)
            block[8 * y + x] = Saturate(ac ? sums[y] >> 14 : (rows[x] + 32) >> 6);
    }
}
