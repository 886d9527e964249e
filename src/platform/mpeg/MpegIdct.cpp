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

// One row, kept with 3 more bits of precision for the column pass. Both
// passes compute in 64 bits: a broken stream's extreme coefficients take
// the sums past 32.
void InverseRow(const int16_t *in, int64_t *row)
{
    int64_t x1 = static_cast<int64_t>(in[4]) * (1 << 11);
    int64_t x2 = in[6];
    int64_t x3 = in[2];
    int64_t x4 = in[1];
    int64_t x5 = in[7];
    int64_t x6 = in[5];
    int64_t x7 = in[3];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
        int64_t dc = in[0] * 8;
        for (int i = 0; i < 8; ++i)
            row[i] = dc;
        return;
    }
    int64_t x0 = static_cast<int64_t>(in[0]) * (1 << 11) + 128;
    int64_t x8 = kW7 * (x4 + x5);
    x4 = x8 + (kW1 - kW7) * x4;
    x5 = x8 - (kW1 + kW7) * x5;
    x8 = kW3 * (x6 + x7);
    x6 = x8 - (kW3 - kW5) * x6;
    x7 = x8 - (kW3 + kW5) * x7;

    x8 = x0 + x1;
    x0 -= x1;
    x1 = kW6 * (x3 + x2);
    x2 = x1 - (kW2 + kW6) * x2;
    x3 = x1 + (kW2 - kW6) * x3;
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

    row[0] = (x7 + x1) >> 8;
    row[1] = (x3 + x2) >> 8;
    row[2] = (x0 + x4) >> 8;
    row[3] = (x8 + x6) >> 8;
    row[4] = (x8 - x6) >> 8;
    row[5] = (x0 - x4) >> 8;
    row[6] = (x3 - x2) >> 8;
    row[7] = (x7 - x1) >> 8;
}

void InverseColumn(const int64_t *col, int16_t *out)
{
    int64_t x1 = col[8 * 4] * (1 << 8);
    int64_t x2 = col[8 * 6];
    int64_t x3 = col[8 * 2];
    int64_t x4 = col[8 * 1];
    int64_t x5 = col[8 * 7];
    int64_t x6 = col[8 * 5];
    int64_t x7 = col[8 * 3];
    if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
        int16_t dc = Saturate((col[0] + 32) >> 6);
        for (int i = 0; i < 8; ++i)
            out[8 * i] = dc;
        return;
    }
    int64_t x0 = col[0] * (1 << 8) + 8192;
    int64_t x8 = kW7 * (x4 + x5) + 4;
    x4 = (x8 + (kW1 - kW7) * x4) >> 3;
    x5 = (x8 - (kW1 + kW7) * x5) >> 3;
    x8 = kW3 * (x6 + x7) + 4;
    x6 = (x8 - (kW3 - kW5) * x6) >> 3;
    x7 = (x8 - (kW3 + kW5) * x7) >> 3;

    x8 = x0 + x1;
    x0 -= x1;
    x1 = kW6 * (x3 + x2) + 4;
    x2 = (x1 - (kW2 + kW6) * x2) >> 3;
    x3 = (x1 + (kW2 - kW6) * x3) >> 3;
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

    out[8 * 0] = Saturate((x7 + x1) >> 14);
    out[8 * 1] = Saturate((x3 + x2) >> 14);
    out[8 * 2] = Saturate((x0 + x4) >> 14);
    out[8 * 3] = Saturate((x8 + x6) >> 14);
    out[8 * 4] = Saturate((x8 - x6) >> 14);
    out[8 * 5] = Saturate((x0 - x4) >> 14);
    out[8 * 6] = Saturate((x3 - x2) >> 14);
    out[8 * 7] = Saturate((x7 - x1) >> 14);
}

}  // namespace

void MpegInverseDct(int16_t block[64])
{
    int64_t rows[64];
    for (int i = 0; i < 8; ++i)
        InverseRow(block + 8 * i, rows + 8 * i);
    for (int i = 0; i < 8; ++i)
        InverseColumn(rows + i, block + i);
}
