#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "iopimage/IopImage.h"
#include "platform/boot/BootPlatform.h"
#include "platform/boot/PlatformCallLog.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopModules.h"
#include "platform/memcard/LibMc.h"
#include "platform/sif/IopBoot.h"
#include "support/CaptureStdout.h"
#include "support/TempDir.h"

namespace {

struct BootPlatformTest : testing::Test {
    TempDir disc{"zov-bootplatform"};

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(WriteIopDiscFiles(disc.Path(), error)) << error;
        SetDiscRoot(disc.Path());
        SetHostRoot(disc.Path() / "ZOVRNM");
        ClearPlatformCallLog();
        boot::ResetBootPlatformForTests();
        ASSERT_EQ(sceSifRebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 1);
    }
    void TearDown() override
    {
        ResetMcLibrary();
        ResetIopForTests();
        ClearPlatformCallLog();
    }
};

}  // namespace

TEST_F(BootPlatformTest, LoadsAModuleFileFromTheDiscOrTheHostAndStartsIt)
{
    EXPECT_GT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1"), 0);
    EXPECT_GT(boot::LoadModule("host:SYS\\MCMAN.IRX"), 0);
    const std::vector<std::string> started = {"padman", "mcman"};
    EXPECT_EQ(iop::GetStartedIopModules(), started);
    const std::vector<std::string> log = {"sceSifLoadModule cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1",
                                          "sceSifLoadModule host:SYS\\MCMAN.IRX"};
    EXPECT_EQ(GetPlatformCallLog(), log);
}

TEST_F(BootPlatformTest, LoadsAModuleThisProgramLacksWithoutStartingIt)
{
    CaptureStdout out;
    EXPECT_GT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVUSB.IRX;1"), 0);
    EXPECT_GT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVUSB.IRX;1"), 0);
    EXPECT_EQ(out.Take(), "INFO:  cdrom0:\\ZOVRNM\\SYS\\ZOVUSB.IRX;1: module not part of this program; loaded without "
                          "starting it\n");
    EXPECT_TRUE(iop::GetStartedIopModules().empty());
}

