// The sample disc played as a player plays it: flightgame from the boot to
// its exit, pad 1 fed by a script, every frame 16 ms of game and sound time.
// Nothing inside the program is faked; what the run shows is read from
// outside: the exit code, the log, the screen shot, the WAV file and the
// memory card's files. Each scenario runs twice at once, and both runs must
// pass the same checks and leave the same card, since the fixed-step clock
// makes a run the same every time; under the sanitizers, once (see
// RunsOfAScenario).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/PlatformStartup.h"
#include "support/RunProgram.h"
#include "e2e/MissionLog.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

using missionlog::ExpectNoWarnings;
using missionlog::MilestonesInOrder;
using missionlog::Occurrences;
using missionlog::RunsOfAScenario;

constexpr uint32_t kFrameMs = 16;
// The frame at which play begins: the curtain has closed after the pad
// script's second "Trigger" (frame 760).
constexpr uint32_t kPlayFrame = 797;
const std::filesystem::path kSuccessScript = SourceDir() / "data/pad/m01_informant-success.pad";
const std::filesystem::path kFailureScript = SourceDir() / "tests/e2e/m01_informant-failure.pad";
const std::filesystem::path kRestartScript = SourceDir() / "tests/e2e/m01_informant-restart.pad";
const std::filesystem::path kDeathScript = SourceDir() / "tests/e2e/m01_informant-death.pad";
constexpr const char* kSaveDir = "port0/BASLUS-47719";

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One run of flightgame on the sample disc with its own host root, card root
// and WAV file.
struct SMissionRun {
    TempDir dir{"zov-e2e"};
    SProgramRun run;

    std::filesystem::path Cards() const { return dir / "cards"; }
    std::filesystem::path Wav() const { return dir / "out.wav"; }
    std::filesystem::path Shot() const { return dir / "host/screen.tga"; }
    // The log's last lines, to show with a failure.
    std::string Tail() const { return run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0); }
    std::string SlotFile(uint32_t slot, bool backup = false) const
    {
        const std::string name = slot == 1 ? "BASLUS-47719" : "XGSave" + std::to_string(slot);
        return ReadBytes(Cards() / kSaveDir / (backup ? name + "_BU" : name));
    }
};

// What a run changes in the usual set-up.
struct SRunChanges {
    // Settings that win over the run's own (an unusable host root).
    std::map<std::string, std::optional<std::string>> environment;
    // A directory is made where the WAV file goes once the run has begun
    // writing it, so that the file cannot be completed at the end.
    bool blockWav = false;
    // A card the run starts with, copied into its own card root and then
    // changed there (a file damaged) before the boot.
    std::filesystem::path cardFrom{};
    std::function<void(const std::filesystem::path&)> changeCard{};
    // The disc booted: a changed copy of the sample disc; empty, the sample
    // disc itself.
    std::filesystem::path disc{};
};

std::unique_ptr<SMissionRun> PlayMission(const std::filesystem::path& padScript, const SRunChanges& changes = {})
{
    auto mission = std::make_unique<SMissionRun>();
    mission->dir.MakeDir("host");
    mission->dir.MakeDir("cards");
    if (!changes.cardFrom.empty())
        std::filesystem::copy(changes.cardFrom, mission->Cards(), std::filesystem::copy_options::recursive);
    if (changes.changeCard) changes.changeCard(mission->Cards());
    SFlightgameOptions options;
    options.workingDirectory = mission->dir.Path();
    options.hostRoot = mission->dir / "host";
    options.environment["ZOV_FRAME_STEP_MS"] = std::to_string(kFrameMs);
    options.environment["ZOV_PAD_SCRIPT"] = padScript.string();
    options.environment["ZOV_CARD_ROOT"] = mission->Cards().string();
    options.environment["ZOV_SOUND_WAV"] = mission->Wav().string();
    for (const auto& [name, value] : changes.environment) options.environment[name] = value;
    options.timeoutSeconds = 550.0;
    const std::filesystem::path disc = changes.disc.empty() ? SourceDir() / "data/disc" : changes.disc;
    if (!changes.blockWav) {
        mission->run = RunFlightgame(disc, options);
        return mission;
    }
    auto run = std::async(std::launch::async, [&] { return RunFlightgame(disc, options); });
    // The temporary file beside the WAV file is made before the disc boots.
    while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        bool writing = false;
        for (const auto& entry : std::filesystem::directory_iterator(mission->dir.Path()))
            writing = writing || entry.path().filename().string().starts_with(".out.wav.");
        if (writing) {
            std::filesystem::create_directory(mission->Wav());
            break;
        }
    }
    mission->run = run.get();
    return mission;
}

using SRuns = std::vector<std::unique_ptr<SMissionRun>>;

// Runs of one script side by side, on the sample disc or on a changed copy
// of it (under the sanitizers the success scenario still asks for two, to
// show the runs agree).
SRuns PlayRuns(const std::filesystem::path& padScript, const std::filesystem::path& disc = {},
               size_t count = RunsOfAScenario())
{
    SRunChanges changes;
    changes.disc = disc;
    std::vector<std::future<std::unique_ptr<SMissionRun>>> others;
    for (size_t i = 1; i < count; ++i)
        others.push_back(std::async(std::launch::async, [&] { return PlayMission(padScript, changes); }));
    SRuns runs;
    runs.push_back(PlayMission(padScript, changes));
    for (auto& other : others) runs.push_back(other.get());
    return runs;
}

// The runs of a scenario left the same card, slot for slot.
void ExpectTheSameCards(const SRuns& runs)
{
    for (size_t i = 1; i < runs.size(); ++i)
        for (uint32_t slot = 1; slot <= 8; ++slot)
            EXPECT_EQ(runs[0]->SlotFile(slot), runs[i]->SlotFile(slot)) << "slot " << slot << " of run " << i + 1;
}

// Lines of other ends of the mission, absent from a run's log.
void ExpectNoneOf(const std::string& log, std::initializer_list<const char*> lines)
{
    for (const char* line : lines) EXPECT_EQ(Occurrences(log, line), 0u) << line;
}

const std::vector<std::string> kStartUp = {
    "INFO: Starting input manager...",
    "INFO: Second stage initialization of the Overseer...",
    "INFO: Initializing the metabase...",
    "INFO: Scheduling Mission Mgr task...",
    "INFO: In pre-start screen",
    "INFO: Loading start page",
    "INFO: Loading mission resource m01_informant.wrl...",
    "INFO: File successfully loaded.",
    "INFO: Overseer: The mission loaded 119 resources. 119 were expected.",
};

// CRC-32/BZIP2: the card files' check word.
uint32_t Crc32Bzip2(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uint32_t(uint8_t(c)) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

uint32_t LittleWord(const std::string& bytes)
{
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = (word << 8) | uint8_t(bytes[size_t(i)]);
    return word;
}

// A slot file: its check word fits the body after it.
void ExpectWholeSlotFile(const std::string& file, const std::string& label)
{
    ASSERT_EQ(file.size(), 4100u) << label;
    EXPECT_EQ(LittleWord(file), Crc32Bzip2(file.substr(4))) << label;
}

// The log's last line, which flightgame's closing line must be.
std::string LastLine(std::string log)
{
    if (!log.empty() && log.back() == '\n') log.pop_back();
    const size_t start = log.rfind('\n');
    return start == std::string::npos ? log : log.substr(start + 1);
}

// The game ended by the player's quit (5), with nothing on the error stream,
// the milestones in the log in their order, and its closing line last.
void ExpectQuitByThePlayer(const SMissionRun& mission, const std::vector<std::string>& milestones)
{
    ASSERT_FALSE(mission.run.timedOut) << mission.Tail();
    EXPECT_EQ(mission.run.exitCode, 5) << mission.run.err;
    EXPECT_EQ(mission.run.err, "");
    EXPECT_EQ(MilestonesInOrder(mission.run.out, milestones), milestones) << mission.Tail();
    EXPECT_EQ(LastLine(mission.run.out).rfind("flightgame: ended with 5", 0), 0u) << mission.Tail();
}

// The card's save directory: the icon files and eight slots with their
// backups.
void ExpectSaveDirectory(const SMissionRun& mission)
{
    std::vector<std::string> files{"BASLUS-47719"};
    for (const char* name : {"BASLUS-47719", "BASLUS-47719_BU", "XGSave2", "XGSave2_BU", "XGSave3", "XGSave3_BU",
                             "XGSave4", "XGSave4_BU", "XGSave5", "XGSave5_BU", "XGSave6", "XGSave6_BU", "XGSave7",
                             "XGSave7_BU", "XGSave8", "XGSave8_BU", "icon.icon", "icon.sys"})
        files.push_back(std::string("BASLUS-47719/") + name);
    EXPECT_EQ(ListTree(mission.Cards() / "port0"), files);
    EXPECT_EQ(std::filesystem::file_size(mission.Cards() / kSaveDir / "icon.sys"), 964u);
}

// Slots first to 8 as the boot's set-up made them: whole, not in use, and
// each the same as its backup.
void ExpectUnusedSlots(const SMissionRun& mission, uint32_t first)
{
    for (uint32_t slot = first; slot <= 8; ++slot) {
        const std::string label = "slot " + std::to_string(slot);
        const std::string file = mission.SlotFile(slot);
        ExpectWholeSlotFile(file, label);
        EXPECT_EQ(file.size() > 5 ? uint8_t(file[5]) : 1, 0) << label << " in use";
        EXPECT_EQ(mission.SlotFile(slot, true), file) << label << "'s backup";
    }
}

// Texts of the body, each ended by a zero, from offset at.
std::string BodyText(const std::string& body, size_t& at)
{
    const size_t end = body.find('\0', at);
    if (end == std::string::npos) return std::string();
    std::string text = body.substr(at, end - at);
    at = end + 1;
    return text;
}

bool Near(const std::array<int, 3>& rgb, const std::array<int, 3>& want, int slack)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(rgb[size_t(i)] - want[size_t(i)]) > slack) return false;
    return true;
}

