#include "platform/mpeg/MpegPictureDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/mpeg/MpegBlock.h"
#include "platform/mpeg/MpegIdct.h"
#include "platform/mpeg/MpegVlc.h"

namespace {

constexpr int32_t kLumaStride = kMpegFrameWidth;
constexpr int32_t kChromaStride = kMpegFrameWidth / 2;
constexpr uint32_t kStuffing = 0b00000001111;  // MPEG-1 macroblock stuffing

uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Whether a w x h area at integer position (x, y), one sample more across
// or down for a half-sample offset, lies inside a plane of width x height.
bool InsidePlane(int32_t x, int32_t y, int32_t w, int32_t h, int32_t halfX, int32_t halfY, int32_t width,
                 int32_t height)
{
    return x >= 0 && y >= 0 && x + w + halfX <= width && y + h + halfY <= height;
}

// Half-sample prediction of a w x h area: src at its top-left integer
// sample, rows srcStep apart; averages round up.
void PredictArea(const uint8_t *src, int32_t srcStep, int32_t halfX, int32_t halfY, int32_t w, int32_t h,
                 uint8_t *dst, int32_t dstStep)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *a = src + static_cast<int64_t>(y) * srcStep;
        const uint8_t *c = a + srcStep;
        uint8_t *out = dst + static_cast<int64_t>(y) * dstStep;
        for (int32_t x = 0; x < w; ++x) {
            if (halfX == 0 && halfY == 0)
                out[x] = a[x];
            else if (halfY == 0)
                out[x] = static_cast<uint8_t>((a[x] + a[x + 1] + 1) >> 1);
            else if (halfX == 0)
                out[x] = static_cast<uint8_t>((a[x] + c[x] + 1) >> 1);
            else
                out[x] = static_cast<uint8_t>((a[x] + a[x + 1] + c[x] + c[x + 1] + 2) >> 2);
        }
    }
}

// Writes (intra) or adds a transformed block at dst, rows step apart.
void PutBlock(const int16_t block[64], bool add, uint8_t *dst, int32_t step)
{
    for (int32_t y = 0; y < 8; ++y) {
        uint8_t *row = dst + static_cast<int64_t>(y) * step;
        for (int32_t x = 0; x < 8; ++x)
            row[x] = ClampSample((add ? row[x] : 0) + block[y * 8 + x]);
    }
}

}  // namespace

CMpegPictureDecoder::CMpegPictureDecoder(uint8_t *stores) : mStores(stores)
{
    for (int32_t store = 0; store < kMpegFrameStores; ++store) {
        std::memset(Luma(store), 16, static_cast<size_t>(kMpegFrameWidth) * kMpegFrameHeight);
        std::memset(Cb(store), 128, static_cast<size_t>(kMpegFrameWidth) * kMpegFrameHeight / 2);
    }
}

void CMpegPictureDecoder::Reset()
{
    mOlder = -1;
    mNewer = -1;
    mPending = -1;
    mTarget = -1;
    mComplete = false;
}

bool CMpegPictureDecoder::BeginPicture(const MpegSequenceHeader &sequence, const MpegPictureHeader &picture,
                                       int64_t pts, int64_t dts, const char **reason)
{
    mTarget = -1;
    if ((picture.type == kMpegPPicture && mNewer < 0) || (picture.type == kMpegBPicture && mOlder < 0)) {
        *reason = "picture without its reference pictures";
        return false;
    }
    mSequence = sequence;
    mPicture = picture;
    mMbWidth = (sequence.width + 15) / 16;
    // An interlaced sequence's frame is a whole number of field macroblock rows.
    mMbHeight = sequence.progressive ? (sequence.height + 15) / 16 : 2 * ((sequence.height + 31) / 32);
    for (int32_t store = 0; store < kMpegFrameStores; ++store)
        if (store != mOlder && store != mNewer) {
            mTarget = store;
            break;
        }
    mWidth[mTarget] = sequence.width;
    mHeight[mTarget] = sequence.height;
    mPts[mTarget] = pts;
    mDts[mTarget] = dts;
    mComplete = false;
    return true;
}

