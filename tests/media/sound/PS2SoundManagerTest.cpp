#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/ProgramClasses.h"
#include "core/TickCounter.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/PS2SoundManager.h"
#include "media/sound/Sound.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/kernel/Timer.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "soundtool/SoundFiles.h"
#include "support/CaptureStdout.h"
#include "support/IopJob.h"
#include "support/RecordingAudioServer.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"

namespace {

// A silent one-shot mono VAG of n blocks of 16 bytes (28 samples each).
std::vector<uint8_t> OneShot(uint32_t blocks = 4)
{
    const uint32_t size = blocks * 16;
    std::vector<uint8_t> image = soundtool::MakeVagHeader(size, 24000, "T");
    image.resize(48 + size, 0);
    image[48 + size - 16 + 1] = 7;
    return image;
}

// Every event the manager sends, in order.
struct EventLog : CEventSink<CSoundEvent> {
    std::vector<std::pair<int32_t, uint8_t>> events;
    bool HandleEvent(CSoundEvent& event, SourceType*) override
    {
        events.emplace_back(event.mlPlayID, event.mucKind);
        return true;
    }
    int Count(int32_t playId, uint8_t kind) const
    {
        int n = 0;
        for (const auto& e : events) n += e.first == playId && e.second == kind;
        return n;
    }
};

std::atomic<uint64_t> g_now{0};

// The manager over the real client, a recording stand-in of the module and
// the real sound driver beneath it.
class PS2SoundManagerTest : public testing::Test {
public:
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        g_now = 0;
        SetKernelClockSource([] { return g_now.load(); });
        InstallTickCounter();
        EnlistPlatformSoundClasses();
        UseSteppedSoundClock();
        SetDiscRoot(SourceDir() / "data/disc");
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
        ASSERT_TRUE(RecordingAudioServer::Start());
        audioclient::UnbindAudioServer();
        ZOVAL_sound_test(0);
        {
            CSoundClockRunner clock;
            ASSERT_EQ(ZOVAL_init(), 0);
        }
        image = OneShot();
        ASSERT_EQ(ZOVAL_set_sample_file(0, image.data(), image.size(), 5, "beep", 1, nullptr, 0, 0, 1.0f, 0.0f, 1.0f),
                  1);
        manager = std::make_unique<CPS2SoundManager>();
        ASSERT_EQ(manager->Initialize(0), 0);
        manager->AddSink(&log);
        RecordingAudioServer::Take();
    }
    void TearDown() override
    {
        // The stand-in plays nothing: every voice reads as ended.
        for (uint16_t core = 0; core < 2; ++core) iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | core), 0x3FFFFF);
        if (manager) manager->RemoveSink(&log);
        manager.reset();
        ZOVAL_shutdown();
        audioclient::UnbindAudioServer();
        ResetIopForTests();
        ResetKernelTimer();
        ResetTickCounter();
    }
    // The client drops a start of a one-shot sound started less than 100 ms
    // before: each play comes 101 ms after the last.
    int32_t Play(uint32_t priority, float volume = 1.0f, float pan = 0.0f)
    {
        g_now += 101 * 586;
        int32_t playId = -1;
        const int32_t result = manager->PlaySampleByName("beep", playId, 1, priority, volume, pan);
        return result == 0 ? playId : -result;
    }
    // The client handle holding a play ID's sample, found by its pan mark.
    const SoundHandle* HandleWithPan(float pan) const
    {
        for (uint32_t h = 0; h < kZovalHandles; ++h)
            if (gZOVAudio.Handle(h).mulStatus == SMP_PLAYING && gZOVAudio.Handle(h).mfPan == pan)
                return &gZOVAudio.Handle(h);
        return nullptr;
    }

    std::vector<uint8_t> image;
    std::unique_ptr<CPS2SoundManager> manager;
    EventLog log;
};

TEST_F(PS2SoundManagerTest, HandsOutPlayIdsInOrderAndRefusesASecondInstance)
{
    EXPECT_EQ(Play(1), 1);
    EXPECT_EQ(Play(1), 2);
    int32_t loaded = 0;
    EXPECT_EQ(manager->LoadSampleByName("beep", loaded, 1, 1, 1.0f, 0.0f), 0);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(log.Count(1, kSoundEventPlaying), 1);
    EXPECT_EQ(log.Count(3, kSoundEventPlaying), 0);
    EXPECT_THROW(CPS2SoundManager second, unsigned);
    EXPECT_EQ(CPS2SoundManager::Instance(), manager.get());
    std::string description;
    manager->GetDescription(description);
    EXPECT_EQ(description, "ZOVAL PS2 Sound System");
}

