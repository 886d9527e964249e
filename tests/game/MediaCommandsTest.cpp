// The sound and music systems the application chooses from its registry,
// and the sound, stream and sound-processor commands, run as script lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/TaskManager.h"
#include "craft/Craft.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/NullSoundManagers.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "support/RecordingSoundManager.h"
#include "support/RecordingStreamManager.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Weapon.h"
#include "GameCommandFixture.h"

namespace {

constexpr uint32_t kRecordingSoundClassID = 99201;
constexpr uint32_t kRecordingStreamClassID = 99202;

class CRecordingSoundObject : public CRecordingSoundManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return kRecordingSoundClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kRecordingSoundClassID || CZOVObject::IsKindOf(id); }
};

class CRecordingStreamObject : public CRecordingStreamManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return kRecordingStreamClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kRecordingStreamClassID || CZOVObject::IsKindOf(id); }
};

// A registry naming the base pack and, when given, the sound and music
// values ("Sound" and "Streaming" default values).
std::string Registry(const char* sound, const char* streaming)
{
    const std::string key = std::string("[HKEY_LOCAL_MACHINE\\") + kConfigKey;
    std::string text = "REGEDIT4\r\n" + key + "]\r\n\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n";
    if (sound) text += key + "\\Sound]\r\n@=\"" + sound + "\"\r\n";
    if (streaming) text += key + "\\Streaming]\r\n@=\"" + streaming + "\"\r\n";
    return text;
}

class MediaSystemTest : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        static CStdObjectFactory<CRecordingSoundObject, kRecordingSoundClassID> soundFactory("CRecordingSound",
                                                                                            "CZOVObject");
        static CStdObjectFactory<CRecordingStreamObject, kRecordingStreamClassID> streamFactory("CRecordingStream",
                                                                                               "CZOVObject");
    }
    // The application over the registry, then both systems chosen; the log
    // of the choice.
    void Choose(const char* sound, const char* streaming)
    {
        Start(true, {{"beep.vbx", SampleSoundFile("beep.vbx")}}, Registry(sound, streaming));
        CaptureStdout quiet;
        CLogRecorder recorder;
        soundResult = game->InitSoundSystem();
        musicResult = game->InitMusicSystem();
        log = recorder.lines;
    }
    static std::string SampleSoundFile(const std::string& name)
    {
        return SampleFile("sound/" + name);
    }
    bool Logged(const std::string& text) const
    {
        for (const auto& line : log)
            if (line.second.find(text) != std::string::npos) return true;
        return false;
    }
    static std::string Description(C2DSoundManager* manager)
    {
        std::string text;
        if (manager) manager->GetDescription(text);
        return text;
    }

    int32_t soundResult = -1;
    int32_t musicResult = -1;
    std::vector<std::pair<uint8_t, std::string>> log;
};

}  // namespace

