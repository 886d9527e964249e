// flightgame run as a user runs it: from a directory of its own, with and
// without a disc that boots. A boot file that is missing or damaged ends the
// program at once with one line naming where it looked and the setting that
// moves it; nothing retries for ever.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/PlatformStartup.h"
#include "support/RunProgram.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

namespace {

const std::filesystem::path kSampleDisc = SourceDir() / "data/disc";

class FlightgameBoot : public testing::Test {
protected:
    TempDir dir{"zov-flightgame"};
    TempDir host{"zov-flightgame-host"};
    TempDir cards{"zov-flightgame-cards"};
    TempDir discs{"zov-flightgame-discs"};
    TempDir pads{"zov-flightgame-pads"};

    // The sample disc whose start-up script ends with "Quit": a run that
    // ends right after the start-up instead of going on to the game flow.
    std::string QuittingDisc()
    {
        const std::filesystem::path root = discs.Path() / "quitting";
        if (!std::filesystem::exists(root)) {
            SampleDiscCopy disc(root);
            disc.AddAutoExecLines("");
            disc.WriteIndex();
        }
        return root.string();
    }

    SProgramRun Boot(const std::optional<std::string>& discRoot, const std::vector<std::string>& args = {},
                     bool trace = false, const std::map<std::string, std::optional<std::string>>& settings = {})
    {
        SFlightgameOptions options;
        options.workingDirectory = dir.Path();
        options.hostRoot = host.Path();
        options.args = args;
        options.environment["ZOV_CARD_ROOT"] = cards.Path().string();
        options.environment["ZOV_TRACE_PLATFORM"] = trace ? std::optional<std::string>("1") : std::nullopt;
        for (const auto& [name, value] : settings) options.environment[name] = value;
        return RunFlightgame(discRoot ? std::optional<std::filesystem::path>(*discRoot) : std::nullopt, options);
    }

    // A copy of the whole sample disc under dir/name, changed, with its index
    // written afresh unless told not to.
    std::filesystem::path ChangedDisc(const std::string& name, const std::function<void(SampleDiscCopy&)>& change,
                                      bool reindex = true)
    {
        SampleDiscCopy disc(dir / name);
        change(disc);
        if (reindex) disc.WriteIndex();
        return disc.Root();
    }

    static std::string ReadText(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteText(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // The settings of a run at 50 ms a frame whose pad holds select and
    // start from the frame given, for ten frames.
    std::map<std::string, std::optional<std::string>> SelectAndStartAt(uint32_t frame)
    {
        const std::string from = std::to_string(frame), to = std::to_string(frame + 10);
        const std::string lines = from + " press btn_select\n" + from + " press btn_start\n" + to +
                                  " release btn_select\n" + to + " release btn_start\n";
        const std::filesystem::path script = pads.WriteFile("select-start-" + from + ".pad", lines);
        return {{"ZOV_FRAME_STEP_MS", "50"}, {"ZOV_PAD_SCRIPT", script.string()}};
    }

    // A copy of the sample disc's boot files under dir/name.
    std::filesystem::path CopyDisc(const std::string& name)
    {
        const std::filesystem::path root = dir / name;
        std::filesystem::create_directories(root / "ZOVRNM");
        std::filesystem::copy(kSampleDisc / "ZOVRNM/SYS", root / "ZOVRNM/SYS", std::filesystem::copy_options::recursive);
        return root;
    }
};

}  // namespace

TEST_F(FlightgameBoot, BootsTheSampleDiscFromAnyDirectory)
{
    const SProgramRun run = Boot(QuittingDisc());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.out + run.err, "WARN:"), "") << run.out << run.err;
    // The disc index is listed before the console exists, so once.
    size_t listed = 0;
    for (size_t at = 0; (at = run.out.find("CDFileSys: New file rec (\"ZOV.REG\"", at)) != std::string::npos; ++at) ++listed;
    EXPECT_EQ(listed, 1u) << run.out;
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{}) << "nothing written in the working directory";
    // The start-up script's screen shot goes to the host root.
    EXPECT_EQ(ListTree(host.Path()), std::vector<std::string>{"screen.tga"});
}

TEST_F(FlightgameBoot, TheSampleDiscSetsUpTheCardOnceAndLeavesItsSavesAfterwards)
{
    const SProgramRun first = Boot(QuittingDisc());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    std::vector<std::string> expected{"BASLUS-47719"};
    for (const char* name : {"BASLUS-47719", "BASLUS-47719_BU", "XGSave2", "XGSave2_BU", "XGSave3", "XGSave3_BU",
                             "XGSave4", "XGSave4_BU", "XGSave5", "XGSave5_BU", "XGSave6", "XGSave6_BU", "XGSave7",
                             "XGSave7_BU", "XGSave8", "XGSave8_BU", "icon.icon", "icon.sys"})
        expected.push_back(std::string("BASLUS-47719/") + name);
    EXPECT_EQ(ListTree(cards / "port0"), expected);
    EXPECT_EQ(std::filesystem::file_size(cards / "port0/BASLUS-47719/icon.sys"), 964u);
    // The second boot finds the save data: no file is written again (each
    // write would put a new file in its place).
    std::map<std::string, ino_t> files;
    for (const std::string& name : expected) {
        struct stat info {};
        ASSERT_EQ(::stat((cards / "port0" / name).c_str(), &info), 0) << name;
        files[name] = info.st_ino;
    }
    const SProgramRun second = Boot(QuittingDisc());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(ListTree(cards / "port0"), expected);
    for (const std::string& name : expected) {
        struct stat info {};
        ASSERT_EQ(::stat((cards / "port0" / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_ino, files[name]) << name;
    }
}

// The keyboard's default map is built into the program: a flightgame copied
// elsewhere, or a tree moved after building, needs no file of the tree for it.
TEST_F(FlightgameBoot, TheProgramNeedsNoFileOfTheTreeForItsDefaultKeyMap)
{
    const std::string program = ReadText(BuiltProgram("flightgame"));
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.find((SourceDir() / "data/keys").string()), std::string::npos);
    EXPECT_NE(program.find("btn_select        Backspace"), std::string::npos) << "the default map's last line";
}

TEST_F(FlightgameBoot, ARelativeDiscRootIsTakenFromTheWorkingDirectory)
{
    ChangedDisc("mydisc", [](SampleDiscCopy& d) { d.AddAutoExecLines(""); });
    const SProgramRun run = Boot("mydisc", {}, false, {{"ZOV_NO_PACING", "1"}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// A recipe of the Makefile as make would run it (`make -n`, the disc taken
// as made), in a directory of its own: the build steps left out, the
// programs and tools this tree's own.
static SProgramRun RunRecipe(const std::string& target, const std::filesystem::path& directory,
                             std::map<std::string, std::optional<std::string>> environment)
{
    const SProgramRun listed =
        RunProgram("/bin/sh", {"-c", "make -s -n -o disc -C '" + SourceDir().string() + "' " + target});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::string script;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("cmake ", 0) == 0 || line.rfind("make", 0) == 0) continue;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"./build/release/flightgame", BuiltProgram("flightgame").string()},
              {"tools/", (SourceDir() / "tools").string() + "/"}})
            for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
                line.replace(at, from.size(), to);
        script += line + "\n";
    }
    SProgramOptions options;
    options.workingDirectory = directory;
    options.environment = std::move(environment);
    return RunProgram("/bin/sh", {"-c", script}, options);
}

