#include "platform/mpeg/MpegBlock.h"

#include <algorithm>
#include <cstdlib>

#include "platform/mpeg/MpegDctCoefficients.h"
#include "platform/mpeg/MpegVlc.h"

const uint8_t kMpegNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                         24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

namespace {

int32_t SaturateCoefficient(int32_t value) { return std::clamp(value, -2048, 2047); }

// One AC or non-intra coefficient: quantised level at scan position to its
// dequantised value. intra: k is 0, otherwise the sign of the level.
int32_t Dequantise(const MpegBlockContext &context, int32_t level, int32_t raster, bool intra)
{
    int32_t k = intra ? 0 : (level > 0 ? 1 : -1);
    // At most 2 * 2047 + 1 times 255 times 112: well within 32 bits.
    int32_t value = (2 * level + k) * context.matrix[raster] * context.quantiserScale / 32;
    if (context.mpeg1 && value != 0 && (value & 1) == 0)
        value += value > 0 ? -1 : 1;
    return SaturateCoefficient(value);
}

// The MPEG-2 mismatch control over the finished block.
void MismatchControl(int16_t block[64])
{
    int32_t sum = 0;
    for (int32_t i = 0; i < 64; ++i)
        sum += block[i];
    if ((sum & 1) == 0)
        block[63] = static_cast<int16_t>((block[63] & 1) != 0 ? block[63] - 1 : block[63] + 1);
}

// The coefficients after the first, up to the end of block.
bool ReadCoefficients(CMpegBitReader &bits, const MpegBlockContext &context, MpegDctTable table, bool intra,
                      int32_t index, int16_t block[64])
{
    for (;;) {
        int32_t run = 0;
        int32_t level = 0;
        bool first = !intra && index == 0;
        MpegCoefficient read = MpegReadDctCoefficient(bits, table, first, context.mpeg1, run, level);
        if (read == MpegCoefficient::EndOfBlock)
            return true;
        if (read == MpegCoefficient::Broken)
            return false;
        index += run;
        if (index > 63)
            return false;
        int32_t raster = context.scan[index];
        block[raster] = static_cast<int16_t>(Dequantise(context, level, raster, intra));
        ++index;
    }
}

}  // namespace

bool MpegDecodeIntraBlock(CMpegBitReader &bits, const MpegBlockContext &context, bool chroma,
                          int32_t &dcPredictor, int16_t block[64])
{
    std::fill(block, block + 64, int16_t{0});
    int16_t size = 0;
    if (!MpegReadVlc(bits, chroma ? kMpegDcSizeChroma : kMpegDcSizeLuma, size))
        return false;
    int32_t difference = 0;
    if (size > 0) {
        int32_t raw = static_cast<int32_t>(bits.Read(size));
        difference = raw < (1 << (size - 1)) ? raw - ((1 << size) - 1) : raw;
    }
    dcPredictor += difference;
    int32_t precision = context.mpeg1 ? 0 : context.intraDcPrecision;
    // The DC value has 8 + precision bits.
    if (dcPredictor < 0 || dcPredictor >= (1 << (8 + precision)))
        return false;
    block[0] = static_cast<int16_t>(dcPredictor * (8 >> precision));
    MpegDctTable table = context.intraVlcFormat && !context.mpeg1 ? MpegDctTable::One : MpegDctTable::Zero;
    if (!ReadCoefficients(bits, context, table, true, 1, block) || bits.Overrun())
        return false;
    if (!context.mpeg1)
        MismatchControl(block);
    return true;
}

bool MpegDecodeNonIntraBlock(CMpegBitReader &bits, const MpegBlockContext &context, int16_t block[64])
{
    std::fill(block, block + 64, int16_t{0});
    if (!ReadCoefficients(bits, context, MpegDctTable::Zero, false, 0, block) || bits.Overrun())
        return false;
    if (!context.mpeg1)
        MismatchControl(block);
    return true;
}
