// Checks the decoder against an independent one: clips that ffmpeg encodes
// from generated pictures are decoded by ffmpeg (a child process) and by
// the stand-in, and the planes compared before colour conversion. Without
// ffmpeg on PATH the tests say they are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/mpeg/LibMpeg.h"
#include "platform/mpeg/MpegHeaders.h"
#include "support/ExternalDecoder.h"
#include "support/RunProgram.h"
#include "support/SkipPolicy.h"
#include "support/TempDir.h"

namespace {

// How the pictures were taken: whole at once, or as an interlaced camera
// takes them, the field shown second half a frame later than the first.
enum class Filming { Progressive, TopFieldFirst, BottomFieldFirst };

struct ClipCase {
    const char *name;
    int32_t width;
    int32_t height;
    int32_t frames;
    std::vector<std::string> encoder;  // codec, format and its options
    // Each luma block one DCT basis picture, its amplitude after the
    // default intra matrix so that it quantises alone to a level of 1 to
    // 3: intra blocks of one coefficient after runs of every length. The
    // chroma is flat.
    bool basis = false;
    Filming filming = Filming::Progressive;
    // Every other band of 32 luma columns holds still, so that B pictures
    // skip macroblocks right after moving, often field-predicted, ones.
    bool stillBands = false;
};

void PrintTo(const ClipCase &clip, std::ostream *out) { *out << clip.name; }

// A decoder over its own work area, deleted however the test ends.
struct ClipDecoder {
    ClipDecoder()
    {
        sceMpegInit();
        created = sceMpegCreate(&mp, work.data(), kMpegWorkAreaSize) == 0;
    }
    ~ClipDecoder()
    {
        if (created)
            sceMpegDelete(&mp);
    }
    ClipDecoder(const ClipDecoder &) = delete;
    ClipDecoder &operator=(const ClipDecoder &) = delete;
    std::vector<uint8_t> work = std::vector<uint8_t>(kMpegWorkAreaSize);
    sceMpeg mp;
    bool created = false;
};

// The moment at which picture t shows the sample at (x, y) of a plane
// whose still bands are bandWidth samples wide.
double SampleTime(const ClipCase &clip, int32_t t, int32_t x, int32_t y, int32_t bandWidth)
{
    if (clip.stillBands && (x / bandWidth) % 2 == 1)
        return 0;
    bool bottomRow = (y & 1) != 0;
    bool later = (clip.filming == Filming::TopFieldFirst && bottomRow) ||
                 (clip.filming == Filming::BottomFieldFirst && !bottomRow);
    return later ? t + 0.5 : t;
}

// A 4:2:0 picture sequence with texture moving at whole and fractional
// speeds, a bright block crossing it, and chroma of its own, so the encoder
// chooses motion vectors of every kind.
std::vector<uint8_t> GeneratedClip(const ClipCase &clip)
{
    int32_t w = clip.width;
    int32_t h = clip.height;
    std::vector<uint8_t> bytes;
    for (int32_t t = 0; t < clip.frames; ++t) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (clip.basis) {
                    const double pi = 3.14159265358979;
                    const double weights[3] = {0.17, 0.3, 0.55};
                    int32_t index = ((y / 8) * (w / 8) + x / 8 + t * 7) % 64;
                    int32_t u = index % 8;
                    int32_t v = index / 8;
                    double amplitude = kMpegDefaultIntraMatrix[v * 8 + u] * weights[(x / 8 + y / 8 + t) % 3];
                    double value = 128 + amplitude * std::cos(pi * (2 * (x % 8) + 1) * u / 16) *
                                             std::cos(pi * (2 * (y % 8) + 1) * v / 16);
                    bytes.push_back(static_cast<uint8_t>(std::lround(std::fmax(16, std::fmin(235, value)))));
                    continue;
                }
                // Fine texture too, for long runs and large levels.
                double time = SampleTime(clip, t, x, y, 32);
                double v = 120 + 50 * std::sin((x + 1.5 * time) / 6.0) * std::cos((y + 0.75 * time) / 4.0) +
                           20 * std::sin((x * 3 + y * 2 - 4 * time) / 9.0) + ((x * 7 + y * 13) % 5) * 4 +
                           static_cast<double>(((static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) >> 7) % 3);
                double bx = 8 + 3 * time;
                double by = 10 + time;
                if (x >= bx && x < bx + 24 && y >= by && y < by + 20)
                    v = 220 - (x - bx) * 2;
                bytes.push_back(static_cast<uint8_t>(std::lround(std::fmax(16, std::fmin(235, v)))));
            }
        for (int32_t plane = 0; plane < 2; ++plane)
            for (int32_t y = 0; y < h / 2; ++y)
                for (int32_t x = 0; x < w / 2; ++x) {
                    double time = SampleTime(clip, t, x, y, 16);
                    double v = clip.basis ? 128 : 128 + 40 * std::sin((x * (plane + 1) + 2.5 * time) / 5.0 + y / 7.0);
                    bytes.push_back(static_cast<uint8_t>(std::lround(v)));
                }
    }
    return bytes;
}