TEST_F(BootPlatformTest, FailsAndReportsOnceWhenTheModuleFileIsMissingOrWrong)
{
    std::filesystem::remove(IopModuleDiscFile(disc.Path(), "SYS\\LIBSD.IRX"));
    // A file that holds another module's image is no image of this module.
    const std::vector<uint8_t> other = iop::MakeIopModuleImage("SYS\\PADMAN.IRX");
    disc.WriteFile("ZOVRNM/SYS/USBD.IRX", other);
    disc.WriteFile("ZOVRNM/SYS/MCSERV.IRX", std::string("MCSERV"));
    // Its own image, but longer than any module file may be (64 KB).
    std::vector<uint8_t> oversized = iop::MakeIopModuleImage("SYS\\SDRDRV.IRX");
    oversized.resize(64 * 1024 + 1);
    disc.WriteFile("ZOVRNM/SYS/SDRDRV.IRX", oversized);
    const std::string discSys = (disc.Path() / "ZOVRNM/SYS/").string();
    const std::string fromDisc = " (ZOV_DISC_ROOT sets the directory); the load fails\n";
    const struct {
        const char* path;
        std::string message;  // after the path; empty: checked below
    } cases[] = {
        {"cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", "module file not found: " + discSys + "LIBSD.IRX" + fromDisc},
        {"host:SYS\\LIBSD.IRX", ""},
        {"cdrom0:\\ZOVRNM\\SYS\\USBD.IRX;1", "not a module image of this file: " + discSys + "USBD.IRX" + fromDisc},
        {"cdrom0:\\ZOVRNM\\SYS\\MCSERV.IRX;1", "not a module image of this file: " + discSys + "MCSERV.IRX" + fromDisc},
        {"cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", "not a module image of this file: " + discSys + "SDRDRV.IRX" + fromDisc},
        {"mc0:SYS\\LIBSD.IRX", "module file not found; the load fails\n"},
    };
    for (const auto& c : cases) {
        CaptureStdout out;
        for (int i = 0; i < 3; ++i) {
            EXPECT_LT(boot::LoadModule(c.path), 0) << c.path;
            EXPECT_TRUE(boot::IsLastFailurePermanent()) << c.path;
        }
        const std::string text = out.Take();
        if (!c.message.empty()) {
            EXPECT_EQ(text, std::string("ERR:   ") + c.path + ": " + c.message);
        } else {
            EXPECT_EQ(text.rfind(std::string("ERR:   ") + c.path + ": module file not found: ", 0), 0u) << text;
            EXPECT_NE(text.find("(ZOV_HOST_ROOT sets the directory); the load fails\n"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(iop::GetStartedIopModules().empty());
}

TEST_F(BootPlatformTest, RefusesTheRebootWhileTheImageIsMissing)
{
    std::filesystem::remove(IopModuleDiscFile(disc.Path(), "SYS\\IOPRP.IMG"));
    const int32_t before = GetIopRebootCount();
    CaptureStdout out;
    EXPECT_EQ(boot::RebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 0);
    EXPECT_EQ(boot::RebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 0);
    EXPECT_TRUE(boot::IsLastFailurePermanent());
    EXPECT_EQ(out.Take(), "ERR:   cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1: replacement image not found: " +
                              (disc.Path() / "ZOVRNM/SYS/IOPRP.IMG").string() +
                              " (ZOV_DISC_ROOT sets the directory); the reboot is refused\n");
    EXPECT_EQ(GetIopRebootCount(), before);
}

// An image that is there but is not the replacement image (empty, cut short,
// a byte changed, or a module image in its place) is refused as a missing
// one is, with one line naming the file and what is wrong.
TEST_F(BootPlatformTest, RefusesTheRebootWithAnEmptyOrDamagedImage)
{
    const std::filesystem::path file = IopModuleDiscFile(disc.Path(), "SYS\\IOPRP.IMG");
    const std::string whole = disc.ReadFile("ZOVRNM/SYS/IOPRP.IMG");
    ASSERT_EQ(whole, iop::IopReplacementImage());
    std::string changed = whole;
    changed[10] ^= 0x20;
    const std::vector<uint8_t> module = iop::MakeIopModuleImage("SYS\\IOPRP.IMG");
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"a byte changed", changed},
        {"longer", whole + "x"},
        {"a module image", std::string(module.begin(), module.end())},
    };
    const int32_t before = GetIopRebootCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        disc.WriteFile("ZOVRNM/SYS/IOPRP.IMG", c.bytes);
        boot::ResetBootPlatformForTests();
        CaptureStdout out;
        EXPECT_EQ(boot::RebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 0);
        EXPECT_EQ(boot::RebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 0);
        EXPECT_TRUE(boot::IsLastFailurePermanent());
        EXPECT_EQ(out.Take(), "ERR:   cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1: not a replacement image (empty or damaged): " +
                                  file.string() + " (ZOV_DISC_ROOT sets the directory); the reboot is refused\n");
    }
    EXPECT_EQ(GetIopRebootCount(), before);
    disc.WriteFile("ZOVRNM/SYS/IOPRP.IMG", whole);
    EXPECT_EQ(boot::RebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 1);
    EXPECT_EQ(GetIopRebootCount(), before + 1);
}

TEST_F(BootPlatformTest, ScriptedFailuresRunOutThenTheStandInAnswers)
{
    // The card library binds the card server, which must run first.
    EnlistPlatformMemCardClasses();
    ASSERT_GT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\MCSERV.IRX;1"), 0);
    FailPlatformCall("sceSifLoadModule", 2);
    FailPlatformCall("sceMcInit", 1);
    EXPECT_LT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\SIO2MAN.IRX;1"), 0);
    EXPECT_LT(boot::InitMemoryCard(), 0);
    EXPECT_FALSE(boot::IsMemoryCardLibraryStarted());
    EXPECT_LT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\SIO2MAN.IRX;1"), 0);
    EXPECT_GT(boot::LoadModule("cdrom0:\\ZOVRNM\\SYS\\SIO2MAN.IRX;1"), 0);
    EXPECT_EQ(boot::InitMemoryCard(), 0);
    EXPECT_TRUE(boot::IsMemoryCardLibraryStarted());
    EXPECT_EQ(GetPlatformCallLog().size(), 6u);
}

TEST_F(BootPlatformTest, KeepsDriveModeAndBlanksTheDisplay)
{
    EXPECT_EQ(boot::SetCdMediaMode(boot::kCdMediaCD), 1);
    EXPECT_EQ(boot::GetCdMediaMode(), boot::kCdMediaCD);
    EXPECT_EQ(boot::SetCdMediaMode(7), 0);
    EXPECT_EQ(boot::GetCdMediaMode(), boot::kCdMediaCD);

    EXPECT_FALSE(boot::IsDisplayBlank());
    boot::WriteGsBgcolor(0);
    boot::WriteGsPmode(0);
    EXPECT_TRUE(boot::IsDisplayBlank());
    EXPECT_EQ(boot::EndPad(), 1);
    EXPECT_TRUE(boot::IsPadLibraryEnded());
    const std::vector<std::string> log = {"sceCdMmode 1", "sceCdMmode 7", "GS BGCOLOR 0", "GS PMODE 0", "scePadEnd"};
    EXPECT_EQ(GetPlatformCallLog(), log);
}
