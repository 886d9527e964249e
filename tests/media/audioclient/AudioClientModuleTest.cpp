#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/ProgramClasses.h"
#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/StreamEndNotices.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/LibSdr.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "soundtool/SoundFiles.h"
#include "soundtool/SoundToolIo.h"
#include "support/CaptureStdout.h"
#include "support/IopJob.h"
#include "support/SkipPolicy.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"

namespace {

// The client over the real module on the sample disc, as the boot leaves
// them: libsd, the sound driver and ZOVAUDIO loaded, sound time stepped.
class AudioClientOverModule : public testing::Test {
public:
    void SetUp() override
    {
        EnlistPlatformSoundClasses();
        EnlistIopAudioClasses();
        UseSteppedSoundClock();
        SetDiscRoot(SourceDir() / "data/disc");
        audioclient::UnbindAudioServer();
        ZOVAL_sound_test(0);  // unbound: only the client's level changes
        g_notices.clear();
    }
    void TearDown() override
    {
        SetSdRemoteInitFailure(false);
        audioclient::UnbindAudioServer();
        iop::StopSoundCapture();
        ResetIopForTests();
    }
    static void Load(bool audioModule = true)
    {
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
        if (audioModule) {
            ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr), 0);
        }
    }
    static int32_t Init()
    {
        CSoundClockRunner clock;
        return ZOVAL_init();
    }
    static sceCdlFILE Find(const char* name)
    {
        sceCdlFILE file{};
        EXPECT_EQ(sceCdSearchFile(&file, name), 1) << name;
        return file;
    }
    static uint16_t VoiceParam(int32_t core, int32_t voice, uint32_t reg)
    {
        return iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(core, voice, reg)));
    }
};

TEST_F(AudioClientOverModule, InitSetsUpTheSoundProcessorQuietly)
{
    Load();
    CaptureStdout out;
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(out.Take(), "");
    for (int32_t core = 0; core < 2; ++core) {
        SCOPED_TRACE(core);
        EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SD_P_MVOLL | core)), 0x3AFF);
        EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SD_P_MVOLR | core)), 0x3AFF);
        EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SD_P_EVOLL | core)), 0);
        EXPECT_EQ(iop::sceSdGetAddr(uint16_t(iop::SD_A_EEA | core)), core == 0 ? 0x1FFFFFu : 0x1DFFFFu);
        EXPECT_EQ(iop::sceSdGetCoreAttr(uint16_t(iop::SD_C_EFFECT_ENABLE | core)), 1);
        for (int32_t voice : {0, 21}) {
            EXPECT_EQ(VoiceParam(core, voice, iop::SD_VP_ADSR1), 0x030F);
            EXPECT_EQ(VoiceParam(core, voice, iop::SD_VP_ADSR2), 0x5FEA);
        }
        for (int32_t voice : {22, 23}) {
            EXPECT_EQ(VoiceParam(core, voice, iop::SD_VP_ADSR1), core == 0 ? 0x03AF : 0x2CAF);
            EXPECT_EQ(VoiceParam(core, voice, iop::SD_VP_ADSR2), 0x5FE1);
        }
    }
    std::vector<uint32_t> all(44);
    for (uint32_t i = 0; i < 44; ++i) all[i] = i;
    EXPECT_EQ(gZOVAudio.FreeVoices(), all);
    EXPECT_EQ(gZOVAudio.Handle(43).mulStatus, uint32_t(SMP_FREE));
    EXPECT_EQ(gZOVAudio.Voice(7).mulStartAddress, 0x25010u);
    ASSERT_NE(gZOVAudio.VoicePacket(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gZOVAudio.VoicePacket()) % 64, 0u);
    EXPECT_EQ(ZOVAL_shutdown(), 0);
    EXPECT_EQ(gZOVAudio.VoicePacket(), nullptr);
}

TEST_F(AudioClientOverModule, InitFailsWithoutTheDriverTheStartUpOrTheModule)
{
    Load();
    SetSdRemoteInitFailure(true);
    EXPECT_EQ(Init(), 1);
    SetSdRemoteInitFailure(false);
    ASSERT_EQ(Init(), 0);
    // The module's second start-up is refused.
    EXPECT_EQ(Init(), 1);
    ZOVAL_shutdown();
    ResetIopForTests();
    audioclient::UnbindAudioServer();
    Load(false);
    EXPECT_FALSE(iop::IsIopModuleResident("ZOVAUDIO"));
    EXPECT_EQ(Init(), 1);
}

