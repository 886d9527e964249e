// The tools run as a user runs them: from an empty directory, with help
// requests, wrong arguments, damaged input and a file-size limit. Whatever
// goes wrong, nothing is written where the user did not ask, and an output
// file is either replaced whole or left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "packtool/PackWriter.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

struct SCommandCase {
    const char* tool;
    std::vector<std::string> args;
    int exitCode;
    const char* outHas;  // in the output stream ("" for anything)
    const char* errHas;  // in the error stream
};

std::ostream& operator<<(std::ostream& os, const SCommandCase& c)
{
    os << c.tool;
    for (const std::string& arg : c.args) os << ' ' << arg;
    return os;
}

class ToolCommandLine : public testing::Test {
protected:
    TempDir dir{"zov-toolargs"};

    void SetUp() override
    {
        dir.WriteFile("input/base/data/a.bin", std::string("abc"));
        dir.WriteFile("input/notapack.pak", std::string("this is no pack file at all, just text"));
        dir.WriteFile("input/damaged.pmdl", std::string("Model { root"));
        std::vector<uint8_t> pack;
        ASSERT_TRUE(BuildPackFile({PackWriterItem{"a.bin", {'a'}}}, {}, pack));
        dir.WriteFile("input/base.pak", pack);
        dir.MakeDir("input/adir.pak");
        dir.WriteFile("input/disc/ZOVRNM/A.BIN", std::string("a"));
        dir.WriteFile("input/colon/ZOVRNM/A:B.BIN", std::string("a"));
        dir.WriteFile("input/case/ZOVRNM/x.bin", std::string("a"));
        dir.WriteFile("input/case/ZOVRNM/X.BIN", std::string("b"));
        dir.WriteFile("input/newline/ZOVRNM/A\nB.BIN", std::string("a"));
        dir.MakeDir("work");
    }

    SProgramRun Run(const SCommandCase& c)
    {
        SProgramOptions options;
        options.workingDirectory = dir / "work";
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(arg.rfind("@", 0) == 0 ? (dir / "input" / arg.substr(1)).string() : arg);
        return RunProgram(BuiltProgram(c.tool), args, options);
    }

    // Each case gives its exit code and messages and writes nothing.
    template <size_t N>
    void ExpectEach(const SCommandCase (&cases)[N])
    {
        const std::vector<std::string> inputBefore = ListTree(dir / "input");
        for (const SCommandCase& c : cases) {
            const SProgramRun run = Run(c);
            EXPECT_EQ(run.exitCode, c.exitCode) << c << "\n" << run.out << run.err;
            EXPECT_NE(run.out.find(c.outHas), std::string::npos) << c << "\n" << run.out;
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << c << "\n" << run.err;
            EXPECT_EQ(ListTree(dir / "work"), std::vector<std::string>{}) << c;
            EXPECT_EQ(ListTree(dir / "input"), inputBefore) << c;
        }
    }
};

}  // namespace

