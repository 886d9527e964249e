#include "support/SampleDiscCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "discindex/DiscIndex.h"
#include "packtool/PackTool.h"
#include "support/SourceTree.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// A pack's items, whole, with how it was written.
struct SPackContents {
    std::vector<PackWriterItem> items;
    PackWriterOptions options;
};

bool ReadPack(const std::filesystem::path& pack, SPackContents& contents, std::string* error)
{
    std::vector<PackListing> listing;
    uint8_t version = 0;
    if (!ListPack(pack, listing, &version, error)) return false;
    contents.options.version = version;
    // A stream pack keeps every item on a whole disc sector; so does its copy.
    const uint32_t sector = 2048;
    contents.options.blockAligned =
        !listing.empty() && std::all_of(listing.begin(), listing.end(), [&](const PackListing& entry) {
            return entry.offset != 0 && entry.offset % sector == 0;
        });
    contents.options.blockSize = sector;
    // Each item is cut from one reading of the pack at the place the reader
    // listed (it checked that every item lies inside the file): extracting
    // them one by one read the whole pack again for each of its hundred-odd
    // items, a third of a sanitized suite's time where it changes copies of
    // the disc.
    const std::string bytes = ReadBytes(pack);
    for (const PackListing& entry : listing) {
        if (size_t(entry.offset) + entry.length > bytes.size()) {
            if (error) *error = "item " + entry.name + " lies past the end of " + pack.string();
            return false;
        }
        PackWriterItem item;
        item.name = entry.name;
        item.tag = entry.tag;
        item.data.assign(bytes.begin() + entry.offset, bytes.begin() + entry.offset + entry.length);
        contents.items.push_back(std::move(item));
    }
    return true;
}

}  // namespace

SProgramRun RunFlightgame(const std::optional<std::filesystem::path>& discRoot, const SFlightgameOptions& options)
{
    SProgramOptions program;
    program.workingDirectory = options.workingDirectory;
    program.timeoutSeconds = options.timeoutSeconds;
    program.addressSpaceLimit = options.addressSpaceLimit;
    program.fileSizeLimit = options.fileSizeLimit;
    program.ignoreFileSizeSignal = false;
    program.killWhen = options.killWhen;
    program.environment["ZOV_DISC_ROOT"] =
        discRoot ? std::optional<std::string>(discRoot->string()) : std::nullopt;
    if (!options.hostRoot.empty()) program.environment["ZOV_HOST_ROOT"] = options.hostRoot.string();
    program.environment["ZOV_NO_PACING"] = options.paced ? std::nullopt : std::optional<std::string>("1");
    // Headless and silent, whatever display or sound device the machine
    // running the tests has, unless a test asks for the window or the device.
    program.environment["ZOV_VIDEO"] = "none";
    program.environment["ZOV_AUDIO"] = "none";
    for (const auto& [name, value] : options.environment) program.environment[name] = value;
    return RunProgram(BuiltProgram("flightgame"), options.args, program);
}

SampleDiscCopy::SampleDiscCopy(std::filesystem::path root) : mRoot(std::move(root))
{
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(mRoot)) << mRoot << " is there already";
    std::filesystem::create_directories(mRoot.parent_path(), error);
    std::filesystem::copy(SourceDir() / "data/disc", mRoot, std::filesystem::copy_options::recursive, error);
    EXPECT_FALSE(error) << "copying the sample disc to " << mRoot << ": " << error.message();
}

std::filesystem::path SampleDiscCopy::HostRoot() const
{
    return mRoot.parent_path() / (mRoot.filename().string() + ".host");
}

