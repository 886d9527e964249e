#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/MemoryHooks.h"
#include "core/PS2IOUtility.h"
#include "core/PlatformStartup.h"
#include "core/StorageMedium.h"
#include "gl/GLInit.h"
#include "iop/hostlink/HostLinkFixture.h"
#include "iopimage/IopImage.h"
#include "core/ProgramClasses.h"
#include "platform/boot/BootPlatform.h"
#include "platform/boot/PlatformCallLog.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/IopBoot.h"
#include "storage/IlinkClient.h"
#include "support/TempDir.h"

namespace {

const std::vector<std::string> kDiscModulePaths = {
    "cdrom0:\\ZOVRNM\\SYS\\SIO2MAN.IRX;1", "cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1", "cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1",
    "cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1",  "cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", "cdrom0:\\ZOVRNM\\SYS\\USBD.IRX;1",
    "cdrom0:\\ZOVRNM\\SYS\\ZOVUSB.IRX;1",  "cdrom0:\\ZOVRNM\\SYS\\MCMAN.IRX;1",  "cdrom0:\\ZOVRNM\\SYS\\MCSERV.IRX;1",
};

struct PlatformStartupTest : testing::Test {
    TempDir disc{"zov-boot"};

    void SetUp() override
    {
        EnlistPlatformSoundClasses();  // the boot starts libsd and the sound driver
        EnlistIopAudioClasses();       // and the streaming-audio module
        EnlistPlatformMemCardClasses();  // and the card server
        EnlistGLClasses();               // the start-up starts the GL library
        EnlistMediaAudioClientClasses();  // and the sound client
        std::string error;
        ASSERT_TRUE(WriteIopDiscFiles(disc.Path(), error)) << error;
        SetDiscRoot(disc.Path());
        SetHostRoot(disc.Path() / "ZOVRNM");
        ClearPlatformCallLog();
    }
    void TearDown() override
    {
        ResetIopForTests();
        ClearPlatformCallLog();
        SetStorageMedium(kMediumHost);  // the start-up chose the DVD
    }

    static std::vector<std::string> Loads()
    {
        std::vector<std::string> loads;
        for (const std::string& line : GetPlatformCallLog())
            if (line.rfind("sceSifLoadModule ", 0) == 0) loads.push_back(line.substr(17));
        return loads;
    }
};

int32_t g_requests = 0;
int32_t g_returns = 0;
int32_t CountRequest() { return ++g_requests; }
int32_t CountReturn() { return ++g_returns; }

}  // namespace

TEST_F(PlatformStartupTest, BootsEveryStepInOrder)
{
    SetStorageMedium(kMediumHost);
    EXPECT_EQ(PlatformStartup(), 0);

    std::vector<std::string> expected = {
        "sceSifInitRpc 0", "sceCdInit 0", "sceCdMmode 2", "sceSifRebootIop cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1",
        "sceSifSyncIop", "sceSifInitRpc 0", "sceSifInitIopHeap", "sceCdInit 0", "sceCdMmode 2", "sceFsReset",
    };
    for (const std::string& path : kDiscModulePaths) expected.push_back("sceSifLoadModule " + path);
    for (const char* step : {"sceMcInit", "InstallMemoryFunctions", "RegisterStaticClasses", "zglInit",
                             "zglSetFlickerFilter 1", "zglSetPoolSize 1 2048", "zglSetPoolSize 4 2048",
                             "SetIOAccessCallback CDAccessCallback", "ZOVAL_init"})
        expected.push_back(step);
    EXPECT_EQ(GetPlatformCallLog(), expected);

    EXPECT_EQ(GetStorageMedium(), kMediumDVD);
    EXPECT_EQ(boot::GetCdMediaMode(), boot::kCdMediaDVD);
    EXPECT_EQ(GetIopRebootCount(), 1);
    // Every boot module this program contains ran its entry, in boot order;
    // the others' files loaded without one.
    std::vector<std::string> started;
    for (const char* module : kBootModules)
        if (const iop::CIopModuleRegistration* registration = iop::FindIopModule(module))
            started.push_back(registration->mpModuleName);
    EXPECT_GE(started.size(), 7u);
    EXPECT_EQ(iop::GetStartedIopModules(), started);
    EXPECT_TRUE(boot::IsMemoryCardLibraryStarted());
    EXPECT_TRUE(AreMemoryFunctionsInstalled());
    EXPECT_TRUE(AreStaticClassesRegistered());
    EXPECT_TRUE(zglIsInitialized());
    EXPECT_EQ(zglGetFlickerFilter(), 1);
    EXPECT_EQ(zglGetPoolSize(kZglPoolCommand), 2048u);
    EXPECT_EQ(zglGetPoolSize(1), 2048u);
    RemoveMemoryFunctions();
}