TEST_F(ToolCommandLine, HelpWrongArgumentsAndBadInputGiveTheirMessageAndExitCodeAndWriteNothing)
{
    const SCommandCase cases[] = {
        // Help: usage on the output stream, exit 0, before any work.
        {"iopimage", {"--help"}, 0, "usage: iopimage", ""},
        {"iopimage", {"-h"}, 0, "usage: iopimage", ""},
        {"discindex", {"--help"}, 0, "usage: discindex", ""},
        {"discindex", {"-h"}, 0, "usage: discindex", ""},
        {"packtool", {"--help"}, 0, "usage: packtool", ""},
        {"pilot", {"--help"}, 0, "usage: pilot", ""},
        {"packtool", {"list", "-h"}, 0, "usage: packtool", ""},
        // Unknown options and wrong commands: usage on the error stream, 64.
        {"iopimage", {"--hlep"}, 64, "", "unknown option --hlep"},
        {"discindex", {"--hlep"}, 64, "", "unknown option --hlep"},
        {"packtool", {"--hlep"}, 64, "", "usage: packtool"},
        {"packtool", {"build", "@base", "x.pak", "--fast"}, 64, "", "unknown option --fast"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--fly"}, 64, "", "unknown argument \"--fly\""},
        {"pilot", {"--out", "p.pad"}, 64, "", "--game is missing"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--style", "ace"}, 64, "", "not idle, turn, nostick, lasers or all"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--fire", "laser,gun"}, 64, "", "\"gun\" is not laser, missile, bolt, reflex, shield or shockwave"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--fire", "bolt,"}, 64, "", "\"\" is not laser"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--seed", "4294967296"}, 64, "", "--seed takes a whole number from 0 to 4294967295"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--interval", "0.5,0.3"}, 64, "", "B is less than A"},
        {"pilot", {"--game", "g", "--out", "p.pad", "--noise", "21"}, 64, "", "--noise"},
        {"seedrun", {}, 64, "", "no target named"},
        {"seedrun", {"NoSuchFuzz", "@base.pak"}, 64, "", "no fuzz target named \"NoSuchFuzz\""},
        {"seedrun", {"PackFileFuzz", "-runs=0"}, 64, "", "no input files"},
        {"packtool", {"list"}, 64, "", "usage: packtool"},
        {"packtool", {}, 64, "", "usage: packtool"},
        // Numbers: whole, in range, with the option and its range named.
        {"packtool", {"build", "@base", "x.pak", "--version", "abc"}, 64, "", "--version takes a whole number from 0 to 5"},
        {"packtool", {"build", "@base", "x.pak", "--version", "261"}, 64, "", "--version takes a whole number from 0 to 5"},
        {"packtool", {"build", "@base", "x.pak", "--block", "268435456"}, 64, "", "--block takes a whole number from 1 to 65536"},
        {"packtool", {"build", "@base", "x.pak", "--block", "4294967295"}, 64, "", "--block takes a whole number from 1 to 65536"},
        {"packtool", {"build", "@base", "x.pak", "--block", "0"}, 64, "", "--block takes a whole number from 1 to 65536"},
        {"packtool", {"build", "@base", "x.pak", "--block"}, 64, "", "--block needs a value"},
        // Damaged or wrong input: a message naming the file and what is wrong,
        // 65 (EX_DATAERR) for data that is not of its kind, 66 (EX_NOINPUT)
        // for an input that is missing or cannot be read.
        {"packtool", {"list", "@adir.pak"}, 66, "", "is a directory, not a file"},
        {"packtool", {"list", "@notapack.pak"}, 65, "", "no pack magic"},
        {"packtool", {"list", "/etc/passwd"}, 65, "", "/etc/passwd: not a readable pack: no pack magic"},
        {"packtool", {"list", "@missing.pak"}, 66, "", "no file"},
        {"packtool", {"build", "@missing", "x.pak"}, 66, "", "not a directory"},
        {"packtool", {"extract", "@notapack.pak", "a.bin", "out.bin"}, 65, "", "no pack magic"},
        {"packtool", {"extract", "@base.pak", "nothing.bin", "out.bin"}, 66, "", "no item nothing.bin in"},
        {"soundtool", {"decode", "@notapack.pak", "x.wav"}, 65, "", "notapack.pak: "},
        {"soundtool", {"decode", "@missing.vag", "x.wav"}, 66, "", "missing.vag"},
        {"soundtool", {"info", "@notapack.pak"}, 65, "", "notapack.pak: "},
        {"geomtool", {"check", "@notapack.pak"}, 65, "", "not a geometry file"},
        {"geomtool", {"check", "@damaged.pmdl"}, 65, "", "damaged.pmdl: refused"},
        {"geomtool", {"check", "@missing.pmdl"}, 66, "", "missing.pmdl: not a readable file"},
        {"geomtool", {"tex", "@missing.tga", "x.tex"}, 66, "", "missing.tga: not a readable file"},
        {"psstool", {"list", "@notapack.pak"}, 65, "", "notapack.pak: "},
        {"psstool", {"list", "@missing.pss"}, 66, "", "missing.pss"},
        {"classtool", {"library", "@missing.classes", "x.pak"}, 66, "", "missing.classes: cannot be read"},
        {"classtool", {"library", "@notapack.pak", "x.pak"}, 65, "", "notapack.pak:1: "},
        {"iopimage", {"@nodisc"}, 66, "", "no directory"},
        {"discindex", {"@nodisc"}, 66, "", "no directory"},
        {"discindex", {"@colon"}, 65, "", "A:B.BIN: a name holding ':' or a line break cannot be indexed"},
        {"discindex", {"@newline"}, 65, "", "a name holding ':' or a line break cannot be indexed"},
        {"discindex", {"@case"}, 65, "", "differ only in case"},
    };
    ExpectEach(cases);
}

