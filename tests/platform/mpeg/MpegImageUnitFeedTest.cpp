// The decoder fed the way the movie feeds it: the video stream in 2048-byte
// blocks of the DMA arena, handed to the image unit by a channel-4 chain
// that grows a block each time the decoder runs dry, with the channel and
// the unit stopped, saved, disturbed and restored around every picture.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/LibMpeg.h"
#include "psstool/PssVideo.h"
#include "support/MpegChainFeeder.h"

namespace {

constexpr uint32_t kFeedBlock = CMpegChainFeeder::kDefaultBlockBytes;

struct SFedPicture {
    psstool::SYuvPicture yuv;
    std::vector<uint32_t> frame;  // the picture's rows, then the frame's last pixel
};

psstool::SYuvPicture CopyPlanes(const MpegPicturePlanes& p)
{
    psstool::SYuvPicture out;
    out.width = p.width;
    out.height = p.height;
    for (int32_t y = 0; y < p.height; ++y)
        out.y.insert(out.y.end(), p.luma + y * p.lumaStride, p.luma + y * p.lumaStride + p.width);
    for (int32_t y = 0; y < (p.height + 1) / 2; ++y) {
        const int32_t w = (p.width + 1) / 2;
        out.cb.insert(out.cb.end(), p.cb + y * p.chromaStride, p.cb + y * p.chromaStride + w);
        out.cr.insert(out.cr.end(), p.cr + y * p.chromaStride, p.cr + y * p.chromaStride + w);
    }
    return out;
}

class FedDecoder {
public:
    FedDecoder() : mWork(kMpegWorkAreaSize), mFrame(kMpegFrameWidth * kMpegFrameHeight)
    {
        sceMpegInit();
        sceMpegCreate(&mp, mWork.data(), kMpegWorkAreaSize);
    }
    ~FedDecoder() { sceMpegDelete(&mp); }
    // Every picture until the sequence ends; stops at the first failure.
    std::vector<SFedPicture> All()
    {
        std::vector<SFedPicture> out;
        int32_t result = 0;
        while ((result = sceMpegGetPicture(&mp, mFrame.data(), kMpegFrameMacroblocks)) == 0)
        {
            SFedPicture picture{CopyPlanes(MpegLastPicture(&mp)), {}};
            // The picture's corner of the frame, and a pixel of the black rest.
            for (int32_t y = 0; y < picture.yuv.height; ++y)
                picture.frame.insert(picture.frame.end(), mFrame.begin() + y * kMpegFrameWidth,
                                     mFrame.begin() + y * kMpegFrameWidth + picture.yuv.width);
            picture.frame.push_back(mFrame.back());
            out.push_back(std::move(picture));
        }
        EXPECT_EQ(result, 1) << "after " << out.size() << " pictures";
        return out;
    }

    sceMpeg mp;

private:
    std::vector<uint8_t> mWork;
    std::vector<uint32_t> mFrame;
};

struct MpegImageUnitFeed : testing::Test {
    void SetUp() override
    {
        ResetDmaArena();
        ResetDmaController();
    }
    void TearDown() override
    {
        ResetDmaController();
        ResetDmaArena();
    }
};

void ExpectSamePictures(const std::vector<SFedPicture>& got, const std::vector<SFedPicture>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].yuv.y, want[i].yuv.y) << "picture " << i;
        EXPECT_EQ(got[i].yuv.cb, want[i].yuv.cb) << "picture " << i;
        EXPECT_EQ(got[i].yuv.cr, want[i].yuv.cr) << "picture " << i;
        EXPECT_EQ(got[i].frame, want[i].frame) << "picture " << i;
    }
}

}  // namespace

