#pragma once
// MPEG-2 video made so that its pictures can be worked out without a
// decoder: I pictures carry only the DC coefficient of each block, so every
// macroblock is one flat colour (a pattern that changes with each frame);
// P and B pictures carry only motion vectors (whole and half samples, no
// residual), so each of their macroblocks is a moved copy of its reference
// pictures. Frame pictures, progressive, 4:2:0, 30 frames a second; each
// group of pictures is closed, starts with an I picture and has up to
// bFrames B pictures between its anchors (a B picture with no later anchor
// in its group becomes a P picture).
//
// Macroblock colours (display index d, macroblock column x and row y), as
// Y, Cb, Cr: 16 + (37x + 23y + 11d) mod 220, 16 + (13x + 29d + 5y) mod 225,
// 16 + (17y + 7d + 3x) mod 225.
// Motion vectors in half samples for direction s (0 forward, 1 backward):
// horizontal 1 + (d + x + 2y + s) mod 5, vertical (d + 2x + y + s) mod 4,
// each pointing towards the picture's middle (positive in the left or top
// half) so that no prediction reads outside the reference. A B macroblock
// predicts forward, backward or from both by (d + x + y) mod 3.
#include <cstdint>
#include <string>
#include <vector>

namespace psstool {

struct SVideoOptions {
    int32_t width = 640;   // multiple of 16, 32..640
    int32_t height = 448;  // multiple of 16, 32..448
    int32_t frames = 30;   // 1..100000
    int32_t gop = 15;      // pictures in a group, 1..300
    int32_t bFrames = 2;   // B pictures between anchors, 0..7
};

// 90 kHz clock ticks of one frame.
constexpr int64_t kFrameTicks = 3000;

// False, with the reason, when an option is out of its range.
bool CheckVideoOptions(const SVideoOptions& options, std::string* error);

// The picture types in display order, one letter each ("IBBPBBP...").
std::string PictureTypes(const SVideoOptions& options);

struct SCodedPicture {
    char type;           // 'I', 'P' or 'B'
    int32_t display;     // index in display order
    int64_t offset;      // of its picture start code in the stream
};

struct SVideoStream {
    std::vector<uint8_t> bytes;
    std::vector<SCodedPicture> pictures;  // in coded order
    bool reordered = false;               // B pictures: display lags decoding by a frame
};

// The elementary stream, from its sequence header to its sequence end code.
SVideoStream MakeVideo(const SVideoOptions& options);

// A decoded picture: 8-bit planes, chroma half the size each way.
struct SYuvPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> y, cb, cr;
};

// What a decoder shows, in display order.
std::vector<SYuvPicture> ExpectedPictures(const SVideoOptions& options);

}  // namespace psstool
