// The video system the application chooses from its registry's "Video"
// value, its withdrawal, and the video commands run as script lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/TaskManager.h"
#include "game/VoskarGame.h"
#include "media/video/NullVideoManager.h"
#include "media/video/PS2VideoManager.h"
#include "media/video/VideoManager.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "GameCommandFixture.h"

namespace {

constexpr uint32_t kRecordingVideoClassID = 99203;

// Answers every operation with `answer` and keeps what it was asked.
class CRecordingVideoObject : public CVideoManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return kRecordingVideoClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kRecordingVideoClassID || CZOVObject::IsKindOf(id); }
    void GetName(std::string& name) override { name = "Recording Video Manager"; }
    int32_t LoadVideo(const char* name, float volume) override { return Call("LoadVideo", name, volume); }
    int32_t PlayVideo(const char* name, float volume) override { return Call("PlayVideo", name, volume); }
    int32_t PlayLoadedVideo(float volume) override { return Call("PlayLoadedVideo", "", volume); }
    int32_t PauseVideo() override { return Call("PauseVideo", "", 0); }
    int32_t ResumeVideo() override { return Call("ResumeVideo", "", 0); }
    int32_t StopVideo() override { return Call("StopVideo", "", 0); }
    int32_t SetVolume(float volume) override { return Call("SetVolume", "", volume); }

    std::string calls;
    int32_t answer = 0;

private:
    int32_t Call(const char* op, const char* name, float volume)
    {
        calls += std::string(op) + "(" + name + ", " + std::to_string(volume).substr(0, 4) + ")";
        return answer;
    }
};

std::string Registry(const char* video)
{
    const std::string key = std::string("[HKEY_LOCAL_MACHINE\\") + kConfigKey;
    std::string text = "REGEDIT4\r\n" + key + "]\r\n\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n";
    if (video) text += key + "\\Video]\r\n@=\"" + video + "\"\r\n";
    return text;
}

class VideoSystemTest : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        static CStdObjectFactory<CRecordingVideoObject, kRecordingVideoClassID> videoFactory("CRecordingVideo",
                                                                                            "CZOVObject");
    }
    void Choose(const char* video)
    {
        Start(true, {}, Registry(video));
        CaptureStdout quiet;
        CLogRecorder recorder;
        // The start-up chose from the registry already; choose again to see
        // the choice's lines.
        game->DestroyVideoSystem();
        result = game->InitVideoSystem();
        log = recorder.lines;
    }
    bool Logged(const std::string& text) const
    {
        for (const auto& line : log)
            if (line.second.find(text) != std::string::npos) return true;
        return false;
    }
    int32_t result = -1;
    std::vector<std::pair<uint8_t, std::string>> log;
};

}  // namespace

TEST_F(VideoSystemTest, EachVideoValueGivesItsMessageAndItsManager)
{
    struct Case {
        const char* label;
        const char* video;
        const char* message;
        uint32_t classID;  // "VideoMgr"'s
        bool task;         // the task "Video" added
    };
    const Case cases[] = {
        {"no value", nullptr, "Could not retrieve video configuration data.", CNullVideoManager::kClassID, false},
        {"one field", "28000", "Invalid syntax for video configuration data.", CNullVideoManager::kClassID, false},
        {"library field", "vid,28000", "Could not load video system class library \"vid.dll\".",
         CNullVideoManager::kClassID, false},
        {"not a video manager", ",23010", "Could not create video manager object.", CNullVideoManager::kClassID, false},
        {"platform manager", ",28000", "Video manager for \"PS2 Video Manager\" successfully loaded and initialized.",
         CPS2VideoManager::kClassID, true},
        {"recording manager", ",99203",
         "Video manager for \"Recording Video Manager\" successfully loaded and initialized.", kRecordingVideoClassID,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Choose(c.video);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Logged(c.message));
        auto* video = GetClassManager()->FindNamedObject<CZOVObject>("VideoMgr");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->GetClassID(), c.classID);
        EXPECT_EQ(dynamic_cast<CVideoManager*>(video), game->GetVideoManager());
        uint32_t runs = 0, interval = 99;
        float average = 0;
        bool suspended = false;
        EXPECT_EQ(game->GetTaskManager().GetTaskInfo("Video", runs, average, interval, suspended) == 0, c.task);
        if (c.task) {
            EXPECT_EQ(interval, 0u);
        }
        CaptureStdout quiet;
        CLogRecorder recorder;
        game->Terminate();
        EXPECT_TRUE(recorder.Has(kLogInfo, "Video manager destroyed."));
        EXPECT_EQ(GetClassManager()->FindObject("VideoMgr"), nullptr);
        EXPECT_EQ(game->GetTaskManager().GetTask("Video"), nullptr);
        EXPECT_EQ(game->GetVideoManager(), nullptr);
        game.reset();
    }
}

