#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/Slave.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "support/IopJob.h"
#include "support/StreamNotices.h"
#include "support/SoundClock.h"

namespace {

using namespace zovaudio;

class AudioSlave : public testing::Test {
public:
    void SetUp() override
    {
        UseSteppedSoundClock();
        ASSERT_EQ(InitModuleState(), 0);
        iop::iop_sema_t param;
        param.initial = 1;
        giSwitchSema = iop::CreateSema(&param);
        for (uint32_t c = 0; c < 2; ++c) {
            gStream[c].mulSpuBuffL = 0x5010 + c * 0x10000;
            gStream[c].mulSpuBuffR = 0xD010 + c * 0x10000;
            gStream[c].mulStartPauseAddr = gStream[c].mulSpuBuffL;
        }
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        InitModuleState();
        ResetIopForTests();
    }
    // Runs fn on the stream thread's priority, stepping sound time while it
    // sleeps.
    static void OnStreamThread(const std::function<void()>& fn)
    {
        auto job = StartOnIop(fn, 28);
        for (int i = 0; i < 100 && !job->Done(); ++i) {
            ASSERT_TRUE(iop::WaitIopIdle());
            if (!job->Done()) StepSound(1);
        }
        job->Wait();
    }
    static uint16_t Param(uint32_t core, int32_t voice, uint32_t reg)
    {
        return iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(int32_t(core), voice, reg)));
    }
    static uint32_t Addr(uint32_t core, int32_t voice, uint32_t reg)
    {
        return iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(int32_t(core), voice, reg)));
    }
};

TEST_F(AudioSlave, VolumeWordIsSplitAcrossTheVoicesUnlessReadyOrPaused)
{
    gDebugLevel = kDebugVolume;
    __slv_SetStreamVolume(1, 0x10002000, true);
    EXPECT_EQ(Param(1, 22, iop::SD_VP_VOLL), 0x1000);
    EXPECT_EQ(Param(1, 22, iop::SD_VP_VOLR), 0);
    EXPECT_EQ(Param(1, 23, iop::SD_VP_VOLL), 0);
    EXPECT_EQ(Param(1, 23, iop::SD_VP_VOLR), 0x2000);
    const struct {
        uint32_t state;
        const char* line;
    } held[] = {{STREAM_MODE_READY, "STATE: STREAM_MODE_READY DO NOT ADJUST VOLUME: 3fff3fff\n"},
                {STREAM_MODE_PAUSED | STREAM_MODE_PLAY, "STATE: STREAM_MODE_PAUSED DO NOT ADJUST VOLUME: 3fff3fff\n"}};
    for (const auto& h : held) {
        gStream[1].mulStreamState = h.state;
        __slv_SetStreamVolume(1, 0x3FFF3FFF, true);
        EXPECT_EQ(gStream[1].mulCurrentVOLLR, 0x3FFF3FFFu);
        EXPECT_EQ(Param(1, 22, iop::SD_VP_VOLL), 0x1000);
        EXPECT_EQ(iop::TakeIopConsole(), h.line);
    }
    __slv_SetStreamVolume(1, 0, true);  // silence always goes out
    EXPECT_EQ(Param(1, 22, iop::SD_VP_VOLL), 0);
    EXPECT_EQ(Param(1, 23, iop::SD_VP_VOLR), 0);
    __slv_SetStreamVolume(0, 0x3FFF3FFF, false);
    EXPECT_EQ(Param(0, 22, iop::SD_VP_VOLL), 0);
}