TEST_F(MediaSystemTest, EachSoundAndMusicValueGivesItsMessageAndItsFallback)
{
    struct Case {
        const char* label;
        const char* sound;
        const char* streaming;
        const char* message;
        int32_t soundResult;
        const char* description3D;  // "3DSoundMgr"'s; empty when unregistered
        uint32_t streamClass;       // "StreamMgr"'s
    };
    const Case cases[] = {
        {"no sound value", nullptr, ",23010", "Could not retrieve sound configuration data.", 100, "", 23010},
        {"one field", "23003", ",23010", "Invalid syntax for sound configuration data.", 100, "", 23010},
        {"three fields", ",23003,1", ",23010", "Invalid syntax for sound configuration data.", 100, "", 23010},
        {"library field", "snd,23003", ",23010", "Could not load sound system class library \"snd.dll\".", 100, "",
         23010},
        {"not a sound manager", ",23010", ",23010", "Could not create sound manager object.", 100, "", 23010},
        {"null 2D manager adapted", ",23003", ",23010",
         "Sound manager for \"Adapted 3D Sound Manager using \"Null 2D-Sound Manager\"\" successfully loaded and "
         "initialized.",
         0, "Adapted 3D Sound Manager using \"Null 2D-Sound Manager\"", 23010},
        {"music names a sound class", ",23003", ",23003", "Could not create music manager object.", 0,
         "Adapted 3D Sound Manager using \"Null 2D-Sound Manager\"", 23010},
        {"no music value", ",23003", nullptr, "Could not retrieve music configuration data.", 0,
         "Adapted 3D Sound Manager using \"Null 2D-Sound Manager\"", 23010},
        {"music chosen", ",23003", ",99202", "Music manager for \"Recording Stream Manager\" successfully loaded",
         0, "Adapted 3D Sound Manager using \"Null 2D-Sound Manager\"", kRecordingStreamClassID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Choose(c.sound, c.streaming);
        EXPECT_TRUE(Logged(c.message));
        EXPECT_EQ(soundResult, c.soundResult);
        EXPECT_EQ(musicResult, 0);
        auto* sound3D = FindNamedObject<C3DSoundManager>("3DSoundMgr");
        EXPECT_EQ(Description(sound3D), c.description3D);
        EXPECT_EQ(sound3D, game->GetSoundManager());
        auto* sound2D = FindNamedObject<C2DSoundManager>("2DSoundMgr");
        EXPECT_EQ(sound2D != nullptr, c.soundResult == 0);
        if (sound2D) {
            EXPECT_NE(dynamic_cast<CNull2DSoundManager*>(sound2D), nullptr);
            EXPECT_NE(dynamic_cast<CAdapted3DSoundManager*>(sound3D), nullptr);
            uint32_t runs = 0, interval = 99;
            float average = 0;
            bool suspended = false;
            EXPECT_EQ(game->GetTaskManager().GetTaskInfo("Sound", runs, average, interval, suspended), 0);
            EXPECT_EQ(interval, 1u);
        } else {
            EXPECT_EQ(game->GetTaskManager().GetTask("Sound"), nullptr);
        }
        auto* streams = GetClassManager()->FindNamedObject<CZOVObject>("StreamMgr");
        ASSERT_NE(streams, nullptr);
        EXPECT_EQ(streams->GetClassID(), c.streamClass);
        CaptureStdout quiet;
        game.reset();
        EXPECT_EQ(GetClassManager()->FindObject("2DSoundMgr"), nullptr);
        EXPECT_EQ(GetClassManager()->FindObject("3DSoundMgr"), nullptr);
        EXPECT_EQ(GetClassManager()->FindObject("StreamMgr"), nullptr);
    }
}

TEST_F(MediaSystemTest, TheExplosionManagerWeaponsAndCraftsLetGoOfTheSoundManagersWhenTheirNamesGo)
{
    Choose(",23003", ",23010");
    ASSERT_EQ(Run("GOB+ CCraft, viper").result, 0);
    auto* viper = dynamic_cast<CCraft*>(Object("viper"));
    ASSERT_NE(viper, nullptr);
    C3DSoundManager* sound3D = game->GetSoundManager();
    ASSERT_NE(sound3D, nullptr);
    EXPECT_EQ(viper->GetSoundManager(), sound3D);
    EXPECT_EQ(CWeapon::GetSoundManager(), sound3D);
    C2DSoundManager* sound2D = game->GetExplosionManager()->GetSoundManager();
    EXPECT_NE(dynamic_cast<CNull2DSoundManager*>(sound2D), nullptr);

    CLogRecorder recorder;
    CaptureStdout quiet;
    EXPECT_EQ(game->DestroySoundSystem(), 0);
    EXPECT_TRUE(recorder.Has(kLogInfo, "Sound managers destroyed."));
    EXPECT_EQ(game->GetSoundManager(), nullptr);
    EXPECT_EQ(viper->GetSoundManager(), nullptr);
    EXPECT_EQ(CWeapon::GetSoundManager(), nullptr);
    EXPECT_EQ(game->GetExplosionManager()->GetSoundManager(), nullptr);
    EXPECT_EQ(game->GetTaskManager().GetTask("Sound"), nullptr);
    // Destroying an absent system only says so.
    EXPECT_EQ(game->DestroySoundSystem(), 0);
    EXPECT_EQ(recorder.Count(kLogInfo, "Sound managers destroyed."), 2u);
}

// --- Commands ---

namespace {

class MediaCommandsTest : public MediaSystemTest {
protected:
    void SetUp() override
    {
        MediaSystemTest::SetUp();
        Choose(",99201", ",99202");
        sound = dynamic_cast<CRecordingSoundObject*>(game->GetSoundManager());
        streams = dynamic_cast<CRecordingStreamObject*>(game->GetStreamManager());
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(streams, nullptr);
        sound->calls.clear();
        streams->calls.clear();
    }
    CRecordingSoundObject* sound = nullptr;
    CRecordingStreamObject* streams = nullptr;
};

}  // namespace

TEST_F(MediaCommandsTest, SampleCommandsCallTheSoundManagerAndSayWhatCameOfIt)
{
    struct Case {
        const char* line;
        int32_t answer;  // the manager's
        int32_t result;
        const char* op;  // the call made; empty for none
        int32_t playId;
        uint32_t loopCount;
        uint32_t priority;
        float volume;
        const char* message;
    };
    const Case cases[] = {
        {"PlaySound 7", 0, 0, "PlayLoadedSample", 7, 1, 50, 0.0f, "Playing sample 7 ..."},
        {"PlaySound 7, 3", 0, 0, "PlayLoadedSample", 7, 3, 50, 0.0f, "Playing sample 7 ..."},
        {"PlaySound beep.vbx, x", 0, 0, "PlaySample", 1, 1, 50, 100.0f,
         "Playing sample \"beep.vbx\" (PlayID = 1) ..."},
        {"PlaySound missing.vbx", 0, 0, "", 0, 0, 0, 0.0f, "Could not retrieve sound resource \"missing.vbx\""},
        {"PlaySound 7", 1, 0, "PlayLoadedSample", 7, 1, 50, 0.0f, "Error attempting to play sample. Err = 1"},
        {"PlaySound", 0, 702, "", 0, 0, 0, 0.0f, ""},
        {"PlaySound 1, 2, 3", 0, 702, "", 0, 0, 0, 0.0f, ""},
        {"LoadSound beep.vbx", 0, 0, "LoadSample", 1, 50, 50, 100.0f, "Sample \"beep.vbx\" loaded. (PlayID = 1) ..."},
        {"LoadSound beep.vbx", 1, 0, "LoadSample", 0, 50, 50, 100.0f, "Error attempting to load sample. Err = 1"},
        {"LoadSound", 0, 702, "", 0, 0, 0, 0.0f, ""},
        {"StopSound 4", 0, 0, "StopSample", 4, 0, 0, 0.0f, "Sample stopped. (PlayID = 4)"},
        {"StopSound -16", 1, 0, "StopSample", -16, 0, 0, 0.0f, "Error attempting to stop sample. Err = 1"},
        {"PauseSound 4", 0, 0, "PauseSample", 4, 0, 0, 0.0f, "Sample paused. (PlayID = 4)"},
        {"ResumeSound 4", 0, 0, "ResumeSample", 4, 0, 0, 0.0f, "Sample play resumed. (PlayID = 4)"},
        {"ResumeSound 4", 1, 0, "ResumeSample", 4, 0, 0, 0.0f, "Error attempting to resume sample. Err = 1"},
        {"SetSoundVolume 4, 300", 0, 0, "SetSampleVolume", 4, 0, 0, 44.0f, "Sample volume set. (PlayID = 4)"},
        {"SetSoundVolume 4", 0, 702, "", 0, 0, 0, 0.0f, ""},
        {"ReclaimSoundRes 1, 2", 0, 0, "ReclaimResources", 0, 0, 0, 0.0f, "Sound resources reclaimed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sound->calls.clear();
        sound->answer = c.answer;
        sound->nextPlayId = 1;
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        if (*c.message) {
            EXPECT_NE(outcome.log.find(c.message), std::string::npos) << outcome.log;
        }
        if (!*c.op) {
            EXPECT_TRUE(sound->calls.empty());
            continue;
        }
        ASSERT_EQ(sound->calls.size(), 1u);
        const SoundCall& call = sound->calls[0];
        EXPECT_EQ(call.op, c.op);
        EXPECT_EQ(call.playId, c.playId);
        EXPECT_EQ(call.loopCount, c.loopCount);
        EXPECT_EQ(call.priority, c.priority);
        EXPECT_EQ(call.volume, c.volume);
        if (call.op == "PlaySample" || call.op == "LoadSample") {
            EXPECT_NE(call.sound, nullptr);
        }
    }
}

TEST_F(MediaCommandsTest, StreamCommandsCallTheStreamManagerWithTheTitleChannelLoopAndVolume)
{
    struct Case {
        const char* line;
        int32_t answer;
        int32_t result;
        const char* op;
        const char* name;
        uint32_t channel;
        uint32_t loopCount;
        float volume;
        const char* message;
    };
    const Case cases[] = {
        {"PlayStream 1", 0, 0, "PlayLoadedStream", "", 1, 1, 1.0f, "Stream 1 playing."},
        {"PlayStream 1, true", 0, 0, "PlayLoadedStream", "", 1, 0, 1.0f, "Stream 1 playing."},
        {"PlayStream 1", 1, 0, "PlayLoadedStream", "", 1, 1, 1.0f, "Error trying to play stream 1. Err = 00000001"},
        {"PlayStream 1, true, 0", 0, 702, "", "", 0, 0, 0.0f, ""},
        {"PlayStream music/theme, true, 1", 0, 0, "PlayStream", "theme", 1, 0, 1.0f,
         "Stream \"theme\" playing. Channel:1 Loop:true"},
        {"PlayStream music", 0, 0, "PlayStream", "music", 0, 1, 1.0f, "Stream \"music\" playing. Channel:0 Loop:false"},
        {"PlayStream music/theme", 1, 0, "PlayStream", "theme", 0, 1, 1.0f,
         "Error trying to play stream \"music/theme\". Err = 00000001"},
        {"PlayStream a, b, c, d", 0, 702, "", "", 0, 0, 0.0f, ""},
        {"PlayStream", 0, 702, "", "", 0, 0, 0.0f, ""},
        {"LoadStream music/Theme01.vbx, 1", 0, 0, "LoadStream", "Theme01", 1, 1, 1.0f,
         "Stream \"music/Theme01.vbx\" successfully loaded. Channel: 1"},
        {"LoadStream music", 1, 0, "LoadStream", "music", 0, 1, 1.0f,
         "Error trying to load stream \"music\". Err = 00000001"},
        {"StopStream", 0, 0, "StopStream", "", 0, 0, 0.0f, "Stream 0 successfully stopped."},
        {"StopStream 1", 1, 0, "StopStream", "", 1, 0, 0.0f, "Error trying to stop stream 1. Err = 00000001"},
        {"StopStream 0, 1", 0, 702, "", "", 0, 0, 0.0f, ""},
        {"PauseStream 1", 0, 0, "PauseStream", "", 1, 0, 0.0f, "Stream 1 successfully paused."},
        {"ResumeStream", 0, 0, "ResumeStream", "", 0, 0, 0.0f, "Stream 0 successfully resumed."},
        {"SetStreamVolume 300", 1, 0, "SetStreamVolume", "", 0, 0, 44.0f,
         "Error trying to set stream 0 volume. Err = 00000001"},
        {"SetStreamVolume 1, 1", 0, 0, "SetStreamVolume", "", 1, 0, 1.0f, "Stream 1 volume successfully set."},
        {"StopAllStreams", 0, 0, "StopAllStreams", "", 0, 0, 0.0f, "All Streams Successfully stopped."},
        {"StopAllStreams", 1, 0, "StopAllStreams", "", 0, 0, 0.0f, "Error trying to stop all streams. Err = 00000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        streams->calls.clear();
        streams->answer = c.answer;
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        if (*c.message) {
            EXPECT_NE(outcome.log.find(c.message), std::string::npos) << outcome.log;
        }
        if (!*c.op) {
            EXPECT_TRUE(streams->calls.empty());
            continue;
        }
        ASSERT_EQ(streams->calls.size(), 1u);
        const StreamCall& call = streams->calls[0];
        EXPECT_EQ(call.op, c.op);
        EXPECT_EQ(call.name, c.name);
        EXPECT_EQ(call.channel, c.channel);
        EXPECT_EQ(call.loopCount, c.loopCount);
        EXPECT_EQ(call.volume, c.volume);
    }
}

namespace {

// A game flow whose music is turned down; its per-frame driver is not used.
class QuietMusicOverseer : public COverseer {
public:
    QuietMusicOverseer() { mMusicVolume = 0.25f; }
    int32_t Execute(float, float) override { return 0; }
};

}  // namespace

TEST_F(MediaCommandsTest, NamedStreamsPlayAtTheGameFlowsMusicVolume)
{
    QuietMusicOverseer overseer;
    // The test's overseer stands in for the game's own under its name.
    CZOVObject* own = GetClassManager()->FindObject("Overseer");
    GetClassManager()->UnregisterObject("Overseer");
    GetClassManager()->RegisterObject("Overseer", static_cast<CTask*>(&overseer));
    const Outcome named = Run("PlayStream music/theme, true, 1");
    const Outcome loaded = Run("PlayStream 1");
    GetClassManager()->UnregisterObject("Overseer");
    if (own) GetClassManager()->RegisterObject("Overseer", own);
    EXPECT_EQ(named.result, 0);
    EXPECT_EQ(loaded.result, 0);
    ASSERT_EQ(streams->calls.size(), 2u);
    EXPECT_EQ(streams->calls[0].op, "PlayStream");
    EXPECT_EQ(streams->calls[0].volume, 0.25f);
    // A stream loaded beforehand plays at full volume.
    EXPECT_EQ(streams->calls[1].op, "PlayLoadedStream");
    EXPECT_EQ(streams->calls[1].volume, 1.0f);
}

TEST_F(MediaCommandsTest, SoundProcessorCommandsAnswerOneWithoutAMessageOverOtherManagers)
{
    struct Case {
        const char* line;
        int32_t result;
    };
    // The count of "ProfileSPU" is checked before the manager, that of
    // "SoundTest" after it.
    const Case cases[] = {{"ProfileSPU", 1}, {"ProfileSPU 1, 2", 702}, {"CleanSPU", 1},
                          {"SoundTest", 1},  {"SoundTest 9", 1},       {"SoundTest 1, 2", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.log.find("SoundTest:"), std::string::npos) << outcome.log;
        EXPECT_EQ(outcome.log.find("Clean SPU"), std::string::npos) << outcome.log;
        EXPECT_EQ(outcome.log.find("ProfileSPU Level"), std::string::npos) << outcome.log;
    }
    EXPECT_TRUE(sound->calls.empty());
}
