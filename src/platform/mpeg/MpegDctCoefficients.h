#pragma once
// The DCT coefficient code of MPEG video used for non-intra blocks and,
// with intra VLC format 0, for intra blocks too: run of zeros and level,
// end of block, and the escape (MPEG-2: 6-bit run and 12-bit level;
// MPEG-1: 6-bit run and an 8- or 16-bit level).
#include <cstdint>

#include "platform/mpeg/MpegBitReader.h"

enum class MpegCoefficient {
    Level,       // run and level were read
    EndOfBlock,
    Broken,      // no code, or a forbidden escaped level
};

// Reads the next coefficient of a block. first: the block's first
// coefficient of a non-intra block, where "1s" is run 0, level 1 and there
// is no end of block.
MpegCoefficient MpegReadDctCoefficient(CMpegBitReader &bits, bool first, bool mpeg1, int32_t &run, int32_t &level);