std::string Matrix(int32_t base, int32_t step)
{
    std::string text;
    for (int32_t i = 0; i < 64; ++i)
        text += (i == 0 ? "" : ",") + std::to_string(base + step * (i % 8 + i / 8));
    return text;
}

class MpegFfmpegAgreement : public ::testing::TestWithParam<ClipCase> {};

TEST_P(MpegFfmpegAgreement, DecodesAsFfmpegWithinTwoPerSample)
{
    std::filesystem::path ffmpeg = FfmpegOnPath();
    if (ffmpeg.empty())
        ZOV_SKIP_OR_FAIL_IN_CI() << "ffmpeg is not installed (tools/setup-deps.sh installs it)";
    const ClipCase &clip = GetParam();
    TempDir dir("zov-mpeg");
    dir.WriteFile("in.yuv", GeneratedClip(clip));
    std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    SProgramOptions options;
    options.timeoutSeconds = 60;
    std::vector<std::string> encode = {"-hide_banner", "-loglevel", "error", "-y",  "-f", "rawvideo", "-pix_fmt",
                                       "yuv420p",      "-s",        size,    "-r", "25", "-i",       (dir / "in.yuv").string()};
    encode.insert(encode.end(), clip.encoder.begin(), clip.encoder.end());
    encode.push_back((dir / "clip.es").string());
    SProgramRun encoded = RunProgram(ffmpeg, encode, options);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    SProgramRun decoded = RunProgram(ffmpeg,
                                     {"-hide_banner", "-loglevel", "error", "-y", "-i", (dir / "clip.es").string(),
                                      "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", (dir / "out.yuv").string()},
                                     options);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    std::string stream = dir.ReadFile("clip.es");
    std::string expected = dir.ReadFile("out.yuv");
    size_t frameBytes = static_cast<size_t>(clip.width) * clip.height * 3 / 2;
    ASSERT_EQ(expected.size(), frameBytes * clip.frames);

    ClipDecoder decoder;
    ASSERT_TRUE(decoder.created);
    sceMpeg &mp = decoder.mp;
    std::vector<std::string> errors;
    sceMpegAddCallback(
        &mp, sceMpegCbError,
        [](sceMpeg *, sceMpegCbData *data, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(data->errMessage);
            return 0;
        },
        &errors);
    ASSERT_EQ(MpegFeedDecoder(&mp, reinterpret_cast<const uint8_t *>(stream.data()),
                              static_cast<int32_t>(stream.size())),
              0);
    // As the movie player does at the end of the file.
    const uint8_t endCode[] = {0, 0, 1, 0xB7};
    ASSERT_EQ(MpegFeedDecoder(&mp, endCode, 4), 0);
    std::vector<uint32_t> frame(kMpegFrameWidth * kMpegFrameHeight);
    std::vector<double> meanDifference;
    for (int32_t n = 0; n < clip.frames; ++n) {
        ASSERT_EQ(sceMpegGetPicture(&mp, frame.data(), kMpegFrameMacroblocks), 0) << "picture " << n;
        MpegPicturePlanes planes = MpegLastPicture(&mp);
        ASSERT_EQ(planes.width, clip.width);
        ASSERT_EQ(planes.height, clip.height);
        const uint8_t *want = reinterpret_cast<const uint8_t *>(expected.data()) + n * frameBytes;
        int32_t worst = 0;
        int64_t total = 0;
        int64_t samples = 0;
        for (int32_t plane = 0; plane < 3; ++plane) {
            int32_t w = plane == 0 ? clip.width : clip.width / 2;
            int32_t h = plane == 0 ? clip.height : clip.height / 2;
            const uint8_t *got = plane == 0 ? planes.luma : plane == 1 ? planes.cb : planes.cr;
            int32_t stride = plane == 0 ? planes.lumaStride : planes.chromaStride;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    int32_t d = std::abs(got[y * stride + x] - want[y * w + x]);
                    worst = std::max(worst, d);
                    total += d;
                    ++samples;
                }
            want += static_cast<size_t>(w) * h;
        }
        EXPECT_LE(worst, 2) << "picture " << n;
        meanDifference.push_back(static_cast<double>(total) / static_cast<double>(samples));
    }
    EXPECT_EQ(sceMpegGetPicture(&mp, frame.data(), kMpegFrameMacroblocks), 1);
    EXPECT_NE(sceMpegIsEnd(&mp), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Predicted pictures carry their reference's error on: it must not pile up.
    for (size_t n = 1; n < meanDifference.size(); ++n)
        EXPECT_LE(meanDifference[n], meanDifference[0] + 0.25) << "picture " << n;
}

