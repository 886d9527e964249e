#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/StreamEndNotices.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"
#include "support/CaptureStdout.h"
#include "support/RecordingAudioServer.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), std::data(words), bytes.size());
    return bytes;
}

class AudioClient : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(RecordingAudioServer::Start());
        ASSERT_TRUE(audioclient::BindAudioServer(ZOVAudio::StreamEndHandler, false));
        ZOVAL_sound_test(0);
        Take();
        RecordingAudioServer::SetAnswer(0);
    }
    void TearDown() override
    {
        ZOVAL_close_stream(0);
        ZOVAL_close_stream(1);
        audioclient::UnbindAudioServer();
        ResetIopForTests();
    }
    static std::vector<AudioRequest> Take() { return RecordingAudioServer::Take(); }
};

TEST_F(AudioClient, SendsTheOpenLayouts)
{
    EXPECT_EQ(ZOVAL_open_stream_sectors(100, 5000, 1, 21, 3, KeepNotice, 1, 64, 1.0f), 1);
    std::vector<AudioRequest> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fno, 0x8351u);
    EXPECT_EQ(sent[0].bytes, Words({100, 5000, 64, 21, 0x3FFF3FFF, 3, 1, 0}));

    EXPECT_EQ(ZOVAL_open_stream_file("MUSIC.VBX", 0, 7, 2, KeepNotice, 0, 16, 0.5f), 0);
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fno, 0x8340u);
    std::vector<uint8_t> expected = Words({16, 7, 0x1FFF1FFF, 2, 0});
    expected.resize(128);
    std::memcpy(expected.data() + 20, "MUSIC.VBX", 9);
    EXPECT_EQ(sent[0].bytes, expected);

    char dir[64] = "host0:SOUND/";
    EXPECT_EQ(ZOVAL_add_stream_dir(dir), 0);
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fno, 0x80D0u);
    EXPECT_EQ(sent[0].bytes, std::vector<uint8_t>(dir, dir + 64));
    RecordingAudioServer::SetAnswer(1);
    EXPECT_EQ(ZOVAL_add_stream_dir(dir), 1);
}

TEST_F(AudioClient, SendsTheVoicePacketInPlace)
{
    std::vector<uint8_t> packet(1056);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = uint8_t(i * 7);
    EXPECT_EQ(audioclient::CallAudioModule(zovaudio::kCmdVoicePacket, reinterpret_cast<uintptr_t>(packet.data()),
                                           uint32_t(packet.size())),
              0);
    const std::vector<AudioRequest> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fno, 0x8400u);
    EXPECT_EQ(sent[0].bytes, packet);
}

TEST_F(AudioClient, LendsTheDiscDriveWithTwoBareCommands)
{
    RecordingAudioServer::SetAnswer(1);
    EXPECT_EQ(ZOVAL_request_cd(), 1);
    EXPECT_EQ(ZOVAL_return_cd(), 1);
    const std::vector<AudioRequest> sent = Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].fno, 0x8220u);
    EXPECT_EQ(sent[1].fno, 0x8230u);
    for (const AudioRequest& r : sent) EXPECT_EQ(r.bytes, std::vector<uint8_t>(32, 0));
}

TEST_F(AudioClient, StreamVolumeWords)
{
    ASSERT_EQ(ZOVAL_open_stream_sectors(1, 2, 0, 0, 1, nullptr, 0, 0, 1.0f), 0);
    Take();
    const struct {
        float volume;
        bool sent;
        uint32_t word;
    } cases[] = {{1.0f, true, 0x3FFF3FFF}, {0.5f, true, 0x1FFF1FFF}, {0.0f, true, 0}, {1.01f, false, 0},
                 {-0.1f, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        ZOVAL_set_stream_volume(0, c.volume);
        std::vector<AudioRequest> sent = Take();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].fno, 0x8380u);
            EXPECT_EQ(sent[0].bytes, Words({c.word, 0, 0, 0, 0, 0, 0, 0}));
        } else {
            EXPECT_EQ(ZOVAL_open_stream_sectors(1, 2, 0, 0, 1, nullptr, 0, 0, c.volume), -1);
            EXPECT_EQ(ZOVAL_open_stream_file("A.VBX", 0, 0, 1, nullptr, 0, 0, c.volume), -1);
            EXPECT_TRUE(Take().empty());
        }
    }
}

