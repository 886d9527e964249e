#pragma once
// The picture layer of the MPEG stand-in's video decoder: slices and
// macroblocks of I, P and B frame pictures (progressive or interlaced),
// skipped macroblocks, frame and field DCT, frame and field prediction with
// half-sample motion compensation, into three frame stores taken from the
// decoder's work area. It keeps the two reference pictures and hands the
// pictures out in display order. Every motion vector is checked against
// the reference picture before it is used; a slice that does not decode is
// given up at the point it breaks (the rest of its macroblocks keep what the
// store held) and reported with a reason.
// Not decoded (refused with a reason): dual-prime prediction, and what the
// header layer already refuses (field pictures, scalable extensions).
#include <cstdint>

#include "platform/mpeg/MpegBitReader.h"
#include "platform/mpeg/MpegColour.h"
#include "platform/mpeg/MpegHeaders.h"

// One frame store: 640 x 448 luma and two 320 x 224 chroma planes.
constexpr int32_t kMpegFrameStoreBytes = kMpegFrameWidth * kMpegFrameHeight * 3 / 2;
constexpr int32_t kMpegFrameStores = 3;

class CMpegPictureDecoder {
public:
    // The frame stores: kMpegFrameStores * kMpegFrameStoreBytes bytes.
    explicit CMpegPictureDecoder(uint8_t *stores);

    // Forgets the reference pictures and the picture waiting to be shown.
    void Reset();

    // Starts decoding a picture of the given headers. False with a reason
    // when it cannot be decoded (a P or B picture without its references).
    bool BeginPicture(const MpegSequenceHeader &sequence, const MpegPictureHeader &picture, int64_t pts,
                      int64_t dts, const char **reason);
    // Decodes one slice (the reader just past its start code, code 1..175).
    // False with a reason when it breaks or uses what is not decoded
    // (unsupported then true).
    bool DecodeSlice(CMpegBitReader &bits, int32_t sliceCode, bool &unsupported, const char **reason);
    // True once the picture's last macroblock was decoded.
    bool PictureComplete() const { return mComplete; }
    bool InPicture() const { return mTarget >= 0; }
    // Ends the picture; abandon drops it (it becomes no reference). Answers
    // the store to show now, or -1.
    int32_t EndPicture(bool abandon);
    // At the end of a sequence: the reference picture still to be shown, or -1.
    int32_t Flush();
    // Whether a decoded picture waits to be shown.
    bool HasPending() const { return mPending >= 0; }

    // A store's planes with the picture size of the sequence it was decoded in.
    MpegPicturePlanes Planes(int32_t store) const;
    int64_t Pts(int32_t store) const { return mPts[store]; }
    int64_t Dts(int32_t store) const { return mDts[store]; }

private:
    struct Motion {
        bool field = false;          // field prediction (else frame)
        bool direction[2] = {};      // forward, backward
        int32_t vector[2][2][2] = {};  // [field r][direction s][x, y], half samples
        int32_t fieldSelect[2][2] = {};
    };

    uint8_t *Luma(int32_t store) const { return mStores + static_cast<int64_t>(store) * kMpegFrameStoreBytes; }
    uint8_t *Cb(int32_t store) const { return Luma(store) + kMpegFrameWidth * kMpegFrameHeight; }
    uint8_t *Cr(int32_t store) const { return Cb(store) + kMpegFrameWidth * kMpegFrameHeight / 4; }

    bool DecodeMacroblock(CMpegBitReader &bits, int32_t address, bool &unsupported, const char **reason);
    bool ReadMotionVectors(CMpegBitReader &bits, int32_t direction, Motion &motion);
    bool ReadVectorComponent(CMpegBitReader &bits, int32_t fCode, int32_t prediction, int32_t &vector);
    // Predicts the macroblock at (mbx, mby) into the target store.
    bool Predict(const Motion &motion, int32_t mbx, int32_t mby);
    bool PredictDirection(const Motion &motion, int32_t direction, int32_t mbx, int32_t mby, uint8_t *luma,
                          uint8_t *cb, uint8_t *cr);
    void ResetPredictors();

    uint8_t *mStores;
    MpegSequenceHeader mSequence;
    MpegPictureHeader mPicture;
    int32_t mMbWidth = 0;
    int32_t mMbHeight = 0;
    // Stores: the older and the newer reference, the one waiting to be
    // shown (always the newer reference), the one being decoded.
    int32_t mOlder = -1;
    int32_t mNewer = -1;
    int32_t mPending = -1;
    int32_t mTarget = -1;
    bool mComplete = false;
    int32_t mWidth[kMpegFrameStores] = {};
    int32_t mHeight[kMpegFrameStores] = {};
    int64_t mPts[kMpegFrameStores] = {-1, -1, -1};
    int64_t mDts[kMpegFrameStores] = {-1, -1, -1};

    // Slice state.
    int32_t mQuantiserScale = 0;
    int32_t mDcPredictor[3] = {};
    int32_t mVectorPredictor[2][2][2] = {};  // [r][s][t]
    Motion mPrevious;
    bool mPreviousIntra = false;
};