TEST_F(VideoSystemTest, DestructorTakesTheSystemDownWhenShutDownDidNot)
{
    Choose(",28000");
    ASSERT_NE(GetClassManager()->FindObject("VideoMgr"), nullptr);
    CaptureStdout quiet;
    CLogRecorder recorder;
    game.reset();
    EXPECT_TRUE(recorder.Has(kLogInfo, "Video manager destroyed."));
    EXPECT_EQ(GetClassManager()->FindObject("VideoMgr"), nullptr);
}

TEST_F(VideoSystemTest, VideoCommandsCallTheManagerAndSayWhatCameOfIt)
{
    Choose(",99203");
    auto* video = dynamic_cast<CRecordingVideoObject*>(game->GetVideoManager());
    ASSERT_NE(video, nullptr);
    struct Case {
        const char* line;
        int32_t answer;
        int32_t result;
        const char* calls;
        const char* message;
    };
    const Case cases[] = {
        {"PlayVideo movies/intro", 0, 0, "PlayVideo(intro.pss, 1.00)", "Video \"movies/intro\" playing. Volume: 1.000000"},
        {"Vid+ intro.avi, 0.25", 0, 0, "PlayVideo(intro.pss, 0.25)", "Video \"intro.avi\" playing. Volume: 0.250000"},
        {"PlayVideo intro, 1.5", 0, 1, "", "Error trying to play video \"intro\" at Volume: 1.500000 Err = 00000000"},
        {"PlayVideo intro, -0.1", 0, 1, "", "at Volume: -0.100000 Err = 00000000"},
        {"PlayVideo intro", 1, 0, "PlayVideo(intro.pss, 1.00)", "Error trying to play video \"intro\". Err = 00000001"},
        {"PlayVideo", 0, 0, "PlayLoadedVideo(, 1.00)", "Preloaded Video playing."},
        {"PlayVideo", 1, 0, "PlayLoadedVideo(, 1.00)", "Error trying to play preloaded video Err = 00000001"},
        {"PlayVideo a, 1, 2", 0, 702, "", ""},
        {"LoadVideo x/intro.pss", 0, 0, "LoadVideo(intro.pss, 1.00)", "Video \"x/intro.pss\" successfully loaded."},
        {"LoadVideo intro", 1, 0, "LoadVideo(intro.pss, 1.00)", "Error trying to load video \"intro\". Err = 00000001"},
        {"LoadVideo", 0, 702, "", ""},
        {"StopVideo", 0, 0, "StopVideo(, 0.00)", "Video stopped."},
        {"Vid- 1, 2", 1, 0, "StopVideo(, 0.00)", "Error trying to stop video. Err = 00000001"},
        {"SetVideoVolume 0.5", 0, 0, "SetVolume(, 0.50)", "Video volume set to 0.500000."},
        {"vidvol 2", 1, 0, "SetVolume(, 2.00)", "Error trying to set video volume. Err = 00000001"},
        {"SetVideoVolume", 0, 702, "", ""},
        {"PauseVideo", 0, 0, "", "UNIMPLEMENTED: PauseVideo (Use: StopVideo)"},
        {"ResumeVideo", 0, 0, "", "UNIMPLEMENTED: Resume Video (Use: PlayVideo)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        video->calls.clear();
        video->answer = c.answer;
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(video->calls, c.calls);
        if (*c.message) {
            EXPECT_NE(outcome.log.find(c.message), std::string::npos) << outcome.log;
        }
    }
}
