#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/mpeg/MpegVlc.h"

namespace {

struct TableCase {
    const char *name;
    const MpegVlcTable *table;
    int16_t firstValue;
    int16_t lastValue;  // values run first..last, each once; -1: flag sets
    double kraft;       // sum of 2^-length: 1 when every bit string begins a code
};

const TableCase kTables[] = {
    {"AddressIncrement", &kMpegAddressIncrement, 1, kMpegAddressEscape, 0},
    {"TypeI", &kMpegMacroblockTypeI, 0, -1, 0},
    {"TypeP", &kMpegMacroblockTypeP, 0, -1, 0},
    {"TypeB", &kMpegMacroblockTypeB, 0, -1, 0},
    // Every 9-bit string but 000000000 begins a pattern code.
    {"CodedBlockPattern", &kMpegCodedBlockPattern, 0, 63, 1.0 - 1.0 / 512},
    {"MotionCode", &kMpegMotionCode, 0, 16, 0},
    {"DcSizeLuma", &kMpegDcSizeLuma, 0, 11, 1.0},
    {"DcSizeChroma", &kMpegDcSizeChroma, 0, 11, 1.0},
};

std::string Bits(const MpegVlc &e)
{
    std::string s;
    for (int i = e.length - 1; i >= 0; --i)
        s += ((e.code >> i) & 1) ? '1' : '0';
    return s;
}

}  // namespace

TEST(MpegVlc, TablesArePrefixFreeWithEachValueOnce)
{
    for (const TableCase &c : kTables) {
        const MpegVlcTable &t = *c.table;
        std::set<int16_t> values;
        double kraft = 0;
        for (int32_t i = 0; i < t.count; ++i) {
            ASSERT_LT(t.entries[i].code, 1u << t.entries[i].length) << c.name << " " << i;
            kraft += 1.0 / (1 << t.entries[i].length);
            EXPECT_TRUE(values.insert(t.entries[i].value).second) << c.name << " value " << t.entries[i].value;
            for (int32_t j = 0; j < t.count; ++j) {
                std::string a = Bits(t.entries[i]);
                std::string b = Bits(t.entries[j]);
                if (i != j) {
                    EXPECT_NE(b.rfind(a, 0), 0u) << c.name << ": " << a << " begins " << b;
                }
            }
        }
        if (c.lastValue >= 0) {
            EXPECT_EQ(static_cast<int32_t>(values.size()), c.lastValue - c.firstValue + 1) << c.name;
            EXPECT_EQ(*values.begin(), c.firstValue) << c.name;
            EXPECT_EQ(*values.rbegin(), c.lastValue) << c.name;
        }
        if (c.kraft > 0) {
            EXPECT_DOUBLE_EQ(kraft, c.kraft) << c.name;
        } else {
            EXPECT_LT(kraft, 1.0) << c.name;  // some strings are forbidden
        }
    }
}

TEST(MpegVlc, ReadsCodesInOrderAndRefusesUnknownOnes)
{
    // 0000 0001 000 (escape), 011 (2), 1 (1); then 0000 0000 000, no code.
    const uint8_t data[] = {0b00000001, 0b00001110, 0b00000000, 0b00000000};
    CMpegBitReader bits(data, sizeof data);
    int16_t value = 0;
    ASSERT_TRUE(MpegReadVlc(bits, kMpegAddressIncrement, value));
    EXPECT_EQ(value, kMpegAddressEscape);
    ASSERT_TRUE(MpegReadVlc(bits, kMpegAddressIncrement, value));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(MpegReadVlc(bits, kMpegAddressIncrement, value));
    EXPECT_EQ(value, 1);
    int64_t at = bits.BitPosition();
    EXPECT_FALSE(MpegReadVlc(bits, kMpegAddressIncrement, value));
    EXPECT_EQ(bits.BitPosition(), at);

    // B picture: 0011 forward with pattern; luma DC size 101 is 3.
    const uint8_t more[] = {0b00111010};
    CMpegBitReader b(more, sizeof more);
    ASSERT_TRUE(MpegReadVlc(b, kMpegMacroblockTypeB, value));
    EXPECT_EQ(value, kMpegMbForward | kMpegMbPattern);
    ASSERT_TRUE(MpegReadVlc(b, kMpegDcSizeLuma, value));
    EXPECT_EQ(value, 3);
}
