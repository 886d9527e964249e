#include "platform/mpeg/MpegColour.h"

#include <algorithm>

bool MpegConvertPicture(const MpegPicturePlanes &picture, uint32_t *frame)
{
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMpegFrameWidth ||
        picture.height > kMpegFrameHeight)
        return false;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t *luma = picture.luma + static_cast<int64_t>(y) * picture.lumaStride;
        const uint8_t *cb = picture.cb + static_cast<int64_t>(y / 2) * picture.chromaStride;
        const uint8_t *cr = picture.cr + static_cast<int64_t>(y / 2) * picture.chromaStride;
        uint32_t *row = frame + static_cast<int64_t>(y) * kMpegFrameWidth;
        for (int32_t x = 0; x < picture.width; ++x)
            row[x] = MpegYCbCrToPixel(luma[x], cb[x / 2], cr[x / 2]);
        std::fill(row + picture.width, row + kMpegFrameWidth, kMpegBlackPixel);
    }
    std::fill(frame + static_cast<int64_t>(picture.height) * kMpegFrameWidth,
              frame + static_cast<int64_t>(kMpegFrameHeight) * kMpegFrameWidth, kMpegBlackPixel);
    return true;
}