TEST_F(PS2SoundManagerTest, AFullPoolRefusesPriorityZeroAndCutsOffTheHighestLowerPriority)
{
    // 44 samples of priorities 0..43 except one of 9 given twice: the
    // highest below 10 is the first of the two 9s.
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < CPS2SoundManager::kPoolSize; ++i) {
        const uint32_t priority = i == 20 ? 9 : i;
        ids.push_back(Play(priority));
        ASSERT_GT(ids.back(), 0) << i;
    }
    {
        CaptureStdout capture;
        EXPECT_EQ(Play(0), -1);
        EXPECT_NE(capture.Take().find("PS2 Sound Manager: Out of free samples."), std::string::npos);
    }
    EXPECT_TRUE(log.events.back().second == kSoundEventPlaying);
    const int32_t taker = Play(10);
    ASSERT_EQ(taker, 45);
    EXPECT_EQ(log.Count(ids[9], kSoundEventStopped), 1);
    EXPECT_EQ(log.Count(ids[20], kSoundEventStopped), 0);
    uint8_t status = 0;
    EXPECT_EQ(manager->GetSampleStatus(ids[9], status), 1);
    EXPECT_EQ(manager->GetSampleStatus(taker, status), 0);
    // Nothing of equal or higher priority is taken.
    EXPECT_EQ(Play(0), -1);
    EXPECT_EQ(Play(1), 46);
    EXPECT_EQ(log.Count(ids[0], kSoundEventStopped), 1);
    const size_t before = log.events.size();
    EXPECT_EQ(Play(1), -1);
    EXPECT_EQ(log.events.size(), before);
}

TEST_F(PS2SoundManagerTest, EverySampleEndsWithExactlyOneStopEvent)
{
    const int32_t stopped = Play(1);
    int32_t loaded = 0;
    ASSERT_EQ(manager->LoadSampleByName("beep", loaded, 1, 1, 1.0f, 0.0f), 0);
    const int32_t ended = Play(1, 1.0f, 0.25f);
    const int32_t dropped = Play(1);
    ASSERT_EQ(manager->StopSample(stopped), 0);
    ASSERT_EQ(manager->StopSample(loaded), 0);
    EXPECT_EQ(manager->StopSample(stopped), 1);
    EXPECT_EQ(manager->Execute(16.0f, 16.0f), 0);
    EXPECT_EQ(log.Count(ended, kSoundEventStopped), 0);
    // The module keys off the ended sample's voice: the next serve finds it.
    const SoundHandle* handle = HandleWithPan(0.25f);
    ASSERT_TRUE(handle && !handle->mVoices.empty());
    const uint32_t voice = handle->mVoices[0];
    iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | voice / 22), 1u << (voice % 22));
    EXPECT_EQ(manager->Execute(16.0f, 16.0f), 0);
    manager->StopAllSamples();
    manager->StopAllSamples();
    for (int32_t id : {stopped, loaded, ended, dropped}) EXPECT_EQ(log.Count(id, kSoundEventStopped), 1) << id;
    uint8_t status = 0;
    EXPECT_EQ(manager->GetSampleStatus(dropped, status), 1);
}

// A sink that hears of one end stops another sample meanwhile: every
// finished record is handed back once, and the whole pool plays again.
TEST_F(PS2SoundManagerTest, EndsHeardDuringAReclaimGiveEveryRecordBackOnce)
{
    struct Chain : CEventSink<CSoundEvent> {
        CPS2SoundManager* manager = nullptr;
        std::vector<int32_t> next;   // the sample to stop on hearing of an end
        bool HandleEvent(CSoundEvent& event, SourceType*) override
        {
            if (event.mucKind != kSoundEventStopped || next.empty()) return true;
            const int32_t id = next.back();
            next.pop_back();
            manager->StopSample(id);
            manager->StopSample(event.mlPlayID);   // already finished: no second end
            return true;
        }
    } chain;
    chain.manager = manager.get();
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < 6; ++i) ids.push_back(Play(1));
    chain.next.assign(ids.begin() + 1, ids.end());
    manager->AddSink(&chain);
    ASSERT_EQ(manager->StopSample(ids[0]), 0);
    manager->RemoveSink(&chain);
    for (int32_t id : ids) EXPECT_EQ(log.Count(id, kSoundEventStopped), 1) << id;
    uint8_t status = 0;
    for (int32_t id : ids) EXPECT_EQ(manager->GetSampleStatus(id, status), 1) << id;
    CaptureStdout capture;
    for (uint32_t i = 0; i < CPS2SoundManager::kPoolSize; ++i) ASSERT_GT(Play(1), 0) << i;
    EXPECT_EQ(capture.Take().find("Out of free samples"), std::string::npos);
}