TEST_F(AudioClient, RefusesBadChannelsNamesAndUnopenedStarts)
{
    EXPECT_EQ(ZOVAL_open_stream_sectors(1, 2, 2, 0, 1, nullptr, 0, 0, 1.0f), -1);
    EXPECT_EQ(ZOVAL_open_stream_file("A.VBX", 2, 0, 1, nullptr, 0, 0, 1.0f), -1);
    const std::string thirtyTwo(32, 'N');
    EXPECT_EQ(ZOVAL_open_stream_file(thirtyTwo.c_str(), 0, 0, 1, nullptr, 0, 0, 1.0f), -1);
    EXPECT_EQ(ZOVAL_open_stream_file(std::string(300, 'N').c_str(), 0, 0, 1, nullptr, 0, 0, 1.0f), -1);
    EXPECT_EQ(ZOVAL_open_stream_file(nullptr, 0, 0, 1, nullptr, 0, 0, 1.0f), -1);
    ZOVAL_start_stream(0);
    ZOVAL_set_stream_loop_count(2, 3);
    EXPECT_TRUE(Take().empty());
    // Opened, started, closed: a second start sends nothing.
    ASSERT_EQ(ZOVAL_open_stream_file(std::string(31, 'N').c_str(), 0, 0, 1, nullptr, 0, 0, 1.0f), 0);
    ZOVAL_start_stream(0);
    ZOVAL_close_stream(0);
    ZOVAL_start_stream(0);
    std::vector<AudioRequest> sent = Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].fno, 0x8370u);
    EXPECT_EQ(sent[2].fno, 0x8360u);
    // A refused open keeps the flag as it was.
    RecordingAudioServer::SetAnswer(1);
    EXPECT_EQ(ZOVAL_open_stream_sectors(1, 2, 1, 0, 1, nullptr, 0, 0, 1.0f), -1);
    EXPECT_EQ(gZOVAudio.StreamOpenFlag(1), 0u);
    // Pause, resume and the ready query pass any channel on.
    RecordingAudioServer::SetAnswer(1);
    EXPECT_EQ(ZOVAL_pause_stream(2), 1);
    EXPECT_EQ(ZOVAL_is_stream_ready(3), 1);
    sent = Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].fno, 0x83A2u);
    EXPECT_EQ(sent[2].fno, 0x83C3u);
}

TEST_F(AudioClient, PlayIdsWrapAndIgnoreBadChannels)
{
    while (ZOVAL_next_play_id(0) != 0x7FFFFE) {
    }
    EXPECT_EQ(ZOVAL_next_play_id(2), 0u);
    EXPECT_EQ(ZOVAL_next_play_id(1), 0x7FFFFFu);
    EXPECT_EQ(ZOVAL_next_play_id(0), 0u);
    EXPECT_EQ(ZOVAL_next_play_id(0), 1u);
}