int32_t CMpegPictureDecoder::EndPicture(bool abandon)
{
    int32_t target = mTarget;
    mTarget = -1;
    mComplete = false;
    if (target < 0 || abandon)
        return -1;
    if (mPicture.type == kMpegBPicture)
        return target;
    int32_t show = mPending;
    mOlder = mNewer;
    mNewer = target;
    mPending = target;
    return show;
}

int32_t CMpegPictureDecoder::Flush()
{
    int32_t show = mPending;
    mPending = -1;
    return show;
}

MpegPicturePlanes CMpegPictureDecoder::Planes(int32_t store) const
{
    return {mWidth[store], mHeight[store], Luma(store), kLumaStride, Cb(store), Cr(store), kChromaStride};
}

void CMpegPictureDecoder::ResetPredictors()
{
    int32_t reset = 1 << (7 + (mSequence.mpeg2 ? mPicture.intraDcPrecision : 0));
    for (int32_t &p : mDcPredictor)
        p = reset;
}

bool CMpegPictureDecoder::DecodeSlice(CMpegBitReader &bits, int32_t sliceCode, bool &unsupported,
                                      const char **reason)
{
    unsupported = false;
    *reason = "broken slice";
    int32_t row = sliceCode - 1;
    if (mTarget < 0 || row >= mMbHeight)
        return false;
    int32_t code = static_cast<int32_t>(bits.Read(5));
    if (code == 0)
        return false;
    mQuantiserScale = mPicture.qScaleType ? kMpegNonLinearScale[code] : 2 * code;
    if (mSequence.mpeg2 && bits.Peek(1) == 1)
        bits.Skip(1 + 1 + 7);  // intra slice flag, intra slice, reserved
    while (bits.Read(1) != 0 && !bits.Overrun())
        bits.Skip(8);  // extra information
    ResetPredictors();
    std::memset(mVectorPredictor, 0, sizeof mVectorPredictor);
    mPreviousIntra = true;  // no macroblock yet: a skip would be broken
    int32_t address = row * mMbWidth - 1;
    int32_t last = mMbWidth * mMbHeight - 1;
    bool first = true;
    for (;;) {
        int32_t increment = 0;
        for (;;) {
            if (bits.Peek(11) == kStuffing) {
                bits.Skip(11);
                continue;
            }
            int16_t value = 0;
            if (!MpegReadVlc(bits, kMpegAddressIncrement, value) || bits.Overrun())
                return false;
            increment += value == kMpegAddressEscape ? 33 : value;
            if (value != kMpegAddressEscape)
                break;
            if (increment > last + 1)
                return false;
        }
        if (address + increment > last)
            return false;
        if (!first && increment > 1) {
            // Skipped macroblocks: none in I pictures, none after an intra
            // macroblock in B pictures.
            if (mPicture.type == kMpegIPicture || (mPicture.type == kMpegBPicture && mPreviousIntra))
                return false;
            Motion skip;
            if (mPicture.type == kMpegPPicture) {
                skip.direction[0] = true;
                std::memset(mVectorPredictor, 0, sizeof mVectorPredictor);
            } else {
                // The previous macroblock's directions, but always frame
                // prediction with the vector predictors: after a field
                // macroblock, its first field's vectors in frame units.
                skip.direction[0] = mPrevious.direction[0];
                skip.direction[1] = mPrevious.direction[1];
                for (int32_t s = 0; s < 2; ++s)
                    for (int32_t t = 0; t < 2; ++t) {
                        int32_t v = mVectorPredictor[0][s][t];
                        skip.vector[0][s][t] = mPicture.fullPel[s] ? v * 2 : v;
                    }
            }
            ResetPredictors();
            for (int32_t a = address + 1; a < address + increment; ++a)
                if (!Predict(skip, a % mMbWidth, a / mMbWidth)) {
                    *reason = "motion vector outside the reference picture";
                    return false;
                }
        }
        first = false;
        address += increment;
        if (!DecodeMacroblock(bits, address, unsupported, reason))
            return false;
        if (address == last)
            mComplete = true;
        // The slice ends where 23 zero bits begin the next start code.
        if (bits.Peek(23) == 0)
            return !bits.Overrun();
    }
}