// A record whose sample was stopped plays the next one: the old play ID
// reaches nothing any more, and the IDs around it still reach their own.
TEST_F(PS2SoundManagerTest, AStoppedSamplesIdReachesNothingOnceItsRecordPlaysAgain)
{
    const int32_t before = Play(1);
    const int32_t first = Play(1, 1.0f, 0.5f);
    const int32_t after = Play(1);
    const SoundHandle* firstHandle = HandleWithPan(0.5f);
    ASSERT_NE(firstHandle, nullptr);
    ASSERT_EQ(manager->StopSample(first), 0);
    const int32_t second = Play(1, 1.0f, -0.5f);
    ASSERT_GT(second, after);
    EXPECT_EQ(HandleWithPan(-0.5f), firstHandle);   // the same record and client handle
    uint8_t status = 0;
    EXPECT_EQ(manager->GetSampleStatus(first, status), 1);
    EXPECT_EQ(manager->SetSampleVolume(first, 0.5f), 1);
    EXPECT_EQ(manager->SetSamplePan(first, 0.0f), 1);
    EXPECT_EQ(manager->StopSample(first), 1);
    EXPECT_EQ(manager->SetSamplePan(second, 0.25f), 0);
    EXPECT_EQ(firstHandle->mfPan, 0.25f);
    // Many more starts and stops through the pool: only live IDs answer.
    std::vector<int32_t> live = {before, after, second}, stopped = {first};
    for (uint32_t i = 0; i < 3 * CPS2SoundManager::kPoolSize; ++i) {
        const int32_t id = Play(1);
        ASSERT_GT(id, 0) << i;
        if (i % 11 == 0) {
            live.push_back(id);
        } else {
            ASSERT_EQ(manager->StopSample(id), 0);
            stopped.push_back(id);
        }
    }
    for (int32_t id : stopped) EXPECT_EQ(manager->GetSampleStatus(id, status), 1) << id;
    for (int32_t id : live) EXPECT_EQ(manager->GetSampleStatus(id, status), 0) << id;
    EXPECT_EQ(log.Count(second, kSoundEventStopped), 0);
    EXPECT_EQ(log.Count(first, kSoundEventStopped), 1);
}

TEST_F(PS2SoundManagerTest, ClampsVolumeAndPanAndRefusesPitchesOutOfRange)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const int32_t left = Play(1, 1.0f, -2.0f);
    ASSERT_NE(HandleWithPan(-1.0f), nullptr);
    EXPECT_EQ(manager->SetSamplePan(left, kNaN), 0);
    EXPECT_NE(HandleWithPan(0.0f), nullptr);
    EXPECT_EQ(manager->SetSamplePan(left, 3.0f), 0);
    EXPECT_NE(HandleWithPan(1.0f), nullptr);

    EXPECT_EQ(manager->SetSampleVolume(left, 7.0f), 0);
    EXPECT_EQ(HandleWithPan(1.0f)->mfVolume, 1.0f);
    EXPECT_EQ(manager->SetSampleVolume(left, kNaN), 0);
    EXPECT_EQ(HandleWithPan(1.0f)->mfVolume, 0.0f);

    struct Case {
        float pitch;
        int32_t result;
    };
    for (const Case& c : {Case{4.0f, 0}, Case{4.01f, 1}, Case{0.0625f, 0}, Case{0.06f, 1}, Case{kNaN, 1},
                          Case{std::numeric_limits<float>::infinity(), 1}})
        EXPECT_EQ(manager->SetSamplePitch(left, c.pitch), c.result) << c.pitch;
    EXPECT_EQ(manager->SetSamplePitch(99, 1.0f), 1);
    EXPECT_EQ(manager->SetSampleVolume(99, 1.0f), 1);

    // Not stereo: every pan is the middle.
    EXPECT_EQ(manager->SetOption(" Stereo ", "false"), 0);
    Play(1, 1.0f, -0.5f);
    EXPECT_EQ(HandleWithPan(-0.5f), nullptr);
    EXPECT_NE(HandleWithPan(0.0f), nullptr);
    std::string value;
    EXPECT_EQ(manager->GetOption("stereo", value), 1);
    EXPECT_EQ(value, "false");
}