TEST_F(AudioClientOverModule, MusicStreamsBySectorsAndItsCloseSendsOneNotice)
{
    Load();
    ASSERT_EQ(Init(), 0);
    const sceCdlFILE music = Find("\\ZOVRNM\\SOUND\\MUSIC.VBX;1");
    iop::StartSoundCapture();
    ASSERT_EQ(ZOVAL_open_stream_sectors(music.lsn, music.size, 0, 9, 1, KeepNotice, 1, 0, 1.0f), 0);
    StepSound(400);
    const std::vector<int16_t> mix = iop::TakeSoundMix();
    EXPECT_GT(std::count_if(mix.begin(), mix.end(), [](int16_t s) { return s > 1000 || s < -1000; }), 1000);
    ZOVAL_close_stream(0);
    StepSound(100);
    WaitEeInterruptsIdle();
    EXPECT_EQ(g_notices, std::vector<uint32_t>{9u << 1});
    StepSound(200);
    WaitEeInterruptsIdle();
    EXPECT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioClientOverModule, OneShotDialogueStreamSendsItsNoticeWhenItEnds)
{
    Load();
    ASSERT_EQ(Init(), 0);
    const sceCdlFILE beep = Find("\\ZOVRNM\\SOUND\\BEEP.VAG;1");
    ASSERT_EQ(ZOVAL_open_stream_sectors(beep.lsn, beep.size, 1, 21, 1, KeepNotice, 1, 0, 1.0f), 1);
    StepSound(1500);
    WaitEeInterruptsIdle();
    EXPECT_EQ(g_notices, std::vector<uint32_t>{1u | 21u << 1});
    EXPECT_EQ(ZOVAL_is_stream_ready(1), 0);
}

TEST_F(AudioClientOverModule, DriveRequestWaitsWhileAStreamThreadHoldsTheDrive)
{
    Load();
    ASSERT_EQ(Init(), 0);
    RunOnIop([] { zovaudio::StreamIoRequestCD(); }, 28);
    std::atomic<bool> done{false};
    std::thread program([&] {
        EXPECT_EQ(ZOVAL_request_cd(), 1);
        done = true;
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(iop::WaitIopIdle());
        std::this_thread::yield();
    }
    EXPECT_FALSE(done);
    RunOnIop([] { zovaudio::StreamIoReturnCD(); }, 28);
    program.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(ZOVAL_return_cd(), 1);
}

}  // namespace

namespace {

std::vector<uint32_t> g_endedHandles;
int32_t KeepEndedHandle(uint32_t handle)
{
    g_endedHandles.push_back(handle);
    return 0;
}

std::vector<uint8_t> ReadPackSound(const char* file)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(soundtool::ReadInputFile((SourceDir() / "data/packs/base/sound" / file).string(), bytes, &error))
        << error;
    return bytes;
}

// Where `part` first appears whole in `whole`, or npos.
size_t FindRun(const std::vector<int16_t>& whole, const std::vector<int16_t>& part)
{
    if (part.empty() || whole.size() < part.size()) return std::string::npos;
    for (size_t at = 0; at + part.size() <= whole.size(); ++at)
        if (std::equal(part.begin(), part.end(), whole.begin() + long(at))) return at;
    return std::string::npos;
}

// Samples through the real module: the sample disc's pack sounds.
class SamplesOverModule : public AudioClientOverModule {
public:
    void SetUp() override
    {
        AudioClientOverModule::SetUp();
        if (!std::filesystem::exists(SourceDir() / "data/packs/base/sound/beep.vbx"))
            ZOV_SKIP_OR_FAIL_IN_CI() << "make disc has not made the pack's sounds";
        Load();
        ASSERT_EQ(Init(), 0);
        g_endedHandles.clear();
    }
    void TearDown() override
    {
        {
            CSoundClockRunner clock;
            ZOVAL_shutdown();
        }
        AudioClientOverModule::TearDown();
    }
    static int32_t Attach(uint32_t handle, const char* name, const std::vector<uint8_t>& image, uint8_t startNow)
    {
        CSoundClockRunner clock;
        return ZOVAL_set_sample_file(handle, image.data(), image.size(), 5, name, 1, KeepEndedHandle, startNow, 1, 1.0f,
                                     0.0f, 1.0f);
    }
    static int32_t Serve()
    {
        CSoundClockRunner clock;
        return ZOVAL_serve();
    }
};

TEST_F(SamplesOverModule, OneShotSoundsOnItsVoiceThenEndsAndIsPurged)
{
    const std::vector<uint8_t> beep = ReadPackSound("beep.vbx");
    soundtool::VagFile vag;
    std::string error;
    ASSERT_TRUE(soundtool::ParseVag(beep, vag, &error)) << error;
    const std::vector<int16_t> decoded = soundtool::DecodeAdpcm(vag.data);
    iop::StartSoundCapture();
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "beep.vbx", beep, 1), 1);
    EXPECT_EQ(ZOVAL_get_sample_status(0), uint32_t(SMP_PLAYING));
    // The first sample's data in sound memory is the VAG's, after its header.
    std::vector<uint8_t> placed(vag.data.size());
    ASSERT_TRUE(iop::ReadSoundMemory(0x25010, placed.data(), uint32_t(placed.size())));
    EXPECT_EQ(placed, vag.data);
    StepSound(400);
    const std::vector<int16_t> tap = iop::TakeVoiceTap(0, 0);
    EXPECT_NE(FindRun(tap, decoded), std::string::npos);
    EXPECT_TRUE(g_endedHandles.empty());
    ASSERT_EQ(Serve(), 0);
    EXPECT_EQ(g_endedHandles, std::vector<uint32_t>{0});
    EXPECT_EQ(ZOVAL_get_sample_status(0), uint32_t(SMP_DONE));
    EXPECT_EQ(ZOVAL_is_sample_loaded("beep.vbx"), 0);
    EXPECT_EQ(gZOVAudio.FreeVoices().size(), 44u);
}

