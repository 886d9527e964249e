#pragma once
// Colour conversion of the MPEG library stand-in: decoded 4:2:0 pictures
// (ITU-R BT.601 studio range, as MPEG-2 video carries them) become 32-bit
// pixels 0xAABBGGRR, the layout the GL library's image draw takes. Written
// out here so that tests can work out the pixels they expect:
//   c = Y - 16, d = Cb - 128, e = Cr - 128
//   R = clamp((298 c + 409 e + 128) >> 8)
//   G = clamp((298 c - 100 d - 208 e + 128) >> 8)
//   B = clamp((298 c + 516 d + 128) >> 8)
//   A = 0xFF
// with >> rounding towards minus infinity and clamp to 0..255. Each chroma
// sample serves the 2 x 2 luma samples it covers (no interpolation).
#include <cstdint>

// The frame a picture is decoded into: 640 x 448 pixels, rows from the top,
// 40 x 28 macroblocks of 16 x 16.
constexpr int32_t kMpegFrameWidth = 640;
constexpr int32_t kMpegFrameHeight = 448;
constexpr int32_t kMpegFrameMacroblocks = (kMpegFrameWidth / 16) * (kMpegFrameHeight / 16);
// Opaque black, where the frame shows no picture.
constexpr uint32_t kMpegBlackPixel = 0xFF000000u;

constexpr uint32_t MpegYCbCrToPixel(int32_t y, int32_t cb, int32_t cr)
{
    auto clamp = [](int32_t v) -> uint32_t { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    int32_t c = y - 16;
    int32_t d = cb - 128;
    int32_t e = cr - 128;
    uint32_t r = clamp((298 * c + 409 * e + 128) >> 8);
    uint32_t g = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    uint32_t b = clamp((298 * c + 516 * d + 128) >> 8);
    return 0xFF000000u | (b << 16) | (g << 8) | r;
}

// A decoded picture's three planes: luma width x height, each chroma plane
// half that a side (rounded up). Strides are in bytes.
struct MpegPicturePlanes {
    int32_t width;
    int32_t height;
    const uint8_t *luma;
    int32_t lumaStride;
    const uint8_t *cb;
    const uint8_t *cr;
    int32_t chromaStride;
};

// Converts the picture into the top-left corner of a kMpegFrameWidth x
// kMpegFrameHeight frame and makes the rest of the frame black. A picture
// larger than the frame, or with no pixels, is refused (false) and the
// frame left as it was.
bool MpegConvertPicture(const MpegPicturePlanes &picture, uint32_t *frame);