bool CMpegPictureDecoder::ReadVectorComponent(CMpegBitReader &bits, int32_t fCode, int32_t prediction,
                                              int32_t &vector)
{
    int16_t magnitude = 0;
    if (fCode < 1 || fCode > 9 || !MpegReadVlc(bits, kMpegMotionCode, magnitude))
        return false;
    int32_t motionCode = magnitude;
    if (magnitude != 0 && bits.Read(1) != 0)
        motionCode = -motionCode;
    int32_t rSize = fCode - 1;
    int32_t f = 1 << rSize;
    int32_t delta = motionCode;
    if (f != 1 && motionCode != 0) {
        int32_t residual = static_cast<int32_t>(bits.Read(rSize));
        delta = (std::abs(motionCode) - 1) * f + residual + 1;
        if (motionCode < 0)
            delta = -delta;
    }
    int32_t low = -16 * f;
    int32_t high = 16 * f - 1;
    int32_t range = 32 * f;
    vector = prediction + delta;
    if (vector < low)
        vector += range;
    if (vector > high)
        vector -= range;
    return vector >= low && vector <= high;
}

bool CMpegPictureDecoder::ReadMotionVectors(CMpegBitReader &bits, int32_t s, Motion &motion)
{
    const int32_t *fCode = mPicture.fCode[s];
    if (!motion.field) {
        int32_t v[2];
        for (int32_t t = 0; t < 2; ++t)
            if (!ReadVectorComponent(bits, fCode[t], mVectorPredictor[0][s][t], v[t]))
                return false;
        for (int32_t t = 0; t < 2; ++t) {
            mVectorPredictor[0][s][t] = v[t];
            mVectorPredictor[1][s][t] = v[t];
            // MPEG-1 full-sample vectors in half samples.
            int32_t used = mPicture.fullPel[s] ? v[t] * 2 : v[t];
            motion.vector[0][s][t] = used;
            motion.vector[1][s][t] = used;
        }
        return true;
    }
    for (int32_t r = 0; r < 2; ++r) {
        motion.fieldSelect[r][s] = static_cast<int32_t>(bits.Read(1));
        int32_t x = 0;
        int32_t y = 0;
        // The vertical predictor is kept in frame units.
        if (!ReadVectorComponent(bits, fCode[0], mVectorPredictor[r][s][0], x) ||
            !ReadVectorComponent(bits, fCode[1], mVectorPredictor[r][s][1] >> 1, y))
            return false;
        mVectorPredictor[r][s][0] = x;
        mVectorPredictor[r][s][1] = y * 2;
        motion.vector[r][s][0] = x;
        motion.vector[r][s][1] = y;
    }
    return true;
}