TEST_F(ToolCommandLine, SoundtoolAndGeomtoolNameAWrongArgumentWithWhatItTakes)
{
    const SCommandCase cases[] = {
        {"soundtool", {"--help"}, 0, "usage: soundtool", ""},
        {"soundtool", {"tone", "x.wav", "--freq", "abc", "--seconds", "1"}, 64, "",
         "soundtool: --freq takes a number from 0 to 24000, not \"abc\"\nusage: soundtool"},
        {"soundtool", {"tone", "x.wav", "--freq", "440", "--seconds", "1e9"}, 64, "",
         "soundtool: --seconds takes a number from 0 to 600, not \"1e9\""},
        {"soundtool", {"silence", "x.wav", "--seconds", "1", "--rate", "0"}, 64, "",
         "soundtool: --rate takes a whole number from 1000 to 192000, not \"0\""},
        {"soundtool", {"silence", "x.wav", "--seconds", "1", "--rate", "010"}, 64, "",
         "soundtool: --rate takes a whole number from 1000 to 192000, not \"010\""},
        {"soundtool", {"tone", "x.wav", "--seconds", "1"}, 64, "", "soundtool: tone needs --freq"},
        {"soundtool", {"tone", "x.wav", "--freq", "440", "--seconds", "1", "--from", "2"}, 64, "",
         "soundtool: --from does not apply to tone"},
        {"soundtool", {"silence", "x.wav", "--seconds", "1", "--amplitude", "2"}, 64, "",
         "soundtool: --amplitude does not apply to silence"},
        {"soundtool", {"silence", "x.wav", "y.wav", "--seconds", "1"}, 64, "", "soundtool: silence takes one output WAV file"},
        {"soundtool", {"silence", "x.wav", "--seconds"}, 64, "", "soundtool: --seconds needs a value"},
        {"soundtool", {"silence", "x.wav", "--fast"}, 64, "", "soundtool: unknown option --fast"},
        {"soundtool", {"vbx", "x.vbx", "a.vag", "--interleave", "0x300"}, 64, "",
         "soundtool: --interleave takes a size that divides 16384 (16, 32, ... 16384), not \"0x300\""},
        {"soundtool", {"vbx", "x.vbx", "a.vag", "--interleave", "0x8000"}, 64, "",
         "soundtool: --interleave takes a whole number (decimal, or hexadecimal after 0x) from 16 to 16384, not \"0x8000\""},
        {"soundtool", {"frob"}, 64, "", "soundtool: unknown command frob"},
        {"soundtool", {}, 64, "", "usage: soundtool"},
        {"geomtool", {"-h"}, 0, "usage: geomtool", ""},
        {"geomtool", {"frob"}, 64, "", "geomtool: unknown command frob"},
        {"geomtool", {"prim", "box", "a.pmdl", "--scale", "2"}, 64, "", "geomtool: --scale does not apply to prim"},
    };
    ExpectEach(cases);
}

TEST_F(ToolCommandLine, EveryToolLeavesItsOldOutputWhenTheFileSizeLimitCutsTheWrite)
{
    dir.WriteFile("work/old.pak", std::string("old pack"));
    dir.WriteFile("work/out.bin", std::string("old item"));
    dir.WriteFile("input/disc/ZOVRNM/ZUDADUVE.CD", std::string("old index"));
    dir.WriteFile("input/big/f.bin", std::string(4096, 'b'));
    std::vector<uint8_t> pack;
    ASSERT_TRUE(BuildPackFile({PackWriterItem{"big.bin", std::vector<uint8_t>(4096, 'b')}}, {}, pack));
    dir.WriteFile("input/big.pak", pack);
    const std::vector<std::string> before = ListTree(dir.Path());

    struct SLimitCase {
        const char* tool;
        std::vector<std::string> args;
        const char* target;
        const char* old;
    };
    const SLimitCase cases[] = {
        {"packtool", {"build", "@big", "old.pak"}, "work/old.pak", "old pack"},
        {"packtool", {"extract", "@big.pak", "big.bin", "out.bin"}, "work/out.bin", "old item"},
        {"discindex", {"@disc"}, "input/disc/ZOVRNM/ZUDADUVE.CD", "old index"},
    };
    for (const SLimitCase& c : cases) {
        SProgramOptions options;
        options.workingDirectory = dir / "work";
        options.fileSizeLimit = 40;
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(arg.rfind("@", 0) == 0 ? (dir / "input" / arg.substr(1)).string() : arg);
        const SProgramRun run = RunProgram(BuiltProgram(c.tool), args, options);
        EXPECT_EQ(run.exitCode, 73) << c.tool << " " << c.target << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
        EXPECT_EQ(dir.ReadFile(c.target), c.old) << c.target;
        EXPECT_EQ(ListTree(dir.Path()), before) << c.target;
    }

    // iopimage writes ten small files: under a limit below the smallest one
    // nothing of a new disc is left half written.
    dir.MakeDir("input/newdisc");
    SProgramOptions options;
    options.fileSizeLimit = 8;
    const SProgramRun run = RunProgram(BuiltProgram("iopimage"), {(dir / "input/newdisc").string()}, options);
    EXPECT_EQ(run.exitCode, 73) << run.out << run.err;
    for (const std::string& entry : ListTree(dir / "input/newdisc"))
        EXPECT_TRUE(entry == "ZOVRNM" || entry == "ZOVRNM/SYS") << entry;
}