std::string SampleDiscCopy::PackItem(const std::string& item, const std::string& pack) const
{
    std::vector<uint8_t> bytes;
    if (!ExtractPackItem(Zovrnm() / pack, item, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

void SampleDiscCopy::SetPackItem(const std::string& item, const std::string& bytes, const std::string& pack)
{
    const std::filesystem::path file = Zovrnm() / pack;
    SPackContents contents;
    std::string error;
    ASSERT_TRUE(ReadPack(file, contents, &error)) << file << ": " << error;
    const auto same = std::find_if(contents.items.begin(), contents.items.end(),
                                   [&](const PackWriterItem& entry) { return Lower(entry.name) == Lower(item); });
    if (same != contents.items.end()) {
        same->data.assign(bytes.begin(), bytes.end());
    } else {
        PackWriterItem added;
        added.name = item;
        added.data.assign(bytes.begin(), bytes.end());
        contents.items.push_back(std::move(added));
    }
    ASSERT_TRUE(WritePackFile(file, contents.items, contents.options, &error)) << file << ": " << error;
    mIndexStale = true;
}

void SampleDiscCopy::AddAutoExecLines(const std::string& lines, bool keepQuit)
{
    const std::string script = PackItem("AutoExec.con");
    ASSERT_FALSE(script.empty()) << "the copy's base pack has no AutoExec.con";
    std::string added = lines;
    if (!added.empty() && added.back() != '\n') added += '\n';
    // The final "Quit" ends the start-up: the lines go in its place.
    size_t quit = std::string::npos;
    for (size_t at = 0; at < script.size();) {
        const size_t end = std::min(script.find('\n', at), script.size());
        std::string line = script.substr(at, end - at);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (Lower(line) == "quit") quit = at;
        at = end + 1;
    }
    std::string changed;
    if (quit == std::string::npos) {
        // The sample script leaves the game to the game flow: a run that
        // must end after the start-up quits after the lines.
        changed = script + (script.back() == '\n' ? "" : "\n") + added + (keepQuit ? "Quit\n" : "");
    } else {
        const size_t after = std::min(script.find('\n', quit), script.size());
        changed = script.substr(0, quit) + added + (keepQuit ? script.substr(quit, after - quit) + "\n" : "") +
                  (after < script.size() ? script.substr(after + 1) : "");
    }
    SetPackItem("AutoExec.con", changed);
}

void SampleDiscCopy::WriteDiscFile(const std::string& relative, const std::string& bytes)
{
    const std::filesystem::path file = mRoot / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "writing " << file;
    mIndexStale = true;
}

void SampleDiscCopy::WriteIndex()
{
    std::string error;
    EXPECT_TRUE(WriteDiscIndex(mRoot, &error)) << mRoot << ": " << error;
    mIndexStale = false;
}

SProgramRun SampleDiscCopy::Run(SFlightgameOptions options)
{
    if (mIndexStale) WriteIndex();
    if (options.hostRoot.empty()) {
        options.hostRoot = HostRoot();
        std::filesystem::create_directories(options.hostRoot);
    }
    if (options.workingDirectory.empty()) options.workingDirectory = mRoot.parent_path();
    return RunFlightgame(mRoot, options);
}

std::array<int, 3> SScreenShot::Rgb(uint32_t x, uint32_t y) const
{
    const size_t at = (size_t(y) * width + x) * 4;
    if (x >= width || y >= height || at + 3 >= bgra.size()) return {-1, -1, -1};
    return {bgra[at + 2], bgra[at + 1], bgra[at]};
}

SScreenShot ReadScreenShot(const std::filesystem::path& file)
{
    const std::string bytes = ReadBytes(file);
    SScreenShot shot;
    // Uncompressed true colour, 32 bits, rows from the top (descriptor 0x28).
    if (bytes.size() < 18 || bytes[2] != 2 || uint8_t(bytes[16]) != 32 || (uint8_t(bytes[17]) & 0x20) == 0)
        return shot;
    const uint32_t width = uint8_t(bytes[12]) | uint32_t(uint8_t(bytes[13])) << 8;
    const uint32_t height = uint8_t(bytes[14]) | uint32_t(uint8_t(bytes[15])) << 8;
    const size_t start = 18 + uint8_t(bytes[0]);
    if (bytes.size() < start + size_t(width) * height * 4) return shot;
    shot.width = width;
    shot.height = height;
    shot.bgra.assign(bytes.begin() + long(start), bytes.begin() + long(start + size_t(width) * height * 4));
    return shot;
}

SStereoWav ReadStereoWav(const std::filesystem::path& file)
{
    const std::string bytes = ReadBytes(file);
    SStereoWav wav;
    const size_t data = bytes.find("data");
    if (bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos) return wav;
    for (size_t at = data + 8; at + 4 <= bytes.size(); at += 4) {
        auto sample = [&](size_t i) {
            return double(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
        };
        wav.left.push_back(sample(at));
        wav.right.push_back(sample(at + 2));
    }
    return wav;
}

double ToneAmplitude(const std::vector<double>& samples, size_t first, size_t n, double frequency)
{
    double c = 0, s = 0;
    for (size_t i = 0; i < n && first + i < samples.size(); ++i) {
        const double phase = 2.0 * M_PI * frequency * double(i) / kWavRate;
        c += samples[first + i] * std::cos(phase);
        s += samples[first + i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(c * c + s * s) / double(n);
}