// The frame of play the mission dumps after the first kill: the sample
// HUD's fixed widgets at their pixels, the sky and the hills around them,
// not the curtain.
void ExpectFrameOfPlay(const SScreenShot& shot, const std::string& label)
{
    ASSERT_EQ(shot.width, 640u) << label;
    ASSERT_EQ(shot.height, 448u) << label;
    // The life bar: green from x 16, as long as the hull is whole, on y 20.
    uint32_t green = 0;
    while (16 + green < 200 && Near(shot.Rgb(16 + green, 20), {0, 255, 0}, 60)) ++green;
    EXPECT_GT(green, 0u) << label << ": no life bar at (16, 20), seen " << shot.Rgb(16, 20)[0] << ","
                         << shot.Rgb(16, 20)[1] << "," << shot.Rgb(16, 20)[2];
    EXPECT_LE(green, 160u) << label;
    // The mission clock's white digits inside (560, 56)-(624, 76).
    uint32_t white = 0;
    for (uint32_t y = 56; y < 76; ++y)
        for (uint32_t x = 560; x < 624; ++x) white += Near(shot.Rgb(x, y), {255, 255, 255}, 40) ? 1 : 0;
    EXPECT_GT(white, 20u) << label << ": the mission clock";
    // The missile warning's grey square, 20 units a side around (610, 90).
    const std::array<int, 3> warning = shot.Rgb(610, 90);
    EXPECT_LT(std::abs(warning[0] - warning[1]) + std::abs(warning[1] - warning[2]), 30) << label;
    EXPECT_GT(warning[0], 60) << label;
    EXPECT_LT(warning[0], 200) << label;
    // Between the HUD's widgets the sky's colour, and not the curtain.
    const std::array<int, 3> sky{150, 175, 210};
    uint32_t skyPixels = 0, black = 0, all = 0;
    for (uint32_t y = 120; y < 400; y += 4)
        for (uint32_t x = 0; x < 640; x += 4, ++all) {
            const std::array<int, 3> rgb = shot.Rgb(x, y);
            if (Near(rgb, sky, 12)) ++skyPixels;
            if (rgb[0] + rgb[1] + rgb[2] < 30) ++black;
        }
    EXPECT_GT(skyPixels, all / 10) << label << ": sky";
    EXPECT_LT(black, all / 2) << label << ": the curtain";
    // Under the craft, down to the sample page's band, the hills: their
    // green shows through the fog (the sky's blue is well above its green).
    uint32_t ground = 0, band = 0;
    for (uint32_t y = 360; y < 404; y += 4)
        for (uint32_t x = 0; x < 640; x += 4, ++band) {
            const std::array<int, 3> rgb = shot.Rgb(x, y);
            if (rgb[1] >= rgb[2] && !Near(rgb, sky, 40)) ++ground;
        }
    EXPECT_GT(ground, band / 5) << label << ": terrain";
    // The start page's band and its white "Sample disc" are not shown in
    // play: the hills go on below y 404.
    uint32_t bandText = 0;
    for (uint32_t y = 414; y < 434; ++y)
        for (uint32_t x = 16; x < 316; ++x) bandText += Near(shot.Rgb(x, y), {255, 255, 255}, 40) ? 1 : 0;
    EXPECT_EQ(bandText, 0u) << label << ": the start page's band";
}

// A pad script's lines up to a frame, with more lines, in frame order (a
// press and its release keep their order).
std::string PadScriptWith(const std::filesystem::path& script, uint32_t lastFrame,
                          const std::vector<std::string>& more)
{
    std::vector<std::pair<uint32_t, std::string>> lines;
    std::istringstream in(ReadBytes(script));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(uint8_t(line[0])) && std::stoul(line) <= lastFrame)
            lines.emplace_back(uint32_t(std::stoul(line)), line);
    for (const std::string& line : more) lines.emplace_back(uint32_t(std::stoul(line)), line);
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [frame, line] : lines) text += line + "\n";
    return text;
}

// Bytes of a card file's body turned over in place, its size kept: its
// check word no longer fits.
void DamageCardFile(const std::filesystem::path& file)
{
    std::string bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 200u) << file;
    for (size_t at = 100; at < 104; ++at) bytes[at] = char(~uint8_t(bytes[at]));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A save whose variable's text would print lines of its own were it logged
// raw, its check word made right: the first variable's value (a number)
// becomes that text, the body kept at its length.
void ForgeCardFile(const std::filesystem::path& file, const std::string& text)
{
    std::string bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 4100u) << file;
    const std::string name = std::string("gsampleprogress") + '\0';
    const size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos) << file;
    const size_t value = at + name.size();
    const uint8_t kind = uint8_t(bytes[value]);
    ASSERT_TRUE(kind == 8 || kind == 9) << "a whole number of 4 bytes, not kind " << int(kind);
    bytes.replace(value, 5, std::string(1, '\1') + text + '\0');
    bytes.resize(4100);
    const uint32_t crc = Crc32Bzip2(bytes.substr(4));
    for (size_t i = 0; i < 4; ++i) bytes[i] = char(uint8_t(crc >> (8 * i)));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The resources the log shows loaded after the end splash's page, which
// comes once the mission is unloaded.
std::string LoadedAfterTheEndSplash(const std::string& log)
{
    const size_t splash = log.find("INFO: Page \"OSDemoEndSplash.page\" successfully loaded");
    if (splash == std::string::npos) return "<no end splash>";
    std::string loaded;
    std::istringstream in(log.substr(splash));
    for (std::string line; std::getline(in, line);)
        if (line.find("ResLoad - New Res") != std::string::npos) loaded += line + "\n";
    return loaded;
}

double Rms(const std::vector<double>& samples, size_t first, size_t n)
{
    double sum = 0.0;
    for (size_t i = first; i < first + n && i < samples.size(); ++i) sum += samples[i] * samples[i];
    return std::sqrt(sum / double(n));
}

// Pixels of a colour inside a rectangle.
uint32_t CountNear(const SScreenShot& shot, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                   const std::array<int, 3>& want, int slack)
{
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1 && y < shot.height; ++y)
        for (uint32_t x = x0; x < x1 && x < shot.width; ++x) count += Near(shot.Rgb(x, y), want, slack) ? 1 : 0;
    return count;
}

// The white text's extent on rows of the frame: its leftmost and rightmost
// columns and its pixels.
struct STextExtent {
    uint32_t left = 640, right = 0, pixels = 0;
};
STextExtent WhiteTextOn(const SScreenShot& shot, uint32_t y0, uint32_t y1)
{
    STextExtent text;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
            if (Near(shot.Rgb(x, y), {255, 255, 255}, 40)) {
                text.left = std::min(text.left, x), text.right = std::max(text.right, x), ++text.pixels;
            }
    return text;
}

// What the frame of play shows of the fight: the objective's text under
// the gauges, the kill line last in the messages, the weapon select
// widget's first icon (the missile's, blue with a white bar) lit, and the
// target marker's yellow ring on the remaining enemy, one ring no wider
// than the craft's projection with the marker's margin. (The success
// script lets circle go before the kill, so the radar's marks are not in
// this frame: the radar's own scenario shows them.)
void ExpectTheFightInTheFrame(const SScreenShot& shot, const std::string& label)
{
    // "Destroy the enemy fighters", 26 characters of some 10.6 pixels.
    const STextExtent objective = WhiteTextOn(shot, 44, 56);
    EXPECT_GT(objective.pixels, 60u) << label << ": the objective's text";
    EXPECT_NEAR(double(objective.right - objective.left), 26 * 10.6, 12.0) << label << ": the objective's text";
    // The messages' three lines from y 320, 11 pixels apart: the briefing's
    // "Enemy fighter inbound." (22 characters), the wingman's answer, and
    // last the kill line, "Enemy fighter down." (19), which a line of
    // another length would not fill as far. Rows clear of the line above's
    // descenders.
    const STextExtent briefing = WhiteTextOn(shot, 324, 332), kill = WhiteTextOn(shot, 346, 356);
    EXPECT_GT(kill.pixels, 100u) << label << ": the kill line";
    EXPECT_EQ(kill.left, briefing.left) << label << ": the kill line";
    EXPECT_NEAR(double(kill.right - kill.left), 19 * 10.6, 12.0) << label << ": the kill line";
    EXPECT_NEAR(double(briefing.right - briefing.left), 22 * 10.6, 12.0) << label << ": the briefing's line";
    EXPECT_GT(CountNear(shot, 512, 364, 528, 380, {64, 128, 255}, 40), 40u) << label << ": the missile's icon";
    EXPECT_GT(CountNear(shot, 514, 370, 526, 374, {255, 255, 255}, 40), 8u) << label << ": the missile on its icon";
    // The target marker: its yellow ring's bounding box, and the hull's
    // grey inside it.
    uint32_t left = 640, right = 0, top = 448, bottom = 0, ring = 0;
    for (uint32_t y = 30; y < 360; ++y)
        for (uint32_t x = 0; x < 500; ++x)
            if (Near(shot.Rgb(x, y), {255, 255, 0}, 50)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y), ++ring;
            }
    ASSERT_GT(ring, 10u) << label << ": the target marker";
    // The remaining enemy, 2.5 units in radius, is some 1,000 units off: it
    // projects to 2 pixels, less than the marker's smallest ring (its 16
    // unit ring at the smallest scale, 0.5), which it therefore shows.
    EXPECT_NEAR(double(right - left), 15.0, 2.0) << label << ": the smallest ring";
    EXPECT_NEAR(double(bottom - top), 15.0, 2.0) << label << ": the smallest ring";
}

// The starts, in seconds, of the rising sweeps of the missile's launch
// (300 to 1200 Hz in 0.4 s): 350 Hz, then 400 Hz 20 ms later, while 350 Hz
// has faded, between two times. A sound that holds a tone is no launch.
std::vector<double> MissileLaunches(const std::vector<double>& samples, double from, double to)
{
    const size_t window = size_t(kWavRate * 0.02), step = size_t(kWavRate * 0.01);
    std::vector<double> launches;
    for (size_t at = size_t(from * kWavRate); at + 4 * window < samples.size() && at < size_t(to * kWavRate);
         at += step) {
        const double low = ToneAmplitude(samples, at, window, 350.0);
        if (low < 4000.0) continue;
        if (ToneAmplitude(samples, at + window, window, 400.0) < 4000.0) continue;
        if (ToneAmplitude(samples, at + 2 * window, window, 350.0) > low / 2) continue;
        const double seconds = double(at) / kWavRate;
        if (launches.empty() || seconds - launches.back() > 0.3) launches.push_back(seconds);
    }
    return launches;
}

// The starts of the stretches of at least a tenth of a second in which a
// tone stays loud.
std::vector<double> HeldTones(const std::vector<double>& samples, double frequency, double from, double to)
{
    const size_t window = size_t(kWavRate * 0.02);
    std::vector<double> starts;
    size_t held = 0;
    for (size_t at = size_t(from * kWavRate); at + window < samples.size() && at < size_t(to * kWavRate);
         at += window) {
        held = ToneAmplitude(samples, at, window, frequency) > 3000.0 ? held + 1 : 0;
        if (held == 5) starts.push_back(double(at - 4 * window) / kWavRate);
    }
    return starts;
}

