#pragma once
// The sound processor's 4-bit ADPCM: 16-byte blocks of 28 samples. Byte 0
// holds the shift (low four bits) and the predictor (high four bits), byte 1
// the flags, bytes 2 to 15 the samples, low nibble first. The one codec of
// the system: the voices, the sound tool and the tests share it.
//
// Decoding: sample = ((signed nibble) << 12 >> shift) + ((s1 * c0 + s2 * c1 +
// 32) >> 6), clamped to 16 bits, with s1 and s2 the two previous outputs and
// (c0, c1) the predictor's pair in 64ths. Any byte decodes: a predictor above
// 4 decodes as predictor 0, and shifts 13 to 15 simply shift further. The
// encoder only writes shifts 0 to 12 and predictors 0 to 4.
#include <algorithm>
#include <cstdint>

namespace iop {

constexpr uint32_t kAdpcmBlockBytes = 16;
constexpr uint32_t kAdpcmBlockSamples = 28;

// A value held to the range of a signed 16-bit sample.
constexpr int16_t ClampSample16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// Flag bits (byte 1).
enum : uint8_t {
    ADPCM_LOOP_END = 0x01,
    ADPCM_REPEAT = 0x02,
    ADPCM_LOOP_START = 0x04,
};

// The decoder's state carried from block to block.
struct AdpcmHistory {
    int32_t s1 = 0;
    int32_t s2 = 0;
};

void DecodeAdpcmBlock(const uint8_t* block, int16_t* out, AdpcmHistory& history);

// One block of each of count independent streams, as DecodeAdpcmBlock does
// them one by one: job i decodes blocks[i] into out[i] with history[i]. A
// block's samples form one serial chain; taking several streams together
// lets their chains run side by side.
struct AdpcmJob {
    const uint8_t* block;
    int16_t* out;
    AdpcmHistory* history;
};
void DecodeAdpcmBlocks(const AdpcmJob* jobs, uint32_t count);

// Encodes 28 samples with the predictor and shift of least squared error,
// given (and advancing) the decoder's state, so that consecutive blocks
// decode continuously. Writes the flags into byte 1.
void EncodeAdpcmBlock(const int16_t* in, uint8_t flags, uint8_t* block, AdpcmHistory& history);

}  // namespace iop
