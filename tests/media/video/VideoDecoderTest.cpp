// The movie's video path as the player drives it: the main thread
// demultiplexes a movie made by psstool from a ring into the input buffer,
// the decoder thread decodes into the output buffer and shows frames once
// the audio has started; the two threads take turns where they yield.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "media/video/VideoDecoder.h"
#include "media/video/ViBuf.h"
#include "media/video/VoBuf.h"
#include "platform/kernel/EeKernel.h"
#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "psstool/PssStream.h"
#include "psstool/PssVideo.h"
#include "support/FakeMovieFlags.h"
#include "support/LogRecorder.h"

namespace {

constexpr int32_t kRingBytes = 8 * psstool::kPackBytes;

// Who ran, in order: the main thread's turns and the frames the decoder
// thread showed.
struct STurnLog {
    std::vector<std::string> events;
};

// Records each shown frame as a decoder-thread event too.
class CRecordingFlags : public CFakeMovieFlags {
public:
    explicit CRecordingFlags(STurnLog& log) : mLog(log) {}
    void SetDisplayTransfer(bool on) override
    {
        if (on) {
            mLog.events.push_back("show");
            if (shown.empty()) waitingAtFirstShow = mpVoBuf->Count() + 1;
        }
        CFakeMovieFlags::SetDisplayTransfer(on);
    }
    int32_t waitingAtFirstShow = -1;

private:
    STurnLog& mLog;
};

struct VideoDecoderPath : testing::Test {
    std::vector<uint8_t> work = std::vector<uint8_t>(kVideoWorkAreaSize);
    std::vector<SViBufTimestamp> timestamps = std::vector<SViBufTimestamp>(kVideoTimestamps);
    std::vector<uint8_t> frames = std::vector<uint8_t>(size_t(kVoBufFrames) * kVoBufFrameBytes);
    std::vector<uint8_t> descriptors = std::vector<uint8_t>(size_t(kVoBufFrames) * kVoBufDescriptorBytes);

    void SetUp() override
    {
        ee::ResetEeKernel();
        ResetDmaArena();
        ResetDmaController();
        WriteHardwareRegister(D_CTRL, kDmaCtrlEnable);
    }
    void TearDown() override
    {
        ee::ResetEeKernel();
        ResetDmaController();
        ResetDmaArena();
    }
};

std::vector<uint32_t> ExpectedFrame(const psstool::SYuvPicture& p)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const size_t c = size_t(y / 2) * size_t(p.width / 2) + size_t(x / 2);
            out.push_back(MpegYCbCrToPixel(p.y[size_t(y * p.width + x)], p.cb[c], p.cr[c]));
        }
    return out;
}

// The picture's corner of a 640-wide image whose rows start at top.
std::vector<uint32_t> Corner(const uint32_t* image, int32_t top, int32_t width, int32_t height)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height; ++y)
        out.insert(out.end(), image + size_t(top + y) * 640, image + size_t(top + y) * 640 + width);
    return out;
}

}  // namespace