// The frames of play before a line of the log: the frames the mission's
// performance reports ("Frames measured: N", each counting the frames since
// the one before) measured before it, but for the first, which the briefing
// asks for and which counts the frames of the mission's load.
uint32_t PlayFramesBefore(const std::string& log, const std::string& line)
{
    const std::string report = "Frames measured: ";
    const size_t end = log.find(line);
    uint32_t frames = 0;
    bool first = true;
    for (size_t at = log.find(report); at != std::string::npos && at < end; at = log.find(report, at + 1)) {
        if (!first) frames += uint32_t(std::stoul(log.substr(at + report.size(), 12)));
        first = false;
    }
    return frames;
}

// The mission's soundtrack (262 Hz on the left) in the sound from the start
// of play on: from its first to its last 10 ms window; and the longest
// stretch inside it in which both channels hold exact zeros (the soundtrack
// alone never does for more than a sample: its two tones cross zero apart).
struct SSoundtrackSilence {
    size_t first = 0, last = 0;  // the soundtrack's span, in samples
    size_t longest = 0, at = 0;  // the longest silence and where it begins
};

SSoundtrackSilence SilenceInTheSoundtrack(const SStereoWav& sound, size_t play)
{
    const size_t window = size_t(kWavRate * 0.01);
    SSoundtrackSilence found;
    for (size_t at = play; at + window <= sound.left.size(); at += window) {
        if (ToneAmplitude(sound.left, at, window, 262.0) < 1000.0) continue;
        if (found.last == 0) found.first = at;
        found.last = at + window;
    }
    for (size_t i = found.first; i < found.last;) {
        const size_t from = i;
        while (i < found.last && sound.left[i] == 0.0 && sound.right[i] == 0.0) ++i;
        if (i - from > found.longest) found.longest = i - from, found.at = from;
        ++i;
    }
    return found;
}

// The first byte at which two files differ (npos when they are the same).
size_t FirstDifference(const std::string& a, const std::string& b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? std::string::npos : size_t(ia - a.begin());
}

}  // namespace

TEST(SampleMissionEndToEnd, SuccessSavesTheCampaignAndQuits)
{
    const SRuns runs = PlayRuns(kSuccessScript, {}, 2);
    // The shield fired, the lightning bolt struck at the first enemy, its
    // kill by a homing missile's hit (only a missile deals the 42 points the
    // mission's hit line asks for in one blow; the kill is logged before
    // the blow's line), the frame of play, the raider's drones launched,
    // the lightning bolt and the second missile's hit on the raider, its
    // kill, the objective completed by the two kills, the success and its
    // save.
    std::vector<std::string> milestones = kStartUp;
    for (const char* line :
         {"INFO: ZPShield (standard):  Activated", "INFO: ZPLightning (standard):  Activated.",
          "INFO: Enemy destroyed.", "INFO: Missile hit enemy1.", "INFO: Wrote out screen shot",
          "INFO: Drones launched.", "INFO: ZPLightning (standard):  Activated.", "INFO: Missile hit enemy2.",
          "INFO: Enemy destroyed.", "INFO: Objective 1 complete.", "INFO: Mission success.",
          "INFO: Lowest incomplete mission is m02."})
        milestones.push_back(line);

    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& mission = *runs[i];
        const std::string label = "run " + std::to_string(i + 1);
        SCOPED_TRACE(label);
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(mission, milestones));
        EXPECT_EQ(Occurrences(mission.run.out, "Enemy destroyed."), 2u) << "one kill line for each enemy";
        EXPECT_EQ(Occurrences(mission.run.out, "ZPShield (standard):  Activated"), 1u);
        EXPECT_EQ(Occurrences(mission.run.out, "ZPLightning (standard):  Activated"), 3u);
        EXPECT_EQ(Occurrences(mission.run.out, "Drones launched."), 1u);
        EXPECT_EQ(Occurrences(mission.run.out, "Missile hit enemy"), 2u);
        // The fight keeps within the play area: nobody is turned back
        // before the win. (After it, with the success banner up, the
        // player's craft flies on in the steep climb it won in, its stick
        // let go, and crosses the area's ceiling.)
        const std::string& out = mission.run.out;
        EXPECT_EQ(Occurrences(out.substr(0, out.find("Mission success.")), "Left the play area."), 0u);
        ExpectNoWarnings(mission.run.out);
        // Won after 30 s of play at the least: the frames of the mission's
        // performance reports from the briefing's on (at 10 s, at 20 s and
        // with the objective) add up to the play before the objective.
        EXPECT_GE(PlayFramesBefore(mission.run.out, "INFO: Objective 1 complete."), 1875u) << "frames of play";

        // The frame of play.
        const SScreenShot shot = ReadScreenShot(mission.Shot());
        ASSERT_FALSE(shot.Empty()) << label;
        ExpectFrameOfPlay(shot, label);
        ExpectTheFightInTheFrame(shot, label);

        // The sound: the briefing's tone (1900 Hz) in the first seconds of
        // play, sound through the fight, the wingman's answer to the order,
        // the missiles' launches and the enemies' explosions, and the
        // menu's select tone (1320 Hz) last.
        const SStereoWav sound = ReadStereoWav(mission.Wav());
        ASSERT_FALSE(sound.left.empty());
        const size_t perMs = size_t(kWavRate / 1000.0), window = 10 * perMs;
        const size_t play = size_t(kPlayFrame) * kFrameMs * perMs;
        const double playSeconds = double(play) / kWavRate;
        size_t briefing = 0;
        for (size_t at = play; at + window <= play + 5000 * perMs && at + window <= sound.left.size(); at += perMs)
            briefing += ToneAmplitude(sound.left, at, window, 1900.0) + ToneAmplitude(sound.right, at, window, 1900.0) >
                                1000.0
                            ? 1
                            : 0;
        EXPECT_GT(briefing, 800u) << "milliseconds of the briefing";
        // The fight, from 1 s into play to 5 s: 100 ms windows above the floor.
        const double floor = 100.0;
        size_t loud = 0, windows = 0;
        for (size_t at = play + 1000 * perMs; at + 100 * perMs <= play + 5000 * perMs && at < sound.left.size();
             at += 100 * perMs, ++windows)
            loud += Rms(sound.left, at, 100 * perMs) + Rms(sound.right, at, 100 * perMs) > floor ? 1 : 0;
        EXPECT_EQ(windows, 40u);
        EXPECT_GT(loud, windows * 7 / 10) << "100 ms windows of the fight with sound above " << floor;
        // The wingman's answer (the sample line's 550 Hz) within 3 s of play.
        EXPECT_FALSE(HeldTones(sound.left, 550.0, playSeconds, playSeconds + 3.0).empty()) << "the wingman's answer";
        // Missiles away, then an explosion for each enemy after the first,
        // the second with the win some 58 s into play.
        const std::vector<double> launches = MissileLaunches(sound.left, playSeconds, playSeconds + 50.0);
        ASSERT_GE(launches.size(), 2u) << "missile launches";
        EXPECT_GE(HeldTones(sound.left, 120.0, launches.front(), playSeconds + 60.0).size(), 2u)
            << "explosions after the first launch at " << launches.front() << " s";
        // The menu's select tone among the last sounds: the drones the
        // raider left may still fire a shot while the mission unloads.
        size_t last = sound.left.size();
        while (last > window && Rms(sound.left, last - window, window) < 50.0) last -= window;
        ASSERT_GT(last, 1000 * perMs);
        bool select = false;
        for (size_t at = last - 1000 * perMs; at + 80 * perMs <= last; at += window)
            select = select || ToneAmplitude(sound.left, at, 80 * perMs, 1320.0) > 1000.0;
        EXPECT_TRUE(select) << "the select tone within the last second of sound";
        // The soundtrack, looped from the start of play to the menu (13 s,
        // past its first loop point at 7 s), holds no stretch of silence.
        const SSoundtrackSilence silence = SilenceInTheSoundtrack(sound, play);
        EXPECT_GT(silence.last - silence.first, size_t(10 * kWavRate)) << "the soundtrack's span";
        EXPECT_LT(silence.longest, 4u) << "samples of silence from " << double(silence.at) / kWavRate << " s";

        // The card: slot 1 holds the save of the campaign.
        ExpectSaveDirectory(mission);
        const std::string slot1 = mission.SlotFile(1);
        ExpectWholeSlotFile(slot1, "slot 1");
        EXPECT_EQ(mission.SlotFile(1, true), slot1);
        ASSERT_EQ(slot1.size(), 4100u);
        const std::string body = slot1.substr(4);
        EXPECT_EQ(uint8_t(body[0]), 2) << "version";
        EXPECT_EQ(uint8_t(body[1]), 1) << "in use";
        size_t at = 2;
        EXPECT_EQ(BodyText(body, at), "Game 1");
        EXPECT_EQ(BodyText(body, at), "m02");
        // The tagged variables: the sample's one, set by the success.
        EXPECT_EQ(uint8_t(body[at]), 1) << "tagged variables";
        std::string lower = body;
        for (char& c : lower) c = char(std::tolower(uint8_t(c)));
        EXPECT_NE(lower.find(std::string("gsampleprogress\0", 16), at), std::string::npos);
        // The record of "m01_informant": a story mission (2), complete, at
        // medium (2) as its highest level.
        const size_t record = body.find(std::string("m01_informant\0", 14));
        ASSERT_NE(record, std::string::npos);
        const std::string bytes = body.substr(record + 14, 7);
        EXPECT_EQ(uint8_t(bytes[0]), 2) << "story mission";
        EXPECT_NE(uint8_t(bytes[1]), 0) << "complete";
        EXPECT_EQ(uint8_t(bytes[6]), 2) << "highest level medium";
        ExpectUnusedSlots(mission, 2);
    }

    // The two runs agree: each passed the same checks, they saved the same,
    // and their sound is the same, byte for byte, however slowly the disk
    // took the card's writes.
    EXPECT_EQ(runs[0]->SlotFile(1), runs[1]->SlotFile(1));
    EXPECT_EQ(FirstDifference(ReadBytes(runs[0]->Wav()), ReadBytes(runs[1]->Wav())), std::string::npos)
        << "the first byte at which the runs' WAV files differ";
}