TEST_F(SamplesOverModule, ASampleKilledBeforeItStartedIsStillPurged)
{
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "hum.vbx", ReadPackSound("hum.vbx"), 0), 1);
    ZOVAL_kill_sample(0);
    ASSERT_EQ(Serve(), 0);
    StepSound(2);
    ASSERT_EQ(Serve(), 0);
    EXPECT_EQ(g_endedHandles, std::vector<uint32_t>{0});
    EXPECT_EQ(ZOVAL_is_sample_loaded("hum.vbx"), 0);
    EXPECT_TRUE(gZOVAudio.Samples().empty());
}

TEST_F(SamplesOverModule, TwoChannelSampleDeinterleavesIntoSoundMemory)
{
    const std::vector<uint8_t> chord = ReadPackSound("chord.vbx");
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "chord.vbx", chord, 0), 1);
    const SpuSound& s = *gZOVAudio.Samples().at(0);
    ASSERT_EQ(s.mulChannels, 2u);
    ASSERT_EQ(s.mulInterleave, 0x800u);
    // Channel 1 from file offset 0x80 + 0x800 + 48, one interleave block in two.
    std::vector<uint8_t> expected;
    uint32_t at = 0x80 + 0x800 + 48, left = s.mulChannelSize[1], segment = std::min<uint32_t>(0x800 - 48, left);
    while (left > 0) {
        ASSERT_LE(at + segment, chord.size());
        expected.insert(expected.end(), chord.begin() + at, chord.begin() + at + segment);
        at += segment + 0x800;
        left -= segment;
        segment = std::min<uint32_t>(0x800, left);
    }
    std::vector<uint8_t> placed(s.mulChannelSize[1]);
    ASSERT_TRUE(iop::ReadSoundMemory(s.mulChannelAddress[1], placed.data(), uint32_t(placed.size())));
    EXPECT_EQ(s.mulChannelAddress[1], s.mulAddress + s.mulChannelSize[0]);
    EXPECT_EQ(placed, expected);
}

TEST_F(SamplesOverModule, ShutdownLeavesNoVoiceSoundingAndNoRecord)
{
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(ZOVAL_alloc_handle(), 1);
    ASSERT_EQ(Attach(0, "hum.vbx", ReadPackSound("hum.vbx"), 1), 1);
    ASSERT_EQ(Attach(1, "beep.vbx", ReadPackSound("beep.vbx"), 1), 1);
    iop::StartSoundCapture();
    StepSound(50);
    std::vector<int16_t> mix = iop::TakeSoundMix();
    EXPECT_TRUE(std::any_of(mix.begin(), mix.end(), [](int16_t v) { return v != 0; }));
    {
        CSoundClockRunner clock;
        EXPECT_EQ(ZOVAL_shutdown(), 0);
    }
    EXPECT_TRUE(gZOVAudio.Samples().empty());
    EXPECT_TRUE(gZOVAudio.ActiveHandles().empty());
    StepSound(20);
    iop::TakeSoundMix();
    StepSound(50);
    mix = iop::TakeSoundMix();
    EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](int16_t v) { return v == 0; }));
    ASSERT_EQ(Init(), 1);  // the module refuses a second start-up; the packet is back
}

TEST_F(SamplesOverModule, TwentyFourKilohertzToneInterpolatesAcrossBlocks)
{
    // A tone recorded at 24 kHz plays at pitch 0x800: every other output
    // sample lies halfway between two decoded samples, block edges included.
    std::vector<int16_t> pcm(28 * 40);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::lround(10000.0 * std::sin(2.0 * M_PI * i / 37.0)));
    soundtool::VagOptions options;
    const std::vector<uint8_t> vag = soundtool::MakeVag(pcm, 24000, options);
    soundtool::VagFile parsed;
    std::string error;
    ASSERT_TRUE(soundtool::ParseVag(vag, parsed, &error)) << error;
    const std::vector<int16_t> decoded = soundtool::DecodeAdpcm(parsed.data);
    iop::StartSoundCapture();
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "tone", vag, 1), 1);
    ASSERT_EQ(gZOVAudio.Voice(0).mulPitchWord, 0x800u);
    StepSound(100);
    const std::vector<int16_t> tap = iop::TakeVoiceTap(0, 0);
    std::vector<int16_t> expected;
    for (size_t k = 0; k + 1 < pcm.size(); ++k) {
        expected.push_back(decoded[k]);
        expected.push_back(int16_t(decoded[k] + (((decoded[k + 1] - decoded[k]) * 0x800) >> 12)));
    }
    EXPECT_NE(FindRun(tap, expected), std::string::npos);
}

}  // namespace
