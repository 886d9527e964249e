#pragma once
// ffmpeg as an independent decoder of the sound processor's ADPCM: a VAG
// file decoded by its "vag" demuxer and "adpcm_psx" decoder in a child
// process (no shell, arguments as a list), to 16-bit samples. Tests that
// compare with it skip themselves, saying why, when ffmpeg or the decoder is
// not installed (tools/setup-deps.sh installs it).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// ffmpeg found on PATH; empty when there is none.
std::filesystem::path FfmpegOnPath();

// Empty when ffmpeg and its "adpcm_psx" decoder are there; otherwise the
// reason a test gives for skipping.
std::string ExternalVagDecoderMissing();

// Decodes mono VAG files into samples, all in one run of ffmpeg (its
// start-up is most of the time): the output of each must hold exactly its
// expected count of 16-bit samples. False with the reason (exit code, its
// error stream, the size found) in error otherwise. Each raw output is
// written beside its VAG file.
struct SVagDecode {
    std::filesystem::path vag;
    size_t expectedSamples = 0;
    std::vector<int16_t> samples;  // the result
};
bool DecodeVagsWithFfmpeg(std::vector<SVagDecode>& files, std::string& error);
