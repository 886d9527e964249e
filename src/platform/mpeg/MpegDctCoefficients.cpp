#include "platform/mpeg/MpegDctCoefficients.h"

#include <array>
#include <cstddef>

namespace {

struct CoefficientCode {
    uint16_t code;
    uint8_t length;  // without the sign bit that follows
    uint8_t run;
    uint8_t level;
};

// Run 0, level 1 is "11" here, "1" as a block's first coefficient.
const CoefficientCode kTableZero[] = {
    {0b11, 2, 0, 1},
    {0b011, 3, 1, 1},
    {0b0100, 4, 0, 2},
    {0b0101, 4, 2, 1},
    {0b00101, 5, 0, 3},
    {0b00111, 5, 3, 1},
    {0b00110, 5, 4, 1},
    {0b000110, 6, 1, 2},
    {0b000111, 6, 5, 1},
    {0b000101, 6, 6, 1},
    {0b000100, 6, 7, 1},
    {0b0000110, 7, 0, 4},
    {0b0000100, 7, 2, 2},
    {0b0000111, 7, 8, 1},
    {0b0000101, 7, 9, 1},
    {0b00100110, 8, 0, 5},
    {0b00100001, 8, 0, 6},
    {0b00100101, 8, 1, 3},
    {0b00100100, 8, 3, 2},
    {0b00100111, 8, 10, 1},
    {0b00100011, 8, 11, 1},
    {0b00100010, 8, 12, 1},
    {0b00100000, 8, 13, 1},
    {0b0000001010, 10, 0, 7},
    {0b0000001100, 10, 1, 4},
    {0b0000001011, 10, 2, 3},
    {0b0000001111, 10, 4, 2},
    {0b0000001001, 10, 5, 2},
    {0b0000001110, 10, 14, 1},
    {0b0000001101, 10, 15, 1},
    {0b0000001000, 10, 16, 1},
    {0b000000011101, 12, 0, 8},
    {0b000000011000, 12, 0, 9},
    {0b000000010011, 12, 0, 10},
    {0b000000010000, 12, 0, 11},
    {0b000000011011, 12, 1, 5},
    {0b000000010100, 12, 2, 4},
    {0b000000011100, 12, 3, 3},
    {0b000000010010, 12, 4, 3},
    {0b000000011110, 12, 6, 2},
    {0b000000010101, 12, 7, 2},
    {0b000000010001, 12, 8, 2},
    {0b000000011111, 12, 17, 1},
    {0b000000011010, 12, 18, 1},
    {0b000000011001, 12, 19, 1},
    {0b000000010111, 12, 20, 1},
    {0b000000010110, 12, 21, 1},
    {0b0000000011010, 13, 0, 12},
    {0b0000000011001, 13, 0, 13},
    {0b0000000011000, 13, 0, 14},
    {0b0000000010111, 13, 0, 15},
    {0b0000000010110, 13, 1, 6},
    {0b0000000010101, 13, 1, 7},
    {0b0000000010100, 13, 2, 5},
    {0b0000000010011, 13, 3, 4},
    {0b0000000010010, 13, 5, 3},
    {0b0000000010001, 13, 9, 2},
    {0b0000000010000, 13, 10, 2},
    {0b0000000011111, 13, 22, 1},
    {0b0000000011110, 13, 23, 1},
    {0b0000000011101, 13, 24, 1},
    {0b0000000011100, 13, 25, 1},
    {0b0000000011011, 13, 26, 1},
    {0b00000000011111, 14, 0, 16},
    {0b00000000011110, 14, 0, 17},
    {0b00000000011101, 14, 0, 18},
    {0b00000000011100, 14, 0, 19},
    {0b00000000011011, 14, 0, 20},
    {0b00000000011010, 14, 0, 21},
    {0b00000000011001, 14, 0, 22},
    {0b00000000011000, 14, 0, 23},
    {0b00000000010111, 14, 0, 24},
    {0b00000000010110, 14, 0, 25},
    {0b00000000010101, 14, 0, 26},
    {0b00000000010100, 14, 0, 27},
    {0b00000000010011, 14, 0, 28},
    {0b00000000010010, 14, 0, 29},
    {0b00000000010001, 14, 0, 30},
    {0b00000000010000, 14, 0, 31},
    {0b000000000011000, 15, 0, 32},
    {0b000000000010111, 15, 0, 33},
    {0b000000000010110, 15, 0, 34},
    {0b000000000010101, 15, 0, 35},
    {0b000000000010100, 15, 0, 36},
    {0b000000000010011, 15, 0, 37},
    {0b000000000010010, 15, 0, 38},
    {0b000000000010001, 15, 0, 39},
    {0b000000000010000, 15, 0, 40},
    {0b000000000011111, 15, 1, 8},
    {0b000000000011110, 15, 1, 9},
    {0b000000000011101, 15, 1, 10},
    {0b000000000011100, 15, 1, 11},
    {0b000000000011011, 15, 1, 12},
    {0b000000000011010, 15, 1, 13},
    {0b000000000011001, 15, 1, 14},
    {0b0000000000010011, 16, 1, 15},
    {0b0000000000010010, 16, 1, 16},
    {0b0000000000010001, 16, 1, 17},
    {0b0000000000010000, 16, 1, 18},
    {0b0000000000010100, 16, 6, 3},
    {0b0000000000011010, 16, 11, 2},
    {0b0000000000011001, 16, 12, 2},
    {0b0000000000011000, 16, 13, 2},
    {0b0000000000010111, 16, 14, 2},
    {0b0000000000010110, 16, 15, 2},
    {0b0000000000010101, 16, 16, 2},
    {0b0000000000011111, 16, 27, 1},
    {0b0000000000011110, 16, 28, 1},
    {0b0000000000011101, 16, 29, 1},
    {0b0000000000011100, 16, 30, 1},
    {0b0000000000011011, 16, 31, 1},
};

// Table one, for intra blocks of pictures with intra VLC format 1. It
// leaves unused the codes that table zero gives run 0 levels 8 to 15,
// run 1 level 5 and run 2 level 4.
const CoefficientCode kTableOne[] = {
    {0b10, 2, 0, 1},
    {0b010, 3, 1, 1},
    {0b110, 3, 0, 2},
    {0b0111, 4, 0, 3},
    {0b00101, 5, 2, 1},
    {0b00110, 5, 1, 2},
    {0b00111, 5, 3, 1},
    {0b11100, 5, 0, 4},
    {0b11101, 5, 0, 5},
    {0b000100, 6, 0, 7},
    {0b000101, 6, 0, 6},
    {0b000110, 6, 4, 1},
    {0b000111, 6, 5, 1},
    {0b0000100, 7, 7, 1},
    {0b0000101, 7, 8, 1},
    {0b0000110, 7, 6, 1},
    {0b0000111, 7, 2, 2},
    {0b1111000, 7, 9, 1},
    {0b1111001, 7, 1, 3},
    {0b1111010, 7, 10, 1},
    {0b1111011, 7, 0, 8},
    {0b1111100, 7, 0, 9},
    {0b00100000, 8, 1, 5},
    {0b00100001, 8, 11, 1},
    {0b00100010, 8, 0, 11},
    {0b00100011, 8, 0, 10},
    {0b00100100, 8, 13, 1},
    {0b00100101, 8, 12, 1},
    {0b00100110, 8, 3, 2},
    {0b00100111, 8, 1, 4},
    {0b11111010, 8, 0, 12},
    {0b11111011, 8, 0, 13},
    {0b11111100, 8, 2, 3},
    {0b11111101, 8, 4, 2},
    {0b11111110, 8, 0, 14},
    {0b11111111, 8, 0, 15},
    {0b000000100, 9, 5, 2},
    {0b000000101, 9, 14, 1},
    {0b000000111, 9, 15, 1},
    {0b0000001100, 10, 2, 4},
    {0b0000001101, 10, 16, 1},
    {0b000000010001, 12, 8, 2},
    {0b000000010010, 12, 4, 3},
    {0b000000010101, 12, 7, 2},
    {0b000000010110, 12, 21, 1},
    {0b000000010111, 12, 20, 1},
    {0b000000011001, 12, 19, 1},
    {0b000000011010, 12, 18, 1},
    {0b000000011100, 12, 3, 3},
    {0b000000011110, 12, 6, 2},
    {0b000000011111, 12, 17, 1},
    {0b0000000010000, 13, 10, 2},
    {0b0000000010001, 13, 9, 2},
    {0b0000000010010, 13, 5, 3},
    {0b0000000010011, 13, 3, 4},
    {0b0000000010100, 13, 2, 5},
    {0b0000000010101, 13, 1, 7},
    {0b0000000010110, 13, 1, 6},
    {0b0000000011011, 13, 26, 1},
    {0b0000000011100, 13, 25, 1},
    {0b0000000011101, 13, 24, 1},
    {0b0000000011110, 13, 23, 1},
    {0b0000000011111, 13, 22, 1},
    {0b00000000010000, 14, 0, 31},
    {0b00000000010001, 14, 0, 30},
    {0b00000000010010, 14, 0, 29},
    {0b00000000010011, 14, 0, 28},
    {0b00000000010100, 14, 0, 27},
    {0b00000000010101, 14, 0, 26},
    {0b00000000010110, 14, 0, 25},
    {0b00000000010111, 14, 0, 24},
    {0b00000000011000, 14, 0, 23},
    {0b00000000011001, 14, 0, 22},
    {0b00000000011010, 14, 0, 21},
    {0b00000000011011, 14, 0, 20},
    {0b00000000011100, 14, 0, 19},
    {0b00000000011101, 14, 0, 18},
    {0b00000000011110, 14, 0, 17},
    {0b00000000011111, 14, 0, 16},
    {0b000000000010000, 15, 0, 40},
    {0b000000000010001, 15, 0, 39},
    {0b000000000010010, 15, 0, 38},
    {0b000000000010011, 15, 0, 37},
    {0b000000000010100, 15, 0, 36},
    {0b000000000010101, 15, 0, 35},
    {0b000000000010110, 15, 0, 34},
    {0b000000000010111, 15, 0, 33},
    {0b000000000011000, 15, 0, 32},
    {0b000000000011001, 15, 1, 14},
    {0b000000000011010, 15, 1, 13},
    {0b000000000011011, 15, 1, 12},
    {0b000000000011100, 15, 1, 11},
    {0b000000000011101, 15, 1, 10},
    {0b000000000011110, 15, 1, 9},
    {0b000000000011111, 15, 1, 8},
    {0b0000000000010000, 16, 1, 18},
    {0b0000000000010001, 16, 1, 17},
    {0b0000000000010010, 16, 1, 16},
    {0b0000000000010011, 16, 1, 15},
    {0b0000000000010100, 16, 6, 3},
    {0b0000000000010101, 16, 16, 2},
    {0b0000000000010110, 16, 15, 2},
    {0b0000000000010111, 16, 14, 2},
    {0b0000000000011000, 16, 13, 2},
    {0b0000000000011001, 16, 12, 2},
    {0b0000000000011010, 16, 11, 2},
    {0b0000000000011011, 16, 31, 1},
    {0b0000000000011100, 16, 30, 1},
    {0b0000000000011101, 16, 29, 1},
    {0b0000000000011110, 16, 28, 1},
    {0b0000000000011111, 16, 27, 1},
};

enum class CodeKind : uint8_t { None, Level, EndOfBlock, Escape };

struct DecodedCode {
    CodeKind kind = CodeKind::None;
    uint8_t length = 0;
    uint8_t run = 0;
    uint8_t level = 0;
};

// Every 16-bit string mapped to the code it begins with: the longest code
// has 16 bits before its sign.
using CodeLookup = std::array<DecodedCode, 0x10000>;

void Fill(CodeLookup &lookup, uint32_t code, int32_t length, DecodedCode decoded)
{
    decoded.length = static_cast<uint8_t>(length);
    uint32_t first = code << (16 - length);
    uint32_t last = (code + 1) << (16 - length);
    for (uint32_t i = first; i < last; ++i)
        lookup[i] = decoded;
}

template <size_t N>
CodeLookup MakeLookup(const CoefficientCode (&codes)[N], uint32_t endOfBlock, int32_t endOfBlockLength)
{
    CodeLookup lookup{};
    for (const CoefficientCode &entry : codes)
        Fill(lookup, entry.code, entry.length, {CodeKind::Level, 0, entry.run, entry.level});
    Fill(lookup, endOfBlock, endOfBlockLength, {CodeKind::EndOfBlock, 0, 0, 0});
    Fill(lookup, 0b000001, 6, {CodeKind::Escape, 0, 0, 0});
    return lookup;
}

const CodeLookup &Lookup(MpegDctTable table)
{
    static const CodeLookup zero = MakeLookup(kTableZero, 0b10, 2);
    static const CodeLookup one = MakeLookup(kTableOne, 0b0110, 4);
    return table == MpegDctTable::One ? one : zero;
}

}  // namespace

