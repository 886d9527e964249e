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

// Decodes the mono VAG file into samples: the output must hold exactly
// expectedSamples 16-bit samples. False with the reason (exit code, its
// error stream, the size found) in error otherwise. The raw output is
// written beside the VAG file.
bool DecodeVagWithFfmpeg(const std::filesystem::path& vag, size_t expectedSamples, std::vector<int16_t>& samples,
                         std::string& error);