// `make run` plays headless, as the README says, on a desktop too: a
// display there opens no window.
TEST_F(FlightgameBoot, TheRunRecipePlaysHeadlessWithADisplayThere)
{
    const std::filesystem::path pad = dir.Path() / "data/pad/m01_informant-success.pad";
    std::filesystem::create_directories(pad.parent_path());
    std::filesystem::copy_file(SourceDir() / "data/pad/m01_informant-success.pad", pad);
    std::filesystem::create_directories(dir.Path() / "build");
    const SProgramRun run = RunRecipe("run", dir.Path(),
                                      {{"ZOV_DISC_ROOT", QuittingDisc()},
                                       {"ZOV_HOST_ROOT", host.Path().string()},
                                       {"ZOV_CARD_ROOT", cards.Path().string()},
                                       {"ZOV_VIDEO", std::nullopt},
                                       {"DISPLAY", ":98"},
                                       {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
}

// `make play` without a display and without a sound device says so in one
// line, as the README promises, and plays headless.
TEST_F(FlightgameBoot, ThePlayRecipeWithoutADisplayOrASoundDeviceSaysSoInOneLine)
{
    std::filesystem::create_directories(dir.Path() / "build");
    const SProgramRun run = RunRecipe("play", dir.Path(),
                                      {{"ZOV_DISC_ROOT", QuittingDisc()},
                                       {"ZOV_HOST_ROOT", host.Path().string()},
                                       {"ZOV_CARD_ROOT", cards.Path().string()},
                                       {"ZOV_VIDEO", std::nullopt},
                                       {"ZOV_AUDIO", std::nullopt},
                                       {"DISPLAY", std::nullopt},
                                       {"WAYLAND_DISPLAY", std::nullopt},
                                       {"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("flightgame: no display", 0), 0u) << run.err;
}

// One rule: a dash, two dashes or a slash, then help, h or ?, in any case.
// The usage names every setting that docs/settings.md describes.
TEST_F(FlightgameBoot, HelpAnywhereOnTheLinePrintsTheUsageAndBootsNothing)
{
    std::set<std::string> settings;
    const std::string documented = ReadText(SourceDir() / "docs/settings.md");
    for (size_t at = documented.find("ZOV_"); at != std::string::npos; at = documented.find("ZOV_", at + 1)) {
        size_t end = at + 4;
        while (end < documented.size() && (std::isupper(static_cast<unsigned char>(documented[end])) ||
                                           documented[end] == '_'))
            ++end;
        settings.insert(documented.substr(at, end - at));
    }
    ASSERT_GE(settings.size(), 16u) << "docs/settings.md names fewer settings than the program reads";
    const std::vector<std::vector<std::string>> lines = {
        {"--help"}, {"-h"}, {"/?"}, {"-HELP"}, {"/HELP"}, {"--HELP"}, {"--Help"}, {"--?"}, {"foo", "--help"},
        {"--bogus", "-h", "bar"}};
    for (const auto& args : lines) {
        const SProgramRun run = Boot("/nonexistent", args, false, {{"ZOV_NO_PACING", "yes"}});
        const std::string label = args.front() + " ... (" + std::to_string(args.size()) + ")";
        EXPECT_EQ(run.exitCode, 0) << label << run.err;
        EXPECT_NE(run.out.find("usage: flightgame"), std::string::npos) << label << run.out;
        for (const char* text : {"-render:NAME", "1 is on; 0, empty or unset is off", "Exit codes"})
            EXPECT_NE(run.out.find(text), std::string::npos) << text;
        for (const std::string& setting : settings)
            EXPECT_NE(run.out.find("\n  " + setting), std::string::npos) << setting << " is not in the usage";
        EXPECT_EQ(run.err, "") << label;
    }
}

// An argument the program does not take is named, and nothing boots: the
// disc root does not exist and no boot file is looked for.
TEST_F(FlightgameBoot, ArgumentsTheProgramDoesNotTakeAreNamedAndBootNothing)
{
    const std::vector<std::vector<std::string>> lines = {
        {"--bogus"}, {"foo", "bar"}, {"-render:opengl", "-x"}, {"-"}, {"--render:opengl"}, {"-render:"}, {"/RENDER:"},
        {"---help"}, {"--helpme"}};
    for (const auto& args : lines) {
        const SProgramRun run = Boot("/nonexistent", args, true);
        const std::string label = args.front() + " ... (" + std::to_string(args.size()) + ")";
        EXPECT_EQ(run.exitCode, kExitCodeRefused) << label << run.err;
        EXPECT_EQ(run.out, "") << label;
        std::string expected;
        for (const std::string& arg : args) {
            if (arg == "-render:opengl") continue;
            expected += "flightgame: unknown argument \"" + arg + "\" (flightgame --help lists the arguments)\n";
        }
        EXPECT_EQ(run.err, expected) << label;
    }
    // An argument is shown escaped: it can start no line of its own.
    const SProgramRun run = Boot("/nonexistent", {"x\nFAKE: \x1b[31mred"}, true);
    EXPECT_EQ(run.exitCode, kExitCodeRefused);
    EXPECT_EQ(run.err, "flightgame: unknown argument \"x\\nFAKE: \\x1b[31mred\" (flightgame --help lists the arguments)\n");
}

TEST_F(FlightgameBoot, TheRenderArgumentIsTakenInAnyCase)
{
    for (const char* render : {"-render:opengl", "/RENDER:opengl"}) {
        const SProgramRun run = Boot(QuittingDisc(), {render}, false, {{"ZOV_NO_PACING", "1"}});
        EXPECT_EQ(run.exitCode, 0) << render << run.err;
        EXPECT_EQ(ErrorLines(run.err), "") << render << run.err;
    }
}

// The disc launcher's vector after "--": a vector outside its rule is named
// in one line and nothing boots; "--" ends the switches, so nothing after
// it is taken for one, not even the help.
TEST_F(FlightgameBoot, ALaunchVectorOutsideItsRuleIsNamedInOneLineAndBootsNothing)
{
    const std::string rule = "eight numbers from 0 to 65535 (and, optionally, the exit code's slot)";
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--"}, "0 arguments, not " + rule},
        {{"--", "0", "0", "0", "60", "600", "0", "0"}, "7 arguments, not " + rule},
        {{"--", "0", "0", "0", "60", "600", "0", "0", "0", "0", "0"}, "10 arguments, not " + rule},
        {{"--", "0", "0", "0", "65536", "600", "0", "0", "0"},
         "argument 4 \"65536\" is not a whole number from 0 to 65535"},
        {{"--", "0", "0", "0", "60", "-1", "0", "0", "0"}, "argument 5 \"-1\" is not a whole number from 0 to 65535"},
        {{"--", "0", "0", "+1", "60", "600", "0", "0", "0"},
         "argument 3 \"+1\" is not a whole number from 0 to 65535"},
        {{"--", "0", "0", "0", "1.5", "600", "0", "0", "0"},
         "argument 4 \"1.5\" is not a whole number from 0 to 65535"},
        {{"--", "0", "", "0", "60", "600", "0", "0", "0"}, "argument 2 \"\" is not a whole number from 0 to 65535"},
        {{"-render:opengl", "--", "0", "0", "0", "60", "600", "0", "0", "--help"},
         "argument 8 \"--help\" is not a whole number from 0 to 65535"},
        {{"--", "0", "0", "0", "60", "600", "0", "0", "0", "x\n1"}, "argument 9 \"x\\n1\" is not the exit code's slot (digits)"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const std::string& arg : c.args) label += " " + arg;
        const SProgramRun run = Boot("/nonexistent", c.args);
        EXPECT_EQ(run.exitCode, kExitCodeRefused) << label << "\n" << run.err;
        EXPECT_EQ(run.err, "flightgame: the launch vector after \"--\": " + c.problem +
                               " (flightgame --help gives its rules)\n")
            << label;
        EXPECT_EQ(run.out, "") << label;
    }
    // An unknown switch before it is named too, each in its line.
    const SProgramRun run = Boot("/nonexistent", {"foo", "--", "1"});
    EXPECT_EQ(run.exitCode, kExitCodeRefused);
    EXPECT_EQ(run.err, "flightgame: unknown argument \"foo\" (flightgame --help lists the arguments)\n"
                       "flightgame: the launch vector after \"--\": 1 argument, not " + rule +
                           " (flightgame --help gives its rules)\n");
}

// A vector in its rule boots, beside the program's own switch, and the
// game reads its inactivity time-out: 1 s on the start page ends the run
// with 2 long before select and start, some 12 s in, would end it with 5. With
// the launcher's slot the exit code goes back through it, as the console's
// launcher would read it.
TEST_F(FlightgameBoot, ALaunchVectorInItsRuleIsReadByTheGameAndItsSlotCarriesTheExitCodeBack)
{
    const auto settings = SelectAndStartAt(800);
    std::vector<std::string> args = {"-render:opengl", "--", "0", "0", "0", "1", "65535", "0", "0", "0"};
    const SProgramRun plain = Boot(std::nullopt, args, false, settings);
    EXPECT_EQ(plain.exitCode, 2) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_NE(plain.out.find("INFO: Number of arguments: 9\n"), std::string::npos);

    args.push_back("000");
    const SProgramRun slotted = Boot(std::nullopt, args, false, settings);
    EXPECT_EQ(slotted.exitCode, 2) << slotted.err;
    EXPECT_EQ(slotted.err, "launcher cdrom0:\\SCE_DD\\SCE_DD.ELF;1 started with 10 arguments, exit code 2\n");

    // Without it, the buttons end the run.
    const SProgramRun none = Boot(std::nullopt, {}, false, settings);
    EXPECT_EQ(none.exitCode, 5) << none.err;
}

// The sample disc played with `make play`'s vector, nobody pressing
// anything: a minute after the start page the game still runs (select and
// start then end it with 5). Without the vector the same run ends with 2,
// the demo's idle exit 30 s after the start page, and shows its end splash.
TEST_F(FlightgameBoot, MakePlaysLaunchVectorLetsAPlayerWaitAMinuteOnTheStartPage)
{
    // The start page watches for a button from frame 550 at the latest;
    // 1350 frames (67 s) later both buttons are held.
    const auto settings = SelectAndStartAt(1900);
    const std::string endSplash = "INFO: Page \"OSDemoEndSplash.page\" successfully loaded";
    const SProgramRun waiting =
        Boot(std::nullopt, {"--", "0", "0", "0", "65535", "65535", "0", "0", "0"}, false, settings);
    EXPECT_EQ(waiting.exitCode, 5) << waiting.err;
    EXPECT_EQ(waiting.err, "");
    EXPECT_NE(waiting.out.find("INFO: Loading start page"), std::string::npos);
    EXPECT_NE(waiting.out.find(endSplash), std::string::npos);

    const SProgramRun idle = Boot(std::nullopt, {}, false, settings);
    EXPECT_EQ(idle.exitCode, 2) << idle.err;
    EXPECT_NE(idle.out.find(endSplash), std::string::npos);
}

// Every on/off setting takes 1 for on and 0, empty or unset for off; any
// other value is named and nothing boots. The start-up mark's, the craft
// trace's and the pad feed's descriptors must be numbers naming open
// descriptors.
TEST_F(FlightgameBoot, SettingsOutsideTheirRuleAreNamedAndBootNothing)
{
    struct SCase {
        const char* setting;
        const char* value;
        const char* problem;
    };
    const SCase cases[] = {
        {"ZOV_TRACE_PLATFORM", "abc", "not an on/off value (1 is on; 0, empty or unset is off)"},
        {"ZOV_NO_PACING", "yes", "not an on/off value (1 is on; 0, empty or unset is off)"},
        {"ZOV_IOP_ECHO", "true", "not an on/off value (1 is on; 0, empty or unset is off)"},
        {"ZOV_NO_PACING", "2", "not an on/off value (1 is on; 0, empty or unset is off)"},
        {"ZOV_STARTUP_MARK_FD", "x", "not a descriptor number"},
        {"ZOV_STARTUP_MARK_FD", "-1", "not a descriptor number"},
        {"ZOV_STARTUP_MARK_FD", "999", "no descriptor 999 is open"},
        {"ZOV_CRAFT_TRACE_FD", "3x", "not a descriptor number"},
        {"ZOV_CRAFT_TRACE_FD", "999", "no descriptor 999 is open"},
        {"ZOV_PAD_FEED_FD", "-2", "not a descriptor number"},
        {"ZOV_PAD_FEED_FD", "999", "no descriptor 999 is open"},
        {"ZOV_SOUND_TAIL_MS", "abc", "not a whole number of milliseconds from 0 to 600000"},
        {"ZOV_SOUND_TAIL_MS", "-5", "not a whole number of milliseconds from 0 to 600000"},
        {"ZOV_SOUND_TAIL_MS", "1.5", "not a whole number of milliseconds from 0 to 600000"},
        {"ZOV_SOUND_TAIL_MS", "600001", "not a whole number of milliseconds from 0 to 600000"},
        {"ZOV_VIDEO", "x11", "not auto, window or none"},
        {"ZOV_VIDEO", "Window", "not auto, window or none"},
        {"ZOV_AUDIO", "on", "not auto, device or none"},
    };
    for (const SCase& c : cases) {
        const SProgramRun run = Boot("/nonexistent", {}, false, {{c.setting, c.value}});
        EXPECT_EQ(run.exitCode, kExitCodeRefused) << c.setting << "=" << c.value << "\n" << run.err;
        EXPECT_EQ(run.err, std::string("flightgame: ") + c.setting + "=\"" + c.value + "\": " + c.problem + "\n");
        EXPECT_EQ(run.out, "");
    }
    // Off in each of its spellings, and on, boot as usual; an empty
    // descriptor setting is unset like the rest.
    for (const char* off : {"0", ""}) {
        const SProgramRun run = Boot(QuittingDisc(), {}, false,
                                     {{"ZOV_NO_PACING", "1"}, {"ZOV_TRACE_PLATFORM", off}, {"ZOV_IOP_ECHO", off},
                                      {"ZOV_STARTUP_MARK_FD", ""}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("platform: "), std::string::npos) << "tracing is off for \"" << off << "\"";
    }
}

// A refused setting's value is the user's text: its line shows it through
// the escaper, so a value with a newline or terminal codes stays one line
// and writes nothing of its own on the terminal.
TEST_F(FlightgameBoot, ARefusedSettingShowsItsValueEscapedInOneLine)
{
    const std::string hostile = "1\nFAKE: \x1b[31m\xe2\x81\xa6";
    const std::string shown = "1\\nFAKE: \\x1b[31m\\xe2\\x81\\xa6";
    for (const char* setting : {"ZOV_NO_PACING", "ZOV_SOUND_TAIL_MS", "ZOV_FRAME_STEP_MS", "ZOV_VIDEO", "ZOV_AUDIO",
                                "ZOV_STARTUP_MARK_FD", "ZOV_CRAFT_TRACE_FD", "ZOV_PAD_FEED_FD"}) {
        const SProgramRun run = Boot("/nonexistent", {}, false, {{setting, hostile}});
        EXPECT_EQ(run.exitCode, kExitCodeRefused) << setting << "\n" << run.err;
        EXPECT_EQ(run.err.rfind(std::string("flightgame: ") + setting + "=\"" + shown + "\": ", 0), 0u)
            << setting << "\n" << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << setting << "\n" << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << setting;
    }
}

// A path the user set is the user's text too: each line that names one
// shows it escaped, so a name with a newline or terminal codes neither
// starts a line of its own nor colours the terminal.
TEST_F(FlightgameBoot, APathFromASettingIsShownEscapedOnTheErrorStream)
{
    const std::string strange = "a\x1b[31m\nFAKE: b";
    const std::filesystem::path directory = dir.MakeDir(strange);
    const std::filesystem::path file = dir.WriteFile(strange + ".file", std::string("x"));
    const struct {
        const char* label;
        std::string discRoot;
        std::map<std::string, std::optional<std::string>> settings;
    } cases[] = {
        {"ZOV_DISC_ROOT", (dir.Path() / (strange + ".none")).string(), {}},
        {"ZOV_PAD_SCRIPT", QuittingDisc(), {{"ZOV_PAD_SCRIPT", directory.string()}}},
        {"ZOV_SOUND_WAV", QuittingDisc(), {{"ZOV_SOUND_WAV", directory.string()}}},
        {"ZOV_CARD_ROOT", QuittingDisc(), {{"ZOV_CARD_ROOT", file.string()}}},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::optional<std::string>> settings = c.settings;
        settings["ZOV_NO_PACING"] = "1";
        const SProgramRun run = Boot(c.discRoot, {}, false, settings);
        EXPECT_NE(run.err.find("a\\x1b[31m\\nFAKE: b"), std::string::npos) << c.label << "\n" << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << c.label << "\n" << run.err;
        EXPECT_EQ(run.err.find("\nFAKE"), std::string::npos) << c.label << "\n" << run.err;
    }
}

TEST_F(FlightgameBoot, AMissingOrDamagedBootFileEndsTheProgramWithOneLineNamingIt)
{
    struct SCase {
        const char* label;
        std::function<std::string()> make;  // the disc root to use
        const char* file;                   // the host file the line names
        const char* problem;
    };
    const std::string reboot = "sceSifRebootIop cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1";
    const SCase cases[] = {
        {"no disc root", [&] { return (dir / "nodisc").string(); }, "nodisc/ZOVRNM/SYS/IOPRP.IMG", "not found"},
        {"empty root", [&] { return dir.MakeDir("empty").string(); }, "empty/ZOVRNM/SYS/IOPRP.IMG", "not found"},
        {"root is a file", [&] { return dir.WriteFile("afile", std::string("x")).string(); },
         "afile/ZOVRNM/SYS/IOPRP.IMG", "not found"},
        {"no IOPRP.IMG",
         [&] {
             const auto root = CopyDisc("noimage");
             std::filesystem::remove(root / "ZOVRNM/SYS/IOPRP.IMG");
             return root.string();
         },
         "noimage/ZOVRNM/SYS/IOPRP.IMG", "not found"},
        {"IOPRP.IMG a directory",
         [&] {
             const auto root = CopyDisc("imagedir");
             std::filesystem::remove(root / "ZOVRNM/SYS/IOPRP.IMG");
             std::filesystem::create_directory(root / "ZOVRNM/SYS/IOPRP.IMG");
             return root.string();
         },
         "imagedir/ZOVRNM/SYS/IOPRP.IMG", "is a directory"},
        {"an empty IOPRP.IMG",
         [&] {
             const auto root = CopyDisc("emptyimage");
             WriteText(root / "ZOVRNM/SYS/IOPRP.IMG", "");
             return root.string();
         },
         "emptyimage/ZOVRNM/SYS/IOPRP.IMG", "not a replacement image (empty or damaged)"},
        {"a damaged IOPRP.IMG",
         [&] {
             const auto root = CopyDisc("randomimage");
             dir.WriteFile("randomimage/ZOVRNM/SYS/IOPRP.IMG", PatternBytes(117, 3));
             return root.string();
         },
         "randomimage/ZOVRNM/SYS/IOPRP.IMG", "not a replacement image (empty or damaged)"},
        {"a missing module",
         [&] {
             const auto root = CopyDisc("nomodule");
             std::filesystem::remove(root / "ZOVRNM/SYS/PADMAN.IRX");
             return root.string();
         },
         "nomodule/ZOVRNM/SYS/PADMAN.IRX", "not found"},
        {"a random module",
         [&] {
             const auto root = CopyDisc("randommodule");
             dir.WriteFile("randommodule/ZOVRNM/SYS/LIBSD.IRX", PatternBytes(700, 9));
             return root.string();
         },
         "randommodule/ZOVRNM/SYS/LIBSD.IRX", "not a module"},
    };
    for (const SCase& c : cases) {
        // Traced, to count the attempts: the failing call is made once.
        const SProgramRun run = Boot(c.make(), {}, true);
        EXPECT_FALSE(run.timedOut) << c.label;
        EXPECT_EQ(run.exitCode, kExitCodeBootFailed) << c.label << ": ends by itself with its code, not by a signal";
        std::vector<std::string> messages;
        size_t attempts = 0;
        const std::string file = std::filesystem::path(c.file).filename().string();
        const std::string call = file == "IOPRP.IMG" ? reboot : "sceSifLoadModule cdrom0:\\ZOVRNM\\SYS\\" + file + ";1";
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            // "platform: " lines are the boot trace; a "sound: " line is the
            // sound pacer's notice that the busy boot held up a step.
            if (line.rfind("sound: ", 0) == 0) continue;
            if (line.rfind("platform: ", 0) != 0) messages.push_back(line);
            else attempts += line == "platform: " + call;
        }
        EXPECT_EQ(attempts, 1u) << c.label << ": " << call;
        ASSERT_EQ(messages.size(), 1u) << c.label << "\n" << run.err;
        EXPECT_NE(messages[0].find((dir / c.file).string()), std::string::npos) << c.label << "\n" << messages[0];
        EXPECT_NE(messages[0].find(c.problem), std::string::npos) << c.label << "\n" << messages[0];
        EXPECT_NE(messages[0].find("ZOV_DISC_ROOT"), std::string::npos) << c.label << "\n" << messages[0];
    }
}

// Every failed start of the game ends the program with the software code, and the
// error stream names the file that could not be used, the full path tried,
// the setting that moves it and what is wrong with it.
TEST_F(FlightgameBoot, AFailedStartExitsWithTheSoftwareCodeNamingTheFileAndWhatIsWrong)
{
    namespace fs = std::filesystem;
    struct SCase {
        const char* label;
        std::function<void(SampleDiscCopy&)> change;
        bool reindex;
        const char* file;     // the path the error stream names, under the disc root
        const char* problem;
        // Lines naming it: the line of the fault, and the fatal message
        // where it names the file again.
        int lines;
    };
    const SCase cases[] = {
        {"no registry", [](SampleDiscCopy& d) { fs::remove(d.Zovrnm() / "ZOV.REG"); }, true, "ZOVRNM/ZOV.REG", "not found", 1},
        {"empty registry", [](SampleDiscCopy& d) { WriteText(d.Zovrnm() / "ZOV.REG", ""); }, true, "ZOVRNM/ZOV.REG", ": empty", 1},
        {"damaged registry", [](SampleDiscCopy& d) { WriteText(d.Zovrnm() / "ZOV.REG", "\x01\x02 no registry\n=1\n"); }, true,
         "ZOVRNM/ZOV.REG", "damaged", 1},
        {"damaged disc index", [](SampleDiscCopy& d) { WriteText(d.Zovrnm() / "ZUDADUVE.CD", "garbage\n"); }, false,
         "ZOVRNM/ZUDADUVE.CD", "is damaged", 1},
        {"no BASE.PAK", [](SampleDiscCopy& d) { fs::remove(d.Zovrnm() / "BASE.PAK"); }, true, "ZOVRNM/BASE.PAK", "not found", 2},
        {"damaged BASE.PAK", [](SampleDiscCopy& d) { WriteText(d.Zovrnm() / "BASE.PAK", std::string(3000, '\x5A')); }, true,
         "ZOVRNM/BASE.PAK", "damaged", 2},
        {"registry names a missing pack",
         [](SampleDiscCopy& d) {
             std::string text = ReadText(d.Zovrnm() / "ZOV.REG");
             text.replace(text.find("\"base.pak"), 9, "\"nosuch.pak");
             WriteText(d.Zovrnm() / "ZOV.REG", text);
         },
         true, "ZOVRNM/NOSUCH.PAK", "not found", 2},
        {"registry names a missing pack beside the base pack",
         [](SampleDiscCopy& d) {
             std::string text = ReadText(d.Zovrnm() / "ZOV.REG");
             text.replace(text.find("\"base.pak"), 9, "\"base.pak;extra.pak");
             WriteText(d.Zovrnm() / "ZOV.REG", text);
         },
         true, "ZOVRNM/EXTRA.PAK", "The registry names packs that could not be loaded", 2},
        {"registry names a missing renderer",
         [](SampleDiscCopy& d) {
             std::string text = ReadText(d.Zovrnm() / "ZOV.REG");
             text.replace(text.find("@=\"opengl\""), 10, "@=\"nosuch\"");
             WriteText(d.Zovrnm() / "ZOV.REG", text);
         },
         true, "ZOVRNM/ZOV.REG", "\"nosuch\" has no key", 1},
        {"a failing AutoExec.con line",
         [](SampleDiscCopy& d) { d.SetPackItem("autoexec.con", "ShowVersion\nnosuchcommand 1, 2\nQuit\n"); }, true,
         "ZOVRNM/BASE.PAK",
         "Error line (2): \"nosuchcommand 1, 2\"\nIt answered 701 (unknown command): Unrecognized console command "
         "\"nosuchcommand\"",
         1},
        {"a terrain model that cannot be read",
         [](SampleDiscCopy& d) { d.SetPackItem("samplescene.pmdl", std::string(2000, '\x07')); }, true,
         "ZOVRNM/BASE.PAK", "Scene \"sample.scene\" did not load whole: its terrain model could not be loaded.", 1},
        {"an empty AutoExec.con", [](SampleDiscCopy& d) { d.SetPackItem("autoexec.con", ""); }, true,
         // named by the warning and by the fatal message
         "ZOVRNM/BASE.PAK", "/ZOVRNM/BASE.PAK (ZOV_DISC_ROOT sets the directory) is empty.", 2},
    };
    for (const SCase& c : cases) {
        const fs::path root = ChangedDisc(std::string("disc") + std::to_string(&c - cases), c.change, c.reindex);
        const SProgramRun run = Boot(root.string(), {}, false, {{"ZOV_NO_PACING", "1"}});
        EXPECT_FALSE(run.timedOut) << c.label;
        EXPECT_EQ(run.exitCode, kExitCodeStartFailed) << c.label << "\n" << run.err;
        const std::string path = (root / c.file).string();
        int named = 0;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            named += line.find(path) != std::string::npos && line.find("ZOV_DISC_ROOT") != std::string::npos;
        EXPECT_EQ(named, c.lines) << c.label << ": lines naming " << path << " and ZOV_DISC_ROOT\n" << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << c.label << "\n" << run.err;
        EXPECT_NE(run.err.find("Fatal Error"), std::string::npos) << c.label << "\n" << run.err;
    }
}

// Without a renderer no frame is ever shown: a registry whose "Renderers"
// section names none (its default line or the section gone) is refused at
// once, in real time and with a fixed step alike.
TEST_F(FlightgameBoot, ARegistryThatNamesNoRendererIsRefusedInBothClockModes)
{
    namespace fs = std::filesystem;
    const std::function<void(SampleDiscCopy&)> changes[] = {
        [](SampleDiscCopy& d) {
            std::string text = ReadText(d.Zovrnm() / "ZOV.REG");
            text.erase(text.find("@=\"opengl\""), 11);
            WriteText(d.Zovrnm() / "ZOV.REG", text);
        },
        [](SampleDiscCopy& d) {
            std::string text = ReadText(d.Zovrnm() / "ZOV.REG");
            const size_t header = text.find("\\Renderers]");
            text.replace(header, 11, "\\Renamed]");
            WriteText(d.Zovrnm() / "ZOV.REG", text);
        },
    };
    for (size_t c = 0; c < std::size(changes); ++c) {
        const fs::path root = ChangedDisc("norenderer" + std::to_string(c), changes[c]);
        for (const char* step : {"", "16"}) {
            const SProgramRun run = Boot(root.string(), {}, false,
                                         {{"ZOV_NO_PACING", "1"}, {"ZOV_FRAME_STEP_MS", std::string(step)}});
            const std::string label = "case " + std::to_string(c) + " step \"" + step + "\"";
            ASSERT_FALSE(run.timedOut) << label;
            EXPECT_EQ(run.exitCode, kExitCodeStartFailed) << label << "\n" << run.err;
            const std::string refusal = "ERR: The registry's \"Renderers\" section names no renderer (its default "
                                        "value, @=\"NAME\", is missing): " + (root / "ZOVRNM/ZOV.REG").string();
            EXPECT_NE(run.err.find(refusal), std::string::npos) << label << "\n" << run.err;
        }
    }
}

// A copy of the sample disc without its generated files: one line saying
// so of the disc given, and nothing booted. `make disc` makes the tree's own
// sample disc, not this one, so the line does not send the user there.
TEST_F(FlightgameBoot, ADiscWithoutItsGeneratedFilesIsNamedInOneLine)
{
    const std::filesystem::path root = ChangedDisc(
        "unmade",
        [](SampleDiscCopy& d) {
            for (const char* generated : {"BASE.PAK", "STREAMS.PAK", "ZUDADUVE.CD"})
                std::filesystem::remove(d.Zovrnm() / generated);
        },
        false);
    const SProgramRun run = Boot(root.string());
    EXPECT_EQ(run.exitCode, kExitCodeBootFailed) << run.err;
    EXPECT_EQ(run.err, "flightgame: the disc in " + (root / "ZOVRNM").string() +
                           " has its registry (ZOV.REG) but neither its base pack (BASE.PAK) nor its index "
                           "(ZUDADUVE.CD): it cannot boot\n");
    EXPECT_EQ(run.out, "");
}

extern "C" void __asan_init() __attribute__((weak));

namespace {

// The sanitizer tree links its programs with AddressSanitizer, whose shadow
// memory alone is beyond any address-space limit the game would meet.
bool UnderAddressSanitizer() { return &__asan_init != nullptr; }

}  // namespace

// Under a small address-space limit the system will not map the game's
// memory or start its threads (whichever the boot asks first): one line and
// the software-failure code, not an abort.
TEST_F(FlightgameBoot, MemoryOrAThreadTheSystemWillNotGiveEndsTheRunWithOneLine)
{
    if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer's shadow memory alone is beyond the limit";
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = host.Path();
    options.environment["ZOV_CARD_ROOT"] = cards.Path().string();
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    options.addressSpaceLimit = uint64_t(64) << 20;
    const SProgramRun run = RunFlightgame(std::nullopt, options);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitCode, kExitCodeStartFailed) << run.err;
    EXPECT_TRUE(run.err.starts_with("flightgame: the system refused what the game asked for: ") ||
                run.err.starts_with("Out of memory: the system would not map "))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Limits from 400 MB to 1,000 MB stop the game at one point or another of the
// boot, the start-up or the game flow's intro (a memory map, a thread, the
// movie player's buffers), or not at all; which point moves with the limit
// and with the address space the threads' own heaps take. Every run ends by
// itself with the software-failure code and one line, or plays to its end
// (select on the start page, then on the end splash): none waits for ever on
// a step that could not start, and none dies by a signal taking down a game
// that was only half made.
TEST_F(FlightgameBoot, UnderAnyAddressSpaceLimitTheRunEndsWithOneLineOrPlaysToItsEnd)
{
    if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer's shadow memory alone is beyond the limit";
    const std::filesystem::path pad = dir.WriteFile(
        "quit.pad", "560 press btn_select\n566 release btn_select\n660 press btn_select\n666 release btn_select\n");
    const auto run = [&](uint64_t megabytes) {
        const std::filesystem::path root = dir / ("run" + std::to_string(megabytes));
        SFlightgameOptions options;
        options.workingDirectory = dir.Path();
        options.hostRoot = root / "host";
        options.environment["ZOV_CARD_ROOT"] = (root / "cards").string();
        options.environment["ZOV_FRAME_STEP_MS"] = "16";
        options.environment["ZOV_PAD_SCRIPT"] = pad.string();
        options.addressSpaceLimit = megabytes << 20;
        options.timeoutSeconds = 60.0;
        return RunFlightgame(kSampleDisc, options);
    };
    std::vector<uint64_t> limits;
    for (uint64_t megabytes = 400; megabytes <= 1000; megabytes += 20) limits.push_back(megabytes);
    // Four runs at a time: a run takes about a second and a half.
    std::map<uint64_t, SProgramRun> runs;
    for (size_t first = 0; first < limits.size(); first += 4) {
        std::vector<std::future<SProgramRun>> batch;
        for (size_t i = first; i < std::min(first + 4, limits.size()); ++i)
            batch.push_back(std::async(std::launch::async, run, limits[i]));
        for (size_t i = 0; i < batch.size(); ++i) runs[limits[first + i]] = batch[i].get();
    }
    size_t stopped = 0;
    for (const auto& [megabytes, result] : runs) {
        const std::string label = std::to_string(megabytes) + " MB:\n" + result.err;
        EXPECT_FALSE(result.timedOut) << label;
        EXPECT_EQ(result.signal, 0) << label;
        const auto lines = std::count(result.err.begin(), result.err.end(), '\n');
        if (result.exitCode == kExitCodeStartFailed) {
            ++stopped;
            EXPECT_EQ(lines, 1) << label;
            EXPECT_FALSE(result.err.starts_with("\n")) << label;
        } else {
            EXPECT_EQ(result.exitCode, 5) << label;
            EXPECT_EQ(result.err, "") << label;
        }
    }
    // The sweep reaches limits that stop the game (which ones moves from run
    // to run with the threads' heaps).
    EXPECT_GT(stopped, 0u);
}

// A screen shot or a sound file that cannot be written is named with why,
// and the run, which goes on to its end, exits with the can't-create code.
TEST_F(FlightgameBoot, AnOutputThatCannotBeWrittenIsNamedAndTheRunExitsWithTheCantCreateCode)
{
    const std::string hostFile = dir.WriteFile("hostfile", std::string("x")).string();
    const std::string wavDir = dir.MakeDir("wavdir").string();
    struct SCase {
        const char* label;
        std::map<std::string, std::optional<std::string>> settings;
        std::string named;
        const char* why;
    };
    const SCase cases[] = {
        {"host root under a file", {{"ZOV_HOST_ROOT", hostFile + "/host"}}, hostFile + "/host", "Not a directory"},
        {"host root a file", {{"ZOV_HOST_ROOT", hostFile}}, hostFile, "is not a directory"},
        {"sound file a directory", {{"ZOV_SOUND_WAV", wavDir}}, "flightgame: ZOV_SOUND_WAV " + wavDir, "irectory"},
    };
    for (const SCase& c : cases) {
        std::map<std::string, std::optional<std::string>> settings = c.settings;
        settings["ZOV_NO_PACING"] = "1";
        const SProgramRun run = Boot(QuittingDisc(), {}, false, settings);
        EXPECT_EQ(run.exitCode, kExitCodeOutputFailed) << c.label << "\n" << run.err;
        bool named = false;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            named = named || (line.find(c.named) != std::string::npos && line.find(c.why) != std::string::npos);
        EXPECT_TRUE(named) << c.label << "\n" << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(wavDir));
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"hostfile", "wavdir"}));
}

// A reader that closed its end of the craft trace or of the start-up mark,
// and a pad feed of one line longer than the game's heap serves, each end
// their own output with one line on the error stream; the game plays on and
// ends as it would (no SIGPIPE, no memory halt).
TEST_F(FlightgameBoot, ABrokenOrOverfullDescriptorEndsItsOutputWithOneLineAndTheRunEndsAsItWould)
{
    int trace[2], mark[2];
    ASSERT_EQ(::pipe(trace), 0);
    ASSERT_EQ(::pipe(mark), 0);
    ::close(trace[0]);
    ::close(mark[0]);
    const std::filesystem::path line = discs.WriteFile("endless.feed", std::string(17u << 20, 'y'));
    const int feed = ::open(line.c_str(), O_RDONLY);
    ASSERT_GE(feed, 0);
    // Left open across the fork and exec, as a shell's redirections are.
    const SProgramRun run = Boot(QuittingDisc(), {}, false,
                                 {{"ZOV_FRAME_STEP_MS", "16"},
                                  {"ZOV_CRAFT_TRACE_FD", std::to_string(trace[1])},
                                  {"ZOV_STARTUP_MARK_FD", std::to_string(mark[1])},
                                  {"ZOV_PAD_FEED_FD", std::to_string(feed)}});
    ::close(trace[1]);
    ::close(mark[1]);
    ::close(feed);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "flightgame: ZOV_STARTUP_MARK_FD=" + std::to_string(mark[1]) +
                           ": the start-up mark stops: its reader closed its end; the game plays on\n"
                           "flightgame: ZOV_PAD_FEED_FD line 1: a line longer than 65536 bytes; the feed stops\n"
                           "flightgame: ZOV_CRAFT_TRACE_FD=" + std::to_string(trace[1]) +
                           ": the trace stops: its reader closed its end; the game plays on\n");
    EXPECT_NE(run.out.find("flightgame: ended with 0"), std::string::npos) << run.out;
}

// What a run killed outright (SIGKILL) left of its outputs' temporaries in
// the host and card roots goes when the next run starts: every file of the
// outputs' naming (here the sound file's, written in the host root, and the
// card's) that no live run holds. A live run's temporaries, which it holds,
// and files of other names stay.
TEST_F(FlightgameBoot, TemporariesARunKilledOutrightLeftGoAtTheNextStartButALiveRunsStay)
{
    const auto wavTemporary = [this] {
        for (const std::string& name : ListTree(host.Path()))
            if (name.starts_with(".out.wav.")) return true;
        return false;
    };
    SFlightgameOptions killed;
    killed.workingDirectory = dir.Path();
    killed.hostRoot = host.Path();
    killed.environment["ZOV_CARD_ROOT"] = cards.Path().string();
    killed.environment["ZOV_SOUND_WAV"] = (host / "out.wav").string();
    killed.killWhen = wavTemporary;
    // The sample disc's game flow runs for seconds: killed while it writes.
    const SProgramRun first = RunFlightgame(std::nullopt, killed);
    ASSERT_TRUE(first.killed) << first.err;
    ASSERT_TRUE(wavTemporary());

    const auto hold = [](const std::filesystem::path& file) {
        std::ofstream(file) << "a live run's";
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        return fd;
    };
    const int heldShot = hold(host / ".screen.tga.fedcba9876543210.tmp");
    std::filesystem::create_directories(cards / ".tmp");
    const int heldCard = hold(cards / ".tmp/w.Held01");
    WriteText(cards / ".tmp/w.Ab3xZ9", "a write a killed run left");
    WriteText(host / ".out.wav.x7Gq2Z", "the user's");

    const SProgramRun next = Boot(QuittingDisc());
    ::close(heldShot);
    ::close(heldCard);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(ListTree(host.Path()),
              (std::vector<std::string>{".out.wav.x7Gq2Z", ".screen.tga.fedcba9876543210.tmp", "screen.tga"}));
    EXPECT_EQ(ListTree(cards / ".tmp"), std::vector<std::string>{"w.Held01"});
}

// Under a file-size limit (ulimit -f) a write past it fails (EFBIG) as one
// on a full disk does: SIGXFSZ does not end the run; the output is named in
// one line, leaves no temporary, and the run ends with the can't-create code.
TEST_F(FlightgameBoot, AFileSizeLimitFailsTheOutputItStopsWithOneLineAndTheCantCreateCode)
{
    const std::string wav = (dir / "out.wav").string();
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = host.Path();
    options.environment["ZOV_CARD_ROOT"] = cards.Path().string();
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    options.environment["ZOV_SOUND_WAV"] = wav;
    options.environment["ZOV_SOUND_TAIL_MS"] = "10000";  // 1.9 MB of sound at least
    options.fileSizeLimit = 1536u << 10;                // the screen shot (1.1 MB) fits
    const SProgramRun run = RunFlightgame(std::filesystem::path(QuittingDisc()), options);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitCode, kExitCodeOutputFailed) << run.err;
    EXPECT_EQ(run.err, "flightgame: ZOV_SOUND_WAV " + wav + ": cannot write " + wav + ": File too large\n");
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{});
    EXPECT_EQ(ListTree(host.Path()), std::vector<std::string>{"screen.tga"});
}

