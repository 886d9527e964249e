#include "platform/mpeg/MpegHeaders.h"

#include <algorithm>

#include "platform/mpeg/MpegColour.h"

const uint8_t kMpegZigZagScan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const uint8_t kMpegAlternateScan[64] = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

const uint8_t kMpegDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

namespace {

// Extension identifiers.
constexpr uint32_t kSequenceExtension = 1;
constexpr uint32_t kQuantMatrixExtension = 3;
constexpr uint32_t kSequenceScalableExtension = 5;
constexpr uint32_t kPictureCodingExtension = 8;
constexpr uint32_t kPictureSpatialScalableExtension = 9;
constexpr uint32_t kPictureTemporalScalableExtension = 10;
constexpr uint32_t kChroma420 = 1;

MpegHeaderResult Refuse(MpegHeaderResult result, const char *why, const char **reason)
{
    if (reason != nullptr)
        *reason = why;
    return result;
}

// A loaded matrix: 64 values in zig-zag order, none of them 0.
bool ReadMatrix(CMpegBitReader &bits, uint8_t matrix[64])
{
    uint8_t loaded[64];
    for (int i = 0; i < 64; ++i) {
        loaded[i] = static_cast<uint8_t>(bits.Read(8));
        if (loaded[i] == 0)
            return false;
    }
    for (int i = 0; i < 64; ++i)
        matrix[kMpegZigZagScan[i]] = loaded[i];
    return true;
}

MpegHeaderResult CheckSize(const MpegSequenceHeader &sequence, const char **reason)
{
    if (sequence.width == 0 || sequence.height == 0)
        return Refuse(MpegHeaderResult::Broken, "sequence of no size", reason);
    if (sequence.width > kMpegFrameWidth || sequence.height > kMpegFrameHeight)
        return Refuse(MpegHeaderResult::Unsupported, "sequence larger than 640 x 448", reason);
    return MpegHeaderResult::Ok;
}

}  // namespace

MpegHeaderResult MpegReadSequenceHeader(CMpegBitReader &bits, MpegSequenceHeader &sequence, const char **reason)
{
    MpegSequenceHeader read;
    read.width = static_cast<int32_t>(bits.Read(12));
    read.height = static_cast<int32_t>(bits.Read(12));
    bits.Skip(4 + 4 + 18);  // aspect ratio, frame rate, bit rate
    bool marker = bits.Read(1) != 0;
    bits.Skip(10 + 1);      // buffer size, constrained parameters
    std::copy(kMpegDefaultIntraMatrix, kMpegDefaultIntraMatrix + 64, read.intraMatrix);
    std::fill(read.nonIntraMatrix, read.nonIntraMatrix + 64, uint8_t{16});
    bool matricesOk = true;
    if (bits.Read(1) != 0)
        matricesOk = ReadMatrix(bits, read.intraMatrix);
    if (matricesOk && bits.Read(1) != 0)
        matricesOk = ReadMatrix(bits, read.nonIntraMatrix);
    if (bits.Overrun() || !marker || !matricesOk)
        return Refuse(MpegHeaderResult::Broken, "broken sequence header", reason);
    MpegHeaderResult size = CheckSize(read, reason);
    if (size != MpegHeaderResult::Ok)
        return size;
    sequence = read;
    return MpegHeaderResult::Ok;
}

