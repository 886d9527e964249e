#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/sound/Adpcm.h"

namespace {

struct DecodeCase {
    const char* name;
    uint8_t header;             // predictor << 4 | shift
    std::vector<uint8_t> data;  // bytes 2.. (the rest 0)
    std::vector<int16_t> expected;  // the first samples (the rest decode from 0 nibbles)
};

// Samples worked out by hand from the decoding rule.
const DecodeCase kCases[] = {
    {"Predictor0Shift0", 0x00, {0x71, 0xF8}, {4096, 28672, -32768, -4096, 0, 0}},
    {"Predictor0Shift12", 0x0C, {0x87}, {7, -8, 0}},
    {"Predictor1ClampsHigh", 0x10, {0x77}, {28672, 32767, 30719, 28799}},
    {"Predictor1ClampsLow", 0x10, {0x88}, {-32768, -32768}},
    {"Predictor1Shift12", 0x1C, {0x07}, {7, 7}},
    {"Predictor2", 0x20, {0x01}, {4096, 7360, 9897, 11804}},
    {"Predictor2RoundsNegativePredictionsDown", 0x20, {0x0F}, {-4096, -7360, -9897}},
    {"Predictor3", 0x30, {0x01}, {4096, 6272, 6084}},
    {"Predictor4", 0x40, {0x01}, {4096, 7808, 11044}},
    {"PredictorAbove4DecodesAsPredictor0", 0x50, {0x01}, {4096, 0, 0}},
    {"PredictorFDecodesAsPredictor0", 0xFC, {0x01}, {1, 0}},
};

// The listing shows the case's name, not the bytes of its vectors' pointers.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class AdpcmDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(AdpcmDecode, GivesHandComputedSamples)
{
    const DecodeCase& c = GetParam();
    uint8_t block[16] = {c.header, 0};
    for (size_t i = 0; i < c.data.size(); ++i) block[2 + i] = c.data[i];
    int16_t out[28];
    iop::AdpcmHistory h;
    iop::DecodeAdpcmBlock(block, out, h);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i], c.expected[i]) << "sample " << i;
    EXPECT_EQ(h.s1, out[27]);
    EXPECT_EQ(h.s2, out[26]);
}

INSTANTIATE_TEST_SUITE_P(Blocks, AdpcmDecode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(AdpcmDecode, SilenceFillOf0x77DecodesWithinRange)
{
    // The module's silence fill: shift 7, predictor 7 (decoded as 0), nibbles 7.
    uint8_t block[16];
    std::fill(block, block + 16, 0x77);
    int16_t out[28];
    iop::AdpcmHistory h;
    iop::DecodeAdpcmBlock(block, out, h);
    for (int16_t s : out) EXPECT_EQ(s, (7 << 12) >> 7);
}

// Streams decoded together give what each gives alone, for every count of
// streams through every width the decoder takes together: any header (predictors
// above 4, shifts above 12), histories that drive the samples into the clamp.
TEST(AdpcmDecode, StreamsDecodedTogetherMatchEachDecodedAlone)
{
    uint32_t seed = 0x2545F491u;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    constexpr uint32_t kStreams = 27, kBlocks = 6;
    for (uint32_t count = 1; count <= kStreams; ++count) {
        uint8_t bytes[kStreams][kBlocks][16];
        for (auto& stream : bytes)
            for (auto& block : stream)
                for (uint8_t& b : block) b = uint8_t(next());
        iop::AdpcmHistory alone[kStreams], together[kStreams];
        for (uint32_t k = 0; k < count; ++k) {
            alone[k].s1 = together[k].s1 = int16_t(next());
            alone[k].s2 = together[k].s2 = int16_t(next());
        }
        for (uint32_t b = 0; b < kBlocks; ++b) {
            int16_t want[kStreams][28], got[kStreams][28];
            iop::AdpcmJob jobs[kStreams];
            for (uint32_t k = 0; k < count; ++k) {
                iop::DecodeAdpcmBlock(bytes[k][b], want[k], alone[k]);
                jobs[k] = {bytes[k][b], got[k], &together[k]};
            }
            iop::DecodeAdpcmBlocks(jobs, count);
            for (uint32_t k = 0; k < count; ++k) {
                for (int i = 0; i < 28; ++i)
                    ASSERT_EQ(got[k][i], want[k][i]) << count << " streams, stream " << k << ", block " << b << ", sample " << i;
                ASSERT_EQ(together[k].s1, alone[k].s1);
                ASSERT_EQ(together[k].s2, alone[k].s2);
            }
        }
    }
}

TEST(AdpcmEncode, WritesFlagsAndKnownRangesAndTracksTheDecoder)
{
    int16_t in[28];
    for (int i = 0; i < 28; ++i) in[i] = int16_t(i * 200 - 2800);
    uint8_t block[16];
    iop::AdpcmHistory encoder;
    iop::EncodeAdpcmBlock(in, 6, block, encoder);
    EXPECT_EQ(block[1], 6);
    EXPECT_LE(block[0] & 0x0F, 12);
    EXPECT_LE(block[0] >> 4, 4);
    int16_t out[28];
    iop::AdpcmHistory decoder;
    iop::DecodeAdpcmBlock(block, out, decoder);
    EXPECT_EQ(decoder.s1, encoder.s1);
    EXPECT_EQ(decoder.s2, encoder.s2);
    for (int i = 0; i < 28; ++i) EXPECT_NEAR(out[i], in[i], 256) << i;
}

}  // namespace