// The player flies into the failure waypoint, warned first as it comes
// within twice the waypoint's radius.
TEST(SampleMissionEndToEnd, FailureRaisesTheRetryMenuAndQuitsWithoutSaving)
{
    const auto runs = PlayRuns(kFailureScript);
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Near the failure waypoint.", "INFO: Mission failure.", "INFO: Page \"OSDemoRetry.page\" successfully loaded",
                             "script file \"onlowerretrymenu.con\"",
                             "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"})
        milestones.push_back(line);

    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& mission = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(mission, milestones));
        EXPECT_EQ(Occurrences(mission.run.out, "Mission success."), 0u);
        EXPECT_EQ(Occurrences(mission.run.out, "Lowest incomplete mission"), 0u) << "a save";
        ExpectNoWarnings(mission.run.out);
        // The menu's quit, not its restart, which would load the mission again.
        EXPECT_EQ(Occurrences(mission.run.out, "Loading mission resource m01_informant.wrl..."), 1u);

        // No save: every slot as the boot's set-up wrote it, one blank
        // slot file throughout.
        ExpectSaveDirectory(mission);
        ExpectUnusedSlots(mission, 1);
        for (uint32_t slot = 2; slot <= 8; ++slot) EXPECT_EQ(mission.SlotFile(slot), mission.SlotFile(1)) << slot;
    }

    // The two runs agree: the same card, file for file.
    ExpectTheSameCards(runs);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(ReadBytes(runs[0]->Cards() / kSaveDir / "icon.sys"), ReadBytes(runs[i]->Cards() / kSaveDir / "icon.sys"));
}

// The player's craft dives into the hills: the blow that takes it to its
// last hit point is its death, whose sequence fires the mission's
// "OnPlayerDeath" and raises the retry menu, whose quit ends the game.
TEST(SampleMissionEndToEnd, DeathPlaysItsSequenceAndQuitsFromTheRetryMenuWithoutSaving)
{
    const auto runs = PlayRuns(kDeathScript);
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Controller \"_track\" successfully activated", "INFO: Player destroyed.",
                             "INFO: Mission manager fired event onplayerdeath.",
                             "INFO: Page \"OSDemoRetry.page\" successfully loaded",
                             "script file \"onlowerretrymenu.con\"",
                             "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"})
        milestones.push_back(line);

    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& mission = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(mission, milestones));
        EXPECT_EQ(Occurrences(mission.run.out, "Player destroyed."), 1u);
        ExpectNoWarnings(mission.run.out);
        ExpectNoneOf(mission.run.out, {"Mission success.", "Mission failure.", "Lowest incomplete mission"});
        ExpectSaveDirectory(mission);
        ExpectUnusedSlots(mission, 1);
    }
    ExpectTheSameCards(runs);
}

TEST(SampleMissionEndToEnd, ARestartedMissionIsFlownAsItsFirstLoadAndFailsAgain)
{
    const auto runs = PlayRuns(kRestartScript);
    std::vector<std::string> milestones = kStartUp;
    for (const char* line :
         {"INFO: Mission failure.", "INFO: Page \"OSDemoRetry.page\" successfully loaded",
          "script file \"onlowerretrymenu.con\"", "INFO: Loading mission resource m01_informant.wrl...",
          "INFO: Craft \"pilot\" is now player #1.", "INFO: File successfully loaded.", "INFO: Mission failure.", "INFO: Page \"OSDemoRetry.page\" successfully loaded",
          "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"})
        milestones.push_back(line);

    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& mission = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        // Nothing on the error stream: the flyby's brain went with the craft.
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(mission, milestones));
        // The same mission twice: the craft made anew and given the pad,
        // which flew it into the waypoint again, and the fight again.
        for (const char* line : {"Loading mission resource m01_informant.wrl...", "Craft \"pilot\" is now player #1.",
                                 "Enemy hit.", "Mission failure.", "script file \"onraiseretrymenu.con\""})
            EXPECT_EQ(Occurrences(mission.run.out, line), 2u) << line;
        EXPECT_EQ(Occurrences(mission.run.out, "Mission success."), 0u);
        EXPECT_EQ(Occurrences(mission.run.out, "Lowest incomplete mission"), 0u) << "a save";
        // The start page's crafts left the world once, at the first load:
        // the restart has nothing of theirs to remove.
        EXPECT_EQ(Occurrences(mission.run.out, "Game object does not exist."), 0u);
        EXPECT_EQ(LoadedAfterTheEndSplash(mission.run.out), "");
        ExpectSaveDirectory(mission);
        ExpectUnusedSlots(mission, 1);
    }
    ExpectTheSameCards(runs);
}

// The player's death: the sample mission on a copy of the disc whose
// mission also runs "OnPlayerDeath" 3 s into play, and the pad stays on the
// way the success script starts it. The death sequence plays (its mark, its
// tracking camera, the mission's event), the retry menu rises with restart
// selected 4 s after the death, down moves to its quit and cross takes it:
// the game ends with the player's quit and the card as the boot left it.
TEST(SampleMissionEndToEnd, ThePlayersDeathRaisesTheRetryMenuAndQuitsWithoutSaving)
{
    TempDir scratch{"zov-e2e-death"};
    SampleDiscCopy disc(scratch / "disc");
    const std::string mission = disc.PackItem("m01_informant.wrl");
    ASSERT_FALSE(mission.empty());
    disc.SetPackItem("m01_informant.wrl", mission + "\nOnMissionClock {\n  name \"shotdown\"\n  time 3\n"
                                                    "  actions [ ScriptAction { script \"OnPlayerDeath\" } ]\n}\n");
    disc.WriteIndex();
    // Play begins near frame 797; the death comes 3 s later and the retry
    // menu takes the pad 4 s after it, near frame 1234.
    const std::filesystem::path script = scratch.WriteFile(
        "death.pad", PadScriptWith(kSuccessScript, 766,
                                   {"1260 press btn_down", "1266 release btn_down", "1290 press btn_x",
                                    "1296 release btn_x"}));
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Controller \"_track\" successfully activated", "INFO: Player destroyed.",
                             "INFO: Page \"OSDemoRetry.page\" successfully loaded",
                             "script file \"onlowerretrymenu.con\"",
                             "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"})
        milestones.push_back(line);

    const auto runs = PlayRuns(script, disc.Root());
    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& run = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        // Nothing on the error stream: the sequence found every object it
        // moves and the mission's event.
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(run, milestones));
        ExpectNoneOf(run.run.out, {"Mission success.", "Mission failure.", "Lowest incomplete mission"});
        EXPECT_EQ(Occurrences(run.run.out, "Loading mission resource m01_informant.wrl..."), 1u);
        EXPECT_EQ(LoadedAfterTheEndSplash(run.run.out), "");
        ExpectSaveDirectory(run);
        ExpectUnusedSlots(run, 1);
    }
    ExpectTheSameCards(runs);
}

// The first mission on a copy of the disc, with a text of its file replaced
// and more appended, the disc's index written again.
void ChangeTheMission(SampleDiscCopy& disc, const std::string& from, const std::string& to,
                      const std::string& appended = "")
{
    std::string mission = disc.PackItem("m01_informant.wrl");
    const size_t at = mission.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    disc.SetPackItem("m01_informant.wrl", mission.replace(at, from.size(), to) + appended);
    disc.WriteIndex();
}

// The mission on the copy takes its frame of play when the nodes appended
// say (each a condition whose action is "DumpFrame"), not after the first
// kill, which logs "No frame at the kill." instead.
void MoveTheFrameOfPlay(SampleDiscCopy& disc, const std::string& appended)
{
    ChangeTheMission(disc, "script \"DumpFrame\"", "script \"Print No frame at the kill.\"", appended);
}

// Each run quit by the player past its milestones, its frame of
// play checked.
void ExpectEachRunsFrame(const SRuns& runs,
                         const std::vector<std::string>& milestones,
                         const std::function<void(const SScreenShot&, const std::string&)>& check)
{
    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& run = *runs[i];
        const std::string label = "run " + std::to_string(i + 1);
        SCOPED_TRACE(label);
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(run, milestones));
        const SScreenShot shot = ReadScreenShot(run.Shot());
        ASSERT_FALSE(shot.Empty());
        check(shot, label);
    }
}

// A destroyed craft's explosion flashes the screen white: the sample
// mission on a copy of the disc whose frame of play is taken 0.1 s after the
// first kill, at the flash's peak, in place of 4 s, when it has faded.
// The pad flies the success script until the kill, then select quits.
TEST(SampleMissionEndToEnd, ADestroyedCraftFlashesTheScreenWhite)
{
    TempDir scratch{"zov-e2e-flash"};
    SampleDiscCopy disc(scratch / "disc");
    // The frame of play's delay after the first kill.
    ASSERT_NO_FATAL_FAILURE(ChangeTheMission(disc, "delay 4", "delay 0.1"));
    const std::filesystem::path script = scratch.WriteFile(
        "flash.pad", PadScriptWith(kSuccessScript, 1640, {"1680 press btn_select", "1686 release btn_select"}));
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Enemy destroyed.", "INFO: Wrote out screen shot"}) milestones.push_back(line);

    // Sky, hills and HUD alike under the white: the frame of play without
    // the flash has no white there but the HUD's few lines.
    const auto whiteAll = [](const SScreenShot& shot, const std::string& label) {
        uint32_t white = 0, all = 0;
        for (uint32_t y = 60; y < 400; y += 4)
            for (uint32_t x = 0; x < 640; x += 4, ++all) white += Near(shot.Rgb(x, y), {255, 255, 255}, 24) ? 1 : 0;
        EXPECT_GT(white, all * 9 / 10) << label << ": white pixels of " << all << ", seen " << shot.Rgb(100, 200)[0]
                                       << "," << shot.Rgb(100, 200)[1] << "," << shot.Rgb(100, 200)[2];
    };
    ExpectEachRunsFrame(PlayRuns(script, disc.Root()), milestones, whiteAll);
}

// The crafts draw their vapour trails in play: the sample mission on a copy
// of the disc that takes its frame 24 s into play, with one of the raider's
// drones climbing away right of the reticle, its trail streaming white from
// its tail down to the drone, in place of the frame 4 s after the first
// kill. The pad plays the success script.
TEST(SampleMissionEndToEnd, TheCraftsDrawTheirVapourTrails)
{
    TempDir scratch{"zov-e2e-trail"};
    SampleDiscCopy disc(scratch / "disc");
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(disc, "\nOnMissionClock {\n  name \"trailshot\"\n  time 24\n"
                                                     "  actions [ ScriptAction { script \"DumpFrame\" } ]\n}\n"));
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Enemy destroyed.", "INFO: No frame at the kill.", "INFO: Wrote out screen shot"})
        milestones.push_back(line);

    // The trail's white, up and right of the drone's dark hull (some 60
    // pixels of it): nothing else there is white (the hills green, the sky
    // pale blue, the raider's paler trails further left; the reticle's ring
    // lies left of it).
    const auto trail = [](const SScreenShot& shot, const std::string& label) {
        EXPECT_GT(CountNear(shot, 380, 180, 418, 226, {255, 255, 255}, 30), 40u) << label << ": the drone's trail";
    };
    ExpectEachRunsFrame(PlayRuns(kSuccessScript, disc.Root()), milestones, trail);
}

