#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mpeg/MpegBitReader.h"
#include "platform/mpeg/MpegDemux.h"
#include "platform/mpeg/MpegHeaders.h"
#include "psstool/PssAudio.h"
#include "psstool/PssStream.h"
#include "psstool/PssVideo.h"
#include "support/RunProgram.h"
#include "support/SkipPolicy.h"
#include "support/TempDir.h"

using namespace psstool;

namespace {

SVideoOptions SmallVideo()
{
    SVideoOptions o;
    o.width = 96;
    o.height = 64;
    o.frames = 12;
    o.gop = 6;
    o.bFrames = 2;
    return o;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

int16_t Sample(const std::vector<uint8_t>& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }

// Payloads of one stream kind, joined, as the demultiplexer hands them over.
std::vector<uint8_t> Joined(const std::vector<uint8_t>& stream, const SListing& listing, MpegStreamKind kind,
                            size_t skip)
{
    std::vector<uint8_t> out;
    for (const SPacketRecord& p : listing.packets)
        if (p.kind == kind)
            out.insert(out.end(), stream.begin() + p.offset + long(skip), stream.begin() + p.offset + p.length);
    return out;
}

std::filesystem::path FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

}  // namespace

TEST(PssTool, PictureTypesKeepEachGroupClosedAndCodeAnchorsFirst)
{
    const struct {
        int32_t frames, gop, bFrames;
        const char* types;
        std::vector<int32_t> coded;
    } cases[] = {
        {7, 15, 2, "IBBPBBP", {0, 3, 1, 2, 6, 4, 5}},
        {10, 5, 2, "IBBPPIBBPP", {0, 3, 1, 2, 4, 5, 8, 6, 7, 9}},
        {3, 15, 2, "IPP", {0, 1, 2}},
        {4, 15, 0, "IPPP", {0, 1, 2, 3}},
        {3, 1, 3, "III", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SVideoOptions o = SmallVideo();
        o.frames = c.frames;
        o.gop = c.gop;
        o.bFrames = c.bFrames;
        EXPECT_EQ(PictureTypes(o), c.types);
        std::vector<int32_t> coded;
        for (const SCodedPicture& p : MakeVideo(o).pictures) coded.push_back(p.display);
        EXPECT_EQ(coded, c.coded) << c.types;
    }
    SVideoOptions o = SmallVideo();
    std::string error;
    for (auto [w, h] : {std::pair{16, 64}, std::pair{100, 64}, std::pair{656, 64}, std::pair{96, 464}}) {
        o.width = w;
        o.height = h;
        EXPECT_FALSE(CheckVideoOptions(o, &error)) << w << " x " << h;
    }
}

TEST(PssTool, VideoHeadersReadBackThroughTheDecodersHeaderLayer)
{
    const SVideoOptions o = SmallVideo();
    const SVideoStream video = MakeVideo(o);
    CMpegBitReader bits(video.bytes.data(), int64_t(video.bytes.size()));
    MpegSequenceHeader sequence;
    MpegPictureHeader picture;
    std::string types;
    std::vector<int32_t> slices;
    int32_t lastCode = -1;
    while (bits.NextStartCode()) {
        bits.Skip(24);
        const uint8_t code = uint8_t(bits.Read(8));
        lastCode = code;
        const char* reason = "";
        if (code == kMpegSequenceHeader) {
            ASSERT_EQ(MpegReadSequenceHeader(bits, sequence, &reason), MpegHeaderResult::Ok) << reason;
        } else if (code == kMpegExtensionStart) {
            ASSERT_EQ(MpegReadExtension(bits, sequence, picture, &reason), MpegHeaderResult::Ok) << reason;
        } else if (code == kMpegPictureStart) {
            ASSERT_EQ(MpegReadPictureHeader(bits, picture, &reason), MpegHeaderResult::Ok) << reason;
            types += " IPB"[picture.type];
            EXPECT_EQ(picture.temporalReference, video.pictures[types.size() - 1].display % o.gop);
            slices.push_back(0);
        } else if (code >= kMpegSliceFirst && code <= kMpegSliceLast) {
            ASSERT_FALSE(slices.empty());
            EXPECT_EQ(code, slices.back() + 1);  // one slice a macroblock row, in order
            ++slices.back();
        }
        // The picture coding extension follows its picture header.
        if (code == kMpegExtensionStart && !types.empty() && slices.back() == 0) {
            const int32_t f = types.back() == 'I' ? 15 : 1;
            EXPECT_EQ(picture.fCode[0][0], f);
            EXPECT_EQ(picture.fCode[1][1], types.back() == 'B' ? 1 : 15);
            EXPECT_EQ(picture.structure, 3);
            EXPECT_TRUE(picture.framePredFrameDct);
        }
    }
    EXPECT_EQ(sequence.width, 96);
    EXPECT_EQ(sequence.height, 64);
    EXPECT_TRUE(sequence.mpeg2);
    EXPECT_TRUE(sequence.progressive);
    EXPECT_EQ(types, "IPBBPPIPBBPP");
    EXPECT_EQ(slices, std::vector<int32_t>(12, 4));
    EXPECT_EQ(lastCode, kMpegSequenceEnd);
}

TEST(PssTool, PcmTrackHasItsHeaderThenLeftAndRightHalvesOfEachUnit)
{
    const double amplitude = 10000.0;
    const std::vector<uint8_t> pcm = MakePcmTrack(0.01, 440.0, 660.0, amplitude);  // 480 samples: 4 units
    ASSERT_EQ(pcm.size(), 40u + 4 * 512);
    EXPECT_EQ(std::string(pcm.begin(), pcm.begin() + 4), "SShd");
    EXPECT_EQ(Word(pcm, 4), 24u);
    EXPECT_EQ(Word(pcm, 12), 48000u);
    EXPECT_EQ(Word(pcm, 16), 2u);
    EXPECT_EQ(Word(pcm, 20), 512u);
    EXPECT_EQ(std::string(pcm.begin() + 32, pcm.begin() + 36), "SSbd");
    EXPECT_EQ(Word(pcm, 36), 4u * 512);
    auto tone = [&](double hz, int i) {
        return int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / 48000.0)));
    };
    for (int i : {0, 5, 127, 128, 300, 479}) {
        const size_t unit = 40 + size_t(i / 128) * 512, at = size_t(i % 128) * 2;
        EXPECT_EQ(Sample(pcm, unit + at), tone(440.0, i)) << i;
        EXPECT_EQ(Sample(pcm, unit + 256 + at), tone(660.0, i)) << i;
    }
    // The last unit is filled up with silence.
    EXPECT_EQ(Sample(pcm, 40 + 3 * 512 + 2 * (480 - 384)), 0);
    EXPECT_EQ(Sample(pcm, 40 + 3 * 512 + 256 + 254), 0);
}

