#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mpeg/MpegBlock.h"
#include "platform/mpeg/MpegHeaders.h"

namespace {

// Bytes from a string of '0' and '1' (spaces ignored), padded with zeros.
std::vector<uint8_t> BlockBits(const std::string &text)
{
    std::vector<uint8_t> bytes(text.size() / 8 + 2, 0);
    size_t n = 0;
    for (char c : text) {
        if (c == ' ')
            continue;
        if (c == '1')
            bytes[n / 8] |= static_cast<uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return bytes;
}

struct BlockCase {
    const char *name;
    const char *bits;
    bool intra;
    bool mpeg1;
    bool tableOne;
    bool alternate;
    int32_t quantiserScale;
    int32_t precision;
    bool ok;
    // Expected non-zero coefficients, raster index and value; the rest 0.
    std::vector<std::pair<int32_t, int32_t>> coefficients;
    int32_t dcPredictorAfter;  // intra only
};

void PrintTo(const BlockCase &c, std::ostream *out) { *out << c.name; }

class MpegBlockDecoding : public ::testing::TestWithParam<BlockCase> {};

TEST_P(MpegBlockDecoding, DequantisesIntoRasterOrder)
{
    const BlockCase &c = GetParam();
    uint8_t matrix[64];
    for (int32_t i = 0; i < 64; ++i)
        matrix[i] = c.intra ? kMpegDefaultIntraMatrix[i] : 16;
    matrix[1] = c.name == std::string("LoadedMatrix") ? 40 : matrix[1];
    MpegBlockContext context;
    context.mpeg1 = c.mpeg1;
    context.intraVlcFormat = c.tableOne;
    context.scan = c.alternate ? kMpegAlternateScan : kMpegZigZagScan;
    context.matrix = matrix;
    context.quantiserScale = c.quantiserScale;
    context.intraDcPrecision = c.precision;
    std::vector<uint8_t> bytes = BlockBits(c.bits);
    CMpegBitReader bits(bytes.data(), static_cast<int64_t>(bytes.size()));
    int16_t block[64];
    int32_t predictor = 1 << (7 + c.precision);
    bool ok = c.intra ? MpegDecodeIntraBlock(bits, context, false, predictor, block)
                      : MpegDecodeNonIntraBlock(bits, context, block);
    ASSERT_EQ(ok, c.ok);
    if (!ok)
        return;
    int16_t expected[64] = {};
    for (auto [raster, value] : c.coefficients)
        expected[raster] = static_cast<int16_t>(value);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(block[i], expected[i]) << "coefficient " << i;
    if (c.intra) {
        EXPECT_EQ(predictor, c.dcPredictorAfter);
    }
}

// Worked by hand: intra AC (2 QF) W q / 32, non-intra (2 QF + sign) W q / 32,
// truncated; MPEG-2 makes an even sum odd at coefficient 63, MPEG-1 makes
// each even value odd towards zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, MpegBlockDecoding,
    ::testing::Values(
        // DC size 3 "101", +5: 133 * 8; run 0 level 2 "0100 0": 4 * 16 * 8 / 32; sum 1080 even.
        BlockCase{"IntraDcAndAc", "101 101  0100 0  10", true, false, false, false, 8, 0, true,
                  {{0, 1064}, {1, 16}, {63, 1}}, 133},
        // DC size 2 "01", bits "01": 1 - 3 = -2; 10-bit precision: (512 - 2) * 2; sum 1020 even.
        BlockCase{"IntraNegativeDcTenBits", "01 01  10", true, false, false, false, 8, 2, true,
                  {{0, 1020}, {63, 1}}, 510},
        // The alternate scan puts index 1 at raster 8 (W 16).
        BlockCase{"AlternateScan", "100  0100 0  10", true, false, false, true, 8, 0, true,
                  {{0, 1024}, {8, 16}, {63, 1}}, 128},
        // Table one: "110 1" is run 0 level -2, end of block "0110".
        BlockCase{"IntraTableOne", "100  110 1  0110", true, false, true, false, 8, 0, true,
                  {{0, 1024}, {1, -16}, {63, 1}}, 128},
        BlockCase{"LoadedMatrix", "100  0100 0  10", true, false, false, false, 8, 0, true,
                  {{0, 1024}, {1, 40}, {63, 1}}, 128},
        // First coefficient "1 1": level -1: (-2 - 1) * 16 * 8 / 32 = -12; sum even.
        BlockCase{"NonIntraFirstCode", "1 1  10", false, false, false, false, 8, 0, true, {{0, -12}, {63, 1}}, 0},
        // Levels 1 at index 0 and (escaped run 62) 63, q 6: 9 each, an even
        // sum, so the odd last one goes down to 8.
        BlockCase{"MismatchOnOddLast", "1 0  000001 111110 000000000001  10", false, false, false, false, 6, 0, true,
                  {{0, 9}, {63, 8}}, 0},
        // MPEG-1: (2 + 1) * 16 * 4 / 32 = 6, made odd: 5; no mismatch control.
        BlockCase{"Mpeg1Oddification", "1 0  10", false, true, false, false, 4, 0, true, {{0, 5}}, 0},
        BlockCase{"Mpeg1IntraOddification", "100  0100 1  10", true, true, false, false, 4, 0, true,
                  {{0, 1024}, {1, -7}}, 128},
        // Escape level 2047 at W 16, q 112: saturated to 2047, sum odd.
        BlockCase{"Saturates", "100  000001 000000 011111111111  10", true, false, false, false, 112, 0, true,
                  {{0, 1024}, {1, 2047}}, 128},
        BlockCase{"RunPastTheEnd", "1 0  000001 111111 000000000001  10", false, false, false, false, 8, 0, false,
                  {}, 0},
        // DC size 9 with a 9-bit value: past 8 bits of precision.
        BlockCase{"DcOutOfRange", "111111110 111111111  10", true, false, false, false, 8, 0, false, {}, 0},
        BlockCase{"NoCode", "100  0000 0000 0000 0000", true, false, false, false, 8, 0, false, {}, 0}),
    [](const ::testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

}  // namespace
