#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SoundProcessor.h"
#include "support/IopJob.h"
#include "support/SoundClock.h"

namespace {

using namespace zovaudio;

class AudioDiagnostics : public testing::Test {
public:
    void SetUp() override
    {
        UseSteppedSoundClock();
        ResetStreamChannels();
        iop::iop_sema_t param;
        param.initial = 1;
        for (int c = 0; c < 2; ++c) {
            giDmaSema[c] = iop::CreateSema(&param);
            gStream[c].miCmdQueueSema = iop::CreateSema(&param);
        }
        param.initial = 0;
        for (int c = 0; c < 2; ++c) {
            giSwapSema[c] = iop::CreateSema(&param);
            gStream[c].miIdleSema = iop::CreateSema(&param);
        }
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        gDebugLevel = 0;
        ResetUtilGlobals();
        ResetStreamChannels();
        ResetIopForTests();
    }
};

TEST_F(AudioDiagnostics, PresetsSetTheMaskAndLargeNumbersChangeNothing)
{
    const struct {
        uint32_t number, mask;
    } cases[] = {{1, 0xFFFF5FF}, {2, 0xFFFFDFF}, {3, 0xFFFFDFF}, {0, 0}, {150, 0}, {7, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(UtilTest(c.number), 0);
        EXPECT_EQ(gDebugLevel, c.mask) << c.number;
    }
    EXPECT_EQ(UtilSetDebugLevel(0x2001), 0);
    EXPECT_EQ(UtilTest(150), 0);
    EXPECT_EQ(gDebugLevel, 0x2001u);
    EXPECT_EQ(iop::TakeIopConsole(),
              "IOP: UtilTest arg:1\nIOP: UtilTest arg:2\nIOP: UtilTest arg:3\nIOP: UtilTest arg:0\n"
              "IOP: UtilTest arg:150\nIOP: UtilTest arg:7\nIOP: set debug level ulLevel:8193\n"
              "IOP: UtilTest arg:150\n");
}

TEST_F(AudioDiagnostics, MaskZeroPrintsErrorsOnly)
{
    gStream[0].mulStreamState = STREAM_MODE_IDLE;
    gStream[1].mulStreamState = 0x80;
    sld_GetStreamStatus(0);
    sld_GetStreamStatus(1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: IOP GetStatus: STREAM_MODE_UNKNOWN (0x00000080)\n");
    gDebugLevel = kDebugGeneral;
    sld_GetStreamStatus(0);
    EXPECT_EQ(iop::TakeIopConsole(), "IOP GetStatus: STREAM_MODE_IDLE (SMP_DONE)\n");
}

TEST_F(AudioDiagnostics, TestEightDumpsThreadsSemaphoresQueuesAndStreamBuffers)
{
    for (int c = 0; c < 2; ++c) {
        iop::iop_thread_t param;
        param.priority = 28;
        param.thread = [](void* arg) { iop::WaitSema(gStream[reinterpret_cast<uintptr_t>(arg)].miIdleSema); };
        gStream[c].miThid = iop::CreateThread(&param);
        iop::StartThread(gStream[c].miThid, reinterpret_cast<void*>(uintptr_t(c)));
    }
    ASSERT_TRUE(iop::WaitIopIdle());
    gStream[0].mulCommandQueue = SLAVE_CMD_START | SLAVE_CMD_PAUSE;
    gStream[1].mulStreamState = STREAM_MODE_PLAY | STREAM_MODE_FINISHEDREADING;
    const std::vector<uint8_t> pattern(4096, 0xAB);
    ASSERT_TRUE(iop::WriteSoundMemory(0x1D010, pattern.data(), 4096));
    RunOnIop([] { UtilTest(8); }, 26);
    const std::string out = iop::TakeIopConsole();
    for (const std::string& piece :
         {std::string("IOP: UtilTest arg:8\n\n***************************************************\n"
                      "  Dump Thread and Semaphor Status\nThreadStatus: thid:"),
          std::string("              STATUS:           THS_RUN\n"),
          "ThreadStatus: thid:" + std::to_string(gStream[1].miThid) + " \n",
          std::string("              WAIT TYPE:        TSW_SEMA Semaphore WAIT state.\n"
                      "              WAIT ID:          ") + std::to_string(gStream[1].miIdleSema) + "\n",
          std::string("\n----------\nCommand Queue: channel: 0\n     SLAVE_CMD_START\n     SLAVE_CMD_PAUSE\n"),
          std::string("\n----------\nStreamState: channel: 0\n     STREAM_MODE_IDLE\n"),
          std::string("StreamState: channel: 1\n     STREAM_MODE_PLAY\n     STREAM_MODE_FINISHEDREADING\n"),
          "Semaphore Status:              miIdleSema[1]\n              iSema:           " +
              std::to_string(gStream[1].miIdleSema) +
              "\n              initCount:       0\n              currentCount:    0\n"
              "              maxCount:        1\n              numWaitThreads:  1\n",
          std::string("Semaphore Status:              giDmaSema[1]\n"),
          std::string("Ch:0 LEFT\n0x00005010  00 00 00 00"),
          std::string("Ch:1 RIGHT\n0x0001d010  ab ab ab ab  ab ab ab ab  ab ab ab ab  ab ab ab ab\n"),
          std::string("0x0001e000  ab ab ab ab  ab ab ab ab  ab ab ab ab  ab ab ab ab\n")})
        EXPECT_NE(out.find(piece), std::string::npos) << piece;
    EXPECT_EQ(out.find("ERROR"), std::string::npos);
}

TEST_F(AudioDiagnostics, UnknownThreadsAndSemaphoresAreNamed)
{
    PrintThreadStatus(9999);
    PrintSemaphorStatus(9999);
    EXPECT_EQ(UtilDumpSpuMem(0x4000), 0);
    EXPECT_EQ(iop::TakeIopConsole(),
              " ERROR: PrintThreadStatus UNKNOWN THID 9999\n"
              "ERROR ReferSemaStatus: KE_UNKNOWN_SEMID: 9999\n"
              "ERROR IOP: DmaVoiceRead\n"
              "            ulSpuAddr(0x00004000) < SPU_BEGIN_ADDR(0x00005010)\n"
              "ERROR IOP: IOP ERROR:  BAD VOICE MEMORY READ\n");
}

}  // namespace
