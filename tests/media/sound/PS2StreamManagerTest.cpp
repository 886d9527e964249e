#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/TickCounter.h"
#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/PS2StreamManager.h"
#include "platform/kernel/Timer.h"
#include "platform/sif/IopBoot.h"
#include "discindex/DiscIndex.h"
#include "platform/cdvd/CdFileSystem.h"
#include "storage/CDIndex.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/RecordingAudioServer.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kOpenFile = 0x8340;
constexpr uint32_t kIsStreamReady = zovaudio::kCmdIsStreamReady & ~0xFu;

struct StreamEventLog : CEventSink<CStreamEvent> {
    std::vector<std::pair<int32_t, uint8_t>> events;
    bool HandleEvent(CStreamEvent& event, SourceType*) override
    {
        events.emplace_back(event.mlChannel, event.mucKind);
        return true;
    }
};

// The manager over the real client and a recording stand-in of the module,
// with files from the host.
class PS2StreamManagerTest : public testing::Test {
public:
    void SetUp() override
    {
        SetStorageMedium(kMediumHost);
        ASSERT_TRUE(RecordingAudioServer::Start());
        ASSERT_TRUE(audioclient::BindAudioServer(ZOVAudio::StreamEndHandler, false));
        ZOVAL_sound_test(0);
        RecordingAudioServer::SetAnswer(0);
        ASSERT_EQ(manager.Initialize(0), 0);
        manager.AddSink(&log);
        RecordingAudioServer::Take();
    }
    void TearDown() override
    {
        manager.RemoveSink(&log);
        manager.Uninitialize();
        ZOVAL_close_stream(0);
        ZOVAL_close_stream(1);
        audioclient::UnbindAudioServer();
        ResetIopForTests();
    }
    // The play ID of the last open of a file, from its request.
    static uint32_t LastOpenPlayId(std::string* name = nullptr)
    {
        uint32_t playId = ~0u;
        for (const AudioRequest& r : RecordingAudioServer::Take()) {
            if ((r.fno & ~0xFu) != kOpenFile) continue;
            std::memcpy(&playId, r.bytes.data() + 4, 4);
            if (name) *name = reinterpret_cast<const char*>(r.bytes.data() + 20);
        }
        return playId;
    }

    CPS2StreamManager manager;
    StreamEventLog log;
};

using Events = std::vector<std::pair<int32_t, uint8_t>>;

TEST_F(PS2StreamManagerTest, RefusesBadVolumesAndChannelsAndChangesNothing)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float volume;
        uint32_t channel;
    };
    for (const Case& c : {Case{1.5f, 0}, Case{-0.1f, 0}, Case{kNaN, 0}, Case{1.0f, 2}}) {
        EXPECT_EQ(manager.LoadStream("music", c.channel, 1, c.volume), 1) << c.volume << " " << c.channel;
        EXPECT_EQ(manager.PlayStream("music", c.channel, 1, c.volume), 1) << c.volume << " " << c.channel;
    }
    EXPECT_TRUE(RecordingAudioServer::Take().empty());
    EXPECT_TRUE(log.events.empty());
    // An idle channel refuses every control.
    EXPECT_EQ(manager.StopStream(0), 1);
    EXPECT_EQ(manager.PauseStream(1), 1);
    EXPECT_EQ(manager.SetStreamVolume(0, 0.5f), 1);
    ASSERT_EQ(manager.PlayStream("music", 0, 1, 1.0f), 0);
    EXPECT_EQ(manager.SetStreamVolume(0, 1.5f), 1);
    EXPECT_EQ(manager.SetStreamVolume(0, kNaN), 1);
    EXPECT_EQ(manager.Reserved(), 2);
}

TEST_F(PS2StreamManagerTest, OpensTheFileTitleWithTheVbxExtension)
{
    ASSERT_EQ(manager.PlayStream("music/Theme01.vbx", 1, 2, 0.5f), 0);
    std::string name;
    LastOpenPlayId(&name);
    EXPECT_EQ(name, "Theme01.VBX");
    // A busy channel refuses another stream.
    EXPECT_EQ(manager.PlayStream("other", 1, 1, 1.0f), 1);
    EXPECT_EQ(manager.LoadStream("other", 1, 1, 1.0f), 1);
    EXPECT_EQ(log.events, (Events{{1, kSoundEventPlaying}}));
}

