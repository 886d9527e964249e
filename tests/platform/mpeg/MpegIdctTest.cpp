#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/mpeg/MpegIdct.h"

namespace {

// The accuracy test's own pseudo-random numbers: uniform in -low..high.
struct Ieee1180Random {
    int64_t state = 1;
    int32_t Next(int32_t low, int32_t high)
    {
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF;
        double x = static_cast<double>(state & 0x7FFFFFFE) / 2147483647.0;
        x *= low + high + 1;
        return static_cast<int32_t>(x) - low;
    }
};

struct BasisTable {
    double value[8][8];
    BasisTable()
    {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                value[k][n] = (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * k * M_PI / 16.0);
    }
};
const BasisTable kBasis;

double Basis(int k, int n) { return kBasis.value[k][n]; }

// Double-precision forward and inverse transforms, separable.
void Reference(const double in[64], double out[64], bool forward)
{
    double tmp[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += in[y * 8 + k] * (forward ? Basis(x, k) : Basis(k, x));
            tmp[y * 8 + x] = sum;
        }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            double sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += tmp[k * 8 + x] * (forward ? Basis(y, k) : Basis(k, y));
            out[y * 8 + x] = sum;
        }
}

double Clip(double v, double low, double high) { return v < low ? low : v > high ? high : v; }

struct Ieee1180Case {
    int32_t low, high, sign;
};

void PrintTo(const Ieee1180Case &c, std::ostream *os) { *os << c.sign * -c.low << ".." << c.sign * c.high; }

struct MpegIdctIeee1180 : testing::TestWithParam<Ieee1180Case> {};

std::string CaseName(const testing::TestParamInfo<Ieee1180Case> &info)
{
    return "Minus" + std::to_string(info.param.low) + "To" + std::to_string(info.param.high) +
           (info.param.sign < 0 ? "Negated" : "");
}

}  // namespace

// The IEEE 1180 procedure: 10000 random blocks per range and sign, through a
// double-precision forward transform, compared with the double-precision
// inverse; peak, mean square and mean errors within the standard's bounds.
TEST_P(MpegIdctIeee1180, MeetsTheAccuracyBounds)
{
    const Ieee1180Case c = GetParam();
    constexpr int kBlocks = 10000;
    {
        Ieee1180Random random;
        double errorSum[64] = {};
        double squareSum[64] = {};
        int peak = 0;
        for (int b = 0; b < kBlocks; ++b) {
            double pixels[64];
            for (double &p : pixels)
                p = random.Next(c.low, c.high) * c.sign;
            double coefficients[64];
            Reference(pixels, coefficients, true);
            int16_t block[64];
            double rounded[64];
            for (int i = 0; i < 64; ++i) {
                rounded[i] = Clip(std::floor(coefficients[i] + 0.5), -2048, 2047);
                block[i] = static_cast<int16_t>(rounded[i]);
            }
            double expected[64];
            Reference(rounded, expected, false);
            MpegInverseDct(block);
            for (int i = 0; i < 64; ++i) {
                int want = static_cast<int>(Clip(std::floor(expected[i] + 0.5), -256, 255));
                int error = block[i] - want;
                peak = std::max(peak, std::abs(error));
                errorSum[i] += error;
                squareSum[i] += error * error;
            }
        }
        double totalError = 0;
        double totalSquare = 0;
        for (int i = 0; i < 64; ++i) {
            EXPECT_LE(squareSum[i] / kBlocks, 0.06) << c.low << " " << c.sign << " at " << i;
            EXPECT_LE(std::abs(errorSum[i]) / kBlocks, 0.015) << c.low << " " << c.sign << " at " << i;
            totalError += errorSum[i];
            totalSquare += squareSum[i];
        }
        EXPECT_LE(peak, 1) << c.low << " " << c.sign;
        EXPECT_LE(totalSquare / (64.0 * kBlocks), 0.02) << c.low << " " << c.sign;
        EXPECT_LE(std::abs(totalError) / (64.0 * kBlocks), 0.0015) << c.low << " " << c.sign;
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, MpegIdctIeee1180,
                         testing::Values(Ieee1180Case{256, 255, 1}, Ieee1180Case{5, 5, 1}, Ieee1180Case{300, 300, 1},
                                         Ieee1180Case{256, 255, -1}, Ieee1180Case{5, 5, -1},
                                         Ieee1180Case{300, 300, -1}),
                         CaseName);

TEST(MpegIdct, ZeroBlockStaysZero)
{
    int16_t zero[64] = {};
    MpegInverseDct(zero);
    for (int16_t v : zero)
        EXPECT_EQ(v, 0);
}

TEST(MpegIdct, DcOnlyBlocksAreFlatAndSaturated)
{
    const int16_t dcs[] = {1024, -8, 2047, -2048};
    const int16_t flats[] = {128, -1, 255, -256};
    for (int k = 0; k < 4; ++k) {
        int16_t block[64] = {dcs[k]};
        MpegInverseDct(block);
        for (int16_t v : block)
            ASSERT_EQ(v, flats[k]) << "dc " << dcs[k];
    }
}

TEST(MpegIdct, ExtremeCoefficientsStayInRange)
{
    int16_t block[64];
    for (int i = 0; i < 64; ++i)
        block[i] = (i % 3 == 0) ? 2047 : -2048;
    MpegInverseDct(block);
    for (int16_t v : block) {
        EXPECT_GE(v, -256);
        EXPECT_LE(v, 255);
    }
}