TEST_F(AudioSlave, StartPauseAndResumeMoveTheVoicesTogether)
{
    gStream[1].mulCurrentVOLLR = 0x3FFF3FFF;
    for (int32_t voice : {22, 23}) iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(1, voice, iop::SD_VP_PITCH)), 0x1000);
    int32_t started = -1;
    OnStreamThread([&] { started = __slv_StreamStart(1); });
    EXPECT_EQ(started, 0);
    EXPECT_EQ(gStream[1].mulInactiveSpuBuffer, 1u);
    EXPECT_EQ(Addr(1, 22, iop::SD_VA_SSA), 0x15010u);
    EXPECT_EQ(Addr(1, 23, iop::SD_VA_SSA), 0x1D010u);
    EXPECT_EQ(Param(1, 22, iop::SD_VP_ENVX), 0x7FFF);
    EXPECT_EQ(Param(1, 23, iop::SD_VP_VOLR), 0x3FFF);
    gStream[1].mulStreamState = STREAM_MODE_PLAY;
    gStream[1].mbStreamStartedPlayback = 1;
    StepSound(5);
    OnStreamThread([] { __slv_StreamPause(1); });
    gStream[1].mulStreamState |= STREAM_MODE_PAUSED;
    const uint32_t paused = gStream[1].mulStartPauseAddr;
    EXPECT_GT(paused, 0x15010u);
    EXPECT_EQ(Param(1, 22, iop::SD_VP_VOLL), 0);
    EXPECT_EQ(gPausedInterrupt[1], 1u);
    uint32_t more = 99;
    OnStreamThread([&] { more = __slv_MainLoop_SlaveCmdResume(1); });
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(gStream[1].mulStreamState, STREAM_MODE_PLAY);
    EXPECT_EQ(gPausedInterrupt[1], 0u);
    EXPECT_EQ(Param(1, 22, iop::SD_VP_VOLL), 0x3FFF);
    EXPECT_EQ(Addr(1, 23, iop::SD_VA_NAX) - Addr(1, 22, iop::SD_VA_NAX), 0x8000u);
    OnStreamThread([] { __slv_StreamStop(1); });
    EXPECT_EQ(Param(1, 22, iop::SD_VP_ENVX), 0);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioSlave, ResumeOfAStreamNeverStartedAsksForTheStart)
{
    gStream[0].mulStreamState = STREAM_MODE_PAUSED | STREAM_MODE_FINISHEDREADING;
    uint32_t more = 0;
    OnStreamThread([&] { more = __slv_MainLoop_SlaveCmdResume(0); });
    EXPECT_EQ(more, uint32_t(SLAVE_CMD_START));
    EXPECT_EQ(gStream[0].mulStreamState, STREAM_MODE_FINISHEDREADING | STREAM_MODE_READY);
    gStream[0].mulStreamState = STREAM_MODE_IDLE;
    OnStreamThread([&] { more = __slv_MainLoop_SlaveCmdResume(0); });
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: STREAM_MODE_IDLE: RESUME WHAT?\n");
}

TEST_F(AudioSlave, PositionCountsInterruptsAddressAndOpeningOffset)
{
    StreamChannel& s = gStream[1];
    const struct {
        uint32_t tracks, ticks, pauseOffset, byteOffset, position;
    } cases[] = {
        {1, 0, 0x100, 0, 0x100},
        {2, 5, 0x1000, 0, 2 * (2 * 0x8000 + 0x1000)},
        {2, 5, 0x1000, 0x9000, 2 * (2 * 0x8000 + 0x1000) + 0x8000},
        {1, 2, 0, 0x3FFF, 0x8000},
        {0, 4, 0x10, 0x9000, 0},
    };
    for (const auto& c : cases) {
        s.mStreamData.mulNumChannels = c.tracks;
        s.mulIRQTicks = c.ticks;
        s.mulStreamState = STREAM_MODE_PAUSED;
        s.mulStartPauseAddr = s.mulSpuBuffL + c.pauseOffset;
        s.mulStartByteOffset = c.byteOffset;
        EXPECT_EQ(slv_GetStreamPosition(1), c.position) << c.tracks << " " << c.byteOffset;
    }
    // Playing: the left voice's current address counts.
    s.mulStreamState = STREAM_MODE_PLAY;
    s.mStreamData.mulNumChannels = 1;
    s.mulIRQTicks = 0;
    s.mulStartByteOffset = 0;
    iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(1, 22, iop::SD_VA_NAX)), 0x15810);
    EXPECT_EQ(slv_GetStreamPosition(1), 0x800u);
    EXPECT_EQ(slv_GetStreamPosition(2), 0u);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: GetStreamPosition  ulChannel > MAX_CHANNEL_ID\n");
}