MpegHeaderResult MpegReadExtension(CMpegBitReader &bits, MpegSequenceHeader &sequence, MpegPictureHeader &picture,
                                   const char **reason)
{
    uint32_t id = bits.Read(4);
    switch (id) {
    case kSequenceExtension: {
        bits.Skip(8);  // profile and level
        bool progressive = bits.Read(1) != 0;
        uint32_t chroma = bits.Read(2);
        int32_t widthHigh = static_cast<int32_t>(bits.Read(2));
        int32_t heightHigh = static_cast<int32_t>(bits.Read(2));
        bits.Skip(12 + 1 + 8 + 1 + 2 + 5);
        if (bits.Overrun())
            return Refuse(MpegHeaderResult::Broken, "broken sequence extension", reason);
        if (chroma != kChroma420)
            return Refuse(MpegHeaderResult::Unsupported, "chroma format other than 4:2:0", reason);
        MpegSequenceHeader extended = sequence;
        extended.width |= widthHigh << 12;
        extended.height |= heightHigh << 12;
        extended.mpeg2 = true;
        extended.progressive = progressive;
        MpegHeaderResult size = CheckSize(extended, reason);
        if (size != MpegHeaderResult::Ok)
            return size;
        sequence = extended;
        return MpegHeaderResult::Ok;
    }
    case kQuantMatrixExtension: {
        uint8_t intra[64];
        uint8_t nonIntra[64];
        std::copy(sequence.intraMatrix, sequence.intraMatrix + 64, intra);
        std::copy(sequence.nonIntraMatrix, sequence.nonIntraMatrix + 64, nonIntra);
        uint8_t chroma[64];
        bool ok = true;
        if (bits.Read(1) != 0)
            ok = ReadMatrix(bits, intra);
        if (ok && bits.Read(1) != 0)
            ok = ReadMatrix(bits, nonIntra);
        // The chroma matrices only apply to 4:2:2 and 4:4:4.
        for (int i = 0; ok && i < 2; ++i)
            if (bits.Read(1) != 0)
                ok = ReadMatrix(bits, chroma);
        if (!ok || bits.Overrun())
            return Refuse(MpegHeaderResult::Broken, "broken quantiser matrix extension", reason);
        std::copy(intra, intra + 64, sequence.intraMatrix);
        std::copy(nonIntra, nonIntra + 64, sequence.nonIntraMatrix);
        return MpegHeaderResult::Ok;
    }
    case kPictureCodingExtension: {
        MpegPictureHeader read = picture;
        for (auto &direction : read.fCode)
            for (int32_t &code : direction)
                code = static_cast<int32_t>(bits.Read(4));
        read.intraDcPrecision = static_cast<int32_t>(bits.Read(2));
        read.structure = static_cast<int32_t>(bits.Read(2));
        read.topFieldFirst = bits.Read(1) != 0;
        read.framePredFrameDct = bits.Read(1) != 0;
        read.concealmentVectors = bits.Read(1) != 0;
        read.qScaleType = bits.Read(1) != 0;
        read.intraVlcFormat = bits.Read(1) != 0;
        read.alternateScan = bits.Read(1) != 0;
        bits.Skip(1 + 1);  // repeat first field, chroma 4:2:0 type
        read.progressiveFrame = bits.Read(1) != 0;
        if (bits.Read(1) != 0)
            bits.Skip(1 + 3 + 1 + 7 + 8);  // composite display
        if (bits.Overrun() || read.structure == 0)
            return Refuse(MpegHeaderResult::Broken, "broken picture coding extension", reason);
        for (auto &direction : read.fCode)
            for (int32_t code : direction)
                if (code == 0 || (code > 9 && code != 15))
                    return Refuse(MpegHeaderResult::Broken, "broken picture coding extension", reason);
        picture = read;
        if (read.structure != 3)
            return Refuse(MpegHeaderResult::Unsupported, "field pictures are not decoded", reason);
        return MpegHeaderResult::Ok;
    }
    case kSequenceScalableExtension:
    case kPictureSpatialScalableExtension:
    case kPictureTemporalScalableExtension:
        return Refuse(MpegHeaderResult::Unsupported, "scalable extensions are not decoded", reason);
    default:
        return MpegHeaderResult::Ok;  // display and copyright extensions change nothing shown
    }
}

MpegHeaderResult MpegReadPictureHeader(CMpegBitReader &bits, MpegPictureHeader &picture, const char **reason)
{
    MpegPictureHeader read;
    read.temporalReference = static_cast<int32_t>(bits.Read(10));
    read.type = static_cast<int32_t>(bits.Read(3));
    bits.Skip(16);  // buffer delay
    if (read.type < kMpegIPicture || read.type > kMpegBPicture)
        return Refuse(read.type == 4 ? MpegHeaderResult::Unsupported : MpegHeaderResult::Broken,
                      read.type == 4 ? "DC-only pictures are not decoded" : "broken picture header", reason);
    for (int direction = 0; direction < read.type - 1; ++direction) {
        read.fullPel[direction] = bits.Read(1) != 0;
        int32_t code = static_cast<int32_t>(bits.Read(3));
        if (code == 0)
            return Refuse(MpegHeaderResult::Broken, "broken picture header", reason);
        read.fCode[direction][0] = code;
        read.fCode[direction][1] = code;
    }
    while (bits.Read(1) != 0 && !bits.Overrun())
        bits.Skip(8);  // extra information
    if (bits.Overrun())
        return Refuse(MpegHeaderResult::Broken, "broken picture header", reason);
    picture = read;
    return MpegHeaderResult::Ok;
}
