#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MpegBitWriter.h"
#include "platform/mpeg/LibMpeg.h"

namespace {

// Writes a video elementary stream bit by bit, with the few codes these
// tests use spelled out.
class StreamWriter {
public:
    StreamWriter &Put(uint32_t value, int32_t n)
    {
        mOut.Put(value, n);
        return *this;
    }
    StreamWriter &Bits(const std::string &text)
    {
        for (char c : text)
            if (c == '0' || c == '1')
                Put(c == '1' ? 1 : 0, 1);
        return *this;
    }
    StreamWriter &StartCode(uint8_t code)
    {
        while (mOut.bits % 8 != 0)
            Put(0, 1);
        return Put(0x000001, 24).Put(code, 8);
    }
    StreamWriter &Sequence(uint32_t width, uint32_t height)
    {
        StartCode(0xB3).Put(width, 12).Put(height, 12).Put(1, 4).Put(3, 4).Put(0x3FFFF, 18).Put(1, 1);
        Put(112, 10).Put(0, 1).Put(0, 1).Put(0, 1);
        // Sequence extension: 4:2:0, progressive.
        StartCode(0xB5).Put(1, 4).Put(0x48, 8).Put(1, 1).Put(1, 2).Put(0, 2).Put(0, 2).Put(0, 12).Put(1, 1);
        return Put(0, 8).Put(0, 1).Put(0, 2).Put(0, 5);
    }
    // A frame picture (structure 3) with f_code 1 both ways, or another structure.
    StreamWriter &Picture(uint32_t type, uint32_t structure = 3, bool framePredFrameDct = true)
    {
        StartCode(0x00).Put(0, 10).Put(type, 3).Put(0xFFFF, 16);
        for (uint32_t direction = 1; direction < type; ++direction)
            Put(0, 1).Put(7, 3);
        Put(0, 1);
        StartCode(0xB5).Put(8, 4);
        for (int32_t i = 0; i < 4; ++i)
            Put(type == 1 || (type == 2 && i >= 2) ? 15 : 1, 4);
        Put(0, 2).Put(structure, 2).Put(0, 1).Put(framePredFrameDct ? 1 : 0, 1).Put(0, 4).Put(0, 1).Put(1, 1);
        return Put(1, 1).Put(0, 1);
    }
    StreamWriter &Slice(uint32_t row)
    {
        mPredictor[0] = mPredictor[1] = mPredictor[2] = 128;
        return StartCode(static_cast<uint8_t>(row + 1)).Put(8, 5).Put(0, 1);
    }
    // A flat intra macroblock: increment and type codes, then six blocks of
    // DC only (the DC differences follow the slice's predictors).
    StreamWriter &Intra(const std::string &increment, const std::string &type, int32_t y, int32_t cb, int32_t cr)
    {
        if (increment != "1")  // skipped macroblocks reset the predictors
            mPredictor[0] = mPredictor[1] = mPredictor[2] = 128;
        Bits(increment).Bits(type);
        const int32_t values[6] = {y, y, y, y, cb, cr};
        for (int32_t block = 0; block < 6; ++block) {
            int32_t component = block < 4 ? 0 : block - 3;
            Dc(values[block] - mPredictor[component], component > 0);
            mPredictor[component] = values[block];
            Bits("10");  // end of block
        }
        return *this;
    }
    // A non-intra macroblock without coefficients (its motion already in
    // the type and vector bits); the DC predictors go back to 128.
    StreamWriter &Moved(const std::string &bits)
    {
        mPredictor[0] = mPredictor[1] = mPredictor[2] = 128;
        return Bits(bits);
    }
    StreamWriter &End() { return StartCode(0xB7); }
    const std::vector<uint8_t> &Bytes() const { return mOut.bytes; }

private:
    void Dc(int32_t difference, bool chroma)
    {
        static const char *kLuma[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
        static const char *kChroma[] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};
        int32_t magnitude = difference < 0 ? -difference : difference;
        int32_t size = 0;
        while ((1 << size) <= magnitude)
            ++size;
        Bits(chroma ? kChroma[size] : kLuma[size]);
        if (size > 0)
            Put(static_cast<uint32_t>(difference > 0 ? difference : difference + (1 << size) - 1), size);
    }