TEST_F(VideoDecoderPath, DecoderThreadShowsTheToolsPicturesInOrderTakingTurnsWithTheMainThread)
{
    psstool::SVideoOptions options;
    options.width = 192;
    options.height = 128;
    options.frames = 12;
    options.gop = 6;
    options.bFrames = 2;
    const std::vector<uint8_t> movie = psstool::Multiplex(psstool::MakeVideo(options), {});
    const std::vector<psstool::SYuvPicture> expected = psstool::ExpectedPictures(options);

    CLogRecorder log;
    STurnLog turns;
    CRecordingFlags flags(turns);
    CVideoDecoder* decoder = GetVideoDecoder();
    CVoBuf* out = GetVoBuf();
    out->Setup(frames.data(), descriptors.data(), kVoBufFrames);
    const uint32_t data = DmaArenaAlloc(kVideoInputBlocks * kViBufBlockBytes);
    const uint32_t tags = DmaArenaAlloc(16 * (kVideoInputBlocks + 1));
    ASSERT_EQ(decoder->Create(work.data(), int32_t(work.size()), data, tags, kVideoInputBlocks, timestamps.data(),
                              kVideoTimestamps),
              0);
    decoder->SetMovieFlags(&flags);
    sceMpegAddStrCallback(decoder->Mpeg(), MpegStreamKind::Video, 0, CVideoDecoder::VideoStreamCallback, decoder);

    ee::ee_thread_t param;
    param.func = VideoDecoderThreadMain;
    param.initialPriority = ee::kMainThreadPriority;
    const int32_t thread = ee::CreateThread(&param);
    ASSERT_GE(thread, 0);
    ASSERT_GE(ee::StartThread(thread, decoder), 0);
    ee::RotateThreadReadyQueue(0);  // the thread resets the buffers before the first packet

    // The player's part: the ring filled from the file, demultiplexed, the
    // audio "started" once five frames wait, the end code after the file.
    std::vector<uint8_t> ring(kRingBytes);
    size_t fileAt = 0;
    int32_t head = 0, held = 0;
    size_t decodedAtEndCode = 0;
    bool endQueued = false;
    std::set<int64_t> ptsSeen;  // of the pictures handed out, as the main thread finds them
    for (int32_t turn = 0; decoder->GetState() != kVideoFinished; ++turn) {
        ASSERT_LT(turn, 100000) << flags.shown.size() << " shown, " << out->Count() << " waiting, end " << endQueued << " file " << fileAt << "/" << movie.size() << " held " << held << " frames " << decoder->Mpeg()->frameCount << " data " << mpViBuf->DataCount() << " log " << (log.lines.empty() ? std::string() : log.lines.back().second);
        turns.events.push_back("main");
        while (held < kRingBytes && fileAt < movie.size()) {
            const int32_t at = (head + held) % kRingBytes;
            const int32_t n = int32_t(std::min<size_t>(movie.size() - fileAt, size_t(kRingBytes - std::max(at, held))));
            const int32_t room = std::min(n, at >= head ? kRingBytes - at : head - at);
            std::copy_n(movie.begin() + long(fileAt), room, ring.begin() + at);
            fileAt += size_t(room);
            held += room;
        }
        const int32_t taken = sceMpegDemuxPssRing(decoder->Mpeg(), ring.data() + head, held, ring.data(), kRingBytes);
        ASSERT_GE(taken, 0);
        head = (head + taken) % kRingBytes;
        held -= taken;
        if (!flags.audioStarted && out->IsFull()) {
            EXPECT_TRUE(flags.shown.empty());
            flags.audioStarted = true;
        }
        if (!endQueued && fileAt == movie.size() && held < psstool::kPackBytes && decoder->PutEndCode() == 1) {
            endQueued = true;
            decodedAtEndCode = flags.shown.size() + size_t(out->Count());
            EXPECT_EQ(decoder->GetState(), kVideoEndCodeQueued);
        }
        if (decoder->Mpeg()->pts >= 0) ptsSeen.insert(decoder->Mpeg()->pts);
        turns.events.push_back("main yields");
        ee::RotateThreadReadyQueue(0);
    }
    ASSERT_TRUE(endQueued);
    EXPECT_LT(decodedAtEndCode, expected.size());  // the last picture waits for the end code
    EXPECT_EQ(flags.waitingAtFirstShow, kVoBufFrames);

    // What was shown, then what still waits, is every picture in order.
    std::vector<std::vector<uint32_t>> seen;
    for (const auto& front : flags.shown) seen.push_back(Corner(front.data(), kVideoDrawY, options.width, options.height));
    while (const uint32_t* frame = out->ReadyFrame()) {
        seen.push_back(Corner(frame, 0, options.width, options.height));
        out->Release();
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], ExpectedFrame(expected[i])) << "picture " << i;
    EXPECT_FALSE(log.Has(kLogError, "decode error"));
    EXPECT_FALSE(log.Has(kLogError, "pts is not used"));
    // Each picture that starts a packet carries the packet's time stamp,
    // found through the input buffer's table at the image unit's read
    // position; the others have none.
    psstool::SListing listing;
    ASSERT_TRUE(psstool::ListPackets(movie, listing, nullptr));
    std::set<int64_t> packetPts;
    for (const psstool::SPacketRecord& packet : listing.packets)
        if (packet.kind == MpegStreamKind::Video && packet.pts >= 0) packetPts.insert(packet.pts);
    EXPECT_GE(packetPts.size(), 2u);
    EXPECT_EQ(ptsSeen, packetPts);
    EXPECT_FALSE(log.Has(kLogError, "VoData NULL"));

    // The threads took turns only where they yield: a main turn is never
    // cut by a shown frame, and frames were shown between main turns.
    bool inMainTurn = false;
    int32_t showsBetweenTurns = 0;
    for (const std::string& event : turns.events) {
        if (event == "main") inMainTurn = true;
        if (event == "main yields") inMainTurn = false;
        if (event == "show") {
            EXPECT_FALSE(inMainTurn);
            ++showsBetweenTurns;
        }
    }
    EXPECT_EQ(size_t(showsBetweenTurns), flags.shown.size());
    EXPECT_GT(showsBetweenTurns, 0);

    ee::DeleteThread(thread);
    delete decoder;
    delete out;
    EXPECT_EQ(mpViBuf, nullptr);
}