// The tool's pictures are whole-sample and half-sample copies of flat
// macroblocks, which the decoder must reproduce exactly: tolerance 0.
TEST_F(MpegImageUnitFeed, DecodesTheToolsPicturesFromTheChainWithStopAndRestartOnEveryPicture)
{
    psstool::SVideoOptions options;
    options.width = 192;
    options.height = 128;
    options.frames = 12;
    options.gop = 3;
    options.bFrames = 1;
    const psstool::SVideoStream stream = psstool::MakeVideo(options);
    ASSERT_GT(stream.bytes.size(), 2 * kFeedBlock);  // the chain grows several times

    std::vector<SFedPicture> plain;
    {
        FedDecoder d;
        MpegFeedDecoder(&d.mp, stream.bytes.data(), int32_t(stream.bytes.size()));
        plain = d.All();
    }
    ASSERT_EQ(plain.size(), size_t(options.frames));

    {
        // Between pictures the channel and the unit are used for something
        // else: only what was saved brings the stream back.
        ResetDmaController();
        ResetDmaArena();
        CMpegChainFeeder feeder(stream.bytes);
        feeder.disturb = true;
        FedDecoder d;
        feeder.Attach(&d.mp, true);
        const std::vector<SFedPicture> chained = d.All();
        ExpectSamePictures(chained, plain);
        EXPECT_EQ(feeder.stops, options.frames);
        EXPECT_EQ(feeder.restarts, options.frames);  // the call that finds the end restarts too
        EXPECT_EQ(feeder.given, feeder.blocks);
        EXPECT_GE(feeder.noData, int32_t(feeder.blocks));
    }

    // Without stop and restart the same frames come.
    ResetDmaController();
    ResetDmaArena();
    CMpegChainFeeder feeder(stream.bytes);
    FedDecoder d;
    feeder.Attach(&d.mp, false);
    ExpectSamePictures(d.All(), plain);

    const std::vector<psstool::SYuvPicture> expected = psstool::ExpectedPictures(options);
    ASSERT_EQ(expected.size(), plain.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plain[i].yuv.y, expected[i].y) << "picture " << i;
        EXPECT_EQ(plain[i].yuv.cb, expected[i].cb) << "picture " << i;
        EXPECT_EQ(plain[i].yuv.cr, expected[i].cr) << "picture " << i;
        const int32_t x = 16 * 3 + 5, y = 16 * 2 + 7;
        EXPECT_EQ(plain[i].frame[size_t(y * options.width + x)],
                  MpegYCbCrToPixel(expected[i].y[size_t(y * options.width + x)],
                                   expected[i].cb[size_t(y / 2 * options.width / 2 + x / 2)],
                                   expected[i].cr[size_t(y / 2 * options.width / 2 + x / 2)]))
            << "picture " << i;
        EXPECT_EQ(plain[i].frame.back(), kMpegBlackPixel);
    }
}

// A chain that runs dry part-way through a picture is asked for more with
// the no-data callback; one that gives nothing more makes the call answer
// -1, and the picture comes whole once the chain goes on.
TEST_F(MpegImageUnitFeed, AsksForDataWhenTheChainRunsDryAndLosesNothing)
{
    psstool::SVideoOptions options;
    options.width = 448;
    options.height = 224;
    options.frames = 2;
    options.gop = 2;
    options.bFrames = 0;
    const psstool::SVideoStream stream = psstool::MakeVideo(options);
    ASSERT_GT(stream.pictures[1].offset, int64_t(kFeedBlock));  // the first picture needs a second block
    CMpegChainFeeder feeder(stream.bytes);
    FedDecoder d;
    std::vector<uint32_t> frame(kMpegFrameWidth * kMpegFrameHeight);
    feeder.AddBlock();  // one block given, then the callback gives nothing
    sceMpegAddCallback(
        &d.mp, sceMpegCbNodata, [](sceMpeg*, sceMpegCbData*, void*) { return 0; }, nullptr);
    EXPECT_EQ(sceMpegGetPicture(&d.mp, frame.data(), kMpegFrameMacroblocks), -1);
    EXPECT_EQ(ReadHardwareRegister(D4_CHCR) & kChcrStart, 0u);  // the chain ended at its end tag
    feeder.Attach(&d.mp, false);
    const std::vector<SFedPicture> pictures = d.All();
    const std::vector<psstool::SYuvPicture> expected = psstool::ExpectedPictures(options);
    ASSERT_EQ(pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pictures[i].yuv.y, expected[i].y) << "picture " << i;
}