TEST_F(PS2StreamManagerTest, AStreamThatEndsGivesOneStopAtTheNextOperation)
{
    ASSERT_EQ(manager.PlayStream("music", 0, 1, 1.0f), 0);
    const uint32_t playId = LastOpenPlayId();
    // A notice of another play ID is not this stream's.
    CPS2StreamManager::OnStreamEnd((playId + 1) << 1 | 0);
    manager.Update();
    EXPECT_EQ(log.events, (Events{{0, kSoundEventPlaying}}));
    CPS2StreamManager::OnStreamEnd(playId << 1 | 1);
    manager.Update();
    EXPECT_EQ(log.events.size(), 1u);

    CPS2StreamManager::OnStreamEnd(playId << 1 | 0);
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(manager.PauseStream(0), 1);
    EXPECT_EQ(log.events, (Events{{0, kSoundEventPlaying}, {0, kSoundEventStopped}}));
    manager.Update();
    EXPECT_EQ(log.events.size(), 2u);
    // The channel is free again.
    EXPECT_EQ(manager.PlayStream("music", 0, 1, 1.0f), 0);
}

TEST_F(PS2StreamManagerTest, AStoppedStreamStopsAtOnceAndItsLateEndSendsNothing)
{
    ASSERT_EQ(manager.PlayStream("music", 0, 1, 1.0f), 0);
    const uint32_t playId = LastOpenPlayId();
    EXPECT_EQ(manager.StopStream(0), 0);
    EXPECT_EQ(log.events, (Events{{0, kSoundEventPlaying}, {0, kSoundEventStopped}}));
    CPS2StreamManager::OnStreamEnd(playId << 1 | 0);
    manager.Update();
    EXPECT_EQ(log.events.size(), 2u);
    EXPECT_EQ(manager.StopStream(0), 1);
}

TEST_F(PS2StreamManagerTest, ResumingALoadedStreamStartsItWithItsLoopCountAndVolume)
{
    ASSERT_EQ(manager.LoadStream("voice", 1, 3, 0.5f), 0);
    RecordingAudioServer::Take();
    EXPECT_EQ(manager.ResumeStream(1), 0);
    const std::vector<AudioRequest> sent = RecordingAudioServer::Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(log.events, (Events{{1, kSoundEventPlaying}}));
    uint32_t words[3] = {};
    for (size_t i = 0; i < 3; ++i)
        if (sent[i].bytes.size() >= 4) std::memcpy(&words[i], sent[i].bytes.data(), 4);
    EXPECT_EQ(words[0], 0x1FFF1FFFu);  // the volume 0.5
    EXPECT_EQ(words[1], 3u);           // the loop count
}

TEST_F(PS2StreamManagerTest, ASynchronousLoadGivesUpWaitingAfterFiveSeconds)
{
    // Every reading of the clock moves it 10 ms on.
    static std::atomic<uint64_t> now{0};
    ResetKernelTimer();
    ResetTickCounter();
    SetKernelClockSource([] { return now.fetch_add(10 * 586) + 10 * 586; });
    InstallTickCounter();
    ASSERT_EQ(manager.SetOption(" Synchronous", "true"), 0);
    const auto readyQueries = [] {
        int n = 0;
        for (const AudioRequest& r : RecordingAudioServer::Take()) n += (r.fno & ~0xFu) == kIsStreamReady;
        return n;
    };
    // Never ready: the load gives up after 5000 ms and still succeeds.
    const uint64_t before = now;
    EXPECT_EQ(manager.LoadStream("voice", 1, 1, 1.0f), 0);
    const double waitedMs = double(now - before) / 586.0;
    EXPECT_GE(waitedMs, 5000.0);
    EXPECT_LT(waitedMs, 5100.0);
    EXPECT_GT(readyQueries(), 1);
    ResetKernelTimer();
    ResetTickCounter();
}

}  // namespace

