// soundtool: makes and reads the game's sound files.
//   soundtool encode <in.wav> <out.vag> [--loop] [--stream] [--name NAME]
//   soundtool vbx <out.vbx> <track.vag> [<track.vag>] [--interleave N] [--loop-start N]
//   soundtool decode <in.vag|in.vbx> <out.wav>
//   soundtool info <file>
//   soundtool tone <out.wav> --freq HZ --seconds S [--rate HZ] [--amplitude A]
//   soundtool sweep <out.wav> --from HZ --to HZ --seconds S [--rate HZ] [--amplitude A]
//   soundtool silence <out.wav> --seconds S [--rate HZ]
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "soundtool/SoundFiles.h"
#include "soundtool/SoundToolIo.h"

namespace {

using namespace soundtool;

const char kUsage[] =
    "usage: soundtool encode <in.wav> <out.vag> [--loop] [--stream] [--name NAME]\n"
    "       soundtool vbx <out.vbx> <track.vag> [<track.vag>] [--interleave N] [--loop-start N]\n"
    "       soundtool decode <in.vag|in.vbx> <out.wav>\n"
    "       soundtool info <file>\n"
    "       soundtool tone <out.wav> --freq HZ --seconds S [--rate HZ] [--amplitude A]\n"
    "       soundtool sweep <out.wav> --from HZ --to HZ --seconds S [--rate HZ] [--amplitude A]\n"
    "       soundtool silence <out.wav> --seconds S [--rate HZ]\n"
    "\n"
    "encode: 16-bit mono WAV to VAG; one-shot unless --loop. --stream pads the\n"
    "  signal with 11 silent blocks before and 12 after, so that a stream plays\n"
    "  all of it. vbx: interleave one or two VAG tracks (interleave size dividing\n"
    "  0x4000, default 0x800; the loop start is written per track, in bytes from\n"
    "  the start of a track's stream). decode: VAG or VBX to WAV, one channel per\n"
    "  track.\n";

struct UsageError {};

int Usage(FILE* to, int code)
{
    std::fputs(kUsage, to);
    return code;
}

int Error(const std::string& message)
{
    std::fprintf(stderr, "soundtool: %s\n", message.c_str());
    return 1;
}

// Splits the arguments after the command into positional ones and options;
// flags take no value.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

Args Split(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags)
{
    Args args;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto in = [&](const std::vector<std::string>& list) {
            for (const auto& s : list)
                if (s == a) return true;
            return false;
        };
        if (in(flags)) args.options.insert_or_assign(a, std::string());
        else if (in(valued)) {
            if (i + 1 >= argc) throw UsageError{};
            args.options.insert_or_assign(a, std::string(argv[++i]));
        } else if (a.size() > 1 && a[0] == '-') throw UsageError{};
        else args.positional.push_back(a);
    }
    return args;
}

uint64_t Unsigned(const Args& args, const std::string& name, uint64_t min, uint64_t max, uint64_t fallback)
{
    auto it = args.options.find(name);
    if (it == args.options.end()) return fallback;
    uint64_t v = 0;
    if (!ParseUnsigned(it->second, min, max, v)) throw UsageError{};
    return v;
}

double Real(const Args& args, const std::string& name, double min, double max, double fallback, bool required)
{
    auto it = args.options.find(name);
    if (it == args.options.end()) {
        if (required) throw UsageError{};
        return fallback;
    }
    double v = 0;
    if (!ParseReal(it->second, min, max, v)) throw UsageError{};
    return v;
}

int Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!WriteFileAtomically(path, bytes, &error)) return Error(error);
    return 0;
}

int Encode(int argc, char** argv)
{
    const Args args = Split(argc, argv, {"--name"}, {"--loop", "--stream"});
    if (args.positional.size() != 2) throw UsageError{};
    std::vector<uint8_t> bytes;
    std::string error;
    WavData wav;
    if (!ReadInputFile(args.positional[0], bytes, &error)) return Error(error);
    if (!ParseWav(bytes, wav, &error)) return Error(args.positional[0] + ": " + error);
    if (wav.channels != 1) return Error(args.positional[0] + ": only mono WAV files can be encoded");
    VagOptions options;
    options.loop = args.options.count("--loop") > 0;
    options.streamPad = args.options.count("--stream") > 0;
    if (args.options.count("--name")) options.name = args.options.at("--name").substr(0, 16);
    if (options.streamPad)
        std::printf("soundtool: stream pad: %u silent blocks before the signal, %u after\n", kStreamPadBefore,
                    kStreamPadAfter);
    return Write(args.positional[1], MakeVag(wav.samples, wav.sampleRate, options));
}