// The pad-script example of docs/sample-disc.md, run in a fresh directory: the host root and the card
// root named relative to it are made there, as they are first written.
TEST_F(FlightgameBoot, MissingHostAndCardRootsAreMadeWhereTheSettingsSay)
{
    const SProgramRun run = Boot(QuittingDisc(), {}, false,
                                 {{"ZOV_NO_PACING", "1"}, {"ZOV_HOST_ROOT", "out/host"}, {"ZOV_CARD_ROOT", "cards"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out/host/screen.tga"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "cards/port0"));
    EXPECT_EQ(ListTree(host.Path()), std::vector<std::string>{});
}

TEST_F(FlightgameBoot, TheSoundTailLetsTheBeepTheMusicAndTheCatalogItemsReachTheWavFile)
{
    // On the fixed-step clock: the tail is sound time, and the streamed line
    // waits for the disc's thread, which a loaded machine held back past the
    // onsets checked below when sound time followed real time.
    const std::filesystem::path wav = dir / "out.wav";
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = host.Path();
    options.environment["ZOV_SOUND_WAV"] = wav.string();
    options.environment["ZOV_SOUND_TAIL_MS"] = "1500";
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    const SProgramRun run = RunFlightgame(std::filesystem::path(QuittingDisc()), options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const SStereoWav sound = ReadStereoWav(wav);
    ASSERT_FALSE(sound.left.empty());

    // The beep: 880 Hz in 10 ms windows, a millisecond apart.
    const size_t window = 480, step = 48;
    const double beepLevel = 12000.0 * 0x3AFF / 0x3FFF;
    size_t onset = 0, beepWindows = 0;
    for (size_t at = 0; at + window <= sound.left.size(); at += step) {
        const bool heard = ToneAmplitude(sound.left, at, window, 880.0) > beepLevel / 2 &&
                           ToneAmplitude(sound.right, at, window, 880.0) > beepLevel / 2;
        if (heard && beepWindows++ == 0) onset = at;
    }
    ASSERT_GT(beepWindows, 0u);
    EXPECT_NEAR(double(beepWindows), 300.0, 10.0);  // milliseconds
    // Its level over 200 ms inside it (whole periods of the beep).
    const size_t middle = onset + 50 * 48;
    EXPECT_NEAR(ToneAmplitude(sound.left, middle, 9600, 880.0), beepLevel, beepLevel * 0.03);
    EXPECT_NEAR(ToneAmplitude(sound.right, middle, 9600, 880.0), beepLevel, beepLevel * 0.03);

    // The catalogs the start-up script loads, and the two items it plays
    // right after the beep (in its frame or the next ones): the select tone
    // (0.15 s of 1320 Hz, 10000 at the item's volume 0.8) on both sides, and
    // the sample line (0.2 s of 550 Hz at 9000, one track) streamed on the
    // dialogue channel while the music goes on on its own. Both are over
    // before the music is measured below.
    EXPECT_NE(run.out.find("INFO:      Catalog \"ostext.catalog\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("INFO:      Catalog \"sample.catalog\""), std::string::npos) << run.out;
    const double toneLevel = 10000.0 * 0.8 * 0x3AFF / 0x3FFF, lineLevel = 9000.0 * 0.5 * 0x3AFF / 0x3FFF;
    struct SHeard {
        size_t onset = 0, windows = 0;
    };
    auto heard = [&](const std::vector<double>& side, double frequency, double level) {
        SHeard h;
        for (size_t at = onset > 50 * 48 ? onset - 50 * 48 : 0; at + window <= onset + 320 * 48; at += step)
            if (ToneAmplitude(side, at, window, frequency) > level / 2 && h.windows++ == 0) h.onset = at;
        return h;
    };
    const SHeard tone = heard(sound.left, 1320.0, toneLevel), line = heard(sound.right, 550.0, lineLevel);
    EXPECT_NEAR(double(tone.windows), 150.0, 10.0);  // milliseconds
    EXPECT_NEAR(double(line.windows), 200.0, 10.0);
    EXPECT_LT(tone.onset, onset + 50 * 48);  // the frame of the beep or one soon after it
    // The streamed line waits for its first sectors from the disc's thread,
    // which a loaded machine can hold back a few frames more (seen: 51 ms);
    // it still ends before the music is measured.
    EXPECT_LT(line.onset, onset + 100 * 48);
    // Levels over 100 ms inside each (whole periods of both tones and the music).
    EXPECT_NEAR(ToneAmplitude(sound.left, tone.onset + 20 * 48, 4800, 1320.0), toneLevel, toneLevel * 0.03);
    EXPECT_NEAR(ToneAmplitude(sound.right, tone.onset + 20 * 48, 4800, 1320.0), toneLevel, toneLevel * 0.03);
    EXPECT_NEAR(ToneAmplitude(sound.right, line.onset + 20 * 48, 4800, 550.0), lineLevel, lineLevel * 0.03);
    const double musicLevel = 9000.0 * 0x3AFF / 0x3FFF;
    EXPECT_NEAR(ToneAmplitude(sound.right, line.onset + 20 * 48, 4800, 330.0), musicLevel, musicLevel * 0.03);
    // Where the four start together, their sum stays inside the mixer's
    // range: not one sample is at its limits.
    size_t clipped = 0;
    for (size_t at = onset > 50 * 48 ? onset - 50 * 48 : 0; at < onset + 320 * 48 && at < sound.left.size(); ++at)
        for (const std::vector<double>* side : {&sound.left, &sound.right})
            clipped += (*side)[at] >= 32767.0 || (*side)[at] <= -32768.0;
    EXPECT_EQ(clipped, 0u);

    // The music after the beep: 330 Hz on the right at its level in every
    // window up to the tail's end, a sweep a little above 220 Hz on the left.
    const size_t afterBeep = onset + 320 * 48, tailEnd = onset + 1500 * 48;
    ASSERT_GE(sound.left.size(), tailEnd);
    for (size_t at = afterBeep; at + 9600 <= tailEnd; at += 9600)
        EXPECT_NEAR(ToneAmplitude(sound.right, at, 9600, 330.0), musicLevel, musicLevel * 0.03) << at;
    size_t crossings = 0;
    for (size_t i = afterBeep + 1; i < afterBeep + 4800; ++i)
        crossings += (sound.left[i - 1] < 0) != (sound.left[i] < 0);
    const double sweepHz = double(crossings) / 2.0 / 0.1;
    EXPECT_GT(sweepHz, 220.0);
    EXPECT_LT(sweepHz, 270.0);

    // Without the tail, and paced in real time, the run still ends well.
    options.environment["ZOV_SOUND_TAIL_MS"] = std::nullopt;
    options.environment["ZOV_FRAME_STEP_MS"] = std::nullopt;
    EXPECT_EQ(RunFlightgame(std::filesystem::path(QuittingDisc()), options).exitCode, 0);
}