TEST_F(AudioClient, SoundTestFollowsItsTable)
{
    RecordingAudioServer::SetAnswer(5);
    const struct {
        uint32_t test;
        bool sent;
        uint8_t level;
        int32_t result;
    } cases[] = {{2, true, 1, 0}, {8, true, 1, 0}, {50, false, 1, 0}, {1, true, 0, 0},
                 {100, true, 0, 5}, {2, true, 1, 0}, {0, true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        EXPECT_EQ(ZOVAL_sound_test(c.test), c.result);
        const std::vector<AudioRequest> sent = Take();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].fno, 0x00C0u);
            EXPECT_EQ(sent[0].bytes, Words({c.test, 0, 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(gZOVAudio.DebugLevel(), c.level);
    }
    // With messages on, the ready query says what it got.
    ZOVAL_sound_test(2);
    CaptureStdout out;
    ZOVAL_is_stream_ready(1);
    EXPECT_EQ(out.Take(), "STATUS OF STREAM:1: READY?:5\n");
    ZOVAL_sound_test(0);
}

TEST_F(AudioClient, HandsTheNoticeWordToTheCallbackUnchanged)
{
    ASSERT_EQ(ZOVAL_open_stream_sectors(1, 2, 1, 21, 1, KeepNotice, 1, 0, 1.0f), 1);
    g_notices.clear();
    SifCmdHeader header{};
    header.psize_dsize = sizeof header;
    header.opt = 0x2B;
    ASSERT_NE(iop::sceSifSendCmd(0, &header, sizeof header, 0, nullptr, 0), 0u);
    WaitEeInterruptsIdle();
    EXPECT_EQ(g_notices, std::vector<uint32_t>{0x2B});
    EXPECT_EQ(audioclient::gStreamEndWord, 0x2Bu);
}

TEST_F(AudioClient, CallsBeforeTheBindingSendNothing)
{
    audioclient::UnbindAudioServer();
    EXPECT_EQ(ZOVAL_pause_stream(0), 1);
    EXPECT_EQ(ZOVAL_request_cd(), 1);
    EXPECT_TRUE(Take().empty());
}

// A stream directory goes out as its text followed by zeros: nothing past
// its terminator is read, and a directory too long to send is cut at 64
// bytes (the module refuses it for want of a terminator).
TEST_F(AudioClient, SendsAStreamDirectoryNoFurtherThanItsEnd)
{
    char padded[64];
    std::memset(padded, 'X', sizeof padded);
    std::memcpy(padded, "host0:A/", 9);
    // The directory fills its allocation exactly.
    const std::unique_ptr<char[]> exact(new char[9]);
    std::memcpy(exact.get(), "host0:A/", 9);
    std::vector<uint8_t> expected(64, 0);
    std::memcpy(expected.data(), "host0:A/", 8);
    const std::string tooLong(100, 'D');
    const struct {
        const char* dir;
        std::vector<uint8_t> bytes;
    } cases[] = {{padded, expected}, {exact.get(), expected}, {tooLong.c_str(), std::vector<uint8_t>(64, 'D')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dir, strnlen(c.dir, 64)));
        EXPECT_EQ(ZOVAL_add_stream_dir(c.dir), 0);
        const std::vector<AudioRequest> sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, c.bytes);
    }
}

// Notices arrive on the interrupt thread while the program opens streams
// with one callback and then another: each notice goes to one of them whole
// (the callback is written under the interrupts-off lock its reader holds).
std::atomic<uint32_t> g_firstCalls{0};
std::atomic<uint32_t> g_secondCalls{0};
void FirstCallback(uint32_t) { ++g_firstCalls; }
void SecondCallback(uint32_t) { ++g_secondCalls; }

TEST_F(AudioClient, CallbackChangesWhileNoticesArrive)
{
    constexpr uint32_t kRounds = 200;
    g_firstCalls = 0;
    g_secondCalls = 0;
    ASSERT_EQ(ZOVAL_open_stream_sectors(1, 2, 0, 0, 1, FirstCallback, 0, 0, 1.0f), 0);
    std::thread notices([] {
        SifCmdHeader header{};
        header.psize_dsize = sizeof header;
        for (uint32_t i = 0; i < kRounds; ++i) {
            header.opt = i;
            while (iop::sceSifSendCmd(0, &header, sizeof header, 0, nullptr, 0) == 0) std::this_thread::yield();
        }
    });
    for (uint32_t i = 0; i < kRounds; ++i)
        ASSERT_EQ(ZOVAL_open_stream_sectors(1, 2, 0, i, 1, i % 2 ? FirstCallback : SecondCallback, 0, 0, 1.0f), 0);
    notices.join();
    WaitEeInterruptsIdle();
    EXPECT_EQ(g_firstCalls + g_secondCalls, kRounds);
}

TEST(AudioClientObject, OnlyOneInstance)
{
    EXPECT_EQ(ZOVAudio::Instance(), &gZOVAudio);
    EXPECT_THROW({ ZOVAudio second; }, unsigned);
    EXPECT_EQ(ZOVAudio::Instance(), &gZOVAudio);
}

}  // namespace
