#include <gtest/gtest.h>

#include <string>

#include "iop/audio/Debug.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "support/IopJob.h"
#include "support/StreamNotices.h"

namespace {

using namespace zovaudio;

class AudioSlaveDriver : public testing::Test {
public:
    void SetUp() override
    {
        ResetStreamChannels();
        ResetSlaveDriver();
        for (StreamChannel& s : gStream) {
            iop::iop_sema_t param;
            param.initial = 0;
            param.max = 1;
            s.miIdleSema = iop::CreateSema(&param);
            param.initial = 1;
            s.miCmdQueueSema = iop::CreateSema(&param);
        }
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        gDebugLevel = 0;
        ResetStreamChannels();
        ResetSlaveDriver();
        ResetIopForTests();
    }
    // As the server thread calls it.
    static int32_t Give(uint32_t channel, uint32_t task, uintptr_t argument = 0)
    {
        int32_t result = -99;
        RunOnIop([&] { result = sld_GiveSlaveTask(channel, task, argument); }, 26);
        return result;
    }
    static uint32_t Handoff(uint32_t channel)
    {
        uint32_t queue = 0;
        RunOnIop([&] { queue = __slv_HandoffCommandQueue(channel); }, 28);
        return queue;
    }
};

TEST_F(AudioSlaveDriver, QueueRulesForPauseResumeAndTerminate)
{
    EXPECT_EQ(Give(0, SLAVE_CMD_PAUSE), 0);
    EXPECT_EQ(Give(0, SLAVE_CMD_RESUME), 0);
    EXPECT_EQ(gStream[0].mulCommandQueue, SLAVE_CMD_RESUME);
    EXPECT_EQ(Give(0, SLAVE_CMD_PAUSE), 0);
    EXPECT_EQ(gStream[0].mulCommandQueue, SLAVE_CMD_PAUSE);
    EXPECT_EQ(Give(0, SLAVE_CMD_START), 0);
    EXPECT_EQ(Give(0, SLAVE_CMD_TERMINATE), 0);
    EXPECT_EQ(gStream[0].mulCommandQueue, SLAVE_CMD_TERMINATE);
    // Each request woke the stream thread; the idle semaphore counts at most 1.
    EXPECT_EQ(iop::PollSema(gStream[0].miIdleSema), iop::KE_OK);
    EXPECT_EQ(gStream[1].mulCommandQueue, 0u);
    EXPECT_EQ(iop::PollSema(gStream[1].miIdleSema), iop::KE_SEMA_ZERO);
    EXPECT_EQ(Handoff(0), SLAVE_CMD_TERMINATE);
    EXPECT_EQ(gStream[0].mulCommandQueue, 0u);
    EXPECT_EQ(gCmdLoop, 1u);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioSlaveDriver, OpensRecordTheirParametersUntilTheHandoff)
{
    gDebugLevel = kDebugGeneral;
    const SlaveOpenArgs open{"MUSIC.VBX", 7, 0x1000200, 3, 1, 0x4000};
    EXPECT_EQ(Give(1, SLAVE_CMD_OPEN, reinterpret_cast<uintptr_t>(&open)), 0);
    const StreamChannel& s = gStream[1];
    EXPECT_STREQ(s.mucFileName[0], "MUSIC.VBX");
    EXPECT_EQ(s.mulStreamDevice, 1u);
    EXPECT_EQ(s.mulStreamPlayID[0], 7u);
    EXPECT_EQ(s.mulSetLoopCount[1], 0u);
    EXPECT_EQ(Handoff(1), SLAVE_CMD_OPEN);
    EXPECT_EQ(s.mulSetVolume[1], 0x1000200u);
    EXPECT_EQ(s.mulSetLoopCount[1], 3u);
    EXPECT_EQ(s.mulTempStartit[1], 1u);
    EXPECT_EQ(s.mulTempStartByteOffset[1], 0x4000u);

    const SlaveOpenDirectArgs direct{250, 90000, 0, 8, 0x3FFF3FFF, 1, 0};
    EXPECT_EQ(Give(1, SLAVE_CMD_OPEN_DIRECT, reinterpret_cast<uintptr_t>(&direct)), 0);
    EXPECT_EQ(Give(1, SLAVE_CMD_SETVOLUME, 0x2000), 0);
    EXPECT_EQ(s.mulStreamDevice, 0u);
    EXPECT_EQ(Handoff(1), SLAVE_CMD_OPEN_DIRECT | SLAVE_CMD_SETVOLUME);
    EXPECT_EQ(s.mulTempStartLsn[1], 250u);
    EXPECT_EQ(s.mulTempFileSize[1], 90000u);
    EXPECT_EQ(s.mulSetVolume[1], 0x2000u);
    EXPECT_EQ(iop::TakeIopConsole(),
              "IOP: slavedriver: SLAVE_CMD_OPEN (HOST)\n"
              "                  fname:MUSIC.VBX ID:7 byteoffset:16384\n"
              "IOP: slavedriver: SLAVE_CMD_OPEN_DIRECT (CD)\n"
              "                  size:90000 sector:250 byteoffset:0 ID:8\n"
              "SDrv Set Volume: 0x00002000\n");
}

TEST_F(AudioSlaveDriver, PlayingHandoffTakesOnlyVolumePauseAndResume)
{
    EXPECT_EQ(Give(0, SLAVE_CMD_SETVOLUME, 0x3FFF), 0);
    EXPECT_EQ(Give(0, SLAVE_CMD_PAUSE | SLAVE_CMD_SETLOOPCOUNT, 0x3FFF), 0);
    uint32_t queue = 0;
    RunOnIop([&] { queue = __slv_HandoffCommandQueue2(0); }, 28);
    EXPECT_EQ(queue, SLAVE_CMD_SETVOLUME | SLAVE_CMD_PAUSE | SLAVE_CMD_SETLOOPCOUNT);
    EXPECT_EQ(gStream[0].mulCommandQueue, SLAVE_CMD_SETLOOPCOUNT);
    EXPECT_EQ(gStream[0].mulSetVolume[1], 0x3FFFu);
}

TEST_F(AudioSlaveDriver, RefusedTasksPrintTheirLines)
{
    const std::string longName(64, 'A');
    const SlaveOpenArgs open{longName.c_str(), 1, 0, 1, 0, 0};
    EXPECT_EQ(Give(2, SLAVE_CMD_START), 1);
    EXPECT_EQ(Give(0, 0x100), 1);
    EXPECT_EQ(Give(0, SLAVE_CMD_OPEN, reinterpret_cast<uintptr_t>(&open)), 1);
    EXPECT_EQ(gStream[0].mulCommandQueue, 0u);
    EXPECT_EQ(gStream[0].mucFileName[0][0], '\0');
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP: ERROR IOP: sld_GiveSlaveTask ulChannel > NUM_SUPPORTED\n"
              "ERROR IOP: ERROR IOP: sld_IsValidTask, task INVALID 0x00000100\n"
              "ERROR IOP: ERROR IOP: sld_GiveSlaveTask: INVALID TASK\n"
              "ERROR IOP: ERROR IOP: sld_GiveSlaveTask: file name missing or longer than 63 characters\n");
}