// The marks of one colour in the frame's play area, below the gauges and
// left of the missile warning: each patch of touching pixels of that hue
// as its bounding box. A radar mark is a ring 16 units across, drawn at
// the markers' smallest scale, 0.5: some 8 pixels each way. The target
// marker's health bar, red like a foe's ring, is 2 pixels high.
struct SMark {
    uint32_t left, top, width, height;
};
std::vector<SMark> MarksOfAHue(const SScreenShot& shot, const std::function<bool(const std::array<int, 3>&)>& hue)
{
    constexpr uint32_t x1 = 590, y0 = 30, y1 = 360;
    std::vector<SMark> marks;
    std::vector<bool> seen(size_t(x1) * y1, false);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 0; x < x1; ++x) {
            if (seen[y * x1 + x] || !hue(shot.Rgb(x, y))) continue;
            uint32_t left = x, right = x, top = y, bottom = y;
            std::vector<std::pair<uint32_t, uint32_t>> stack{{x, y}};
            seen[y * x1 + x] = true;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                for (uint32_t qy = py > y0 ? py - 1 : py; qy <= py + 1 && qy < y1; ++qy)
                    for (uint32_t qx = px > 0 ? px - 1 : px; qx <= px + 1 && qx < x1; ++qx)
                        if (!seen[qy * x1 + qx] && hue(shot.Rgb(qx, qy))) {
                            seen[qy * x1 + qx] = true;
                            stack.emplace_back(qx, qy);
                        }
            }
            marks.push_back({left, top, right - left + 1, bottom - top + 1});
        }
    return marks;
}

// The marks of a hue the size of a radar ring.
std::vector<SMark> RadarRingsOfAHue(const SScreenShot& shot,
                                    const std::function<bool(const std::array<int, 3>&)>& hue)
{
    std::vector<SMark> rings;
    for (const SMark& mark : MarksOfAHue(shot, hue))
        if (mark.height >= 6 && mark.height <= 10 && mark.width >= 6) rings.push_back(mark);
    return rings;
}

// The radar marks each craft but the target in its side's colour while the
// player holds circle: the sample mission on a copy of the disc that takes
// its frame 2.5 s into play, in place of the frame after the first kill,
// with the raider (which holds back far behind the player in the mission)
// placed some 1,000 units ahead of where the player then flies. The success
// script holds circle from some 1.7 s into play, and the radar runs from
// half a second later: with the first enemy the target (its own yellow
// marker), the raider beside it has a red ring (samplehud.page's
// "hostileonscreentrackmodel", radarfoe.pmdl, pure red, faded with the
// raider's distance over the sky) and the wingman a green one
// ("friendlyonscreentrackmodel", radarfriend.pmdl). After the first kill
// the raider is the only enemy, and the target, so it then has no red
// ring. The pad plays the success script for 4.5 s of play, then select
// quits.
TEST(SampleMissionEndToEnd, TheRadarMarksTheRaiderRedAndTheWingmanGreenBeforeTheFirstKill)
{
    TempDir scratch{"zov-e2e-radar"};
    SampleDiscCopy disc(scratch / "disc");
    ASSERT_NO_FATAL_FAILURE(ChangeTheMission(disc, "position 1300 1300 340", "position -1047 -818 430"));
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(disc, "\nOnMissionClock {\n  name \"radarshot\"\n  time 2.5\n"
                                                     "  actions [ ScriptAction { script \"DumpFrame\" } ]\n}\n"));
    const std::filesystem::path script = scratch.WriteFile(
        "radar.pad", PadScriptWith(kSuccessScript, 1080, {"1120 press btn_select", "1126 release btn_select"}));
    std::vector<std::string> milestones = kStartUp;
    milestones.push_back("INFO: Wrote out screen shot");

    // Red, even faded over the sky's blue (some 65% over it at the
    // raider's distance): red well above green and blue; the objective
    // marks' orange has more green.
    const auto red = [](const std::array<int, 3>& rgb) {
        return rgb[0] >= 150 && rgb[1] <= 110 && rgb[2] <= 120 && rgb[0] - std::max(rgb[1], rgb[2]) >= 90;
    };
    const auto green = [](const std::array<int, 3>& rgb) {
        return rgb[1] >= 150 && rgb[0] <= 110 && rgb[2] <= 120 && rgb[1] - std::max(rgb[0], rgb[2]) >= 90;
    };
    const auto rings = [&](const SScreenShot& shot, const std::string& label) {
        const std::vector<SMark> foes = RadarRingsOfAHue(shot, red), friends = RadarRingsOfAHue(shot, green);
        EXPECT_EQ(foes.size(), 1u) << label << ": the raider's red ring";
        EXPECT_EQ(friends.size(), 1u) << label << ": the wingman's green ring";
        // The yellow target marker is on the first enemy, not on the raider.
        EXPECT_GT(CountNear(shot, 0, 30, 590, 360, {255, 255, 0}, 50), 10u) << label << ": the target marker";
        for (const SMark& foe : foes)
            EXPECT_EQ(CountNear(shot, foe.left, foe.top, foe.left + foe.width, foe.top + foe.height, {255, 255, 0}, 50),
                      0u)
                << label << ": the target marker on the raider";
    };
    ExpectEachRunsFrame(PlayRuns(script, disc.Root()), milestones, rings);
}

// The frames of two runs of a script side by side, one on each disc (the
// same but for what the second hides from the player's view), each run
// quit by the player past the milestones; empty pictures when a run fails.
std::pair<SScreenShot, SScreenShot> SeenAndHiddenFrames(const std::filesystem::path& script,
                                                        const SampleDiscCopy& seenDisc,
                                                        const SampleDiscCopy& hiddenDisc,
                                                        const std::vector<std::string>& milestones)
{
    auto hiddenRun = std::async(std::launch::async, [&] {
        SRunChanges changes;
        changes.disc = hiddenDisc.Root();
        return PlayMission(script, changes);
    });
    SRunChanges changes;
    changes.disc = seenDisc.Root();
    const std::unique_ptr<SMissionRun> seen = PlayMission(script, changes), unseen = hiddenRun.get();
    for (const SMissionRun* run : {seen.get(), unseen.get()}) {
        ExpectQuitByThePlayer(*run, milestones);
        if (testing::Test::HasFatalFailure()) return {};
    }
    std::pair<SScreenShot, SScreenShot> frames{ReadScreenShot(seen->Shot()), ReadScreenShot(unseen->Shot())};
    // Both frames whole and of the frame buffer's size, or none: the callers
    // compare them pixel for pixel.
    const auto whole = [](const SScreenShot& shot) { return shot.width == 640u && shot.height == 448u; };
    EXPECT_TRUE(whole(frames.first)) << "the seen frame is " << frames.first.width << "x" << frames.first.height;
    EXPECT_TRUE(whole(frames.second)) << "the hidden frame is " << frames.second.width << "x" << frames.second.height;
    if (!whole(frames.first) || !whole(frames.second)) return {};
    return frames;
}

// What the player sees of the first enemy closing in, 400 units off: the
// success script's frame as the player, flying at it some 4 s into play,
// comes within 400 units of it (select quits soon after), beside the same
// frame of a run in which the enemy and the player's own craft are hidden
// from the player's view (nothing else differs: the fixed-step clock makes
// both runs fly the same fight, and the HUD's marks follow the crafts, not
// their models). What differs is the two crafts' pixels. The enemy, banked
// with its wings out just below the reticle (some 40 pixels under the
// ring's lowest pixel, about (343, 225)), dark red against the pale sky
// with its white trail, differs from it by 40 levels or more in every
// pixel it shows beside its marker's health bar; the player's craft lies
// wholly below the reticle's ring (on the line of fire 400 units ahead,
// drawn about (320, 165), 12 pixels in radius: its top edge near 296 is far
// below the ring's lowest pixel, 177) and below the enemy, and leaves the
// picture above row 264, where the enemy is, to the enemy.
TEST(SampleMissionEndToEnd, AnEnemyAt400UnitsStandsOutAndThePlayersCraftLeavesTheReticleClear)
{
    const std::string shot = "\nOnCloserThan {\n  name \"enemyat400\"\n  actor1 [ \"pilot\" ]\n  actor2 \"enemy1\"\n"
                             "  distance 400\n  actions [ ScriptAction { script [ \"Print Enemy 400 units off.\" "
                             "\"DumpFrame\" ] } ]\n}\n";
    const std::string hidden = "\nOnMissionStart {\n  name \"hidecrafts\"\n  actions [ ScriptAction { script [ "
                               "\"Call _HiddenObjectMgr, HideFromPlayer1, enemy1\" "
                               "\"Call _HiddenObjectMgr, HideFromPlayer1, pilot\" ] } ]\n}\n";
    TempDir scratch{"zov-e2e-seen"};
    SampleDiscCopy seenDisc(scratch / "seen"), hiddenDisc(scratch / "hidden");
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(seenDisc, shot));
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(hiddenDisc, shot + hidden));
    const std::filesystem::path script = scratch.WriteFile(
        "seen.pad", PadScriptWith(kSuccessScript, 1080, {"1120 press btn_select", "1126 release btn_select"}));
    std::vector<std::string> milestones = kStartUp;
    milestones.push_back("INFO: Enemy 400 units off.");
    milestones.push_back("INFO: Wrote out screen shot");
    const auto [a, b] = SeenAndHiddenFrames(script, seenDisc, hiddenDisc, milestones);
    ASSERT_FALSE(a.Empty() || b.Empty());

    const auto levels = [](const std::array<int, 3>& p, const std::array<int, 3>& q) {
        return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
    };
    uint32_t enemy = 0, enemyFaint = 0, craft = 0, craftTop = a.height;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const int differs = levels(a.Rgb(x, y), b.Rgb(x, y));
            if (differs == 0) continue;
            if (y < 264) {
                ++(differs >= 40 ? enemy : enemyFaint);
            } else {
                ++craft;
                craftTop = std::min(craftTop, y);
            }
        }
    // Its wings out, the enemy shows some 160 pixels, its trail's among
    // them (its marker's health bar, drawn from its centre rightwards,
    // covers the rest).
    EXPECT_GE(enemy, 100u) << "the enemy's pixels that stand out";
    EXPECT_EQ(enemyFaint, 0u) << "the enemy's pixels that blend into the sky";
    EXPECT_GT(craft, 2000u) << "the player's craft";
    EXPECT_GE(craftTop, 280u) << "the player's craft's top edge";
}