int Vbx(int argc, char** argv)
{
    const Args args = Split(argc, argv, {"--interleave", "--loop-start"}, {});
    if (args.positional.size() < 2 || args.positional.size() > 3) throw UsageError{};
    const uint32_t interleave = uint32_t(Unsigned(args, "--interleave", 16, 0x4000, 0x800));
    if (!ValidInterleave(interleave)) throw UsageError{};
    const uint32_t loopStart = uint32_t(Unsigned(args, "--loop-start", 0, 0xFFFFFFFFu, 0));
    std::vector<std::vector<uint8_t>> tracks;
    std::string error;
    for (size_t i = 1; i < args.positional.size(); ++i) {
        std::vector<uint8_t> bytes;
        if (!ReadInputFile(args.positional[i], bytes, &error)) return Error(error);
        tracks.push_back(std::move(bytes));
    }
    std::vector<uint8_t> out;
    if (!MakeVbx(tracks, interleave, loopStart, out, &error)) return Error(error);
    std::printf("soundtool: loop start %u bytes into each track's stream\n", loopStart);
    return Write(args.positional[0], out);
}

int Decode(int argc, char** argv)
{
    const Args args = Split(argc, argv, {}, {});
    if (args.positional.size() != 2) throw UsageError{};
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputFile(args.positional[0], bytes, &error)) return Error(error);
    WavData wav;
    std::vector<VagFile> tracks;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "VBMX", 4) == 0) {
        VbxFile vbx;
        if (!ParseVbx(bytes, vbx, &error)) return Error(args.positional[0] + ": " + error);
        tracks = vbx.track;
    } else {
        VagFile vag;
        if (!ParseVag(bytes, vag, &error)) return Error(args.positional[0] + ": " + error);
        tracks.push_back(vag);
    }
    wav.sampleRate = tracks[0].sampleRate ? tracks[0].sampleRate : 48000;
    wav.channels = uint16_t(tracks.size());
    std::vector<std::vector<int16_t>> pcm;
    size_t frames = 0;
    for (const VagFile& t : tracks) {
        pcm.push_back(DecodeAdpcm(t.data));
        frames = std::max(frames, pcm.back().size());
    }
    for (size_t i = 0; i < frames; ++i)
        for (const auto& p : pcm) wav.samples.push_back(i < p.size() ? p[i] : 0);
    return Write(args.positional[1], MakeWav(wav));
}

int Info(int argc, char** argv)
{
    const Args args = Split(argc, argv, {}, {});
    if (args.positional.size() != 1) throw UsageError{};
    std::vector<uint8_t> bytes;
    std::string error, text;
    if (!ReadInputFile(args.positional[0], bytes, &error)) return Error(error);
    if (!DescribeSoundFile(bytes, text, &error)) return Error(args.positional[0] + ": " + error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Generate(const std::string& kind, int argc, char** argv)
{
    const Args args = Split(argc, argv, {"--freq", "--from", "--to", "--seconds", "--rate", "--amplitude"}, {});
    if (args.positional.size() != 1) throw UsageError{};
    WavData wav;
    wav.sampleRate = uint32_t(Unsigned(args, "--rate", 1000, 192000, 48000));
    const double seconds = Real(args, "--seconds", 0.0, 600.0, 0.0, true);
    const double amplitude = Real(args, "--amplitude", 0.0, 32767.0, 16000.0, false);
    const double nyquist = wav.sampleRate / 2.0;
    if (kind == "tone") {
        if (args.options.count("--from") || args.options.count("--to")) throw UsageError{};
        wav.samples = MakeTone(wav.sampleRate, Real(args, "--freq", 0.0, nyquist, 0.0, true), seconds, amplitude);
    } else if (kind == "sweep") {
        if (args.options.count("--freq")) throw UsageError{};
        const double from = Real(args, "--from", 0.0, nyquist, 0.0, true);
        const double to = Real(args, "--to", 0.0, nyquist, 0.0, true);
        wav.samples = MakeSweep(wav.sampleRate, from, to, seconds, amplitude);
    } else {
        if (args.options.count("--freq") || args.options.count("--from") || args.options.count("--to") ||
            args.options.count("--amplitude"))
            throw UsageError{};
        wav.samples = MakeSilence(wav.sampleRate, seconds);
    }
    return Write(args.positional[0], MakeWav(wav));
}

int Run(int argc, char** argv)
{
    if (argc < 2) return Usage(stderr, 2);
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") return Usage(stdout, 0);
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return Usage(stdout, 0);
    try {
        if (command == "encode") return Encode(argc, argv);
        if (command == "vbx") return Vbx(argc, argv);
        if (command == "decode") return Decode(argc, argv);
        if (command == "info") return Info(argc, argv);
        if (command == "tone" || command == "sweep" || command == "silence") return Generate(command, argc, argv);
    } catch (const UsageError&) {
    }
    return Usage(stderr, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundtool: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "soundtool: unexpected error\n");
    }
    return 1;
}
