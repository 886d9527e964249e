#pragma once
// The block layer of the MPEG stand-in's video decoder: one 8 x 8 block's
// coefficients read from the stream and dequantised into raster order,
// ready for the inverse DCT.
// - Intra blocks: the DC difference (its size from the luma or chroma
//   code) added to the component's predictor, times 8 >> intra DC
//   precision; the AC coefficients from table zero or, with intra VLC
//   format 1, table one.
// - Non-intra blocks: table zero with its special first coefficient.
// - Dequantisation: MPEG-2 takes (2 QF + k) W q / 32 (k 0 for intra, the
//   sign of QF otherwise), saturated to -2048..2047, and then mismatch
//   control (an even sum of all coefficients toggles the last one's lowest
//   bit); MPEG-1 takes the same product, makes an even result odd towards
//   zero, and saturates.
#include <cstdint>

#include "platform/mpeg/MpegBitReader.h"

// The non-linear quantiser scale (q_scale_type 1), by quantiser scale code.
extern const uint8_t kMpegNonLinearScale[32];

struct MpegBlockContext {
    bool mpeg1 = false;
    bool intraVlcFormat = false;     // table one for intra AC coefficients
    const uint8_t *scan = nullptr;   // scan index to raster index
    const uint8_t *matrix = nullptr; // quantiser matrix, raster order
    int32_t quantiserScale = 0;      // q, already mapped from its code
    int32_t intraDcPrecision = 0;    // 0..3: 8..11 bits
};

// Reads and dequantises an intra block. dcPredictor is the component's
// predictor, updated; chroma picks the DC size code. False when the block
// does not decode (no code, more than 64 coefficients, data run out).
bool MpegDecodeIntraBlock(CMpegBitReader &bits, const MpegBlockContext &context, bool chroma,
                          int32_t &dcPredictor, int16_t block[64]);
// Reads and dequantises a non-intra block (at least one coefficient).
bool MpegDecodeNonIntraBlock(CMpegBitReader &bits, const MpegBlockContext &context, int16_t block[64]);
