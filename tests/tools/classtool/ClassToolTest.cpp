#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classtool/ClassFileWriter.h"
#include "packtool/PackTool.h"
#include "storage/MemoryStore.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<ClassFileDescription> Parse(const std::string& text)
{
    std::vector<ClassFileDescription> classes;
    std::string error;
    EXPECT_TRUE(ParseClassDescription(text, "desc", classes, &error)) << error;
    return classes;
}

TEST(ClassTool, WritesTheHeaderTheVersionsAndTheClassRecord)
{
    const std::vector<ClassFileDescription> classes =
        Parse("// a probe\nclass CProbe CActor\nversion 5 1\n"
              "var hp int32 300 type 2 flags 1\nvar kind text \"laser \\\"x\\\"\" type 5 typename Weapon\n");
    ASSERT_EQ(classes.size(), 1u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildClassFile(*classes[0].classInfo, classes[0].majorVersion, classes[0].minorVersion, bytes));
    std::vector<uint8_t> expected = Bytes(std::string("Brennvale Class File") + '\0');
    for (uint8_t b : {0, 5, 1}) expected.push_back(b);
    for (const char* text : {"CProbe", "CActor"}) {
        const std::vector<uint8_t> t = Bytes(text);
        expected.insert(expected.end(), t.begin(), t.end());
        expected.push_back(0);
    }
    const std::vector<uint8_t> record = {
        2,                                                   // variables
        'h', 'p', 0, 2, 1, 8, 0x2C, 0x01, 0, 0,              // hp: type 2, flags 1, int32 300
        'k', 'i', 'n', 'd', 0, 5, 0, 'w', 'e', 'a', 'p', 'o', 'n', 0,  // kind: type 5 and its type name
        1, 'l', 'a', 's', 'e', 'r', ' ', '"', 'x', '"', 0,   // text
        0, 0, 0, 0,                                          // no details
    };
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(ClassItemName(classes[0]), "cprobe.q8tn");
}

TEST(ClassTool, EveryKindOfDefaultReadsBackAsWritten)
{
    const std::vector<ClassFileDescription> classes = Parse(
        "class CAll\nitem All.Q8TN\n"
        "var e empty\nvar t text \"two words\"\nvar b bool false\nvar c char -128\nvar uc uchar 255\n"
        "var s int16 -32768\nvar us uint16 65535\nvar l int32 -7\nvar ul uint32 4294967295\nvar f float -2.5\n");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildClassFile(*classes[0].classInfo, 5, 0, bytes));
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    store.Seek(24);
    CClassInfo read;
    ASSERT_EQ(read.Read(store, 5, 0), 0);
    EXPECT_TRUE(store.IsEndOfData());
    EXPECT_EQ(read.GetBaseClassName(), "");
    auto value = [&](const char* name) { return read.FindVariable(name)->GetDefaultValue(); };
    EXPECT_TRUE(value("e").IsEmpty());
    EXPECT_EQ(value("t").ToString(), "two words");
    EXPECT_FALSE(value("b").AsBool());
    EXPECT_EQ(value("c").GetType(), kValueChar);
    EXPECT_EQ(value("c").AsLong(), -128);
    EXPECT_EQ(value("uc").AsULong(), 255u);
    EXPECT_EQ(value("s").AsLong(), -32768);
    EXPECT_EQ(value("us").AsULong(), 65535u);
    EXPECT_EQ(value("l").AsLong(), -7);
    EXPECT_EQ(value("ul").AsULong(), 4294967295u);
    EXPECT_FLOAT_EQ(value("f").AsFloat(), -2.5f);
    EXPECT_EQ(ClassItemName(classes[0]), "All.Q8TN");
}

