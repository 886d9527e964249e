#pragma once
// The header layer of the MPEG stand-in's video decoder: sequence, picture
// and their extensions, read after their start codes. What the decoder
// cannot show is refused here: a sequence larger than the 640 x 448 frame,
// another chroma format than 4:2:0, the scalable extensions and field
// pictures (each answers a refusal with the reason, and the caller reports
// it through the error callback and goes on with the next picture).
#include <cstdint>

#include "platform/mpeg/MpegBitReader.h"

// Start code values (the byte after 00 00 01).
constexpr uint8_t kMpegPictureStart = 0x00;
constexpr uint8_t kMpegSliceFirst = 0x01;
constexpr uint8_t kMpegSliceLast = 0xAF;
constexpr uint8_t kMpegSequenceHeader = 0xB3;
constexpr uint8_t kMpegExtensionStart = 0xB5;
constexpr uint8_t kMpegSequenceEnd = 0xB7;
constexpr uint8_t kMpegGroupStart = 0xB8;

// Coefficient order: zig-zag and alternate scan, scan index to raster index.
extern const uint8_t kMpegZigZagScan[64];
extern const uint8_t kMpegAlternateScan[64];
// The default intra quantiser matrix, in raster order (the non-intra
// default is 16 throughout).
extern const uint8_t kMpegDefaultIntraMatrix[64];

enum class MpegHeaderResult {
    Ok,
    Broken,       // a field out of range or the data ran out
    Unsupported,  // valid, but beyond what this decoder shows
};

struct MpegSequenceHeader {
    int32_t width = 0;
    int32_t height = 0;
    bool mpeg2 = false;  // a sequence extension followed
    bool progressive = true;
    // Quantiser matrices in raster order.
    uint8_t intraMatrix[64] = {};
    uint8_t nonIntraMatrix[64] = {};
};

enum MpegPictureType : int32_t { kMpegIPicture = 1, kMpegPPicture = 2, kMpegBPicture = 3 };

struct MpegPictureHeader {
    int32_t temporalReference = 0;
    int32_t type = 0;
    // MPEG-1 motion: full-sample vectors, forward and backward.
    bool fullPel[2] = {};
    // f_code[direction][horizontal 0, vertical 1].
    int32_t fCode[2][2] = {{15, 15}, {15, 15}};
    int32_t intraDcPrecision = 0;  // 8 + this many bits
    int32_t structure = 3;         // 3: frame picture
    bool topFieldFirst = false;
    bool framePredFrameDct = true;
    bool concealmentVectors = false;
    bool qScaleType = false;
    bool intraVlcFormat = false;
    bool alternateScan = false;
    bool progressiveFrame = true;
};

// Each reads the header whose start code the reader has just passed.
// Refusals leave a short reason in *reason when it is given.
MpegHeaderResult MpegReadSequenceHeader(CMpegBitReader &bits, MpegSequenceHeader &sequence, const char **reason);
// An extension (after 00 00 01 B5): sequence, quantiser matrix and picture
// coding extensions fill their header; the scalable ones are refused;
// display and others are passed over.
MpegHeaderResult MpegReadExtension(CMpegBitReader &bits, MpegSequenceHeader &sequence, MpegPictureHeader &picture,
                                   const char **reason);
MpegHeaderResult MpegReadPictureHeader(CMpegBitReader &bits, MpegPictureHeader &picture, const char **reason);