TEST_F(AudioSlave, ChannelInitialisationSilencesTheVoicesAndKeepsTheQueue)
{
    StreamChannel& s = gStream[1];
    s.miFd = 4;
    s.mulLoopCount = 3;
    s.mulIRQTicks = 9;
    s.mulFinalSpuHalfIdx = 2;
    s.mulCurrentVOLLR = 0x3FFF3FFF;
    s.mStreamData.mulNumChannels = 2;
    s.mVagHdr[1].ulDataSize = 100;
    s.mulCommandQueue = SLAVE_CMD_START;  // the queue belongs to the server thread
    s.mulSpuBuffL = 0;
    iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(1, 23, iop::SD_VP_VOLR)), 0x1234);
    EXPECT_EQ(__slv_InitializeChannel(1), 0);
    EXPECT_EQ(s.miFd, -1);
    EXPECT_EQ(s.mulLoopCount, 1u);
    EXPECT_EQ(s.mulIRQTicks, 0u);
    EXPECT_EQ(s.mulFinalSpuHalfIdx, 7u);
    EXPECT_EQ(s.mulCurrentVOLLR, 0u);
    EXPECT_EQ(s.mulSpuBuffL, 0x15010u);
    EXPECT_EQ(s.mulSpuBuffR, 0x1D010u);
    EXPECT_EQ(s.mulStartPauseAddr, 0x15010u);
    EXPECT_EQ(s.mStreamData.mulNumChannels, 0u);
    EXPECT_EQ(s.mVagHdr[1].ulDataSize, 0u);
    EXPECT_EQ(s.mulCommandQueue, uint32_t(SLAVE_CMD_START));
    for (int32_t voice : {22, 23}) {
        EXPECT_EQ(Param(1, voice, iop::SD_VP_VOLR), 0);
        EXPECT_EQ(Param(1, voice, iop::SD_VP_PITCH), 0x3FFF);
        EXPECT_EQ(Addr(1, voice, iop::SD_VA_SSA), 0x5000u);
        EXPECT_EQ(Addr(1, voice, iop::SD_VA_LSAX), 0x5000u);
    }
    EXPECT_EQ(__slv_InitializeChannel(2), 1);
    EXPECT_EQ(iop::TakeIopConsole(), "could not initialize stream ch:2\n");
}

TEST_F(AudioSlave, TerminateSendsOneNoticeOnlyForAStreamThatWasGoing)
{
    StreamNotices notices;
    iop::iop_sema_t param;
    param.initial = 0;
    giSwapSema[1] = iop::CreateSema(&param);
    giSwapSema[0] = iop::CreateSema(&param);
    gStream[1].mulCurrentVOLLR = 0x3FFF3FFF;
    OnStreamThread([] { __slv_StreamStart(1); });
    EXPECT_EQ(Param(1, 22, iop::SD_VP_ENVX), 0x7FFF);
    gStream[1].mulStreamState = STREAM_MODE_PLAY;
    gStream[1].mulStreamPlayID[1] = 9;
    iop::SignalSema(giSwapSema[1]);
    OnStreamThread([] { __slv_Terminate(1); });
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{1 | 9u << 1});
    EXPECT_EQ(Param(1, 22, iop::SD_VP_ENVX), 0);
    EXPECT_EQ(Param(1, 22, iop::SD_VP_PITCH), 0x3FFF);  // initialised
    EXPECT_EQ(gStream[1].mulStreamState, STREAM_MODE_IDLE);
    EXPECT_EQ(iop::PollSema(giSwapSema[1]), iop::KE_SEMA_ZERO);
    // Again on the idle channel: nothing more is sent.
    OnStreamThread([] { __slv_Terminate(1); });
    // A failed stream ends with its notice too: the program cannot tell it
    // from an end, and may be waiting for it.
    gStream[0].mulStreamState = STREAM_MODE_READY;
    gStream[0].mulStreamPlayID[1] = 4;
    OnStreamThread([] { Error_TerminateStreamSendErrorToEE(0); });
    EXPECT_EQ(gStream[0].mulStreamState, STREAM_MODE_IDLE);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{4u << 1});
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: time to terminate the stream: 0\n");
}

