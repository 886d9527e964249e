#pragma once
// The DCT coefficient codes of MPEG video: run of zeros and level, end of
// block, and the escape (MPEG-2: 6-bit run and 12-bit level; MPEG-1: 6-bit
// run and an 8- or 16-bit level). Table zero serves non-intra blocks and,
// with intra VLC format 0, intra blocks; table one intra blocks of MPEG-2
// pictures with intra VLC format 1.
#include <cstdint>

#include "platform/mpeg/MpegBitReader.h"

enum class MpegCoefficient {
    Level,       // run and level were read
    EndOfBlock,
    Broken,      // no code, or a forbidden escaped level
};

enum class MpegDctTable {
    Zero,
    One,
};

// Reads the next coefficient of a block. first: the first coefficient of a
// non-intra block (table zero), where "1s" is run 0, level 1 and there is
// no end of block.
MpegCoefficient MpegReadDctCoefficient(CMpegBitReader &bits, MpegDctTable table, bool first, bool mpeg1,
                                       int32_t &run, int32_t &level);