TEST(ClassTool, RefusesDescriptionsItCannotWriteNamingTheLine)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "desc: no class described"},
        {"var x int32 1\n", "desc:1: \"var\" before the first class"},
        {"class A\nfly away\n", "desc:2: unknown statement \"fly\""},
        {"class A\nclass a B\n", "desc:2: class \"a\" is described twice"},
        {"class A B C\n", "desc:1: class takes a name and an optional base"},
        {"class A a\n", "desc:1: class \"A\" is its own base"},
        {"class A B\nclass B A\n", "desc:1: class \"A\" is its own base through A -> B -> A"},
        {"class X\nclass A C\nclass B A\nclass C b\n", "desc:2: class \"A\" is its own base through A -> C -> B -> A"},
        {"class A\nvar x int32 2147483648\n", "desc:2: an int32 is a whole number from -2147483648 to 2147483647"},
        {"class A\nvar x uchar -1\n", "desc:2: an uchar is a whole number from 0 to 255"},
        {"class A\nvar x float 1e99\n", "desc:2: not a float"},
        {"class A\nvar x bool yes\n", "desc:2: a bool is true, false, 1 or 0"},
        {"class A\nvar x long 1\n", "desc:2: unknown kind \"long\""},
        {"class A\nvar x int32\n", "desc:2: a int32 variable needs a value"},
        {"class A\nvar x int32 1 flags 256\n", "desc:2: the flags must be a whole number from 0 to 255"},
        {"class A\nvar x int32 1 type 5\n", "desc:2: a type name goes with type 5 and only with it"},
        {"class A\nvar x int32 1 typename T\n", "desc:2: a type name goes with type 5"},
        {"class A\nvar x int32 1\nvar x int32 2\n", "desc:3: variable \"x\" is described twice"},
        {"class A\nvar x text \"open\n", "desc:2: unclosed quote"},
        {"class A\nversion 5\n", "desc:2: version takes a major and a minor number"},
        {"class A\nversion 256 0\n", "desc:2: the major version must be a whole number from 0 to 255"},
        {"detail class\n", "desc:1: \"detail\" before the first class"},
        {"class A\ndetail\n", "desc:2: detail takes a form"},
        {"class A\ndetail fly\n", "desc:2: unknown detail form \"fly\""},
        {"class A\ndetail class a b\n", "desc:2: usage: detail class [<model>]"},
        {"class A\ndetail class\ndetail weapon\n", "desc:3: a class carries one detail record"},
        {"class A\ndetail group g\n", "desc:2: \"detail group\" needs a \"detail class\" record first"},
        {"class A\ndetail weapon\ndetail bundle b\n", "desc:3: \"detail bundle\" needs a \"detail class\""},
        {"class A\ndetail class\ndetail entry a b c\n", "desc:3: \"detail entry\" needs a \"detail group\""},
        {"class A\ndetail class\ndetail pair a b\n", "desc:3: \"detail pair\" needs a \"detail bundle\""},
        {"class A\ndetail class\ndetail setprop a uint32 1\n", "desc:3: \"detail setprop\" needs a \"detail set\""},
        {"class A\ndetail class\ndetail bundle b\ndetail bundleprop x int32\n",
         "desc:4: a int32 property needs a value"},
        {"class A\ndetail class\ndetail set s\ndetail setprop x empty\ndetail setprop x empty\n",
         "desc:5: property \"x\" is described twice"},
        {"class A\ndetail class\ndetail transform t c p 0 0 0 1 0 0 0 1 0 0 0 one\n", "desc:3: not a float"},
        {"class A\ndetail class\ndetail var x int32 1\n", "desc:3: \"detail var\" needs a \"detail weapon\""},
        {"class A\ndetail power\n", "desc:2: usage: detail power <power class>"},
        {"class A\ndetail weapon\ndetail var x float 1\ndetail var x float 2\n",
         "desc:4: variable \"x\" is described twice"},
    };
    for (const auto& c : cases) {
        std::vector<ClassFileDescription> classes;
        std::string error;
        EXPECT_FALSE(ParseClassDescription(c.text, "desc", classes, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.text << "\n" << error;
    }
    // NUL bytes, which would cut a name short when written (here to "").
    using namespace std::string_literals;
    for (const std::string& text : {"class \0\0CX CBeacon\n"s, "class A\nvar x\0 int32 1\n"s,
                                    "class A\nvar x text \"a\0b\"\n"s}) {
        std::vector<ClassFileDescription> classes;
        std::string error;
        EXPECT_FALSE(ParseClassDescription(text, "desc", classes, &error));
        const std::string line = text.rfind("class A\n", 0) == 0 ? "2" : "1";
        EXPECT_EQ(error, "desc:" + line + ": a NUL byte in the line");
    }
    std::string many = "class A\n";
    for (int i = 0; i < 256; ++i) many += "var v" + std::to_string(i) + " int32 1\n";
    std::vector<ClassFileDescription> classes;
    std::string error;
    EXPECT_FALSE(ParseClassDescription(many, "desc", classes, &error));
    EXPECT_EQ(error, "desc:257: a class holds at most 255 variables");
    std::string groups = "class A\ndetail class\n";
    for (int i = 0; i < 256; ++i) groups += "detail group g" + std::to_string(i) + "\n";
    EXPECT_FALSE(ParseClassDescription(groups, "desc", classes, &error));
    EXPECT_EQ(error, "desc:258: weapon groups hold at most 255");
}

TEST(ClassTool, ProgramWritesClassFilesAndLibrariesAsAUserRunsIt)
{
    TempDir dir{"zov-classtool"};
    dir.WriteFile("in/one.classes", std::string("class CShip CActor\nvar speed float 3\n"));
    dir.WriteFile("in/two.classes", std::string("class CShip CActor\nclass CBoat CShip\nitem boat.q8tn\n"));
    dir.WriteFile("in/bad.classes", std::string("class CShip CActor\nvar speed float fast\n"));
    dir.WriteFile("out/keep.pak", std::string("old"));
    dir.MakeDir("work");
    SProgramOptions options;
    options.workingDirectory = dir / "work";
    const std::string in = (dir / "in").string();
    const std::string out = (dir / "out").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* outHas;
        const char* errHas;
    } cases[] = {
        {{"--help"}, 0, "usage: classtool", ""},
        {{"library", "-h"}, 0, "usage: classtool", ""},
        {{}, 64, "", "usage: classtool"},
        {{"--fast"}, 64, "", "unknown option --fast"},
        {{"build", in + "/one.classes", "x"}, 64, "", "unknown command build"},
        {{"class", in + "/one.classes"}, 64, "", "class takes a description and an output file"},
        {{"library", in + "/bad.classes", out + "/keep.pak"}, 65, "", "bad.classes:2: not a float: \"fast\""},
        {{"library", in + "/none.classes", out + "/keep.pak"}, 66, "", "none.classes: cannot be read"},
        {{"class", in + "/two.classes", out + "/keep.pak"}, 65, "", "a class file holds one class"},
        {{"class", in + "/one.classes", out + "/nodir/x.q8tn"}, 73, "", "nodir"},
    };
    for (const auto& c : cases) {
        const SProgramRun run = RunProgram(BuiltProgram("classtool"), c.args, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        EXPECT_EQ(dir.ReadFile("out/keep.pak"), "old");
        EXPECT_EQ(ListTree(dir / "work"), std::vector<std::string>{});
        EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"keep.pak"});
    }

    SProgramRun run = RunProgram(BuiltProgram("classtool"), {"library", in + "/two.classes", out + "/keep.pak"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<PackListing> listing;
    std::string error;
    ASSERT_TRUE(ListPack(dir / "out/keep.pak", listing, nullptr, &error)) << error;
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0].name, "cship.q8tn");
    EXPECT_EQ(listing[1].name, "boat.q8tn");

    run = RunProgram(BuiltProgram("classtool"), {"class", in + "/one.classes", out + "/ship.q8tn"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(BuildClassFile(*Parse("class CShip CActor\nvar speed float 3\n")[0].classInfo, 5, 0, expected));
    const std::string written = dir.ReadFile("out/ship.q8tn");
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
    EXPECT_EQ(ListTree(dir / "work"), std::vector<std::string>{});
}

}  // namespace