    MpegBitWriter mOut;
    int32_t mPredictor[3] = {128, 128, 128};
};

// A decoder over its own work area that records its callbacks.
struct Decoder {
    Decoder()
    {
        sceMpegInit();
        created = sceMpegCreate(&mp, work.data(), kMpegWorkAreaSize) == 0;
        sceMpegAddCallback(&mp, sceMpegCbError, &Decoder::Record, this);
    }
    ~Decoder()
    {
        if (created)
            sceMpegDelete(&mp);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    static int32_t Record(sceMpeg *, sceMpegCbData *data, void *user)
    {
        auto *self = static_cast<Decoder *>(user);
        self->log.push_back(data->type == sceMpegCbError ? std::string("error: ") + data->errMessage
                            : data->type == sceMpegCbStopDMA ? "stop"
                            : data->type == sceMpegCbRestartDMA ? "restart"
                                                                 : "timestamp");
        if (data->type == sceMpegCbTimeStamp) {
            data->pts = 3000 * ++self->timestamps;
            data->dts = data->pts - 1;
        }
        return 0;
    }
    void Feed(const std::vector<uint8_t> &bytes) { MpegFeedDecoder(&mp, bytes.data(), static_cast<int32_t>(bytes.size())); }
    int32_t Next() { return sceMpegGetPicture(&mp, frame.data(), kMpegFrameMacroblocks); }
    // The luma, Cb and Cr samples of the last picture at (x, y) of luma.
    std::vector<int32_t> At(int32_t x, int32_t y) const
    {
        MpegPicturePlanes planes = MpegLastPicture(&mp);
        return {planes.luma[y * planes.lumaStride + x], planes.cb[y / 2 * planes.chromaStride + x / 2],
                planes.cr[y / 2 * planes.chromaStride + x / 2]};
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const std::string &line : log)
            if (line.rfind("error: ", 0) == 0)
                errors.push_back(line.substr(7));
        return errors;
    }

    std::vector<uint8_t> work = std::vector<uint8_t>(kMpegWorkAreaSize);
    std::vector<uint32_t> frame = std::vector<uint32_t>(kMpegFrameWidth * kMpegFrameHeight, 0x12345678u);
    sceMpeg mp;
    bool created = false;
    std::vector<std::string> log;
    int32_t timestamps = 0;
};

using Samples = std::vector<int32_t>;

// Codes used below: increment 1 "1", 2 "011"; I type "1"; P types: forward
// only "001", intra "00011"; B types: forward "0010", backward "010", both
// "10", intra "00011"; motion code 0 "1", 1 "01"+sign, 16 "0000001100"+sign.
std::vector<uint8_t> IntraPicture32x16()
{
    StreamWriter w;
    w.Sequence(32, 16).Picture(1).Slice(0);
    w.Intra("1", "1", 100, 90, 200).Intra("1", "1", 200, 160, 60);
    return w.End().Bytes();
}

}  // namespace

TEST(LibMpeg, IntraPictureFillsTheFrameTopLeft)
{
    Decoder d;
    ASSERT_TRUE(d.created);
    d.Feed(IntraPicture32x16());
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.mp.width, 32);
    EXPECT_EQ(d.mp.height, 16);
    EXPECT_EQ(d.frame[0], MpegYCbCrToPixel(100, 90, 200));
    EXPECT_EQ(d.frame[15 * kMpegFrameWidth + 15], MpegYCbCrToPixel(100, 90, 200));
    EXPECT_EQ(d.frame[15 * kMpegFrameWidth + 16], MpegYCbCrToPixel(200, 160, 60));
    EXPECT_EQ(d.frame[31], MpegYCbCrToPixel(200, 160, 60));
    EXPECT_EQ(d.frame[32], kMpegBlackPixel);
    EXPECT_EQ(d.frame[16 * kMpegFrameWidth], kMpegBlackPixel);
    EXPECT_TRUE(d.Errors().empty());
    EXPECT_NE(sceMpegIsEnd(&d.mp), 0);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.mp.frameCount, 1);
}

TEST(LibMpeg, PredictsWholeAndHalfSampleMotion)
{
    StreamWriter w;
    w.Sequence(32, 16).Picture(1).Slice(0);
    w.Intra("1", "1", 100, 90, 200).Intra("1", "1", 200, 160, 60);
    // The left macroblock half a sample right; the right one's vector goes
    // on from the left one's: 1 - 16 = -15 half samples.
    w.Picture(2).Slice(0).Moved("1 001 010 1").Moved("1 001 00000011001 1");
    Decoder d;
    d.Feed(w.End().Bytes());
    ASSERT_EQ(d.Next(), 0);
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.At(0, 0), (Samples{100, 90, 200}));
    // Column 15 averages 100 and 200, rounding up; chroma moves a quarter
    // sample, i.e. not at all (the halved vector truncates to 0).
    EXPECT_EQ(d.At(15, 3), (Samples{150, 90, 200}));
    EXPECT_EQ(d.At(16, 15), (Samples{100, 90, 200}));
    // Its chroma vector is -7 (halved towards zero, not down to -8).
    EXPECT_EQ(d.At(22, 0), (Samples{100, 125, 130}));
    EXPECT_EQ(d.At(23, 0), (Samples{150, 125, 130}));
    EXPECT_EQ(d.At(24, 0), (Samples{200, 160, 60}));
    EXPECT_TRUE(d.Errors().empty());
}