TEST_F(PS2SoundManagerTest, PauseResumeAndLoadedSamplesReportTheirState)
{
    int32_t loaded = 0;
    ASSERT_EQ(manager->LoadSampleByName("beep", loaded, 1, 1, 1.0f, 0.0f), 0);
    EXPECT_EQ(manager->ResumeSample(loaded), 0);
    uint8_t status = 0;
    ASSERT_EQ(manager->GetSampleStatus(loaded, status), 0);
    EXPECT_EQ(status, kSoundEventPlaying);
    EXPECT_EQ(manager->PauseSample(loaded), 0);
    ASSERT_EQ(manager->GetSampleStatus(loaded, status), 0);
    EXPECT_EQ(status, kSoundEventPaused);
    EXPECT_EQ(manager->ResumeSample(loaded), 0);
    const std::vector<std::pair<int32_t, uint8_t>> expected = {
        {loaded, kSoundEventPlaying}, {loaded, kSoundEventPaused}, {loaded, kSoundEventPlaying}};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(manager->PauseSample(77), 1);
    EXPECT_EQ(manager->ResumeSample(77), 1);
}

TEST_F(PS2SoundManagerTest, HoldsAReferenceToAPlayedSoundUntilItsSampleIsGone)
{
    CSound sound;
    sound.SetName("tone");
    auto* data = static_cast<uint8_t*>(HookedAllocateAligned(64, image.size()));
    std::memcpy(data, image.data(), image.size());
    sound.AdoptData(data, uint32_t(image.size()));
    sound.AddRef();
    int32_t playId = 0;
    ASSERT_EQ(manager->PlaySample(&sound, playId, 1, 1, 1.0f, 0.0f), 0);
    EXPECT_EQ(sound.GetRefCount(), 2);
    EXPECT_TRUE(manager->IsSoundResident("tone"));
    // Releasing the sound stops its sample and unloads it from sound memory.
    EXPECT_EQ(manager->ReleaseSound("tone"), 0);
    EXPECT_EQ(sound.GetRefCount(), 1);
    EXPECT_EQ(log.Count(playId, kSoundEventStopped), 1);
    EXPECT_FALSE(manager->IsSoundResident("tone"));

    ASSERT_EQ(manager->DownloadSound(&sound), 0);
    EXPECT_EQ(sound.IsResident(), 1);
    EXPECT_TRUE(manager->IsSoundResident("tone"));
    const int32_t beep = Play(1);
    manager->CleanSPU();
    EXPECT_EQ(log.Count(beep, kSoundEventStopped), 1);
    EXPECT_FALSE(manager->IsSoundResident("tone"));
    EXPECT_FALSE(manager->IsSoundResident("beep"));
}

// The manager over the real module: a one-shot sample ends by itself, and
// the serve of the next frame's task reports it.
TEST(PS2SoundManagerOverModule, AOneShotEndsByItselfAndItsEventComesFromTheNextExecute)
{
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    UseSteppedSoundClock();
    SetDiscRoot(SourceDir() / "data/disc");
    audioclient::UnbindAudioServer();
    ZOVAL_sound_test(0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr), 0);
    {
        CSoundClockRunner clock;
        ASSERT_EQ(ZOVAL_init(), 0);
    }
    {
        // About 400 ms of sound: it cannot end while the first frame is served.
        const std::vector<uint8_t> image = OneShot(350);
        EventLog events;
        CPS2SoundManager manager;
        ASSERT_EQ(manager.Initialize(0), 0);
        manager.AddSink(&events);
        int32_t playId = 0;
        {
            CSoundClockRunner clock;
            ASSERT_EQ(ZOVAL_set_sample_file(0, image.data(), image.size(), 5, "blip", 1, nullptr, 0, 0, 1.0f, 0.0f,
                                            1.0f),
                      1);
            ASSERT_EQ(manager.PlaySampleByName("blip", playId, 1, 1, 1.0f, 0.0f), 0);
            ASSERT_EQ(manager.Execute(16.0f, 16.0f), 0);
        }
        EXPECT_EQ(events.Count(playId, kSoundEventStopped), 0);
        StepSound(600);
        {
            CSoundClockRunner clock;
            ASSERT_EQ(manager.Execute(16.0f, 16.0f), 0);
            ASSERT_EQ(manager.Execute(16.0f, 16.0f), 0);
        }
        EXPECT_EQ(events.Count(playId, kSoundEventStopped), 1);
        uint8_t status = 0;
        EXPECT_EQ(manager.GetSampleStatus(playId, status), 1);
        manager.RemoveSink(&events);
        CSoundClockRunner clock;
        manager.Uninitialize();
    }
    audioclient::UnbindAudioServer();
    ResetIopForTests();
}

}  // namespace