TEST_F(AudioSlaveDriver, StatusFollowsTheStateBits)
{
    const struct {
        uint32_t state;
        int32_t status, ready;
    } cases[] = {
        {STREAM_MODE_IDLE, 2, 0},
        {STREAM_MODE_READY, 8, 1},
        {STREAM_MODE_READY | STREAM_MODE_PAUSED, 8, 1},
        {STREAM_MODE_PLAY, 4, 0},
        {STREAM_MODE_BUFCHG | STREAM_MODE_PAUSED, 4, 0},
        {STREAM_MODE_FINISHEDREADING, 4, 0},
        {STREAM_MODE_JUSTSTARTED, 4, 0},
        {STREAM_MODE_PAUSED, 8, 0},
        {0x40, -1, 0},
    };
    for (const auto& c : cases) {
        gStream[1].mulStreamState = c.state;
        EXPECT_EQ(sld_GetStreamStatus(1), c.status) << c.state;
        EXPECT_EQ(sld_IsStreamReady(1), c.ready) << c.state;
    }
    EXPECT_EQ(sld_GetStreamStatus(2), -1);
    EXPECT_EQ(sld_IsStreamReady(2), -1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: IOP GetStatus: STREAM_MODE_UNKNOWN (0x00000040)\n");
}

TEST_F(AudioSlaveDriver, StreamDirectoriesHoldSixtyFourPaths)
{
    EXPECT_EQ(u_AddToStreamPath(nullptr), 1);
    EXPECT_EQ(u_AddToStreamPath(std::string(64, 'x').c_str()), 1);
    EXPECT_EQ(u_GetStreamPathAtIndex(0), nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(u_AddToStreamPath(("host0:dir" + std::to_string(i) + "/").c_str()), 0);
    EXPECT_STREQ(u_GetStreamPathAtIndex(4), "host0:dir4/");
    EXPECT_STREQ(u_GetStreamPathAtIndex(63), "host0:dir63/");
    iop::TakeIopConsole();
    EXPECT_EQ(u_AddToStreamPath("host0:late/"), 1);
    EXPECT_EQ(u_GetStreamPathAtIndex(64), nullptr);
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP:  Cannot add Stream Path: host0:late/\n"
              "ERROR IOP:  64 Stream paths already declared\n"
              "ERROR IOP: GetStreamPathAtIndex: Index(64) > MAX: (64)\n");
    EXPECT_EQ(u_InitStreamPaths(), 0);
    EXPECT_EQ(u_GetStreamPathAtIndex(4), nullptr);
}

TEST_F(AudioSlaveDriver, StreamValuesPerChannel)
{
    StreamSetPitch(1, 0x1000);
    StreamSetDataSize(1, 1, 777);
    StreamSetInterleaveSize(0, 0x800);
    EXPECT_EQ(StreamGetPitch(1), 0x1000u);
    EXPECT_EQ(StreamGetPitch(0), 0u);
    EXPECT_EQ(StreamGetDataSize(1, 1), 777u);
    EXPECT_EQ(StreamGetInterleaveSize(0), 0x800);
    EXPECT_EQ(iop::TakeIopConsole(), "");
    EXPECT_EQ(StreamGetFileSize(2), 0u);
    StreamSetOffset(2, 5);
    EXPECT_EQ(StreamGetDataSize(0, 2), 0u);
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP: ulChannel > MAX_CHANNEL_ID\nERROR IOP: ulChannel > MAX_CHANNEL_ID\n"
              "StreamGetDataSize INVALID CHAN:2\n");
}

TEST_F(AudioSlaveDriver, StreamEndNoticeCarriesChannelAndPlayId)
{
    StreamNotices notices;
    int32_t results[3] = {};
    RunOnIop([&] {
        results[0] = SendStreamCallback(1, 5);
        results[1] = SendStreamCallback(0, 0x80000003u);
        SetSifSendCmdFailure(true);
        results[2] = SendStreamCallback(0, 6);
        SetSifSendCmdFailure(false);
    }, 28);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(notices.Take(), (std::vector<uint32_t>{1 | 5u << 1, 6u}));
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: ulStreamPlayID > 0x7fffffff\nsceSifSendCmd FAILED TO QUEUE\n");
}

}  // namespace