TEST(PssTool, StreamDemultiplexesIntoTheVideoAndPcmItWasMadeOf)
{
    SVideoOptions o = SmallVideo();
    o.width = 640;
    o.height = 448;  // pictures of several packets each
    const SVideoStream video = MakeVideo(o);
    const std::vector<uint8_t> pcm = MakePcmTrack(0.4, 440.0, 660.0, 8000.0);
    const std::vector<uint8_t> stream = Multiplex(video, pcm);
    ASSERT_EQ(stream.size() % kPackBytes, 4u);  // whole packs, then the end code
    for (size_t at = 0; at + 4 < stream.size(); at += kPackBytes)
        ASSERT_EQ(Word(stream, at), 0xBA010000u) << at;
    EXPECT_EQ(Word(stream, stream.size() - 4), 0xB9010000u);

    SListing listing;
    std::string error;
    ASSERT_TRUE(ListPackets(stream, listing, &error)) << error;
    EXPECT_EQ(listing.consumed, int64_t(stream.size()));
    EXPECT_EQ(Joined(stream, listing, MpegStreamKind::Video, 0), video.bytes);
    EXPECT_EQ(Joined(stream, listing, MpegStreamKind::Pcm, 4), pcm);

    // Each picture's packet carries its times: shown a frame after it is
    // decoded, B pictures at once; audio stamped by its sample units.
    size_t pictures = 0;
    int64_t lastAudio = -1, lastVideo = -1, start = 0;  // start: the packet's place in the video
    for (const SPacketRecord& p : listing.packets) {
        EXPECT_EQ(p.channel, 0);
        if (p.kind == MpegStreamKind::Pcm) {
            EXPECT_EQ(stream[size_t(p.offset)], 0xA0);
            EXPECT_GE(p.pts, lastAudio);
            EXPECT_EQ((p.pts - kStartTicks) % 240, 0);  // 128 samples at 48 kHz
            lastAudio = p.pts;
            continue;
        }
        EXPECT_GT(p.offset, lastVideo);
        lastVideo = p.offset;
        start += p.length;
        bool starts = false;
        for (const SCodedPicture& c : video.pictures) starts |= c.offset >= start - p.length && c.offset < start;
        if (!starts) {
            EXPECT_EQ(p.pts, -1);
            continue;
        }
        while (video.pictures[pictures].offset < start - p.length) ++pictures;
        const SCodedPicture& c = video.pictures[pictures];
        EXPECT_EQ(p.pts, kStartTicks + (c.display + 1) * kFrameTicks) << c.display;
        EXPECT_EQ(p.dts, c.type == 'B' ? -1 : kStartTicks + int64_t(pictures) * kFrameTicks) << c.display;
    }
    // Audio and video go along together: video still follows the audio of
    // the stream's second half.
    size_t laterAudio = 0;
    while (laterAudio < listing.packets.size() && (listing.packets[laterAudio].kind != MpegStreamKind::Pcm ||
                                                   listing.packets[laterAudio].pts < kStartTicks + 18000))
        ++laterAudio;
    ASSERT_LT(laterAudio, listing.packets.size());
    bool videoFollows = false;
    for (size_t i = laterAudio; i < listing.packets.size(); ++i) videoFollows |= listing.packets[i].kind == MpegStreamKind::Video;
    EXPECT_TRUE(videoFollows);
}