TEST(LibMpeg, SkippedMacroblocksAndDisplayOrder)
{
    StreamWriter w;
    w.Sequence(64, 16).Picture(1).Slice(0);
    w.Intra("1", "1", 40, 128, 128).Intra("1", "1", 60, 128, 128).Intra("1", "1", 80, 128, 128);
    w.Intra("1", "1", 100, 128, 128);
    // P: intra, intra, skipped (the reference's 80), intra.
    w.Picture(2).Slice(0);
    w.Intra("1", "00011", 140, 128, 128).Intra("1", "00011", 160, 128, 128).Intra("011", "00011", 200, 128, 128);
    // B: backward, skipped (backward again: the P's 160, not the I's 60),
    // forward, both (40 and 140 from the I's 100 and the P's 200: 150).
    w.Picture(3).Slice(0).Moved("1 010 1 1").Moved("011 0010 1 1").Moved("1 10 1 1 1 1");
    Decoder d;
    d.Feed(w.End().Bytes());
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.At(0, 0)[0], 40);
    EXPECT_EQ(sceMpegIsRefBuffEmpty(&d.mp), 0);
    ASSERT_EQ(d.Next(), 0);  // the B picture comes before the P
    EXPECT_EQ(d.At(0, 0)[0], 140);
    EXPECT_EQ(d.At(16, 0)[0], 160);
    EXPECT_EQ(d.At(32, 0)[0], 80);
    EXPECT_EQ(d.At(48, 0)[0], 150);
    EXPECT_EQ(sceMpegIsEnd(&d.mp), 0);
    ASSERT_EQ(d.Next(), 0);  // the P, once the end code was read
    EXPECT_EQ(d.At(0, 0)[0], 140);
    EXPECT_EQ(d.At(16, 0)[0], 160);
    EXPECT_EQ(d.At(32, 0)[0], 80);
    EXPECT_EQ(d.At(48, 0)[0], 200);
    EXPECT_NE(sceMpegIsEnd(&d.mp), 0);
    EXPECT_NE(sceMpegIsRefBuffEmpty(&d.mp), 0);
    EXPECT_TRUE(d.Errors().empty());
}

TEST(LibMpeg, RefusesWhatItDoesNotDecodeAndGoesOn)
{
    StreamWriter w;
    // A sequence too large, its header repeated: said once.
    w.Sequence(720, 480).Picture(1).Slice(0).Intra("1", "1", 1, 1, 1);
    w.Sequence(720, 480).Picture(1).Slice(0).Intra("1", "1", 1, 1, 1);
    w.Sequence(32, 16).Picture(1).Slice(0).Intra("1", "1", 50, 128, 128).Intra("1", "1", 50, 128, 128);
    // A field picture, then a P picture asking for dual-prime prediction.
    w.Picture(1, 1).Slice(0).Intra("1", "1", 90, 128, 128);
    w.Picture(2, 3, false).Slice(0).Moved("1 001 11 1 1 0 1 0");
    // A picture with a temporal scalable extension.
    w.Picture(1).StartCode(0xB5).Put(10, 4).Put(0, 16).Slice(0).Intra("1", "1", 90, 128, 128);
    w.Picture(1).Slice(0).Intra("1", "1", 70, 128, 128).Intra("1", "1", 70, 128, 128);
    Decoder d;
    d.Feed(w.End().Bytes());
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.At(0, 0)[0], 50);
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.At(0, 0)[0], 70);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.Errors(), (std::vector<std::string>{"sequence larger than 640 x 448", "field pictures are not decoded",
                                                    "dual-prime prediction is not decoded",
                                                    "scalable extensions are not decoded"}));
}

TEST(LibMpeg, ReportsAVectorOutsideTheReferenceAndStillShowsThePicture)
{
    StreamWriter w;
    w.Sequence(32, 16).Picture(1).Slice(0);
    w.Intra("1", "1", 100, 128, 128).Intra("1", "1", 200, 128, 128);
    // Half a sample left of the picture's left edge.
    w.Picture(2).Slice(0).Moved("1 001 011 1").Moved("1 001 1 1");
    w.Picture(1).Slice(0).Intra("1", "1", 30, 128, 128).Intra("1", "1", 30, 128, 128);
    Decoder d;
    d.Feed(w.End().Bytes());
    ASSERT_EQ(d.Next(), 0);
    ASSERT_EQ(d.Next(), 0);
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.At(0, 0)[0], 30);
    EXPECT_EQ(d.Errors(), (std::vector<std::string>{"motion vector outside the reference picture"}));
}

