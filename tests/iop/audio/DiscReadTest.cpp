#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iop/audio/CdShare.h"
#include "iop/audio/DiscRead.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/StreamChannel.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/IopBoot.h"
#include "support/IopJob.h"
#include "support/TempDir.h"

namespace {

using namespace zovaudio;

class AudioDiscRead : public testing::Test {
public:
    TempDir disc{"zov-audio-disc"};
    std::vector<uint8_t> file = PatternBytes(3 * 2048, 7);
    uint32_t lsn = 0;

    void SetUp() override
    {
        disc.WriteFile("ZOVRNM/SOUND/S.VAG", file);
        SetDiscRoot(disc.Path());
        CdClearReadLog();
        sceCdlFILE found;
        ASSERT_EQ(sceCdSearchFile(&found, "\\ZOVRNM\\SOUND\\S.VAG;1"), 1);
        lsn = found.lsn;
        ASSERT_EQ(InitModuleState(), 0);
        IoInit();
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        CdBusyForPolls(0);
        CdFailNextReads(0);
        InitModuleState();
        ResetIopForTests();
    }
    static uint32_t Read(uint32_t buffer, uint32_t sectors, bool synchronous)
    {
        uint32_t result = 99;
        RunOnIop([&] { result = UtilCDRead(buffer, sectors, 1, synchronous); }, 28);
        return result;
    }
    // The drive was given back.
    static bool DriveFree() { return iop::PollSema(giCdSema) == iop::KE_OK && iop::SignalSema(giCdSema) == iop::KE_OK; }
};

TEST_F(AudioDiscRead, ReadsSectorsOnwardThroughBusyAndFailingDrives)
{
    const uint32_t buffer = gStream[1].mpCdReadBuffer;
    gStream[1].mulReadSector = lsn;
    CdBusyForPolls(4);
    CdFailNextReads(2);
    EXPECT_EQ(Read(buffer, 2, true), 2u);
    EXPECT_EQ(gStream[1].mulReadSector, lsn + 2);
    std::vector<uint8_t> got(2 * 2048);
    ASSERT_TRUE(iop::IopMemoryRead(buffer, got.data(), uint32_t(got.size())));
    EXPECT_EQ(got, std::vector<uint8_t>(file.begin(), file.begin() + 2 * 2048));
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP: IOP Encountered sceCdRead error\nERROR IOP: IOP Encountered sceCdRead error\n");
    EXPECT_EQ(Read(buffer, 1, false), 1u);
    EXPECT_EQ(gStream[1].mulReadSector, lsn + 3);
    EXPECT_EQ(CdGetReadLog().size(), 4u);
    EXPECT_TRUE(DriveFree());
}

TEST_F(AudioDiscRead, ReadsThatNeverSucceedGiveUp)
{
    gStream[1].mulReadSector = 1000000;  // past the end of the disc
    EXPECT_EQ(Read(gStream[1].mpCdReadBuffer, 4, true), 0u);
    EXPECT_EQ(gStream[1].mulReadSector, 1000000u);
    EXPECT_EQ(CdGetReadLog().size(), kCdReadTries);
    std::string expected;
    for (uint32_t i = 0; i < kCdReadTries; ++i) expected += "ERROR IOP: IOP Encountered sceCdRead error\n";
    expected += "ERROR IOP: UtilCDRead: sector 1000000 unreadable after 8 tries\n";
    EXPECT_EQ(iop::TakeIopConsole(), expected);
    EXPECT_TRUE(DriveFree());
    EXPECT_EQ(Read(iop::kIopMemorySize - 2048, 2, true), 0u);  // would leave the arena
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: UtilCDRead: buffer outside the arena\n");
}

TEST_F(AudioDiscRead, HostReadsLandInTheArena)
{
    TempDir host{"zov-audio-host"};
    host.WriteFile("S.VAG", file);
    const std::filesystem::path before = GetHostRoot();
    SetHostRoot(host.Path());
    const uint32_t buffer = gStream[0].mpCdReadBuffer;
    int32_t results[3] = {};
    RunOnIop([&] {
        const int fd = sceOpen("host0:S.VAG", SCE_RDONLY);
        results[0] = UtilDiskRead(fd, buffer, 1000);
        results[1] = UtilDiskRead(fd, iop::kIopMemorySize - 10, 100);
        sceClose(fd);
        results[2] = UtilDiskRead(fd, buffer, 10);
    }, 28);
    SetHostRoot(before);
    EXPECT_EQ(results[0], 1000);
    EXPECT_EQ(results[1], -1);
    EXPECT_LT(results[2], 0);
    std::vector<uint8_t> got(1000);
    ASSERT_TRUE(iop::IopMemoryRead(buffer, got.data(), 1000));
    EXPECT_EQ(got, std::vector<uint8_t>(file.begin(), file.begin() + 1000));
}

}  // namespace