TEST(PssTool, FfmpegDecodesTheVideoToTheComputedPictures)
{
    const std::filesystem::path ffmpeg = FindOnPath("ffmpeg");
    if (ffmpeg.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << "ffmpeg is not installed";
    const SVideoOptions o = SmallVideo();
    TempDir dir{"zov-psstool"};
    // ffmpeg reads the program stream itself, so its demultiplexer checks
    // the packs and packets too; the sound is left out.
    dir.WriteFile("movie.pss", Multiplex(MakeVideo(o), MakePcmTrack(0.4, 440.0, 660.0, 8000.0)));
    const SProgramRun run = RunProgram(ffmpeg, {"-v", "error", "-nostdin", "-i", (dir / "movie.pss").string(), "-an",
                                                "-f", "rawvideo", "-pix_fmt", "yuv420p", (dir / "out.yuv").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string decoded = dir.ReadFile("out.yuv");
    const std::vector<SYuvPicture> expected = ExpectedPictures(o);
    const size_t frameBytes = size_t(o.width * o.height * 3 / 2);
    ASSERT_EQ(decoded.size(), expected.size() * frameBytes);
    // DC-only blocks and motion without residual decode exactly.
    for (size_t f = 0; f < expected.size(); ++f) {
        const SYuvPicture& e = expected[f];
        std::vector<uint8_t> planes(e.y);
        planes.insert(planes.end(), e.cb.begin(), e.cb.end());
        planes.insert(planes.end(), e.cr.begin(), e.cr.end());
        int32_t worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < frameBytes; ++i) {
            const int32_t d = std::abs(int32_t(uint8_t(decoded[f * frameBytes + i])) - int32_t(planes[i]));
            if (d > worst) worst = d, worstAt = i;
        }
        EXPECT_EQ(worst, 0) << "frame " << f << " (" << PictureTypes(o)[f] << "), sample " << worstAt;
    }
}
