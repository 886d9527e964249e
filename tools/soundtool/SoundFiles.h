#pragma once
// The sound tool's library: WAV files (16-bit PCM), VAG files (one track of
// the sound processor's ADPCM behind a 48-byte big-endian header) and VBX
// files (one or two VAG tracks interleaved behind a 128-byte header), with
// the encoding, decoding and padding the game's streams need. Tests build
// their sound fixtures with it. Every reader checks its input: the bytes come
// from outside.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtool {

// ------------------------------------------------------------------ WAV
struct WavData {
    uint32_t sampleRate = 48000;
    uint16_t channels = 1;
    std::vector<int16_t> samples;  // interleaved when stereo
};
bool ParseWav(const std::vector<uint8_t>& bytes, WavData& wav, std::string* error);
std::vector<uint8_t> MakeWav(const WavData& wav);
// A 44-byte header for frames of 16-bit PCM (the size fields for that many).
std::vector<uint8_t> MakeWavHeader(uint32_t sampleRate, uint16_t channels, uint32_t frames);

// Signals: a sine tone, a linear sweep, silence (mono, whole samples).
std::vector<int16_t> MakeTone(uint32_t sampleRate, double frequency, double seconds, double amplitude);
std::vector<int16_t> MakeSweep(uint32_t sampleRate, double from, double to, double seconds, double amplitude);
std::vector<int16_t> MakeSilence(uint32_t sampleRate, double seconds);

// ------------------------------------------------------------------ VAG
constexpr uint32_t kVagHeaderBytes = 48;
constexpr uint32_t kVagVersion = 0x20;
constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kBlockSamples = 28;
// Silent blocks a stream track needs around its signal: the first preload
// silences 176 bytes (11 blocks) at the start of each track, the final trim
// cuts 192 bytes (12 blocks) at its end.
constexpr uint32_t kStreamPadBefore = 11;
constexpr uint32_t kStreamPadAfter = 12;

struct VagOptions {
    bool loop = false;        // flags 6 on the first block and 3 on the last
    bool streamPad = false;   // silent blocks before and after the signal
    std::string name;         // up to 16 characters
};
// ADPCM of the samples. One-shot: a final all-silent block with flags 7.
std::vector<uint8_t> EncodeVagData(const std::vector<int16_t>& pcm, const VagOptions& options);
std::vector<uint8_t> MakeVagHeader(uint32_t dataSize, uint32_t sampleRate, const std::string& name);
std::vector<uint8_t> MakeVag(const std::vector<int16_t>& pcm, uint32_t sampleRate, const VagOptions& options);

struct VagFile {
    uint32_t version = 0;
    uint32_t dataSize = 0;
    uint32_t sampleRate = 0;
    std::string name;
    std::vector<uint8_t> data;  // dataSize bytes of ADPCM
};
bool ParseVag(const std::vector<uint8_t>& bytes, VagFile& vag, std::string* error);
// Decodes whole blocks with the shared codec, the history carried on.
std::vector<int16_t> DecodeAdpcm(const std::vector<uint8_t>& data);

// ------------------------------------------------------------------ VBX
constexpr uint32_t kVbxHeaderBytes = 128;
// The interleave size must divide 0x4000 (16 to 0x4000): the module moves
// whole interleave blocks.
bool ValidInterleave(uint32_t interleave);

// Interleaves one or two VAG files. Each track (its VAG header and data) is
// padded with silent blocks to whole interleave blocks, the pad counted in
// its ulDataSize, both tracks to the same length. The header's loop start is
// written per track (bytes from the start of a track's own stream, its VAG
// header included), as the module reads it: it multiplies the value by the
// track count.
bool MakeVbx(const std::vector<std::vector<uint8_t>>& vags, uint32_t interleave, uint32_t loopStart,
             std::vector<uint8_t>& out, std::string* error);

struct VbxFile {
    uint32_t tracks = 0;
    uint32_t interleave = 0;
    uint32_t loopStart = 0;
    std::vector<VagFile> track;  // each track's header and data
};
bool ParseVbx(const std::vector<uint8_t>& bytes, VbxFile& vbx, std::string* error);

// A readable summary of a VAG or VBX file's headers.
bool DescribeSoundFile(const std::vector<uint8_t>& bytes, std::string& text, std::string* error);

}  // namespace soundtool