bool CMpegPictureDecoder::PredictDirection(const Motion &motion, int32_t s, int32_t mbx, int32_t mby,
                                           uint8_t *luma, uint8_t *cb, uint8_t *cr)
{
    // P pictures predict from the newer reference, B pictures forwards from
    // the older and backwards from the newer.
    int32_t reference = mPicture.type == kMpegBPicture && s == 0 ? mOlder : mNewer;
    if (reference < 0)
        return false;
    int32_t width = mMbWidth * 16;
    int32_t height = mMbHeight * 16;
    const uint8_t *planes[3] = {Luma(reference), Cb(reference), Cr(reference)};
    uint8_t *out[3] = {luma, cb, cr};
    int32_t fields = motion.field ? 2 : 1;
    for (int32_t r = 0; r < fields; ++r) {
        int32_t vx = motion.vector[r][s][0];
        int32_t vy = motion.vector[r][s][1];
        for (int32_t plane = 0; plane < 3; ++plane) {
            bool chroma = plane > 0;
            int32_t size = chroma ? 8 : 16;
            int32_t stride = chroma ? kChromaStride : kLumaStride;
            int32_t planeWidth = chroma ? width / 2 : width;
            int32_t planeHeight = chroma ? height / 2 : height;
            // Chroma vectors are the luma ones halved, towards zero.
            int32_t x = chroma ? vx / 2 : vx;
            int32_t y = chroma ? vy / 2 : vy;
            int32_t left = mbx * size + (x >> 1);
            if (!motion.field) {
                int32_t top = mby * size + (y >> 1);
                if (!InsidePlane(left, top, size, size, x & 1, y & 1, planeWidth, planeHeight))
                    return false;
                PredictArea(planes[plane] + static_cast<int64_t>(top) * stride + left, stride, x & 1, y & 1, size,
                            size, out[plane], size);
                continue;
            }
            // Field r of the macroblock from the selected field of the reference.
            int32_t top = mby * size / 2 + (y >> 1);
            if (!InsidePlane(left, top, size, size / 2, x & 1, y & 1, planeWidth, planeHeight / 2))
                return false;
            const uint8_t *field = planes[plane] + static_cast<int64_t>(motion.fieldSelect[r][s]) * stride;
            PredictArea(field + static_cast<int64_t>(top) * 2 * stride + left, 2 * stride, x & 1, y & 1, size,
                        size / 2, out[plane] + r * size, 2 * size);
        }
    }
    return true;
}

bool CMpegPictureDecoder::Predict(const Motion &motion, int32_t mbx, int32_t mby)
{
    uint8_t prediction[2][3][256];
    int32_t used = 0;
    for (int32_t s = 0; s < 2; ++s)
        if (motion.direction[s]) {
            if (!PredictDirection(motion, s, mbx, mby, prediction[used][0], prediction[used][1],
                                  prediction[used][2]))
                return false;
            ++used;
        }
    if (used == 2)
        for (int32_t plane = 0; plane < 3; ++plane)
            for (int32_t i = 0; i < 256; ++i)
                prediction[0][plane][i] =
                    static_cast<uint8_t>((prediction[0][plane][i] + prediction[1][plane][i] + 1) >> 1);
    uint8_t *luma = Luma(mTarget) + static_cast<int64_t>(mby) * 16 * kLumaStride + mbx * 16;
    for (int32_t y = 0; y < 16; ++y)
        std::memcpy(luma + y * kLumaStride, prediction[0][0] + y * 16, 16);
    uint8_t *chroma[2] = {Cb(mTarget), Cr(mTarget)};
    for (int32_t c = 0; c < 2; ++c) {
        uint8_t *base = chroma[c] + static_cast<int64_t>(mby) * 8 * kChromaStride + mbx * 8;
        for (int32_t y = 0; y < 8; ++y)
            std::memcpy(base + y * kChromaStride, prediction[0][1 + c] + y * 8, 8);
    }
    return true;
}

