#pragma once
// Variable-length code tables of MPEG video that the macroblock layer reads
// (macroblock address increment, macroblock types, coded block pattern,
// motion code magnitudes, DC size), and their decoding. Codes are written
// most significant bit first; a code the table does not hold is refused.
#include <cstdint>

#include "platform/mpeg/MpegBitReader.h"

struct MpegVlc {
    uint16_t code;
    uint8_t length;
    int16_t value;
};

struct MpegVlcTable {
    const MpegVlc *entries;
    int32_t count;
};

// Macroblock address increment 1..33, and the escape that adds 33.
constexpr int16_t kMpegAddressEscape = 34;
extern const MpegVlcTable kMpegAddressIncrement;

// Macroblock type flags.
enum : int16_t {
    kMpegMbQuant = 1,
    kMpegMbForward = 2,
    kMpegMbBackward = 4,
    kMpegMbPattern = 8,
    kMpegMbIntra = 16,
};
extern const MpegVlcTable kMpegMacroblockTypeI;
extern const MpegVlcTable kMpegMacroblockTypeP;
extern const MpegVlcTable kMpegMacroblockTypeB;

// Coded block pattern 0..63 (0 only in MPEG-2 streams).
extern const MpegVlcTable kMpegCodedBlockPattern;
// Motion code magnitude 0..16; a sign bit follows every non-zero one.
extern const MpegVlcTable kMpegMotionCode;
// Size of the DC difference of intra blocks, 0..11.
extern const MpegVlcTable kMpegDcSizeLuma;
extern const MpegVlcTable kMpegDcSizeChroma;

// Reads one code of the table into value; false (nothing consumed) when the
// next bits are no code of it.
bool MpegReadVlc(CMpegBitReader &bits, const MpegVlcTable &table, int16_t &value);
