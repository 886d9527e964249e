// A streamed item over the platform stream manager and the real audio
// client (with a recording stand-in of the module's server): the item opens
// its file on channel 1, and the module's end notice ends its dialogue line
// and lets the queue go on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CatalogFixture.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/PS2StreamManager.h"
#include "platform/sif/IopBoot.h"
#include "support/RecordingAudioServer.h"

namespace {

constexpr uint32_t kOpenFile = 0x8340;

class CatalogStreamTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        ASSERT_TRUE(RecordingAudioServer::Start());
        ASSERT_TRUE(audioclient::BindAudioServer(ZOVAudio::StreamEndHandler, false));
        ZOVAL_sound_test(0);
        RecordingAudioServer::SetAnswer(0);
        ASSERT_EQ(platformStreams.Initialize(0), 0);
        GetClassManager()->UnregisterObject("StreamMgr");
        GetClassManager()->RegisterObject("StreamMgr", &platformStreams);
        RecordingAudioServer::Take();
        ASSERT_EQ(LoadCompact("lines.catalog", "line,Streamed line,data\\Line.wav,0,1,0,100,1,0,1,1,0\n"
                                               "next,Next line,next,0,1,0,100,1,0,0,1,0\n"),
                  0);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("StreamMgr");
        platformStreams.Uninitialize();
        ZOVAL_close_stream(0);
        ZOVAL_close_stream(1);
        audioclient::UnbindAudioServer();
        ResetIopForTests();
        CatalogFixture::TearDown();
    }
    // The play ID and file name of the last open request.
    static uint32_t LastOpen(std::string& name)
    {
        uint32_t playId = ~0u;
        for (const AudioRequest& request : RecordingAudioServer::Take()) {
            if ((request.fno & ~0xFu) != kOpenFile) continue;
            std::memcpy(&playId, request.bytes.data() + 4, 4);
            name = reinterpret_cast<const char*>(request.bytes.data() + 20);
        }
        return playId;
    }

    CPS2StreamManager platformStreams;
};

TEST_F(CatalogStreamTest, ModulesEndNoticeEndsTheLineAndDrainsTheQueue)
{
    EXPECT_EQ(Activate("line", nullptr, "Pilot"), 0);
    EXPECT_EQ(Activate("next", nullptr, "Wingman"), CCatalogManager::kQueuedPlayID);
    std::string name;
    const uint32_t playId = LastOpen(name);
    EXPECT_EQ(name, "line.VBX");
    ASSERT_EQ(dialogs.events.size(), 1u);
    EXPECT_EQ(dialogs.events[0].mText, "Streamed line");
    ASSERT_FALSE(notices.notices.empty());
    EXPECT_EQ(notices.notices[0], (SoundNotice{-1, 1, kSoundEventPlaying, "line"}));

    // The notice of channel 1's play; the stream manager reports it at its
    // next operation.
    CPS2StreamManager::OnStreamEnd(playId << 1 | 1);
    platformStreams.Update();
    ASSERT_EQ(dialogs.events.size(), 3u);
    EXPECT_EQ(dialogs.events[1].mucKind, CDialogEvent::kEnded);
    EXPECT_EQ(dialogs.events[1].mTalkingHead, "Pilot");
    EXPECT_EQ(dialogs.events[2].mTalkingHead, "Wingman");
    EXPECT_EQ(notices.notices[1], (SoundNotice{-1, 1, kSoundEventStopped, "line"}));
    EXPECT_EQ(Started(), (std::vector<std::string>{"next.vbx"}));
}

}  // namespace