// The manager over the real module, on a disc of its own: a stream whose
// disc reads fail from its open on ends with one stop, so a caller waiting
// for the channel goes on.
TEST(PS2StreamManagerOverModule, ADiscStreamWhoseReadsKeepFailingEndsWithOneStop)
{
    TempDir disc("zov-stream-disc");
    std::vector<uint8_t> music;
    {
        std::ifstream in(SourceDir() / "data/disc/ZOVRNM/SOUND/MUSIC.VBX", std::ios::binary);
        music.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(music.empty());
    disc.WriteFile("ZOVRNM/MUSIC.VBX", music);
    for (const char* file : {"LIBSD.IRX", "SDRDRV.IRX", "ZOVAUDIO.IRX"}) {
        std::ifstream in(SourceDir() / "data/disc/ZOVRNM/SYS" / file, std::ios::binary);
        disc.WriteFile(std::string("ZOVRNM/SYS/") + file,
                       std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    std::string error;
    ASSERT_TRUE(WriteDiscIndex(disc.Path(), &error)) << error;
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    UseSteppedSoundClock();
    SetDiscRoot(disc.Path());
    UnloadCDIndex();
    SetStorageMedium(kMediumCD);
    audioclient::UnbindAudioServer();
    ZOVAL_sound_test(0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr), 0);
    {
        CSoundClockRunner clock;
        ASSERT_EQ(ZOVAL_init(), 0);
    }
    uint32_t sector = 0, length = 0;
    ASSERT_EQ(FindCDFile("MUSIC.VBX", sector, length), 0);  // the index is read before the drive fails
    {
        CPS2StreamManager manager;
        StreamEventLog log;
        ASSERT_EQ(manager.Initialize(0), 0);
        manager.AddSink(&log);
        CdFailNextReads(100000);
        {
            CSoundClockRunner clock;
            ASSERT_EQ(manager.PlayStream("music", 0, 1, 1.0f), 0);
        }
        // How much sound time the module's retries take depends on how far
        // the clock ran during the calls above, so step until the stop
        // comes, within a bound.
        const auto stops = [&log] {
            return std::count(log.events.begin(), log.events.end(), std::make_pair(int32_t(0), uint8_t(kSoundEventStopped)));
        };
        for (int step = 0; step < 100 && stops() == 0; ++step) {
            StepSound(100);
            CSoundClockRunner clock;
            manager.Update();
        }
        CdFailNextReads(0);
        {
            CSoundClockRunner clock;
            manager.Update();
            manager.Update();
        }
        EXPECT_EQ(stops(), 1);
        // The channel takes the next stream.
        {
            CSoundClockRunner clock;
            EXPECT_EQ(manager.PlayStream("music", 0, 1, 1.0f), 0);
            manager.StopStream(0);
        }
        manager.RemoveSink(&log);
        CSoundClockRunner clock;
        manager.Uninitialize();
        ZOVAL_shutdown();
    }
    CdFailNextReads(0);
    UnloadCDIndex();
    SetStorageMedium(kMediumHost);
    audioclient::UnbindAudioServer();
    ResetIopForTests();
}

// Items of a stream pack that the sound processor could not play are
// refused, named with their pack, before any open.
TEST(PS2StreamManagerItems, AnItemThatIsNoStreamFileIsRefusedWithItsReason)
{
    PackHostFixture packs;
    std::string vbx(128, '\0');
    vbx.replace(0, 4, "VBMX");
    std::string vag(48, '\0');
    vag.replace(0, 4, "VAGp");
    packs.WritePack("streams.pak", {{"music.vbx", vbx},
                                    {"line.vbx", vag},
                                    {"empty.vbx", ""},
                                    {"junk.vbx", std::string("\x13\xfe\x88Zq\x01\x7f\x90", 8) + std::string(200, 'x')},
                                    {"short.vbx", "VBMX" + std::string(20, '\0')}});
    EnlistStorageClasses();
    RegisterStaticClasses();
    SetStorageMedium(kMediumHost);
    CResourceManager resources(0);
    GetClassManager()->RegisterObject("ResMgr", &resources);
    std::string name;
    {
        CaptureStdout quiet;  // the kinds of the items have no generators here
        ASSERT_EQ(resources.LoadPackage("streams.pak", name, 0), 0);
    }
    CResPackageRecord* record = resources.FindPackage(name);
    ASSERT_TRUE(record && record->pPackage);
    const struct {
        const char* item;
        const char* wrong;  // null: playable
    } cases[] = {
        {"music.vbx", nullptr},
        {"line.vbx", nullptr},
        {"empty.vbx", "it is empty"},
        {"junk.vbx", "its header is neither a VBX nor a VAG file's"},
        {"short.vbx", "it ends inside its header"},
    };
    for (const auto& c : cases) {
        CPackageItemInfo info;
        ASSERT_EQ(record->pPackage->GetItemInfo(c.item, info), 0) << c.item;
        CLogRecorder log;
        EXPECT_EQ(CPS2StreamManager::IsPlayableStreamItem(*record->pPackage, c.item, info.length), c.wrong == nullptr)
            << c.item;
        if (c.wrong) {
            EXPECT_TRUE(log.Has(kLogError, std::string("Stream item \"") + c.item + "\" in ")) << c.item;
            EXPECT_TRUE(log.Has(kLogError, std::string("streams.pak")) && log.Has(kLogError, c.wrong)) << c.item;
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.item;
        }
    }
    GetClassManager()->UnregisterObject("ResMgr");
}
