#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mpeg/MpegDctCoefficients.h"

namespace {

// Bytes from a string of '0' and '1', padded with ones.
std::vector<uint8_t> FromBits(const std::string &text)
{
    std::vector<uint8_t> bytes((text.size() + 7) / 8 + 1, 0xFF);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '0')
            bytes[i / 8] &= static_cast<uint8_t>(~(0x80 >> (i % 8)));
    return bytes;
}

struct CodeCase {
    const char *bits;
    bool first;
    bool mpeg1;
    MpegCoefficient result;
    int32_t run;
    int32_t level;
    int64_t length;
};

}  // namespace

TEST(MpegDctCoefficients, ReadsCodesEscapesAndEndOfBlock)
{
    const CodeCase cases[] = {
        {"11" "0", false, false, MpegCoefficient::Level, 0, 1, 3},
        {"1" "1", true, false, MpegCoefficient::Level, 0, -1, 2},
        {"10", false, false, MpegCoefficient::EndOfBlock, 0, 0, 2},
        {"0100" "0", false, false, MpegCoefficient::Level, 0, 2, 5},
        {"00100111" "1", false, false, MpegCoefficient::Level, 10, -1, 9},
        {"000000011101" "1", false, false, MpegCoefficient::Level, 0, -8, 13},
        {"0000000000011011" "0", false, false, MpegCoefficient::Level, 31, 1, 17},
        {"000001" "000011" "111111111111", false, false, MpegCoefficient::Level, 3, -1, 24},
        {"000001" "111111" "011111111111", false, false, MpegCoefficient::Level, 63, 2047, 24},
        {"000001" "000011" "000000000000", false, false, MpegCoefficient::Broken, 0, 0, -1},
        {"000001" "000011" "100000000000", false, false, MpegCoefficient::Broken, 0, 0, -1},
        {"000001" "000010" "00000000" "11001000", false, true, MpegCoefficient::Level, 2, 200, 28},
        {"000001" "000010" "10000000" "00000001", false, true, MpegCoefficient::Level, 2, -255, 28},
        {"000001" "000010" "11111111", false, true, MpegCoefficient::Level, 2, -1, 20},
        {"000000000000" "0000", false, false, MpegCoefficient::Broken, 0, 0, -1},
    };
    for (const CodeCase &c : cases) {
        std::vector<uint8_t> bytes = FromBits(c.bits);
        CMpegBitReader bits(bytes.data(), static_cast<int64_t>(bytes.size()));
        int32_t run = 0;
        int32_t level = 0;
        ASSERT_EQ(MpegReadDctCoefficient(bits, MpegDctTable::Zero, c.first, c.mpeg1, run, level), c.result) << c.bits;
        if (c.result == MpegCoefficient::Level) {
            EXPECT_EQ(run, c.run) << c.bits;
            EXPECT_EQ(level, c.level) << c.bits;
        }
        if (c.length >= 0) {
            EXPECT_EQ(bits.BitPosition(), c.length) << c.bits;
        }
    }
}

// Every 16-bit string begins a code but those of twelve leading zeros, the
// one prefix the code leaves unused: a code missing from the table shows
// here.
// Table one uses no code of twelve leading zeros either, nor the six 12-bit
// and four 13-bit codes of table zero whose values it codes shorter.
TEST(MpegDctCoefficients, CodeCoversEveryBitStringButTheUnusedPrefix)
{
    for (MpegDctTable table : {MpegDctTable::Zero, MpegDctTable::One}) {
        int32_t broken = 0;
        for (uint32_t prefix = 0; prefix < 0x10000; ++prefix) {
            const uint8_t bytes[] = {static_cast<uint8_t>(prefix >> 8), static_cast<uint8_t>(prefix), 0xFF, 0xFF,
                                     0xFF};
            CMpegBitReader bits(bytes, sizeof bytes);
            int32_t run = 0;
            int32_t level = 0;
            if (MpegReadDctCoefficient(bits, table, false, false, run, level) == MpegCoefficient::Broken)
                ++broken;
        }
        EXPECT_EQ(broken, table == MpegDctTable::Zero ? 16 : 16 + 6 * 16 + 4 * 8);
    }
}

TEST(MpegDctCoefficients, ReadsTableOne)
{
    const CodeCase cases[] = {
        {"10" "0", false, false, MpegCoefficient::Level, 0, 1, 3},
        {"0110", false, false, MpegCoefficient::EndOfBlock, 0, 0, 4},
        {"0111" "1", false, false, MpegCoefficient::Level, 0, -3, 5},
        {"11100" "0", false, false, MpegCoefficient::Level, 0, 4, 6},
        {"1111000" "0", false, false, MpegCoefficient::Level, 9, 1, 8},
        {"11111111" "1", false, false, MpegCoefficient::Level, 0, -15, 9},
        {"0000001101" "0", false, false, MpegCoefficient::Level, 16, 1, 11},
        {"00000000011111" "0", false, false, MpegCoefficient::Level, 0, 16, 15},
        {"000001" "000011" "000000000101", false, false, MpegCoefficient::Level, 3, 5, 24},
        {"000000011101" "0", false, false, MpegCoefficient::Broken, 0, 0, -1},
    };
    for (const CodeCase &c : cases) {
        std::vector<uint8_t> bytes = FromBits(c.bits);
        CMpegBitReader bits(bytes.data(), static_cast<int64_t>(bytes.size()));
        int32_t run = 0;
        int32_t level = 0;
        ASSERT_EQ(MpegReadDctCoefficient(bits, MpegDctTable::One, false, false, run, level), c.result) << c.bits;
        if (c.result == MpegCoefficient::Level) {
            EXPECT_EQ(run, c.run) << c.bits;
            EXPECT_EQ(level, c.level) << c.bits;
        }
        if (c.length >= 0) {
            EXPECT_EQ(bits.BitPosition(), c.length) << c.bits;
        }
    }
}
