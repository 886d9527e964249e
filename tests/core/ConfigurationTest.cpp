#include "core/Configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "platform/host/HostFileIo.h"
#include "support/DiscFixture.h"
#include "support/CaptureStdout.h"
#include "support/SourceTree.h"

namespace {

const char* const kKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";

const char* const kRegistryText =
    "REGEDIT4\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez]\n"
    "@=\"root default\"\n"
    "\"LogToCout\"=1\n"
    "\"Both\"=\"ro\"\n"
    "\"OnlyReadOnly\"=\"x\"\n"
    "\"Playstation 2\"=\"console\"\n"
    "\"Linux\"=\"pc\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Sound]\n"
    "\"Enabled\"=true\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Sound\\Stream]\n"
    "\"Rate\"=dword:0000BB80\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez\\Video]\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez]\n"
    "\"Both\"=\"rw\"\n"
    "\"OnlyReadWrite\"=\"y\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
    "\"Both\"=\"elsewhere\"\n";

struct ConfigurationTest : DiscFixture {
    void SetUp() override
    {
        DiscFixture::SetUp();
        SetLogEcho(1);
    }

    void WriteRegistry(const std::string& text = kRegistryText) { WriteDisc("ZOV.REG", text); }

    void WriteDisc(const std::string& name, const std::string& text)
    {
        AddFile(name, text);
        WriteIndex();
        // The index reports what it found: keep that out of captured output.
        CaptureStdout quiet;
        LoadCDIndex();
    }
};

}  // namespace

TEST_F(ConfigurationTest, SourceRulesChooseTheTreeThatAnswers)
{
    WriteRegistry();
    CConfiguration config(kKey, std::string(kKey) + "\\");
    EXPECT_EQ(config.GetReadWriteKey(), kKey);

    const struct {
        const char* name;
        uint8_t source;
        int32_t result;
        const char* text;
        uint8_t answeredBy;
    } cases[] = {
        {"Both", 3, 0, "rw", 2},
        {"Both", 2, 0, "rw", 2},
        {"Both", 1, 0, "ro", 1},
        {"OnlyReadOnly", 3, 0, "x", 1},
        {"OnlyReadOnly", 2, 0x0F000064, nullptr, 2},
        {"OnlyReadWrite", 3, 0, "y", 2},
        {"OnlyReadWrite", 1, 0x0F000064, nullptr, 1},
        {"Both", 0, 0x0F000064, nullptr, 0},
        {"Both", 4, 0x0F000064, nullptr, 4},
        {"Missing", 3, 0x0F000064, nullptr, 3},
    };
    for (const auto& c : cases) {
        CValue value;
        EXPECT_EQ(config.GetValue("", c.name, value, c.source), c.result) << c.name << int(c.source);
        uint8_t source = c.source;
        CValue found;
        EXPECT_EQ(config.FindValue("", c.name, found, source), c.result) << c.name << int(c.source);
        EXPECT_EQ(source, c.answeredBy) << c.name << int(c.source);
        if (c.text) {
            EXPECT_STREQ(value.AsCString(), c.text) << c.name << int(c.source);
        }
    }
    EXPECT_EQ(kConfigValueNotFound, 0x0F000064);
}

TEST_F(ConfigurationTest, KeysAndNamesMatchInAnyCase)
{
    WriteRegistry();
    CConfiguration config(kKey, kKey);
    CValue value;
    ASSERT_EQ(config.GetValue("sound", "ENABLED", value, kConfigBoth), 0);
    EXPECT_EQ(value.GetType(), kValueBool);
    EXPECT_TRUE(value.AsBool());
    ASSERT_EQ(config.GetValue("SOUND\\stream", "rate", value, kConfigReadOnly), 0);
    EXPECT_EQ(value.AsULong(), 48000u);
    ASSERT_EQ(config.GetValue("", "logtocout", value, kConfigBoth), 0);
    EXPECT_EQ(value.AsULong(), 1u);
    // The default value stands under the empty name; a key without one has an empty one.
    ASSERT_EQ(config.GetValue("", "", value, kConfigReadOnly), 0);
    EXPECT_STREQ(value.AsCString(), "root default");
    ASSERT_EQ(config.GetValue("Video", "", value, kConfigReadOnly), 0);
    EXPECT_EQ(value.GetType(), kValueEmpty);
    // Nothing outside the configuration key is copied.
    ASSERT_EQ(config.GetValue("..\\Other", "Both", value, kConfigBoth), 0x0F000064);
}

