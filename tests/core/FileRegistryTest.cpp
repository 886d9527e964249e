#include "core/FileRegistry.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/StorageMedium.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "support/DiscFixture.h"
#include "support/CaptureStdout.h"

namespace {

// Line numbers matter: the warnings name them.
const char* const kRegistryText =
    "REGEDIT4\r\n"                                                 // 1
    "\r\n"                                                         // 2
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"                      // 3
    "\"Name\"=\"abc\"\r\n"                                         // 4
    "\"Count\"=dword:0000000A\r\n"                                 // 5
    "\"Short\"=dword:A\r\n"                                        // 6
    "\"Ratio\"=1.5\r\n"                                            // 7
    "@=\"default text\"\r\n"                                       // 8
    "\"Flag\"\r\n"                                                 // 9
    "(ps2-dvd)\"Medium\"=\"dvd\"\r\n"                              // 10
    "(PS2-DVD)\"Caps\"=\"yes\"\r\n"                                // 11
    "(ps2-cd)\"Medium\"=\"cd\"\r\n"                                // 12
    "(ps2)\"Medium\"=\"host\"\r\n"                                 // 13
    "(ps2)[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\HostOnly]\r\n"       // 14
    "\"Hidden\"=\"1\"\r\n"                                         // 15
    "(ps2-dvd)\"Warned\"=\"1\"\r\n"                                // 16
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Level.2]\r\n"             // 17
    "\"Visible\"=1\r\n"                                            // 18
    "\"A\"=\"b\"=\"c\"\r\n"                                        // 19
    "[A\\\\B]trailing\r\n"                                         // 20
    "\"x\"=\"1\"\r\n"                                           // 21
    "// [Commented]\r\n"                                           // 22
    "\"X\"=\"2\"\r\n"                                           // 23
    "(win)[Windows]\r\n"                                           // 24
    "(ps2-dvd)[Disc]\r\n"                                          // 25
    "\"Shown\"=\"=\"\n";                                         // 26: a quoted '='

struct FileRegistryTest : DiscFixture {
    void SetUp() override
    {
        DiscFixture::SetUp();
        SetLogEcho(1);
    }

    void WriteRegistry(const std::string& text)
    {
        AddFile("ZOV.REG", text);
        WriteIndex();
        // The index reports what it found: keep that out of the captured output.
        CaptureStdout quiet;
        LoadCDIndex();
    }
};

CValue Query(CFileRegistry& registry, const std::string& path, const std::string& name, int32_t expected = 0)
{
    CFileRegistryKey key;
    EXPECT_EQ(registry.OpenSubkey(HKeyLocalMachine(), path, key), 0) << path;
    CValue value;
    EXPECT_EQ(key.QueryValue(name, value), expected) << name;
    return value;
}

}  // namespace

TEST(FileRegistry, HashFoldsCaseByClearingBit5)
{
    EXPECT_EQ(HashKeyNoCase(""), 0u);
    EXPECT_EQ(HashKeyNoCase("ab"), 65u * 5 + 66u);
    EXPECT_EQ(HashKeyNoCase("AB"), HashKeyNoCase("ab"));
    EXPECT_EQ(HashKeyNoCase("a\\B"), (65u * 5 + ('\\' & ~0x20u)) * 5 + 66u);
}

