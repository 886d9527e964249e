#include "support/ExternalDecoder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/RunProgram.h"

std::filesystem::path FfmpegOnPath()
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path == nullptr ? "" : path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "ffmpeg";
        std::error_code error;
        if (end > start && std::filesystem::is_regular_file(candidate, error)) return candidate;
        start = end + 1;
    }
    return {};
}

std::string ExternalVagDecoderMissing()
{
    const std::filesystem::path ffmpeg = FfmpegOnPath();
    if (ffmpeg.empty()) return "ffmpeg is not installed (tools/setup-deps.sh installs it)";
    SProgramOptions options;
    options.timeoutSeconds = 20;
    const SProgramRun run = RunProgram(ffmpeg, {"-hide_banner", "-decoders"}, options);
    if (run.exitCode != 0) return "ffmpeg -decoders failed with exit code " + std::to_string(run.exitCode);
    // A line of the list: flags, the name, its description.
    if (run.out.find(" adpcm_psx ") == std::string::npos) return "ffmpeg has no adpcm_psx decoder";
    return {};
}

bool DecodeVagsWithFfmpeg(std::vector<SVagDecode>& files, std::string& error)
{
    const std::filesystem::path ffmpeg = FfmpegOnPath();
    if (ffmpeg.empty()) {
        error = "ffmpeg is not on PATH";
        return false;
    }
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    for (const SVagDecode& file : files) args.insert(args.end(), {"-f", "vag", "-i", file.vag.string()});
    for (size_t i = 0; i < files.size(); ++i) {
        std::filesystem::path raw = files[i].vag;
        raw += ".s16";
        args.insert(args.end(),
                    {"-map", std::to_string(i) + ":a", "-f", "s16le", "-acodec", "pcm_s16le", raw.string()});
    }
    SProgramOptions options;
    options.timeoutSeconds = 30;
    const SProgramRun run = RunProgram(ffmpeg, args, options);
    if (run.timedOut || run.exitCode != 0) {
        error = "ffmpeg " + std::string(run.timedOut ? "timed out" : "exited with " + std::to_string(run.exitCode)) +
                ": " + run.err;
        return false;
    }
    for (SVagDecode& file : files) {
        std::filesystem::path raw = file.vag;
        raw += ".s16";
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() != file.expectedSamples * 2) {
            error = "ffmpeg wrote " + std::to_string(bytes.size()) + " bytes for " + file.vag.string() +
                    ", expected " + std::to_string(file.expectedSamples) + " 16-bit samples";
            return false;
        }
        file.samples.resize(file.expectedSamples);
        for (size_t i = 0; i < file.expectedSamples; ++i)
            file.samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    }
    return true;
}
