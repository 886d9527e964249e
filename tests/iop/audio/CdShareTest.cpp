#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "support/IopJob.h"

namespace {

using namespace zovaudio;

class AudioCdShare : public testing::Test {
public:
    void SetUp() override
    {
        // Busy polls give the processor up until the next millisecond: a
        // clock that jumps keeps their order exact and costs no real time.
        iop::UseVirtualIopClock(true);
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        gDebugLevel = 0;
        giCdSema = 0;
        CdBusyForPolls(0);
        ResetIopForTests();
    }
};

TEST_F(AudioCdShare, WithoutTheSemaphoreEveryCallReturnsAtOnce)
{
    CdBusyForPolls(100);
    RunOnIop([] {
        EXPECT_EQ(IoRequestCD(), 1);
        EXPECT_EQ(StreamIoRequestCD(), 1);
        EXPECT_EQ(IoReturnCD(), 1);
        EXPECT_EQ(StreamIoReturnCD(), 1);
    }, 26);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioCdShare, ProgramRequestWaitsForTheBusyDriveAndForTheStreamThread)
{
    gDebugLevel = kDebugCdSema;
    EXPECT_EQ(IoInit(), 1);
    ASSERT_GT(giCdSema, 0);
    std::atomic<bool> release{false}, granted{false};
    iop::iop_sema_t param;
    param.initial = 0;
    static int32_t go;
    go = iop::CreateSema(&param);
    // A stream thread holds the drive until it is told to give it back.
    auto stream = StartOnIop([&] {
        StreamIoRequestCD();
        iop::WaitSema(go);
        StreamIoReturnCD();
    }, 28);
    ASSERT_TRUE(iop::WaitIopIdle());
    CdBusyForPolls(2);
    auto server = StartOnIop([&] {
        IoRequestCD();
        granted = true;
        IoReturnCD();
    }, 26);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_FALSE(granted);
    EXPECT_EQ(iop::TakeIopConsole(), "GAME: Wait for CDSync\nGAME: Wait for CDSync\n");
    iop::SignalSema(go);
    server->Wait();
    stream->Wait();
    EXPECT_TRUE(granted);
    EXPECT_EQ(iop::TakeIopConsole(), "STREAM: Release CD Sema\n");
    EXPECT_EQ(IoShutdown(), 1);
    EXPECT_EQ(giCdSema, 0);
}

}  // namespace
