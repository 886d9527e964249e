#pragma once
// The movie's PCM track as the movie audio decoder takes it: a 40-byte
// header that is never played, then 16-bit stereo samples at 48 kHz in the
// sound processor's block-transfer layout, units of 512 bytes that hold 128
// samples of the left channel (256 bytes) and then the same 128 samples of
// the right. The header, little-endian: "SShd", 24, format 1 (16-bit PCM),
// 48000, 2 channels, the interleave 512, two words 0xFFFFFFFF, then "SSbd"
// and the bytes of samples that follow. The last unit is filled up with
// silence.
#include <cstdint>
#include <vector>

namespace psstool {

constexpr int32_t kPcmHeaderBytes = 40;
constexpr int32_t kPcmUnitBytes = 512;
constexpr int32_t kPcmUnitSamples = 128;
constexpr int32_t kPcmRate = 48000;

// A sine tone in each channel, rounded to the nearest sample value.
int16_t ToneSample(double hz, double amplitude, int64_t index);

// seconds of the left tone at leftHz and the right at rightHz.
std::vector<uint8_t> MakePcmTrack(double seconds, double leftHz, double rightHz, double amplitude);

}  // namespace psstool