TEST_F(ToolCommandLine, DiscindexSkipsTheLeftoversOfInterruptedToolsAndNamesThem)
{
    dir.WriteFile("input/disc/ZOVRNM/.A.BIN.0123456789abcdef.tmp", std::string("half an a"));
    dir.WriteFile("input/disc/ZOVRNM/SUB/.B.BIN.fedcba9876543210.tmp", std::string("half a b"));
    dir.WriteFile("input/disc/ZOVRNM/SUB/.KEEP", std::string("a hidden file of the disc"));
    const SProgramRun run = Run({"discindex", {"@disc"}, 0, "", ""});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* leftover : {"ZOVRNM/.A.BIN.0123456789abcdef.tmp", "ZOVRNM/SUB/.B.BIN.fedcba9876543210.tmp"})
        EXPECT_NE(run.err.find("discindex: warning: skipped " + (dir / "input/disc" / leftover).string()),
                  std::string::npos)
            << run.err;
    EXPECT_EQ(dir.ReadFile("input/disc/ZOVRNM/ZUDADUVE.CD"),
              "Voskar disc index\nVersion 1.0\nRecords 2\nA.BIN:ZOVRNM\\A.BIN\nSUB/.KEEP:ZOVRNM\\SUB\\.KEEP\n");
}

// A link is named by its place in the tree, not by where it leads; a link
// that leads out of the tree is refused rather than packed or indexed.
TEST_F(ToolCommandLine, PacktoolAndDiscindexNameLinksByTheirPlaceAndRefuseOnesLeavingTheTree)
{
    namespace fs = std::filesystem;
    fs::create_directory_symlink("data", dir / "input/base/linked");
    fs::create_symlink("A.BIN", dir / "input/disc/ZOVRNM/LINK.BIN");
    const SProgramRun packed = Run({"packtool", {"build", "@base", "x.pak"}, 0, "", ""});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const SProgramRun listed = Run({"packtool", {"list", "x.pak"}, 0, "", ""});
    EXPECT_NE(listed.out.find("data\\a.bin"), std::string::npos) << listed.out;
    const SProgramRun indexed = Run({"discindex", {"@disc"}, 0, "", ""});
    ASSERT_EQ(indexed.exitCode, 0) << indexed.err;
    EXPECT_EQ(dir.ReadFile("input/disc/ZOVRNM/ZUDADUVE.CD"),
              "Voskar disc index\nVersion 1.0\nRecords 2\nA.BIN:ZOVRNM\\A.BIN\nLINK.BIN:ZOVRNM\\LINK.BIN\n");
    fs::remove(dir / "work/x.pak");

    fs::create_symlink("/etc/passwd", dir / "input/base/passwd.txt");
    fs::create_symlink("/etc/passwd", dir / "input/disc/ZOVRNM/PASSWD.TXT");
    const SCommandCase cases[] = {
        {"packtool", {"build", "@base", "x.pak"}, 66, "", "base/passwd.txt is a link that leads outside"},
        {"discindex", {"@disc"}, 65, "", "ZOVRNM/PASSWD.TXT is a link that leads outside"},
    };
    ExpectEach(cases);
}