TEST_F(AudioSlave, RepositioningQueuesAReopenOfTheSameStream)
{
    iop::iop_sema_t param;
    param.initial = 0;
    gStream[0].miIdleSema = iop::CreateSema(&param);
    param.initial = 1;
    gStream[0].miCmdQueueSema = iop::CreateSema(&param);
    StreamChannel& s = gStream[0];
    const auto set = [](uint32_t position) {
        int32_t result = -9;
        RunOnIop([&] { result = slv_SetStreamPosition(0, position); }, 26);
        return result;
    };
    // Nothing open, on either device.
    s.mulStreamDevice = 0;
    EXPECT_EQ(set(100), 1);
    s.mulStreamDevice = 1;
    EXPECT_EQ(set(100), 1);
    EXPECT_EQ(iop::TakeIopConsole(), "slv_SetStreamPosition: No stream open\nslv_SetStreamPosition: No stream open\n");

    // A disc stream: in range reopens at the byte offset and starts it.
    s.mulStreamDevice = 0;
    s.mulStartLsn = 300;
    s.mulFileSize = 0x30000;
    s.mulStreamPlayID[1] = 12;
    s.mulCurrentVOLLR = 0x1000100;
    s.mulLoopCount = 2;
    s.mulStreamState = STREAM_MODE_PLAY;
    EXPECT_EQ(set(0x31000), 1);
    EXPECT_EQ(iop::TakeIopConsole(),
              "slv_SetStreamPosition: position out of range\nStreamFileSize: 196608 bytes Position: 200704\n");
    EXPECT_EQ(s.mulCommandQueue, 0u);
    EXPECT_EQ(set(0x8000), 0);
    EXPECT_EQ(s.mulCommandQueue, uint32_t(SLAVE_CMD_OPEN_DIRECT));
    EXPECT_EQ(s.mulTempStartLsn[0], 300u);
    EXPECT_EQ(s.mulTempStartByteOffset[0], 0x8000u);
    EXPECT_EQ(s.mulStreamPlayID[0], 12u);
    EXPECT_EQ(s.mulSetVolume[0], 0x1000100u);
    EXPECT_EQ(s.mulSetLoopCount[0], 2u);
    EXPECT_EQ(s.mulTempStartit[0], 1u);

    // A paused host stream reopens paused.
    s.mulCommandQueue = 0;
    s.mulStreamDevice = 1;
    std::snprintf(s.mucFileName[1], sizeof s.mucFileName[1], "%s", "SPEECH.VBX");
    s.mulStreamState = STREAM_MODE_PLAY | STREAM_MODE_PAUSED;
    EXPECT_EQ(set(0x4000), 0);
    EXPECT_EQ(s.mulCommandQueue, uint32_t(SLAVE_CMD_OPEN));
    EXPECT_STREQ(s.mucFileName[0], "SPEECH.VBX");
    EXPECT_EQ(s.mulTempStartit[0], 0u);
    EXPECT_NE(s.mulStreamState & STREAM_MODE_PAUSED, 0u);
    EXPECT_EQ(iop::TakeIopConsole(), "");
    EXPECT_EQ(slv_SetStreamPosition(2, 0), 1);
}

TEST_F(AudioSlave, SampleRateAndChannelCount)
{
    gStream[1].mVagHdr[0].ulSampleRate = 22050;
    EXPECT_EQ(slv_GetStreamSRate(1), 22050u);
    EXPECT_EQ(slv_GetStreamSRate(2), 0u);
    EXPECT_EQ(sld_GetStreamNumChannels(1), 2u);
    EXPECT_EQ(iop::TakeIopConsole(), "__slv_CdReadBuffer  ulChannel > MAX_CHANNEL_ID\n");
}

}  // namespace