TEST(LibMpeg, CallsBackForTimestampsAndAroundEachPicture)
{
    Decoder d;
    for (sceMpegCbType type : {sceMpegCbStopDMA, sceMpegCbRestartDMA, sceMpegCbTimeStamp})
        ASSERT_EQ(sceMpegAddCallback(&d.mp, type, &Decoder::Record, &d), 0);
    EXPECT_EQ(sceMpegAddCallback(&d.mp, static_cast<sceMpegCbType>(9), &Decoder::Record, &d), -1);
    StreamWriter w;
    w.Sequence(32, 16).Picture(1).Slice(0).Intra("1", "1", 10, 128, 128).Intra("1", "1", 10, 128, 128);
    w.Picture(1).Slice(0).Intra("1", "1", 20, 128, 128).Intra("1", "1", 20, 128, 128);
    d.Feed(w.End().Bytes());
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.mp.pts, 3000);
    EXPECT_EQ(d.mp.dts, 2999);
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.mp.pts, 6000);
    EXPECT_EQ(d.Next(), 1);
    EXPECT_EQ(d.log, (std::vector<std::string>{"timestamp", "timestamp", "stop", "restart", "stop", "restart"}));
}

TEST(LibMpeg, AsksForDataAQuadwordAtATime)
{
    std::vector<uint8_t> stream = IntraPicture32x16();
    struct Feeder {
        const std::vector<uint8_t> *stream;
        size_t at = 0;
        size_t limit = 0;
        int32_t asked = 0;
    } feeder{&stream, 0, 40};
    Decoder d;
    sceMpegAddCallback(
        &d.mp, sceMpegCbNodata,
        [](sceMpeg *mp, sceMpegCbData *, void *user) {
            auto *f = static_cast<Feeder *>(user);
            ++f->asked;
            if (f->at >= f->limit)
                return 0;
            size_t n = std::min<size_t>(16, f->stream->size() - f->at);
            MpegFeedDecoder(mp, f->stream->data() + f->at, static_cast<int32_t>(n));
            f->at += n;
            return 1;
        },
        &feeder);
    // The callback gives up after 40 bytes: nothing is lost.
    EXPECT_EQ(d.Next(), -1);
    feeder.limit = stream.size();
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.frame[16], MpegYCbCrToPixel(200, 160, 60));
    EXPECT_GE(feeder.asked, static_cast<int32_t>(stream.size() / 16));
}

TEST(LibMpeg, ChecksItsArguments)
{
    sceMpegInit();
    sceMpeg mp;
    std::vector<uint8_t> work(kMpegWorkAreaSize);
    EXPECT_EQ(sceMpegCreate(&mp, work.data(), kMpegWorkAreaSize - 1), -1);
    EXPECT_EQ(sceMpegCreate(nullptr, work.data(), kMpegWorkAreaSize), -1);
    EXPECT_EQ(sceMpegCreate(&mp, nullptr, kMpegWorkAreaSize), -1);
    Decoder d;
    d.Feed(IntraPicture32x16());
    EXPECT_EQ(sceMpegGetPicture(&d.mp, nullptr, kMpegFrameMacroblocks), -1);
    EXPECT_EQ(sceMpegGetPicture(&d.mp, d.frame.data(), 1), -1);  // the picture has 2
    EXPECT_EQ(MpegFeedDecoder(&d.mp, nullptr, 4), -1);
    EXPECT_EQ(sceMpegReset(&d.mp), 0);
    EXPECT_EQ(sceMpegIsEnd(&d.mp), 0);
    d.Feed(IntraPicture32x16());
    EXPECT_EQ(d.Next(), 0);
}

TEST(LibMpeg, DemultiplexesVideoPacketsIntoTheDecoder)
{
    std::vector<uint8_t> video = IntraPicture32x16();
    // One MPEG-2 video packet without time stamps.
    std::vector<uint8_t> ring = {0, 0, 1, 0xE0, 0, static_cast<uint8_t>(video.size() + 3), 0x80, 0, 0};
    ring.insert(ring.end(), video.begin(), video.end());
    Decoder d;
    ASSERT_EQ(sceMpegAddStrCallback(
                  &d.mp, MpegStreamKind::Video, 0,
                  [](const MpegStreamPacket &packet, void *user) {
                      auto *mp = static_cast<sceMpeg *>(user);
                      for (int32_t part = 0; part < 2; ++part)
                          MpegFeedDecoder(mp, packet.data[part], packet.length[part]);
                      return 1;
                  },
                  &d.mp),
              0);
    EXPECT_EQ(sceMpegDemuxPssRing(&d.mp, ring.data(), static_cast<int32_t>(ring.size()), ring.data(),
                                  static_cast<int32_t>(ring.size())),
              static_cast<int32_t>(ring.size()));
    ASSERT_EQ(d.Next(), 0);
    EXPECT_EQ(d.frame[0], MpegYCbCrToPixel(100, 90, 200));
}