TEST_F(ConfigurationTest, ListsDirectSubkeysAsRelativePaths)
{
    WriteRegistry();
    CConfiguration config(kKey, kKey);
    std::list<std::string> names{"stale"};
    ASSERT_EQ(config.GetSubkeyNames("", names, kConfigReadOnly), 0);
    EXPECT_EQ(names, (std::list<std::string>{"Sound", "Video"}));
    ASSERT_EQ(config.GetSubkeyNames("sound", names, kConfigBoth), 0);
    EXPECT_EQ(names, (std::list<std::string>{"Sound\\Stream"}));
    ASSERT_EQ(config.GetSubkeyNames("", names, kConfigReadWrite), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(config.GetSubkeyNames("Sound", names, kConfigReadWrite), 0x0F000065);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(config.GetSubkeyNames("Nowhere", names, kConfigBoth), 0x0F000065);
}

TEST_F(ConfigurationTest, PlatformValueIsTheConsoles)
{
    WriteRegistry();
    CConfiguration config(kKey, kKey);
    CValue value;
    ASSERT_EQ(config.GetPlatformValue("", value), 0);
    EXPECT_STREQ(value.AsCString(), "console");
    EXPECT_EQ(config.GetPlatformValue("Sound", value), 0x0F000064);
    EXPECT_STREQ(CConfiguration::GetPlatformValueName(5), "Playstation 2");
    EXPECT_STREQ(CConfiguration::GetPlatformValueName(2), "Windows 9x");
    EXPECT_STREQ(CConfiguration::GetPlatformValueName(8), "Gamecube");
}

TEST_F(ConfigurationTest, SetValueWritesNothing)
{
    WriteRegistry();
    CConfiguration config(kKey, kKey);
    EXPECT_EQ(config.SetValue("", "Both", CValue("new")), 2);
    CValue value;
    ASSERT_EQ(config.GetValue("", "Both", value, kConfigBoth), 0);
    EXPECT_STREQ(value.AsCString(), "rw");
}

TEST_F(ConfigurationTest, LoadsOnceAndCleanupLeavesItEmpty)
{
    WriteRegistry();
    CConfiguration config(kKey, kKey);
    EXPECT_FALSE(config.IsLoaded());
    CValue value;
    ASSERT_EQ(config.GetValue("", "Both", value, kConfigBoth), 0);
    EXPECT_TRUE(config.IsLoaded());
    // A later change of the file does not reach a loaded configuration.
    WriteRegistry("[HKEY_CURRENT_USER\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez]\n\"Both\"=\"changed\"\n");
    ASSERT_EQ(config.GetValue("", "Both", value, kConfigBoth), 0);
    EXPECT_STREQ(value.AsCString(), "rw");
    config.Cleanup();
    EXPECT_EQ(config.GetValue("", "Both", value, kConfigBoth), 0x0F000064);
}

TEST_F(ConfigurationTest, RegistersAsConfigOnlyWhenTheNameIsFree)
{
    {
        CConfiguration first(kKey, kKey);
        EXPECT_EQ(FindNamedObject<CConfiguration>("Config"), &first);
        EXPECT_TRUE(first.IsKindOf(0x0F000001));
        EXPECT_TRUE(first.IsKindOf(13));
        EXPECT_FALSE(first.IsKindOf(0x0F000000));
        {
            CConfiguration second(kKey, kKey);
            EXPECT_EQ(FindNamedObject<CConfiguration>("Config"), &first);
        }
        EXPECT_EQ(FindNamedObject<CConfiguration>("Config"), &first);
    }
    EXPECT_EQ(GetClassManager()->FindObject("Config"), nullptr);
}

TEST_F(ConfigurationTest, WithoutRegistryFileLookupsFailAndOnlyTheRegistrySpeaks)
{
    WriteDisc("OTHER.TXT", "x");
    CConfiguration config(kKey, kKey);
    CaptureStdout out;
    CValue value;
    EXPECT_EQ(config.GetValue("", "LogToCout", value, kConfigBoth), 0x0F000064);
    // The message names where the file was looked for, and why it is not there.
    EXPECT_EQ(out.Take(), "ERR:   Could not open registry file \"zov.reg\": " + (disc / "ZOVRNM/ZOV.REG").string() +
                              " (ZOV_DISC_ROOT sets the directory): not found (the disc index " +
                              (disc / "ZOVRNM/ZUDADUVE.CD").string() + " does not list it)\n");
    EXPECT_TRUE(config.IsKeyMissing());
    std::list<std::string> names;
    EXPECT_EQ(config.GetSubkeyNames("", names, kConfigBoth), 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(ConfigurationTest, MissingReadWriteKeyStillAnswersFromReadOnly)
{
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez]\n\"A\"=\"1\"\n");
    CConfiguration config(kKey, kKey);
    CValue value;
    uint8_t source = kConfigBoth;
    config.Load();
    ASSERT_EQ(config.FindValue("", "A", value, source), 0);
    EXPECT_EQ(source, kConfigReadOnly);
    EXPECT_TRUE(config.IsKeyMissing());
}

TEST(ConfigurationSampleDisc, EachMediumGetsItsOwnSettings)
{
    SetDiscRoot(SourceDir() / "data/disc");
    SetHostRoot(SourceDir() / "data/disc/ZOVRNM");
    const struct {
        uint8_t medium;
        uint32_t logToCout;
    } cases[] = {{kMediumDVD, 0}, {kMediumCD, 0}, {kMediumHost, 0}};  // the console shows the lines, not the echo
    for (const auto& c : cases) {
        SetStorageMedium(c.medium);
        UnloadCDIndex();
        CConfiguration config(kKey, kKey);
        CValue value;
        ASSERT_EQ(config.GetValue("", "LogToCout", value, kConfigBoth), 0) << int(c.medium);
        EXPECT_EQ(value.AsULong(), c.logToCout) << int(c.medium);
        ASSERT_EQ(config.GetValue("Resources", "MaxCache", value, kConfigBoth), 0) << int(c.medium);
        EXPECT_EQ(value.AsULong(), 0x200000u);
        EXPECT_FALSE(config.IsKeyMissing());
    }
}

namespace {
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
}  // namespace

TEST_F(ConfigurationTest, ReadingAndLoadingTakeTimeLinearInTheFile)
{
    // Many values in one key, and one key line nested far past the bound.
    auto seconds = [&](int n) {
        std::string text = std::string("[HKEY_LOCAL_MACHINE\\") + kKey + "]\n";
        for (int i = 0; i < n; ++i) text += "\"v" + std::to_string(i) + "\"=" + std::to_string(i) + "\n";
        text += std::string("[HKEY_LOCAL_MACHINE\\") + kKey;
        for (int i = 0; i < 2 * n; ++i) text += "\\k";
        text += "]\n";
        WriteRegistry(text);
        CaptureStdout quiet;
        // This thread's processor time, so that other work on a busy machine
        // does not count.
        const double start = ThreadSeconds();
        CConfiguration config(kKey, kKey);
        CValue value;
        std::string last = "v";
        last += std::to_string(n - 1);
        EXPECT_EQ(config.GetValue("", last, value, kConfigReadOnly), 0);
        return ThreadSeconds() - start;
    };
    // Four times the input: a quadratic read would take sixteen times as
    // long. The fastest of three runs each keeps the remaining noise out.
    const double single = std::min({seconds(2000), seconds(2000), seconds(2000)});
    const double four = std::min({seconds(8000), seconds(8000), seconds(8000)});
    EXPECT_LT(four, 9.0 * single + 0.05) << single << " s, then " << four << " s";
}
