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
#include <map>
#include <string>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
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

int Error(const std::string& message, int exitCode)
{
    std::fprintf(stderr, "soundtool: %s\n", message.c_str());
    return exitCode;
}

// Splits the arguments after the command into positional ones and options;
// flags take no value. An option the command does not take is a usage
// error that names it.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

Args Split(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags)
{
    static const std::vector<std::string> kEveryOption = {"--loop",    "--stream", "--name", "--interleave",
                                                          "--loop-start", "--freq", "--from", "--to",
                                                          "--seconds", "--rate",   "--amplitude"};
    Args args;
    const std::string command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto in = [&](const std::vector<std::string>& list) {
            for (const auto& s : list)
                if (s == a) return true;
            return false;
        };
        if (in(flags)) args.options.insert_or_assign(a, std::string());
        else if (in(valued)) {
            if (i + 1 >= argc) throw SToolUsageError{a + " needs a value"};
            args.options.insert_or_assign(a, std::string(argv[++i]));
        } else if (in(kEveryOption)) throw SToolUsageError{a + " does not apply to " + command};
        else if (LooksLikeOption(a)) throw SToolUsageError{"unknown option " + a};
        else args.positional.push_back(a);
    }
    return args;
}

// The positional arguments, between min and max of them.
void ExpectNames(const Args& args, const char* command, size_t min, size_t max, const char* what)
{
    if (args.positional.size() < min || args.positional.size() > max)
        throw SToolUsageError{std::string(command) + " takes " + what};
}

uint64_t Unsigned(const Args& args, const std::string& name, uint64_t min, uint64_t max, uint64_t fallback,
                  bool hexadecimal = false)
{
    auto it = args.options.find(name);
    if (it == args.options.end()) return fallback;
    uint64_t v = 0;
    std::string error;
    if (!ParseWholeNumber(name, it->second, min, max, v, &error, hexadecimal)) throw SToolUsageError{error};
    return v;
}

double Real(const Args& args, const std::string& name, double min, double max, double fallback, bool required,
            const std::string& command)
{
    auto it = args.options.find(name);
    if (it == args.options.end()) {
        if (required) throw SToolUsageError{command + " needs " + name};
        return fallback;
    }
    double v = 0;
    std::string error;
    if (!ParseRealNumber(name, it->second, min, max, v, &error)) throw SToolUsageError{error};
    return v;
}

int Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!WriteFileAtomically(path, bytes, &error)) return Error(error, kToolCannotCreate);
    return 0;
}

int Encode(int argc, char** argv)
{
    const Args args = Split(argc, argv, {"--name"}, {"--loop", "--stream"});
    ExpectNames(args, "encode", 2, 2, "an input WAV file and an output VAG file");
    std::vector<uint8_t> bytes;
    std::string error;
    WavData wav;
    if (!ReadInputFile(args.positional[0], bytes, &error)) return Error(error, kToolNoInput);
    if (!ParseWav(bytes, wav, &error)) return Error(args.positional[0] + ": " + error, kToolDataError);
    if (wav.channels != 1) return Error(args.positional[0] + ": only mono WAV files can be encoded", kToolDataError);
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
    ExpectNames(args, "vbx", 2, 3, "an output VBX file and one or two VAG tracks");
    const uint32_t interleave = uint32_t(Unsigned(args, "--interleave", 16, 0x4000, 0x800, true));
    if (!ValidInterleave(interleave))
        throw SToolUsageError{"--interleave takes a size that divides 16384 (16, 32, ... 16384), not \"" +
                              args.options.at("--interleave") + "\""};
    const uint32_t loopStart = uint32_t(Unsigned(args, "--loop-start", 0, 0xFFFFFFFFu, 0, true));
    std::vector<std::vector<uint8_t>> tracks;
    std::string error;
    for (size_t i = 1; i < args.positional.size(); ++i) {
        std::vector<uint8_t> bytes;
        if (!ReadInputFile(args.positional[i], bytes, &error)) return Error(error, kToolNoInput);
        tracks.push_back(std::move(bytes));
    }
    std::vector<uint8_t> out;
    if (!MakeVbx(tracks, interleave, loopStart, out, &error)) return Error(error, kToolDataError);
    std::printf("soundtool: loop start %u bytes into each track's stream\n", loopStart);
    return Write(args.positional[0], out);
}

int Decode(int argc, char** argv)
{
    const Args args = Split(argc, argv, {}, {});
    ExpectNames(args, "decode", 2, 2, "an input VAG or VBX file and an output WAV file");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadInputFile(args.positional[0], bytes, &error)) return Error(error, kToolNoInput);
    WavData wav;
    std::vector<VagFile> tracks;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "VBMX", 4) == 0) {
        VbxFile vbx;
        if (!ParseVbx(bytes, vbx, &error)) return Error(args.positional[0] + ": " + error, kToolDataError);
        tracks = vbx.track;
    } else {
        VagFile vag;
        if (!ParseVag(bytes, vag, &error)) return Error(args.positional[0] + ": " + error, kToolDataError);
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
    ExpectNames(args, "info", 1, 1, "one file");
    std::vector<uint8_t> bytes;
    std::string error, text;
    if (!ReadInputFile(args.positional[0], bytes, &error)) return Error(error, kToolNoInput);
    if (!DescribeSoundFile(bytes, text, &error)) return Error(args.positional[0] + ": " + error, kToolDataError);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int Generate(const std::string& kind, int argc, char** argv)
{
    // Each kind takes only its own options: --from for a tone is a mistake,
    // not something to ignore.
    std::vector<std::string> valued = {"--seconds", "--rate"};
    if (kind == "tone") valued.insert(valued.end(), {"--freq", "--amplitude"});
    if (kind == "sweep") valued.insert(valued.end(), {"--from", "--to", "--amplitude"});
    const Args args = Split(argc, argv, valued, {});
    ExpectNames(args, kind.c_str(), 1, 1, "one output WAV file");
    WavData wav;
    wav.sampleRate = uint32_t(Unsigned(args, "--rate", 1000, 192000, 48000));
    const double seconds = Real(args, "--seconds", 0.0, 600.0, 0.0, true, kind);
    const double amplitude = Real(args, "--amplitude", 0.0, 32767.0, 16000.0, false, kind);
    const double nyquist = wav.sampleRate / 2.0;
    if (kind == "tone") {
        wav.samples = MakeTone(wav.sampleRate, Real(args, "--freq", 0.0, nyquist, 0.0, true, kind), seconds, amplitude);
    } else if (kind == "sweep") {
        const double from = Real(args, "--from", 0.0, nyquist, 0.0, true, kind);
        const double to = Real(args, "--to", 0.0, nyquist, 0.0, true, kind);
        wav.samples = MakeSweep(wav.sampleRate, from, to, seconds, amplitude);
    } else {
        wav.samples = MakeSilence(wav.sampleRate, seconds);
    }
    return Write(args.positional[0], MakeWav(wav));
}

int Run(int argc, char** argv)
{
    if (argc < 2) throw SToolUsageError{};
    const std::string command = argv[1];
    if (command == "encode") return Encode(argc, argv);
    if (command == "vbx") return Vbx(argc, argv);
    if (command == "decode") return Decode(argc, argv);
    if (command == "info") return Info(argc, argv);
    if (command == "tone" || command == "sweep" || command == "silence") return Generate(command, argc, argv);
    throw SToolUsageError{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) { return RunTool("soundtool", kUsage, argc, argv, [&] { return Run(argc, argv); }); }