TEST_F(PlatformStartupTest, RepeatsRefusedRebootAndWaitsForIt)
{
    FailPlatformCall("sceSifRebootIop", 2);
    SetIopSyncPolls(3);
    PlatformStartup();
    RemoveMemoryFunctions();

    int32_t reboots = 0, syncs = 0;
    for (const std::string& line : GetPlatformCallLog()) {
        reboots += line.rfind("sceSifRebootIop ", 0) == 0;
        syncs += line == "sceSifSyncIop";
    }
    EXPECT_EQ(reboots, 3);
    EXPECT_EQ(syncs, 4);
    EXPECT_EQ(GetIopRebootCount(), 1);
    EXPECT_EQ(Loads(), kDiscModulePaths);
}

TEST_F(PlatformStartupTest, BuildsModulePathsByMedium)
{
    const struct {
        uint8_t medium;
        const char* path;
    } cases[] = {
        {kMediumDVD, "cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1"},
        {kMediumCD, "cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1"},
        {kMediumHost, "host:SYS\\PADMAN.IRX"},
    };
    for (const auto& c : cases) {
        SetStorageMedium(c.medium);
        char buffer[64];
        EXPECT_STREQ(BuildIopModulePath("SYS\\PADMAN.IRX", buffer, sizeof buffer), c.path);
    }
}

TEST_F(PlatformStartupTest, LoadsTheBootModulesFromTheHostByName)
{
    sceSifRebootIop(kIopReplacementImage);
    SetStorageMedium(kMediumHost);
    for (const char* module : kBootModules) EXPECT_EQ(LoadIopModule(module), 1);
    std::vector<std::string> expected;
    for (const char* module : kBootModules) expected.push_back(std::string("host:") + module);
    EXPECT_EQ(Loads(), expected);
    EXPECT_TRUE(iop::IsIopModuleResident("mcserv"));
}

TEST_F(PlatformStartupTest, RequestsARefusedModuleUntilItLoads)
{
    sceSifRebootIop(kIopReplacementImage);
    SetStorageMedium(kMediumDVD);
    FailPlatformCall("sceSifLoadModule", 2);
    EXPECT_EQ(LoadIopModule("SYS\\PADMAN.IRX"), 1);
    EXPECT_EQ(LoadIopModule("SYS\\LIBSD.IRX"), 1);
    const std::vector<std::string> expected = {
        "cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1", "cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1",
        "cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1", "cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1"};
    EXPECT_EQ(Loads(), expected);
    const std::vector<std::string> started = {"padman", "libsd"};
    EXPECT_EQ(iop::GetStartedIopModules(), started);
}

TEST_F(PlatformStartupTest, DiscAccessCallbackRequestsAndReturnsTheDrive)
{
    SetDiscDriveCalls(CountRequest, CountReturn);
    const struct {
        uint8_t user;
        int32_t requests, returns;
    } cases[] = {{1, 1, 0}, {0, 0, 1}, {2, 0, 1}};
    for (const auto& c : cases) {
        g_requests = g_returns = 0;
        CDAccessCallback(c.user);
        EXPECT_EQ(g_requests, c.requests) << int(c.user);
        EXPECT_EQ(g_returns, c.returns) << int(c.user);
    }

    // Installed by the start-up: nested disc accesses lend the drive once.
    PlatformStartup();
    RemoveMemoryFunctions();
    SetDiscDriveCalls(CountRequest, CountReturn);
    g_requests = g_returns = 0;
    BeginIOAccess();
    BeginIOAccess();
    EndIOAccess();
    EXPECT_EQ(g_returns, 0);
    EndIOAccess();
    EXPECT_EQ(g_requests, 1);
    EXPECT_EQ(g_returns, 1);
    SetIOAccessCallback(nullptr);
    SetDiscDriveCalls(nullptr, nullptr);
}

TEST(PlatformStartupArguments, ParsesDecimalArgumentsIn16Bits)
{
    const struct {
        const char* text;
        uint16_t value;
    } cases[] = {{"65", 65}, {"", 0}, {"65536", 0}, {"1a", 59}, {"65535", 65535}, {nullptr, 0}};
    for (const auto& c : cases) {
        uint16_t value = 77;
        ParseDecimalArgument(c.text, &value);
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "(null)");
    }
}

