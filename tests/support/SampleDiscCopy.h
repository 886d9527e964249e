#pragma once
// A copy of the generated sample disc (data/disc) that a test changes and
// then boots with flightgame in a child process, as a user would: lines
// added to the start-up script "AutoExec.con", items of a pack added or
// replaced (a mission file for "OverloadMission", a damaged model), any
// other disc file written, and the disc index written afresh before the
// run. What the run leaves (its streams, its exit code, the screen shot
// "DumpFrame" writes under the host root, a WAV file) is read back with
// the helpers at the end.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/RunProgram.h"

// How flightgame is started. Unpaced by default: paced at the display's
// rate, the start-up's frames alone take five to six seconds, and a scripted
// run's game time is the same paced or not.
struct SFlightgameOptions {
    std::filesystem::path hostRoot;          // ZOV_HOST_ROOT; empty: the copy's own (HostRoot())
    std::filesystem::path workingDirectory;  // empty: the directory the copy lies in
    std::vector<std::string> args;
    // Settings added (a value) or taken out (nullopt); they win over the
    // ones above ("ZOV_SOUND_WAV", "ZOV_SOUND_TAIL_MS", "ZOV_NO_PACING"...).
    std::map<std::string, std::optional<std::string>> environment;
    bool paced = false;
    // A hang guard: the sanitizer build on a loaded two-core machine runs
    // several times slower than a quiet one.
    double timeoutSeconds = 180.0;
    uint64_t addressSpaceLimit = 0;  // bytes; 0: none
    // A file-size limit as a shell's ulimit -f sets it (SIGXFSZ left as it
    // is), bytes; 0: none.
    uint64_t fileSizeLimit = 0;
    std::function<bool()> killWhen;  // see SProgramOptions
};

// flightgame on the disc root (nullopt: no ZOV_DISC_ROOT, the program's own
// default), the host root and the working directory given.
SProgramRun RunFlightgame(const std::optional<std::filesystem::path>& discRoot, const SFlightgameOptions& options);

class SampleDiscCopy {
public:
    // Copies the whole sample disc to root, which must not exist yet.
    explicit SampleDiscCopy(std::filesystem::path root);
    SampleDiscCopy(const SampleDiscCopy&) = delete;
    SampleDiscCopy& operator=(const SampleDiscCopy&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }
    // The disc's game directory, where the registry, the packs and the index lie.
    std::filesystem::path Zovrnm() const { return mRoot / "ZOVRNM"; }
    // The host root runs use unless told otherwise: beside the copy, never in it.
    std::filesystem::path HostRoot() const;

    // An item of a pack under ZOVRNM ("BASE.PAK"), matched without regard to
    // case as the game finds it; empty when the pack has no such item.
    std::string PackItem(const std::string& item, const std::string& pack = "BASE.PAK") const;
    // Replaces the item's bytes, or adds the item when the pack has none of
    // that name. A test fails when the pack cannot be read or written.
    void SetPackItem(const std::string& item, const std::string& bytes, const std::string& pack = "BASE.PAK");
    // Adds lines (each ended by a newline or not) to the base pack's
    // "AutoExec.con" where its final "Quit" stands, or at its end; a "Quit"
    // follows them unless keepQuit is false (a mission that quits by itself
    // later, or a run left to the game flow). AddAutoExecLines("") makes a
    // run end right after the start-up.
    void AddAutoExecLines(const std::string& lines, bool keepQuit = true);
    // Writes a file under the disc root ('/' separated), replacing it.
    void WriteDiscFile(const std::string& relative, const std::string& bytes);

    // The disc index, written afresh from the files under ZOVRNM. Run()
    // writes it when a change made through this object came after it; a
    // change made straight on the files calls it itself (or leaves the old
    // index, to boot a disc whose index no longer fits).
    void WriteIndex();

    // flightgame on this disc.
    SProgramRun Run(SFlightgameOptions options = {});

private:
    std::filesystem::path mRoot;
    bool mIndexStale = false;
};

// The screen shot "DumpFrame" writes ("screen.tga" under the host root),
// its pixels from the top row down; empty when the file is not one.
struct SScreenShot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;  // 4 bytes a pixel
    bool Empty() const { return bgra.empty(); }
    // Red, green and blue of pixel (x, y), 0 to 255.
    std::array<int, 3> Rgb(uint32_t x, uint32_t y) const;
};
SScreenShot ReadScreenShot(const std::filesystem::path& file);

// The left and right samples of a 16-bit stereo WAV file (empty when it is
// not one), and the amplitude of one frequency over n samples from first.
struct SStereoWav {
    std::vector<double> left, right;
};
constexpr double kWavRate = 48000.0;
SStereoWav ReadStereoWav(const std::filesystem::path& file);
double ToneAmplitude(const std::vector<double>& samples, size_t first, size_t n, double frequency);
