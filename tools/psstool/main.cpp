// psstool: makes test movies (".pss" program streams) and lists their packets.
//   psstool make <out.pss> [video options] [--seconds S] [--tone HZ] [--no-audio]
//   psstool video <out.m2v> [video options]
//   psstool list <in.pss>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "common/ToolInput.h"
#include "psstool/PssAudio.h"
#include "psstool/PssStream.h"
#include "psstool/PssVideo.h"

namespace {

using namespace psstool;

const char kUsage[] =
    "usage: psstool make <out.pss> [--width N] [--height N] [--frames N] [--gop N] [--b-frames N]\n"
    "                              [--seconds S] [--tone HZ] [--no-audio]\n"
    "       psstool video <out.m2v> [--width N] [--height N] [--frames N] [--gop N] [--b-frames N]\n"
    "       psstool list <in.pss>\n"
    "\n"
    "make: a program stream of 2048-byte packs with MPEG-2 video (stream 0xE0)\n"
    "  and a 48 kHz 16-bit stereo PCM track (private stream 1, sub-stream 0xA0)\n"
    "  unless --no-audio. The video is 640 x 448, 30 frames, groups of 15 with 2 B\n"
    "  pictures between anchors unless told otherwise (width a multiple of 16 from\n"
    "  32 to 640, height from 32 to 448); I pictures are flat-coloured macroblocks,\n"
    "  P and B pictures moved copies of them. The sound lasts as long as the\n"
    "  video unless --seconds says otherwise: a tone of --tone HZ (default 440)\n"
    "  on the left, one and a half times that on the right.\n"
    "video: the video elementary stream alone.\n"
    "list: every packet the demultiplexer hands over, with its offset, length\n"
    "  and time stamps, then each stream's packets and bytes; a stream whose end\n"
    "  is no whole packet fails after its listing, a file with no pack header\n"
    "  (not a program stream) before it.\n";

int Error(const std::string& message, int exitCode)
{
    std::fprintf(stderr, "psstool: %s\n", message.c_str());
    return exitCode;
}

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Options the command does not take are named as errors, never ignored.
Args Split(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags)
{
    auto in = [](const std::vector<std::string>& list, const std::string& a) {
        for (const auto& s : list)
            if (s == a) return true;
        return false;
    };
    Args args;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (in(flags, a)) args.options.insert_or_assign(a, std::string());
        else if (in(valued, a)) {
            if (i + 1 >= argc) throw SToolUsageError{a + " needs a value"};
            args.options.insert_or_assign(a, std::string(argv[++i]));
        } else if (LooksLikeOption(a)) throw SToolUsageError{"unknown option " + a + " for " + argv[1]};
        else args.positional.push_back(a);
    }
    return args;
}

void ExpectOneName(const Args& args, const char* command, const char* what)
{
    if (args.positional.size() != 1) throw SToolUsageError{std::string(command) + " takes " + what};
}

int32_t Whole(const Args& args, const std::string& name, uint64_t min, uint64_t max, int32_t fallback)
{
    auto it = args.options.find(name);
    if (it == args.options.end()) return fallback;
    uint64_t v = 0;
    std::string error;
    if (!ParseWholeNumber(name, it->second, min, max, v, &error)) throw SToolUsageError{error};
    return int32_t(v);
}

double Real(const Args& args, const std::string& name, double min, double max, double fallback)
{
    auto it = args.options.find(name);
    if (it == args.options.end()) return fallback;
    double v = 0;
    std::string error;
    if (!ParseRealNumber(name, it->second, min, max, v, &error)) throw SToolUsageError{error};
    return v;
}

const std::vector<std::string> kVideoOptions = {"--width", "--height", "--frames", "--gop", "--b-frames"};

SVideoOptions VideoOptions(const Args& args)
{
    SVideoOptions o;
    o.width = Whole(args, "--width", 32, 640, o.width);
    o.height = Whole(args, "--height", 32, 448, o.height);
    o.frames = Whole(args, "--frames", 1, 100000, o.frames);
    o.gop = Whole(args, "--gop", 1, 300, o.gop);
    o.bFrames = Whole(args, "--b-frames", 0, 7, o.bFrames);
    std::string error;
    if (!CheckVideoOptions(o, &error)) throw SToolUsageError{error};
    return o;
}

int Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size(), &error)) return Error(error, kToolCannotCreate);
    return kToolOK;
}

int Make(int argc, char** argv)
{
    std::vector<std::string> valued = kVideoOptions;
    valued.insert(valued.end(), {"--seconds", "--tone"});
    const Args args = Split(argc, argv, valued, {"--no-audio"});
    ExpectOneName(args, "make", "one output file");
    const SVideoOptions options = VideoOptions(args);
    const bool audio = args.options.count("--no-audio") == 0;
    if (!audio && (args.options.count("--seconds") || args.options.count("--tone")))
        throw SToolUsageError{"--no-audio takes neither --seconds nor --tone"};
    const double seconds = Real(args, "--seconds", 0.01, 3600.0, double(options.frames) / 30.0);
    const double tone = Real(args, "--tone", 1.0, 16000.0, 440.0);
    const std::vector<uint8_t> pcm = audio ? MakePcmTrack(seconds, tone, tone * 1.5, 12000.0) : std::vector<uint8_t>();
    return Write(args.positional[0], Multiplex(MakeVideo(options), pcm));
}

int Video(int argc, char** argv)
{
    const Args args = Split(argc, argv, kVideoOptions, {});
    ExpectOneName(args, "video", "one output file");
    return Write(args.positional[0], MakeVideo(VideoOptions(args)).bytes);
}

int List(int argc, char** argv)
{
    const Args args = Split(argc, argv, {}, {});
    ExpectOneName(args, "list", "one input file");
    const std::string& path = args.positional[0];
    std::vector<uint8_t> bytes;
    std::string error;
    SListing listing;
    if (!ReadInputFile(path, bytes, &error)) return Error(error, kToolNoInput);
    if (!ListPackets(bytes, listing, &error)) return Error(path + ": " + error, kToolDataError);
    std::fputs(DescribeListing(listing).c_str(), stdout);
    if (listing.consumed < listing.size)
        return Error(path + ": the last " + std::to_string(listing.size - listing.consumed) +
                     " bytes are no whole packet",
                     kToolDataError);
    return kToolOK;
}

int Run(int argc, char** argv)
{
    if (argc < 2) throw SToolUsageError{};
    const std::string command = argv[1];
    if (command == "make") return Make(argc, argv);
    if (command == "video") return Video(argc, argv);
    if (command == "list") return List(argc, argv);
    throw SToolUsageError{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) { return RunTool("psstool", kUsage, argc, argv, [&] { return Run(argc, argv); }); }