TEST(PlatformStartupArguments, ConvertsTheEightLauncherNumbersOnlyFromNineArguments)
{
    char names[10][8] = {"game", "1", "2", "3", "4", "5", "6", "7", "8", "0"};
    char* argv[10];
    for (int i = 0; i < 10; ++i) argv[i] = names[i];
    uint16_t v[8] = {9, 9, 9, 9, 9, 9, 9, 9};

    EXPECT_EQ(ParseDemoDiscArguments(8, argv, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 1);
    for (uint16_t value : v) EXPECT_EQ(value, 9);

    EXPECT_EQ(ParseDemoDiscArguments(10, argv, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], i + 1);
}

// The exit code a run ends with, from the codes stored on the way: the
// game's ends (0 to 5) and the program's own failures (64 and up).
TEST(PlatformExitCode, AFailureOfTheProgramWinsOverTheGamesEndAndTheFirstFailureStays)
{
    const struct {
        const char* label;
        std::vector<int32_t> stored;
        int32_t exitCode;
    } cases[] = {
        {"the game's end alone", {5}, 5},
        {"a later game's end", {2, 5}, 5},
        {"a screen shot that failed, then the player's quit", {73, 5}, 73},
        {"the idle exit, then a sound file that could not be completed", {2, 73}, 73},
        {"a start that failed, then an output", {70, 73}, 70},
        {"a failure, then the end of a demo without a code", {73, 0}, 73},
    };
    for (const auto& c : cases) {
        SetExitCode(0);
        for (const int32_t code : c.stored) StoreExitCode(code);
        EXPECT_EQ(GetExitCode(), c.exitCode) << c.label;
    }
    SetExitCode(0);
}

using PlatformShutdownDeathTest = PlatformStartupTest;

TEST_F(PlatformShutdownDeathTest, EndsWithTheExitCodeWithoutALauncher)
{
    EXPECT_EXIT((setenv("ZOV_TRACE_PLATFORM", "1", 1), SetExitCode(3), PlatformShutdown()),
                testing::ExitedWithCode(3),
        "platform: scePadEnd\nplatform: ReleaseClassManager\nplatform: RemoveMemoryFunctions\n"
        "platform: GS BGCOLOR 0\nplatform: GS PMODE 0\nplatform: Exit 3\n");
}

namespace {

// Stores a launch vector of `count` arguments whose tenth holds `slot`, sets
// the exit code and shuts down.
[[noreturn]] void ShutDownFromLauncher(int32_t count, const char* slot, int32_t code)
{
    static char names[10][8] = {"game", "1", "2", "3", "4", "5", "6", "7", "8", ""};
    std::snprintf(names[9], sizeof names[9], "%s", slot);
    static char* argv[10];
    for (int i = 0; i < 10; ++i) argv[i] = names[i];
    uint16_t v[8];
    ParseDemoDiscArguments(count, argv, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    SetExitCode(code);
    PlatformShutdown();
}

}  // namespace

TEST_F(PlatformShutdownDeathTest, WritesTheExitCodeIntoTheTenthArgumentAndStartsTheLauncher)
{
    // The slot's own text is long enough for 3 and for 5, too short for 42.
    const struct {
        int32_t code;
        const char* slot;
    } cases[] = {{3, "0"}, {42, "0"}, {5, "00000"}};
    for (const auto& c : cases)
        EXPECT_EXIT(ShutDownFromLauncher(10, c.slot, c.code), testing::ExitedWithCode(c.code),
                    "SCE_DD.ELF;1 started with 10 arguments, exit code " + std::to_string(c.code));
}

TEST_F(PlatformShutdownDeathTest, EndsWithTheExitCodeWhenTheVectorHasNoSlot)
{
    EXPECT_EXIT(ShutDownFromLauncher(9, "0", 4), testing::ExitedWithCode(4), "");
}

namespace {

class PlatformStartupOverIlink : public HostLinkFixture {
protected:
    bool CallsTrtest() const override { return false; }
    void SetUp() override
    {
        HostLinkFixture::SetUp();
        ASSERT_EQ(ilink_rpcinit(), 1);
        SetStorageMedium(kMediumIEEE1394);
        ClearPlatformCallLog();
    }
    void TearDown() override
    {
        SetStorageMedium(kMediumHost);
        ResetIlinkClient();
        HostLinkFixture::TearDown();
        ClearPlatformCallLog();
    }
};

}  // namespace

TEST_F(PlatformStartupOverIlink, LoadsTheModuleFileThroughIopMemory)
{
    WriteHostFile("SYS/PADMAN.IRX", iop::MakeIopModuleImage("SYS\\PADMAN.IRX"));
    EXPECT_EQ(LoadIopModule("SYS\\PADMAN.IRX"), 1);
    EXPECT_TRUE(iop::IsIopModuleResident("padman"));

    const std::vector<std::string> log = GetPlatformCallLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "sceSifInitIopHeap");
    EXPECT_EQ(log[1], "sceSifAllocIopHeap 23");
    const std::string loadBuffer = "sceSifLoadModuleBuffer ";
    ASSERT_EQ(log[2].rfind(loadBuffer, 0), 0u);
    const std::string address = log[2].substr(loadBuffer.size());
    EXPECT_EQ(log[3], "sceSifFreeIopHeap " + address);
    EXPECT_NE(address, "0");
}

TEST_F(PlatformStartupOverIlink, AnswersZeroForAMissingModuleFile)
{
    EXPECT_EQ(LoadIopModule("SYS\\MCMAN.IRX"), 0);
    EXPECT_TRUE(GetPlatformCallLog().empty());
    EXPECT_FALSE(iop::IsIopModuleResident("mcman"));
}