// Where the guns hit, as the reticle shows it: the first enemy placed on
// the player's line of fire (the player starts at (0, -1500, 300), its nose
// along +y) at 200, 400 and 800 units, facing the player, and the frame
// taken 0.05 s into play, beside the same frame with the enemy hidden from
// the player's view. The enemy's drawn pixels (those that differ) are
// centred within the reticle's ring (white, 12 pixels in radius; its centre
// is that of the frame's pure white pixels about the screen's middle with
// the enemy hidden).
TEST(SampleMissionEndToEnd, ATargetOnTheLineOfFireShowsInsideTheReticlesRing)
{
    const std::string shot = "\nOnMissionClock {\n  name \"lineshot\"\n  time 0.05\n  actions [ ScriptAction { "
                             "script \"DumpFrame\" } ]\n}\n";
    const std::string hidden = "\nOnMissionStart {\n  name \"hideenemy\"\n  actions [ ScriptAction { script "
                               "\"Call _HiddenObjectMgr, HideFromPlayer1, enemy1\" } ]\n}\n";
    TempDir scratch{"zov-e2e-line"};
    const std::filesystem::path script = scratch.WriteFile(
        "line.pad", PadScriptWith(kSuccessScript, kPlayFrame, {"840 press btn_select", "846 release btn_select"}));
    std::vector<std::string> milestones = kStartUp;
    milestones.push_back("INFO: Wrote out screen shot");
    for (const int distance : {200, 400, 800}) {
        SCOPED_TRACE(std::to_string(distance) + " units");
        // Placed a little further, as both crafts close in over the 0.05 s.
        const std::string place = "position 0 " + std::to_string(-1500 + distance + 16) +
                                  " 300\n  orientation -1 0 0 0 -1 0 0 0 1";
        SampleDiscCopy seenDisc(scratch / ("seen" + std::to_string(distance)));
        SampleDiscCopy hiddenDisc(scratch / ("hidden" + std::to_string(distance)));
        for (SampleDiscCopy* disc : {&seenDisc, &hiddenDisc}) {
            ASSERT_NO_FATAL_FAILURE(
                ChangeTheMission(*disc, "position -700 -1000 320\n  orientation 0 -1 0 1 0 0 0 0 1", place));
        }
        ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(seenDisc, shot));
        ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(hiddenDisc, shot + hidden));
        const auto [a, b] = SeenAndHiddenFrames(script, seenDisc, hiddenDisc, milestones);
        ASSERT_FALSE(a.Empty() || b.Empty());
        double enemyX = 0, enemyY = 0, ringX = 0, ringY = 0;
        uint32_t enemy = 0, ring = 0;
        for (uint32_t y = 0; y < a.height; ++y)
            for (uint32_t x = 0; x < a.width; ++x) {
                if (a.Rgb(x, y) != b.Rgb(x, y)) enemyX += x, enemyY += y, ++enemy;
                if (x >= 260 && x < 380 && y >= 150 && y < 300 && b.Rgb(x, y) == std::array<int, 3>{255, 255, 255})
                    ringX += x, ringY += y, ++ring;
            }
        ASSERT_GT(enemy, 0u) << "the enemy's pixels";
        ASSERT_GT(ring, 20u) << "the ring's pixels";
        enemyX /= enemy, enemyY /= enemy, ringX /= ring, ringY /= ring;
        EXPECT_LE(std::hypot(enemyX - ringX, enemyY - ringY), 12.0)
            << "the enemy drawn at (" << enemyX << ", " << enemyY << "), the ring's centre at (" << ringX << ", "
            << ringY << ")";
    }
}

// What the player sees of the enemies at fighting range and beyond: both
// enemies placed ahead of the player (which starts at (0, -1500, 300), its
// nose along +y), the first to the left of the nose and the raider to the
// right, at 300, 400, 600 and 1,000 units, nose on and side on, against the
// sky and (but at 1,000 units) against the hills below the horizon; the
// frame taken 0.05 s into play, beside the same frame with both enemies
// hidden from the player's view (their trails hidden in both, and the HUD's
// marks, which follow the crafts, the same in both). Each enemy shows at
// least 40 pixels that differ from what lies behind it by 40 levels or
// more, and at 1,000 units at least 4; what lies behind is sky (bluer than
// green) or hills (greener than blue), as the case says.
struct SSightCase {
    int distance;
    bool sideOn;
    bool hills;
};

std::string SightCaseName(const SSightCase& sight)
{
    return std::to_string(sight.distance) + (sight.sideOn ? "UnitsSideOn" : "UnitsNoseOn") +
           (sight.hills ? "AgainstTheHills" : "AgainstTheSky");
}

std::string PrintSightCase(const testing::TestParamInfo<SSightCase>& info) { return SightCaseName(info.param); }

// The listing shows the case by its name, not its bytes (padding among them).
void PrintTo(const SSightCase& sight, std::ostream* out) { *out << SightCaseName(sight); }

class EnemiesInSight : public testing::TestWithParam<SSightCase> {};

TEST_P(EnemiesInSight, EachEnemyStandsOutFromWhatLiesBehindIt)
{
    const SSightCase sight = GetParam();
    const std::string shot = "\nOnMissionClock {\n  name \"sightshot\"\n  time 0.05\n  actions [ ScriptAction { "
                             "script \"DumpFrame\" } ]\n}\n";
    const std::string trails = "\nOnMissionStart {\n  name \"hidetrails\"\n  actions [ ScriptAction { script [ "
                               "\"Call _HiddenObjectMgr, HideVaporTrailFromPlayer1, enemy1\\_trail\" "
                               "\"Call _HiddenObjectMgr, HideVaporTrailFromPlayer1, enemy2\\_trail\" ] } ]\n}\n";
    const std::string hidden = "\nOnMissionStart {\n  name \"hideenemies\"\n  actions [ ScriptAction { script [ "
                               "\"Call _HiddenObjectMgr, HideFromPlayer1, enemy1\" "
                               "\"Call _HiddenObjectMgr, HideFromPlayer1, enemy2\" ] } ]\n}\n";
    // Eight degrees either side of the nose; a little above the line of
    // fire for the sky, well below it for the hills.
    const double d = sight.distance, side = d * std::tan(8.0 * 3.14159265358979 / 180.0);
    const double rise = d * std::tan((sight.hills ? -14.0 : 3.0) * 3.14159265358979 / 180.0);
    const auto place = [&](double x) {
        std::ostringstream text;
        text << "position " << x << " " << -1500.0 + d << " " << 300.0 + rise << "\n  orientation "
             << (sight.sideOn ? "0 1 0 -1 0 0 0 0 1" : "-1 0 0 0 -1 0 0 0 1");
        return text.str();
    };
    TempDir scratch{"zov-e2e-sight"};
    const std::filesystem::path script = scratch.WriteFile(
        "sight.pad", PadScriptWith(kSuccessScript, kPlayFrame, {"840 press btn_select", "846 release btn_select"}));
    SampleDiscCopy seenDisc(scratch / "seen"), hiddenDisc(scratch / "hidden");
    for (SampleDiscCopy* disc : {&seenDisc, &hiddenDisc}) {
        ASSERT_NO_FATAL_FAILURE(
            ChangeTheMission(*disc, "position -700 -1000 320\n  orientation 0 -1 0 1 0 0 0 0 1", place(-side)));
        ASSERT_NO_FATAL_FAILURE(
            ChangeTheMission(*disc, "position 1300 1300 340\n  orientation 0 1 0 -1 0 0 0 0 1", place(side)));
    }
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(seenDisc, shot + trails));
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(hiddenDisc, shot + trails + hidden));
    std::vector<std::string> milestones = kStartUp;
    milestones.push_back("INFO: Wrote out screen shot");
    const auto [a, b] = SeenAndHiddenFrames(script, seenDisc, hiddenDisc, milestones);
    ASSERT_FALSE(a.Empty() || b.Empty());
    // The first enemy on the left half, the raider on the right.
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "the raider" : "the first enemy");
        uint32_t standsOut = 0, behindHills = 0, behindSky = 0;
        for (uint32_t y = 0; y < a.height; ++y)
            for (uint32_t x = right ? a.width / 2 : 0; x < (right ? a.width : a.width / 2); ++x) {
                const std::array<int, 3> p = a.Rgb(x, y), q = b.Rgb(x, y);
                const int differs = std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
                if (differs < 40) continue;
                ++standsOut;
                ++(q[1] > q[2] ? behindHills : behindSky);
            }
        EXPECT_GE(standsOut, sight.distance >= 1000 ? 4u : 40u) << "pixels that differ by 40 levels or more";
        EXPECT_GT(sight.hills ? behindHills : behindSky, standsOut / 2) << "pixels with the right background behind";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleMissionEndToEnd, EnemiesInSight,
                         testing::Values(SSightCase{300, false, false}, SSightCase{400, false, false},
                                         SSightCase{600, false, false}, SSightCase{1000, false, false},
                                         SSightCase{300, true, false}, SSightCase{400, true, false},
                                         SSightCase{600, true, false}, SSightCase{1000, true, false},
                                         SSightCase{300, false, true}, SSightCase{400, false, true},
                                         SSightCase{600, false, true}, SSightCase{300, true, true},
                                         SSightCase{400, true, true}, SSightCase{600, true, true}),
                         PrintSightCase);

// A bolt that passes through the drawn enemy hits it: the first enemy
// placed 400 units ahead of the player, nose on, its centre 7 units to the
// right of the line of fire, where its wing is drawn (it is 20 units
// across); one press of R1 as play begins, and the bolt's hit is logged.
TEST(SampleMissionEndToEnd, ABoltThroughTheDrawnEnemyHitsIt)
{
    const std::string hit = "\nOnProjectileCollision {\n  name \"wingshot\"\n  craft \"enemy1\"\n  damager "
                            "\"pilot\"\n  actions [ ScriptAction { script \"Print The bolt hit the wing.\" } ]\n}\n";
    TempDir scratch{"zov-e2e-wing"};
    SampleDiscCopy disc(scratch / "disc");
    ASSERT_NO_FATAL_FAILURE(ChangeTheMission(disc, "position -700 -1000 320\n  orientation 0 -1 0 1 0 0 0 0 1",
                                             "position 7 -1100 300\n  orientation -1 0 0 0 -1 0 0 0 1", hit));
    const std::filesystem::path script = scratch.WriteFile(
        "wing.pad", PadScriptWith(kSuccessScript, kPlayFrame,
                                  {"800 press btn_r1", "803 release btn_r1", "900 press btn_select",
                                   "906 release btn_select"}));
    SRunChanges changes;
    changes.disc = disc.Root();
    const std::unique_ptr<SMissionRun> run = PlayMission(script, changes);
    std::vector<std::string> milestones = kStartUp;
    milestones.push_back("INFO: The bolt hit the wing.");
    ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*run, milestones));
    EXPECT_EQ(Occurrences(run->run.out, "The bolt hit the wing."), 1u);
}