const std::string kIntraMatrix = Matrix(8, 3);
const std::string kInterMatrix = Matrix(16, 2);

INSTANTIATE_TEST_SUITE_P(
    Clips, MpegFfmpegAgreement,
    ::testing::Values(
        ClipCase{"Progressive", 96, 64, 12, {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "3", "-f", "mpeg2video"}},
        ClipCase{"Interlaced", 96, 64, 12,
                 {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "3", "-flags", "+ilme+ildct", "-top", "1",
                  "-alternate_scan", "1", "-f", "mpeg2video"}},
        ClipCase{"InterlacedTopFirstTwoBPictures", 320, 240, 60,
                 {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "3", "-flags", "+ilme+ildct", "-top", "1",
                  "-f", "mpeg2video"},
                 false, Filming::TopFieldFirst, true},
        ClipCase{"InterlacedBottomFirstTwoBPictures", 320, 240, 60,
                 {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "3", "-flags", "+ilme+ildct", "-top", "0",
                  "-f", "mpeg2video"},
                 false, Filming::BottomFieldFirst, true},
        ClipCase{"CustomMatrices", 96, 64, 12,
                 {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-qmin", "1", "-q:v", "1", "-intra_matrix", kIntraMatrix,
                  "-inter_matrix", kInterMatrix, "-intra_vlc", "1", "-non_linear_quant", "1", "-qmax", "28", "-dc", "10", "-f",
                  "mpeg2video"}},
        ClipCase{"SparseIntraBlocksTableOne", 128, 64, 8,
                 {"-c:v", "mpeg2video", "-g", "1", "-q:v", "8", "-intra_vlc", "1", "-f", "mpeg2video"}, true},
        ClipCase{"OddSizeMpeg1", 90, 54, 10, {"-c:v", "mpeg1video", "-g", "10", "-bf", "2", "-q:v", "3", "-f", "mpeg1video"}}),
    [](const ::testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

}  // namespace