MpegCoefficient MpegReadDctCoefficient(CMpegBitReader &bits, MpegDctTable table, bool first, bool mpeg1,
                                       int32_t &run, int32_t &level)
{
    if (first && table == MpegDctTable::Zero && bits.Peek(1) == 1) {
        bits.Skip(1);
        run = 0;
        level = bits.Read(1) != 0 ? -1 : 1;
        return bits.Overrun() ? MpegCoefficient::Broken : MpegCoefficient::Level;
    }
    const DecodedCode &code = Lookup(table)[bits.Peek(16)];
    switch (code.kind) {
    case CodeKind::None:
        return MpegCoefficient::Broken;
    case CodeKind::EndOfBlock:
        // A non-intra block codes at least one coefficient.
        if (first)
            return MpegCoefficient::Broken;
        bits.Skip(code.length);
        return bits.Overrun() ? MpegCoefficient::Broken : MpegCoefficient::EndOfBlock;
    case CodeKind::Level:
        bits.Skip(code.length);
        run = code.run;
        level = bits.Read(1) != 0 ? -code.level : code.level;
        return bits.Overrun() ? MpegCoefficient::Broken : MpegCoefficient::Level;
    case CodeKind::Escape:
        break;
    }
    bits.Skip(6);
    run = static_cast<int32_t>(bits.Read(6));
    if (mpeg1) {
        // 8 bits; 0 and -128 announce 8 more for levels beyond 127.
        int32_t value = static_cast<int32_t>(bits.Read(8));
        if (value == 0)
            level = static_cast<int32_t>(bits.Read(8));
        else if (value == 128)
            level = static_cast<int32_t>(bits.Read(8)) - 256;
        else
            level = value > 128 ? value - 256 : value;
        if (level == 0)
            return MpegCoefficient::Broken;
    } else {
        int32_t value = static_cast<int32_t>(bits.Read(12));
        if ((value & 0x7FF) == 0)  // 0 and -2048 are forbidden
            return MpegCoefficient::Broken;
        level = value >= 2048 ? value - 4096 : value;
    }
    return bits.Overrun() ? MpegCoefficient::Broken : MpegCoefficient::Level;
}