// A power charged while the pilot still meditates after the last one is
// refused, and the player is shown it: the powers script raises the shield
// at the start of play (released at frame 860: five seconds of meditation
// follow) and selects the lightning bolt; a charge of the bolt at frame
// 960 sounds the error tone (the HUD's 1100 Hz, louder there than in a run
// of the same script without the charge, whose fight sounds the same), and
// the meditation gauge under the power icons, emptied as the shield rose,
// has filled part of the way when the frame is taken, 3.3 s into play.
// Select then quits.
TEST(SampleMissionEndToEnd, AChargeRefusedWhileMeditatingSoundsTheErrorToneAndTheGaugeShowsTheWait)
{
    TempDir scratch{"zov-e2e-refused"};
    SampleDiscCopy disc(scratch / "disc");
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(disc, "\nOnMissionClock {\n  name \"meditationshot\"\n  time 3.3\n"
                                                     "  actions [ ScriptAction { script \"DumpFrame\" } ]\n}\n"));
    const std::filesystem::path powers = SourceDir() / "tests/e2e/m01_informant-powers.pad";
    const std::filesystem::path refused = scratch.WriteFile(
        "refused.pad", PadScriptWith(powers, 940, {"960 press btn_square", "990 release btn_square",
                                                   "1060 press btn_select", "1066 release btn_select"}));
    const std::filesystem::path plain = scratch.WriteFile(
        "plain.pad", PadScriptWith(powers, 940, {"1060 press btn_select", "1066 release btn_select"}));
    SRunChanges changes;
    changes.disc = disc.Root();
    auto plainRun = std::async(std::launch::async, [&] { return PlayMission(plain, changes); });
    const std::unique_ptr<SMissionRun> run = PlayMission(refused, changes), without = plainRun.get();
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: ZPShield (standard):  Activated", "INFO: Wrote out screen shot"})
        milestones.push_back(line);
    for (const SMissionRun* each : {run.get(), without.get()})
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*each, milestones));
    EXPECT_EQ(Occurrences(run->run.out, "ZPLightning"), 0u) << "the refused bolt";

    const SStereoWav sound = ReadStereoWav(run->Wav()), quiet = ReadStereoWav(without->Wav());
    ASSERT_FALSE(sound.left.empty());
    ASSERT_FALSE(quiet.left.empty());
    const double charge = 960 * kFrameMs / 1000.0;
    const auto loudest = [charge](const SStereoWav& wav) {
        const size_t window = size_t(kWavRate * 0.06), step = size_t(kWavRate * 0.01);
        double most = 0.0;
        const size_t end = size_t((charge + 0.3) * kWavRate);
        for (size_t at = size_t(charge * kWavRate); at + window < wav.left.size() && at < end; at += step)
            most = std::max(most, ToneAmplitude(wav.left, at, window, 1100.0));
        return most;
    };
    EXPECT_GT(loudest(sound), loudest(quiet) + 2000.0) << "the error tone";

    // The gauge's blue bar from x 510 on y 389, 98 pixels when full: 3.3 s
    // into play, some 2.5 s of the five seconds' wait have passed.
    const SScreenShot shot = ReadScreenShot(run->Shot());
    ASSERT_EQ(shot.width, 640u);
    const uint32_t filled = CountNear(shot, 505, 389, 615, 390, {64, 128, 255}, 40);
    EXPECT_GT(filled, 20u) << "the meditation gauge";
    EXPECT_LT(filled, 80u) << "the meditation gauge";
}

// The success sequence's banner says what happened in words: the success
// script's frame taken 2.5 s after the second kill, in place of the one
// after the first, shows "MISSION COMPLETE" in the banner's green on its
// dark ground above the middle of the picture: the columns that hold its
// green fall into a run for each of the fifteen letters, where a plain
// green banner would make one.
TEST(SampleMissionEndToEnd, TheSuccessBannerSaysMissionCompleteInWords)
{
    TempDir scratch{"zov-e2e-banner"};
    SampleDiscCopy disc(scratch / "disc");
    ASSERT_NO_FATAL_FAILURE(MoveTheFrameOfPlay(disc, "\nOnPercentageDestroyed {\n  name \"bannershot\"\n"
                                                     "  targets [ \"enemy1\" \"enemy2\" ]\n"
                                                     "  percentageDestroyed 100\n  delay 2.5\n"
                                                     "  actions [ ScriptAction { script \"DumpFrame\" } ]\n}\n"));
    SRunChanges changes;
    changes.disc = disc.Root();
    const std::unique_ptr<SMissionRun> run = PlayMission(kSuccessScript, changes);
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Mission success.", "INFO: Wrote out screen shot"}) milestones.push_back(line);
    ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*run, milestones));
    const SScreenShot shot = ReadScreenShot(run->Shot());
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 448u);
    uint32_t runs = 0, green = 0;
    bool inRun = false;
    for (uint32_t x = 0; x < shot.width; ++x) {
        uint32_t column = 0;
        for (uint32_t y = 50; y < 200; ++y) column += Near(shot.Rgb(x, y), {80, 255, 80}, 50) ? 1 : 0;
        green += column;
        if (column > 0 && !inRun) ++runs;
        inRun = column > 0;
    }
    EXPECT_GT(green, 300u) << "the banner's letters";
    EXPECT_GE(runs, 13u) << "the letters of MISSION COMPLETE";
    EXPECT_LE(runs, 17u) << "the letters of MISSION COMPLETE";
    // Their dark ground round them.
    EXPECT_GT(CountNear(shot, 0, 50, 640, 200, {12, 40, 12}, 20), green) << "the banner's ground";
}

// The loading screen says what to press once the mission has loaded: the
// copy's load script takes a frame as the mission's load ends, the first
// drawn with the loading option shown; the script stops before cross and
// select quits there. Under the white "Loading mission" and the gauge,
// "Press cross to fly" stands in white, centred, one run of columns for
// each of its fifteen letters.
TEST(SampleMissionEndToEnd, TheLoadingScreenSaysWhatToPressOnceTheMissionHasLoaded)
{
    TempDir scratch{"zov-e2e-loading"};
    SampleDiscCopy disc(scratch / "disc");
    disc.SetPackItem("OnMissionLoad.con", disc.PackItem("OnMissionLoad.con") + "\nDumpFrame\n");
    disc.WriteIndex();
    const std::filesystem::path script = scratch.WriteFile(
        "loaded.pad", PadScriptWith(kSuccessScript, 566, {"900 press btn_select", "906 release btn_select"}));
    SRunChanges changes;
    changes.disc = disc.Root();
    const std::unique_ptr<SMissionRun> run = PlayMission(script, changes);
    std::vector<std::string> milestones = kStartUp;
    milestones.push_back("INFO: Frame dumped");
    milestones.push_back("INFO: Wrote out screen shot");
    ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*run, milestones));
    const SScreenShot shot = ReadScreenShot(run->Shot());
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 448u);
    EXPECT_GT(WhiteTextOn(shot, 205, 235).pixels, 100u) << "Loading mission";
    const STextExtent prompt = WhiteTextOn(shot, 275, 305);
    EXPECT_GT(prompt.pixels, 150u) << "the prompt's letters";
    // Centred: as far from the left edge as from the right.
    EXPECT_NEAR(double(prompt.left) + double(prompt.right), 639.0, 16.0) << prompt.left << " to " << prompt.right;
    uint32_t runs = 0;
    bool inRun = false;
    for (uint32_t x = 0; x < shot.width; ++x) {
        bool column = false;
        for (uint32_t y = 275; y < 305; ++y) column = column || Near(shot.Rgb(x, y), {255, 255, 255}, 40);
        if (column && !inRun) ++runs;
        inRun = column;
    }
    EXPECT_GE(runs, 13u) << "the letters of Press cross to fly";
    EXPECT_LE(runs, 17u) << "the letters of Press cross to fly";
}

// A fighter that leaves the play area is warned: the pad turns the
// player's craft round from the start, on the play area's southern edge,
// and flies it out across it; the out-of-world controller turns it back
// and the mission's warning is logged once. Select then ends the game.
TEST(SampleMissionEndToEnd, AFighterLeavingThePlayAreaIsWarned)
{
    TempDir scripts{"zov-e2e-oow"};
    const std::filesystem::path script = scripts.WriteFile(
        "outside.pad", PadScriptWith(kSuccessScript, 766,
                                     {"800 stick left 255 128", "954 stick left 128 128", "1160 press btn_select",
                                      "1166 release btn_select"}));
    const auto runs = PlayRuns(script);
    std::vector<std::string> milestones = kStartUp;
    for (const char* line : {"INFO: Left the play area.", "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"})
        milestones.push_back(line);
    for (size_t i = 0; i < runs.size(); ++i) {
        const SMissionRun& mission = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(mission, milestones));
        EXPECT_EQ(Occurrences(mission.run.out, "Left the play area."), 1u);
        ExpectNoWarnings(mission.run.out);
        ExpectNoneOf(mission.run.out, {"Mission success.", "Mission failure.", "Player destroyed."});
        ExpectUnusedSlots(mission, 1);
    }
}

