#pragma once
// The 44-byte header of a WAV file of 16-bit PCM.
#include <cstdint>
#include <vector>

namespace iop {

std::vector<uint8_t> MakeWavHeader(uint32_t sampleRate, uint16_t channels, uint32_t frames);

}  // namespace iop