TEST_F(FileRegistryTest, ReadsTypedValuesOfTheDvdAndWarnsWithLineNumbers)
{
    WriteRegistry(kRegistryText);
    CaptureStdout out;
    CFileRegistry registry("");
    EXPECT_EQ(out.Take(),
              "WARN:  Qualified line in ignored key scope. 16\n"
              "WARN:  Line = ->(ps2-dvd)\"Warned\"=\"1\"<-\n"
              "WARN:  Registry file error on line 19\n"
              "WARN:  Line = ->\"A\"=\"b\"=\"c\"<-\n"
              "WARN:  Registry file error on line 20\n");
    EXPECT_EQ(registry.GetFileName(), "zov.reg");

    EXPECT_STREQ(Query(registry, "SOFTWARE\\Test", "NAME").AsCString(), "abc");
    const CValue count = Query(registry, "software\\test", "Count");
    EXPECT_EQ(count.GetType(), kValueULong);
    EXPECT_EQ(count.AsULong(), 10u);
    const CValue shortDword = Query(registry, "SOFTWARE\\Test", "Short");
    EXPECT_EQ(shortDword.GetType(), kValueString);
    EXPECT_STREQ(shortDword.AsCString(), "dword:A");
    const CValue ratio = Query(registry, "SOFTWARE\\Test", "Ratio");
    EXPECT_EQ(ratio.GetType(), kValueFloat);
    EXPECT_FLOAT_EQ(ratio.AsFloat(), 1.5f);
    EXPECT_STREQ(Query(registry, "SOFTWARE\\Test", "").AsCString(), "default text");
    const CValue flag = Query(registry, "SOFTWARE\\Test", "Flag");
    EXPECT_EQ(flag.GetType(), kValueString);
    EXPECT_STREQ(flag.AsCString(), "");
    EXPECT_STREQ(Query(registry, "SOFTWARE\\Test", "Medium").AsCString(), "dvd");
    EXPECT_STREQ(Query(registry, "SOFTWARE\\Test", "Caps").AsCString(), "yes");
    Query(registry, "SOFTWARE\\Test", "Warned", 2);

    // The host's key and everything in its scope are gone; the disc's key is there.
    EXPECT_EQ(registry.FindKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\HostOnly"), nullptr);
    EXPECT_EQ(registry.FindKey("Commented"), nullptr);
    EXPECT_EQ(registry.FindKey("Windows"), nullptr);
    ASSERT_NE(registry.FindKey("disc"), nullptr);
    CFileRegistryKey disc;
    ASSERT_EQ(registry.OpenSubkey(CFileRegistryKey(""), "DISC", disc), 0);
    CValue shown;
    ASSERT_EQ(disc.QueryValue("shown", shown), 0);
    EXPECT_STREQ(shown.AsCString(), "=");

    // The key line with text after its ']' made both of its keys.
    ASSERT_NE(registry.FindKey("A"), nullptr);
    ASSERT_NE(registry.FindKey("a\\b"), nullptr);
    EXPECT_EQ(registry.FindKey("A\\B")->pParent, registry.FindKey("A"));
    // A later line of the same name in other case replaced the first.
    CFileRegistryKey ab;
    ASSERT_EQ(registry.OpenSubkey(CFileRegistryKey("a"), "b", ab), 0);
    uint32_t valueCount = 0;
    ASSERT_EQ(ab.GetValueCount(valueCount), 0);
    EXPECT_EQ(valueCount, 1u);
    CValue x;
    ASSERT_EQ(ab.QueryValue("x", x), 0);
    EXPECT_EQ(x.AsULong(), 2u);
}

TEST_F(FileRegistryTest, EnumeratesValuesByNameAndSubkeysInFileOrder)
{
    WriteRegistry(kRegistryText);
    CaptureStdout out;
    CFileRegistry registry("");
    out.Take();

    CFileRegistryKey key;
    ASSERT_EQ(registry.OpenSubkey(HKeyLocalMachine(), "SOFTWARE\\Test", key), 0);
    EXPECT_EQ(key.GetPath(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test");
    uint32_t count = 0;
    ASSERT_EQ(key.GetValueCount(count), 0);
    const char* const names[] = {"", "Caps", "Count", "Flag", "Medium", "Name", "Ratio", "Short"};
    ASSERT_EQ(count, std::size(names));
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        CValue value;
        ASSERT_EQ(key.EnumValue(i, name, value), 0);
        EXPECT_EQ(name, names[i]);
    }
    std::string name;
    CValue value;
    EXPECT_EQ(key.EnumValue(count, name, value), 2);

    ASSERT_EQ(key.GetSubkeyCount(count), 0);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(key.EnumSubkey(0, name), 0);
    EXPECT_EQ(name, "Level");
    EXPECT_EQ(key.EnumSubkey(1, name), 2);

    // Handles without a registry, or on a key that is not there, do not resolve.
    CFileRegistryKey unopened("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test");
    EXPECT_EQ(unopened.GetValueCount(count), 1);
    EXPECT_EQ(unopened.QueryValue("Name", value), 1);
    EXPECT_EQ(registry.OpenSubkey(HKeyCurrentUser(), "SOFTWARE\\Test", key), 2);
    key.Close();
    EXPECT_EQ(key.GetSubkeyCount(count), 1);
}

TEST_F(FileRegistryTest, EachMediumTakesOnlyItsOwnQualifier)
{
    WriteRegistry(kRegistryText);
    SetHostRoot(disc.Path() / "ZOVRNM");
    const struct {
        uint8_t medium;
        const char* value;
        bool hostKey;
    } cases[] = {{kMediumDVD, "dvd", false}, {kMediumCD, "cd", false}, {kMediumHost, "host", true}};
    for (const auto& c : cases) {
        SetStorageMedium(c.medium);
        UnloadCDIndex();
        CaptureStdout out;
        CFileRegistry registry("");
        out.Take();
        EXPECT_STREQ(Query(registry, "SOFTWARE\\Test", "Medium").AsCString(), c.value) << int(c.medium);
        EXPECT_EQ(registry.FindKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\HostOnly") != nullptr, c.hostKey)
            << int(c.medium);
    }
}

TEST_F(FileRegistryTest, QualifierTestFollowsTheMediumWithoutRegardToCase)
{
    const struct {
        uint8_t medium;
        const char* qualifier;
        bool accepted;
    } cases[] = {
        {kMediumDVD, "ps2-dvd", true}, {kMediumDVD, "PS2-DVD", true}, {kMediumDVD, "ps2", false},
        {kMediumDVD, "ps2-cd", false}, {kMediumCD, "Ps2-Cd", true},   {kMediumCD, "ps2", false},
        {kMediumHost, "ps2", true},    {kMediumHost, "ps2-dvd", false}, {kMediumIEEE1394, "PS2", true},
        {kMediumHost, "win", false},   {kMediumHost, "xbox-dvd", false}, {kMediumHost, "linux", false},
    };
    for (const auto& c : cases) {
        SetStorageMedium(c.medium);
        EXPECT_EQ(CFileRegistry::IsQualifierAccepted(c.qualifier), c.accepted) << c.qualifier << " " << int(c.medium);
    }
}

TEST_F(FileRegistryTest, ValueBeforeAnyKeyIsSkippedWithWarning)
{
    WriteRegistry("\"Early\"=1\n[Key]\n\"Late\"=2\n");
    CaptureStdout out;
    CFileRegistry registry("");
    EXPECT_EQ(out.Take(), "WARN:  Value with no key on line 1\n");
    ASSERT_NE(registry.FindKey("key"), nullptr);
    EXPECT_EQ(registry.FindKey("key")->values.size(), 1u);
    EXPECT_EQ(registry.FindKey("key")->values.count("late"), 1u);
}

TEST_F(FileRegistryTest, ReadsTheSameWithoutTheHeaderLine)
{
    WriteRegistry("[K]\n\"V\"=dword:000000ff\n");
    CFileRegistry registry("");
    CFileRegistryKey key;
    ASSERT_EQ(registry.OpenSubkey(CFileRegistryKey(), "K", key), 0);
    CValue value;
    ASSERT_EQ(key.QueryValue("v", value), 0);
    EXPECT_EQ(value.GetType(), kValueULong);
    EXPECT_EQ(value.AsULong(), 255u);
}

TEST_F(FileRegistryTest, MissingFileLeavesAnEmptyRegistry)
{
    AddFile("OTHER.TXT", "x");
    WriteIndex();
    {
        CaptureStdout quiet;
        LoadCDIndex();
    }
    CaptureStdout out;
    CFileRegistry registry("");
    // The message names where the file was looked for, and why it is not there.
    EXPECT_EQ(out.Take(), "ERR:   Could not open registry file \"zov.reg\": " + (disc / "ZOVRNM/ZOV.REG").string() +
                              " (ZOV_DISC_ROOT sets the directory): not found (the disc index " +
                              (disc / "ZOVRNM/ZUDADUVE.CD").string() + " does not list it)\n");
    EXPECT_TRUE(registry.GetTopLevelKeys().empty());
    CFileRegistryKey key;
    EXPECT_EQ(registry.OpenSubkey(HKeyLocalMachine(), "SOFTWARE", key), 2);
    EXPECT_EQ(registry.ReadFile("zov.reg"), 1);
}

TEST_F(FileRegistryTest, NoStoreMeansNotReadAndNoMessage)
{
    SetStorageMedium(0);  // a medium without stores
    CaptureStdout out;
    CFileRegistry registry("other.reg");
    EXPECT_EQ(registry.GetFileName(), "other.reg");
    EXPECT_EQ(registry.ReadFile("other.reg"), 1);
    EXPECT_EQ(out.Take(), "");
}

TEST_F(FileRegistryTest, OddLinesAreWarnedAboutOrSkippedAndReadingGoesOn)
{
    WriteRegistry(
        "[K]\n"                // 1
        "(\n"                  // 2: no qualifier: a value named "("
        "()\n"                 // 3: likewise
        "(ps2\n"               // 4: another medium's empty line
        "(ps2-dvd\n"           // 5: this medium's empty value line
        "[\n"                  // 6: a key line without keys ends the current key
        "\"a\"=\"1\"\n"        // 7
        "]\n"                  // 8
        "[\\\\]\n"             // 9
        "[K]\n"                // 10
        "==\n"                 // 11: the default value, empty
        "\"open=1\n"           // 12: an unclosed quote groups to the end
        "\"last\"=\"yes\"");   // 13: no line feed at the end
    CaptureStdout out;
    CFileRegistry registry("");
    EXPECT_EQ(out.Take(),
              "WARN:  Registry file error on line 5\n"
              "WARN:  Line = -><-\n"
              "WARN:  Registry file error on line 6\n"
              "WARN:  Value with no key on line 7\n"
              "WARN:  Value with no key on line 8\n");
    EXPECT_EQ(registry.GetTopLevelKeys().size(), 1u);
    const CFileRegistryNode* key = registry.FindKey("K");
    ASSERT_NE(key, nullptr);
    std::vector<std::string> names;
    for (const auto& value : key->values) names.push_back(value.first);
    EXPECT_EQ(names, (std::vector<std::string>{"", "(", "()", "last", "open=1"}));
    EXPECT_STREQ(key->values.at("last").AsCString(), "yes");
}

namespace {

// Makes every disc read fail from the first warning on, as a disc that goes
// bad part-way through a file.
class CBreakDiscOnWarning : public CLogConsoleOutput {
public:
    void OutputLine(const std::string&, uint8_t level) override
    {
        if (level == kLogWarning) CdFailNextReads(UINT32_MAX);
    }
    void OutputLineDirect(const std::string&, uint8_t) override {}
};

}  // namespace

TEST_F(FileRegistryTest, FailingReadsEndTheReadingInsteadOfLoopingForever)
{
    // The warning on line 2 comes while the first window is read; the
    // padding makes the file longer than that window.
    std::string text = "[K]\n\"A\"=1\n\"B\"=\"x\"=\"y\"\n\"C\"=3\n";
    while (text.size() < 64 * 1024) text += "// padding line\n";
    text += "\"Late\"=4\n";
    WriteRegistry(text);
    CBreakDiscOnWarning breaker;
    SetLogConsole(&breaker);
    CaptureStdout out;
    CFileRegistry registry("");
    CdFailNextReads(0);
    SetLogConsole(nullptr);
    EXPECT_EQ(out.Take(),
              "WARN:  Registry file error on line 3\n"
              "WARN:  Line = ->\"B\"=\"x\"=\"y\"<-\n"
              "ERR:   Could not read registry file \"zov.reg\".\n");
    // What was read before the failure stays.
    const CFileRegistryNode* key = registry.FindKey("K");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.count("A"), 1u);
    EXPECT_EQ(key->values.count("C"), 1u);
    EXPECT_EQ(key->values.count("Late"), 0u);
    EXPECT_EQ(registry.ReadFile("zov.reg"), 0);
}

TEST_F(FileRegistryTest, KeyLinesNestedPastTheBoundAreRefusedNamingTheLine)
{
    std::string deepest = "D";
    for (uint32_t i = 1; i < CFileRegistry::kMaxKeyDepth; ++i) deepest += "\\k";
    std::string tooDeep = "T";
    for (uint32_t i = 0; i < CFileRegistry::kMaxKeyDepth; ++i) tooDeep += "\\k";
    WriteRegistry("[" + deepest + "]\n\"a\"=\"1\"\n[" + tooDeep + "]\n\"b\"=\"2\"\n");
    CaptureStdout out;
    CFileRegistry registry("");
    EXPECT_EQ(out.Take(),
              "WARN:  Registry key on line 3 is nested deeper than 256 levels; the key is skipped\n"
              "WARN:  Value with no key on line 4\n");
    const CFileRegistryNode* key = registry.FindKey(deepest);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.count("a"), 1u);
    EXPECT_EQ(registry.FindKey("T"), nullptr);
    EXPECT_EQ(registry.GetTopLevelKeys().size(), 1u);
}