bool CMpegPictureDecoder::DecodeMacroblock(CMpegBitReader &bits, int32_t address, bool &unsupported,
                                           const char **reason)
{
    int32_t mbx = address % mMbWidth;
    int32_t mby = address / mMbWidth;
    const MpegVlcTable &types = mPicture.type == kMpegIPicture   ? kMpegMacroblockTypeI
                                : mPicture.type == kMpegPPicture ? kMpegMacroblockTypeP
                                                                 : kMpegMacroblockTypeB;
    int16_t type = 0;
    if (!MpegReadVlc(bits, types, type))
        return false;
    bool intra = (type & kMpegMbIntra) != 0;
    bool forward = (type & kMpegMbForward) != 0;
    bool backward = (type & kMpegMbBackward) != 0;
    bool pattern = (type & kMpegMbPattern) != 0;
    bool framePicture = mPicture.structure == 3;
    Motion motion;
    if ((forward || backward) && mSequence.mpeg2 && framePicture && !mPicture.framePredFrameDct) {
        uint32_t motionType = bits.Read(2);
        if (motionType == 0)
            return false;
        if (motionType == 3) {
            unsupported = true;
            *reason = "dual-prime prediction is not decoded";
            return false;
        }
        motion.field = motionType == 1;
    }
    bool fieldDct = false;
    if (mSequence.mpeg2 && framePicture && !mPicture.framePredFrameDct && (intra || pattern))
        fieldDct = bits.Read(1) != 0;
    if ((type & kMpegMbQuant) != 0) {
        int32_t code = static_cast<int32_t>(bits.Read(5));
        if (code == 0)
            return false;
        mQuantiserScale = mPicture.qScaleType ? kMpegNonLinearScale[code] : 2 * code;
    }
    if (intra) {
        if (mPicture.concealmentVectors) {
            // Read for their predictors only; the picture is not concealed.
            Motion concealment;
            if (!ReadMotionVectors(bits, 0, concealment) || bits.Read(1) != 1)
                return false;
        } else {
            std::memset(mVectorPredictor, 0, sizeof mVectorPredictor);
        }
    } else {
        ResetPredictors();
        if (forward && !ReadMotionVectors(bits, 0, motion))
            return false;
        if (backward && !ReadMotionVectors(bits, 1, motion))
            return false;
        motion.direction[0] = forward;
        motion.direction[1] = backward;
        if (mPicture.type == kMpegPPicture && !forward) {
            // No motion: the same place in the reference.
            motion = Motion{};
            motion.direction[0] = true;
            std::memset(mVectorPredictor, 0, sizeof mVectorPredictor);
        }
    }
    int32_t codedBlocks = intra ? 63 : 0;
    if (pattern) {
        int16_t value = 0;
        if (!MpegReadVlc(bits, kMpegCodedBlockPattern, value))
            return false;
        codedBlocks = value;
    }
    if (bits.Overrun())
        return false;
    if (!intra && !Predict(motion, mbx, mby)) {
        *reason = "motion vector outside the reference picture";
        return false;
    }
    mPrevious = motion;
    mPreviousIntra = intra;

    MpegBlockContext context;
    context.mpeg1 = !mSequence.mpeg2;
    context.intraVlcFormat = mPicture.intraVlcFormat;
    context.scan = mPicture.alternateScan ? kMpegAlternateScan : kMpegZigZagScan;
    context.matrix = intra ? mSequence.intraMatrix : mSequence.nonIntraMatrix;
    context.quantiserScale = mQuantiserScale;
    context.intraDcPrecision = mPicture.intraDcPrecision;
    uint8_t *luma = Luma(mTarget) + static_cast<int64_t>(mby) * 16 * kLumaStride + mbx * 16;
    for (int32_t i = 0; i < 6; ++i) {
        if ((codedBlocks & (32 >> i)) == 0)
            continue;
        int16_t block[64];
        bool ok = intra ? MpegDecodeIntraBlock(bits, context, i >= 4, mDcPredictor[i < 4 ? 0 : i - 3], block)
                        : MpegDecodeNonIntraBlock(bits, context, block);
        if (!ok)
            return false;
        MpegInverseDct(block);
        if (i < 4) {
            int32_t x = (i & 1) * 8;
            int32_t y = fieldDct ? (i >> 1) : (i >> 1) * 8;
            int32_t step = fieldDct ? 2 * kLumaStride : kLumaStride;
            PutBlock(block, !intra, luma + static_cast<int64_t>(y) * kLumaStride + x, step);
        } else {
            uint8_t *plane = i == 4 ? Cb(mTarget) : Cr(mTarget);
            PutBlock(block, !intra, plane + static_cast<int64_t>(mby) * 8 * kChromaStride + mbx * 8, kChromaStride);
        }
    }
    return true;
}