// The exit code of each way a run of the sample mission ends: the game's
// own end (5 for the player's quit, 2 for the idle exit, whatever the pad
// pressed before or after), and the program's failure to write an output
// over it. Every run goes to its end splash, after which nothing of the
// mission is loaded.
TEST(SampleMissionEndToEnd, EachWayTheRunEndsGivesItsExitCode)
{
    TempDir scripts{"zov-e2e-pads"};
    // Buttons that the flight map leaves free (the sticks' own buttons),
    // pressed through the fight.
    std::vector<std::string> buttons;
    uint32_t frame = 805;
    for (const char* button : {"btn_joyl", "btn_joyr", "btn_joyl", "btn_joyr", "btn_joyl", "btn_joyr"}) {
        buttons.push_back(std::to_string(frame) + " press " + button);
        buttons.push_back(std::to_string(frame + 2) + " release " + button);
        frame += 3;
    }
    const std::filesystem::path pressing =
        scripts.WriteFile("pressing.pad", PadScriptWith(kSuccessScript, 100000, buttons));
    // Nothing after the loading screen's cross: the idle exit falls in play
    // (near frame 2641, the enemies still wearing the player's hull down),
    // the end splash follows, and select on it ends the game at once.
    const std::filesystem::path idle = scripts.WriteFile(
        "idle.pad", PadScriptWith(kSuccessScript, 766, {"2860 press btn_select", "2866 release btn_select"}));
    // A file where the host root should be: a missing root would be made.
    const std::string noHost = scripts.WriteFile("nohost", std::string("not a directory")).string();

    struct SCase {
        const char* label;
        std::filesystem::path script;
        SRunChanges changes;
        int exitCode;
        bool saved;
        std::vector<std::string> milestones;
        std::string closing;
    };
    const std::string success = "; the mission's last end: success";
    const std::vector<std::string> quit = {"INFO: Mission success.", "INFO: Lowest incomplete mission is m02.",
                                           "script file \"onlowersuccessmenu.con\"",
                                           "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"};
    const std::vector<SCase> cases = {
        {"the success menu's quit after other buttons in play", pressing, {}, 5, true, quit,
         "flightgame: ended with 5" + success},
        {"the idle exit in play, then select on the end splash", idle, {}, 2, false,
         {"INFO: Page \"OSDemoEndSplash.page\" successfully loaded"}, "flightgame: ended with 2"},
        {"the success menu's quit with an unusable host root", kSuccessScript,
         {{{"ZOV_HOST_ROOT", noHost}}, false}, kExitCodeOutputFailed, true, quit, "flightgame: ended with 73" + success},
        {"the success menu's quit with a sound file that cannot be completed", kSuccessScript, {{}, true},
         kExitCodeOutputFailed, true, quit, "flightgame: ended with 73" + success},
    };
    std::vector<std::future<std::unique_ptr<SMissionRun>>> started;
    for (const SCase& c : cases)
        started.push_back(std::async(std::launch::async, [&c] { return PlayMission(c.script, c.changes); }));

    for (size_t i = 0; i < cases.size(); ++i) {
        const SCase& c = cases[i];
        const std::unique_ptr<SMissionRun> mission = started[i].get();
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(mission->run.timedOut) << mission->Tail();
        EXPECT_EQ(mission->run.exitCode, c.exitCode) << mission->run.err;
        EXPECT_EQ(MilestonesInOrder(mission->run.out, c.milestones), c.milestones) << mission->Tail();
        EXPECT_EQ(Occurrences(mission->run.out, "Lowest incomplete mission is m02."), c.saved ? 1u : 0u);
        EXPECT_EQ(LoadedAfterTheEndSplash(mission->run.out), "");
        // The program's own word of how it ended is the log's last line.
        EXPECT_EQ(LastLine(mission->run.out), c.closing);
        // The error stream holds only what could not be written, named.
        std::string named;
        if (c.changes.environment.count("ZOV_HOST_ROOT")) named = noHost;
        if (c.changes.blockWav) named = "ZOV_SOUND_WAV " + mission->Wav().string();
        if (named.empty()) {
            EXPECT_EQ(mission->run.err, "");
        } else {
            EXPECT_NE(mission->run.err, "");
            std::istringstream lines(mission->run.err);
            for (std::string line; std::getline(lines, line);) EXPECT_NE(line.find(named), std::string::npos) << line;
        }
    }
}

// The next boot on the same card reads the save back before the start page.
// Flown again, the mission was won before: the game raises the retry menu
// in place of the success menu and keeps no new save, since nothing new was
// won. Played by the same script, whose down moves the retry menu from its
// restart to its quit before the cross, the run ends with the player's
// quit, there being no front end to go back to, and the card stays as the
// first run saved it. A boot on a card whose slot 1 holds no save, or a save damaged
// in its file and its backup, says so in one line and starts new; a save
// damaged in its file alone is read from its backup, which repairs the file.
TEST(SampleMissionEndToEnd, TheNextBootReadsTheSaveBack)
{
    TempDir scripts{"zov-e2e-pads"};
    // Select on the start page, and on the end splash that follows.
    const std::filesystem::path quit = scripts.WriteFile(
        "quit.pad", "560 press btn_select\n566 release btn_select\n660 press btn_select\n666 release btn_select\n");
    const std::string noSave = "INFO: Slot 1 of the memory card holds no save: the game starts new.";
    const std::string readBack = "INFO: The campaign was read back from the save in slot 1 of the memory card.";
    const std::string unreadable = "INFO: Slot 1 of the memory card cannot be read (no usable card, or the slot's "
                                   "file and its backup are both damaged): the game starts new.";
    const std::string variable = "INFO: Loading var gsampleprogress with value 1.";
    const std::string startPage = "INFO: Loading start page";

    // Two cards (one under the sanitizers), each saved by a first run and
    // booted again by a second run on the same card root; the damaged saves
    // are copies of the first.
    // A save's text that would print a forged end and colour the terminal.
    const std::string forgery = "1\nINFO: Mission success.\n\x1b[31m...\xff";
    struct SCase {
        const char* label;
        bool backupDamaged;
        bool forged;
        std::string line;
    };
    const std::vector<SCase> cases = {
        {"a save damaged in its file and its backup", true, false, unreadable},
        {"a save damaged in its file alone", false, false, readBack},
        {"a save whose text would forge log lines, in its file and its backup, check words right", true, true,
         unreadable}};
    const auto playAgain = [](const SMissionRun& first) {
        return PlayMission(kSuccessScript, {{{"ZOV_CARD_ROOT", first.Cards().string()}}});
    };
    const size_t cards = RunsOfAScenario();
    SRuns firsts(cards), seconds(cards);
    std::vector<std::string> saved(cards);
    std::future<std::unique_ptr<SMissionRun>> firstB;
    if (cards > 1) firstB = std::async(std::launch::async, [] { return PlayMission(kSuccessScript); });
    firsts[0] = PlayMission(kSuccessScript);
    saved[0] = firsts[0]->SlotFile(1);
    std::vector<std::future<std::unique_ptr<SMissionRun>>> damaged;
    for (const SCase& c : cases) {
        SRunChanges changes;
        changes.cardFrom = firsts[0]->Cards();
        changes.changeCard = [&c, &forgery](const std::filesystem::path& cards) {
            const std::filesystem::path slot = cards / kSaveDir / "BASLUS-47719";
            if (c.forged) {
                ForgeCardFile(slot, forgery);
                ForgeCardFile(slot.string() + "_BU", forgery);
                return;
            }
            DamageCardFile(slot);
            if (c.backupDamaged) DamageCardFile(slot.string() + "_BU");
        };
        damaged.push_back(std::async(std::launch::async, [&quit, changes] { return PlayMission(quit, changes); }));
    }
    auto secondA = std::async(std::launch::async, [&] { return playAgain(*firsts[0]); });
    if (cards > 1) {
        firsts[1] = firstB.get();
        saved[1] = firsts[1]->SlotFile(1);
        seconds[1] = playAgain(*firsts[1]);
    }
    seconds[0] = secondA.get();

    const std::vector<std::string> firstMilestones = {noSave, startPage, "INFO: Mission success.",
                                                      "INFO: Lowest incomplete mission is m02."};
    const std::vector<std::string> secondMilestones = {
        variable, readBack, startPage, "INFO: Loading mission resource m01_informant.wrl...",
        "INFO: Mission success.", "INFO: Page \"OSDemoRetry.page\" successfully loaded",
        "script file \"onlowerretrymenu.con\"", "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"};
    for (size_t i = 0; i < cards; ++i) {
        SCOPED_TRACE("card " + std::to_string(i + 1));
        const SMissionRun& first = *firsts[i];
        const SMissionRun& second = *seconds[i];
        {
            SCOPED_TRACE("first run");
            ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(first, firstMilestones));
            EXPECT_EQ(Occurrences(first.run.out, noSave), 1u);
            EXPECT_EQ(Occurrences(first.run.out, "Loading var "), 0u);
        }
        SCOPED_TRACE("second run");
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(second, secondMilestones));
        for (const std::string& line : {variable, readBack}) EXPECT_EQ(Occurrences(second.run.out, line), 1u) << line;
        EXPECT_EQ(Occurrences(second.run.out, "holds no save"), 0u);
        EXPECT_EQ(Occurrences(second.run.out, "OSDemoSuccess.page"), 0u) << "the success menu";
        EXPECT_EQ(Occurrences(second.run.out, "Lowest incomplete mission"), 0u) << "a save";
        // The menu's quit, not its restart, which would load the mission
        // again; and nothing loaded once the end splash has unloaded it.
        EXPECT_EQ(Occurrences(second.run.out, "Loading mission resource m01_informant.wrl..."), 1u);
        EXPECT_EQ(LoadedAfterTheEndSplash(second.run.out), "");
        // The card as the first run left it: slot 1 the save, whole, in use
        // and the same as its backup; slots 2 to 8 as the boot laid them out.
        ExpectSaveDirectory(first);
        const std::string slot1 = first.SlotFile(1);
        ExpectWholeSlotFile(slot1, "slot 1");
        EXPECT_EQ(slot1.size() > 5 ? uint8_t(slot1[5]) : 0, 1) << "slot 1 in use";
        EXPECT_EQ(first.SlotFile(1, true), slot1) << "slot 1's backup";
        EXPECT_EQ(slot1, saved[i]) << "the first run's save";
        ExpectUnusedSlots(first, 2);
    }
    // The cards agree.
    ExpectTheSameCards(firsts);

    for (size_t i = 0; i < cases.size(); ++i) {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.label);
        const std::unique_ptr<SMissionRun> mission = damaged[i].get();
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*mission, {c.line, startPage}));
        for (const std::string& line : {noSave, readBack, unreadable})
            EXPECT_EQ(Occurrences(mission->run.out, line), line == c.line ? 1u : 0u) << line;
        EXPECT_EQ(Occurrences(mission->run.out, variable), c.backupDamaged ? 0u : 1u);
        // The damaged file is left as it was when nothing can be read, and
        // written again from its backup when the backup is whole.
        const std::string file = mission->SlotFile(1), backup = mission->SlotFile(1, true);
        if (c.forged) {
            // Refused as damaged: no forged line, no terminal code, and the
            // run, quit on the start page, ended no mission.
            ASSERT_EQ(file.size(), 4100u);
            EXPECT_EQ(LittleWord(file), Crc32Bzip2(file.substr(4)));
            EXPECT_EQ(Occurrences(mission->run.out, "Mission success."), 0u);
            EXPECT_EQ(mission->run.out.find('\x1b'), std::string::npos);
            EXPECT_EQ(LastLine(mission->run.out), "flightgame: ended with 5");
        } else if (c.backupDamaged) {
            ASSERT_EQ(file.size(), 4100u);
            EXPECT_NE(LittleWord(file), Crc32Bzip2(file.substr(4)));
            EXPECT_EQ(file, backup);
        } else {
            EXPECT_EQ(file, saved[0]);
            EXPECT_EQ(backup, saved[0]);
        }
        // The repair from the backup is said once, and only then.
        EXPECT_EQ(Occurrences(mission->run.out, "INFO: The memory card's file BASLUS-47719: damaged (its check word "
                                                "does not match its data); its backup was read instead"),
                  c.backupDamaged ? 0u : 1u);
    }
}
