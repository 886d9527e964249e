#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/ProgramClasses.h"
#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "media/audioclient/AudioRpc.h"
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
#include "support/CaptureStdout.h"
#include "support/IopJob.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"

namespace {

std::vector<uint32_t> g_notices;
void KeepNotice(uint32_t word) { g_notices.push_back(word); }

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
