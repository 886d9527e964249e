#include "psstool/PssAudio.h"

#include <cmath>
#include <numbers>

namespace psstool {
namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

int16_t ToneSample(double hz, double amplitude, int64_t index)
{
    return int16_t(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(index) / kPcmRate)));
}

std::vector<uint8_t> MakePcmTrack(double seconds, double leftHz, double rightHz, double amplitude)
{
    const int64_t samples = std::llround(seconds * kPcmRate);
    const int64_t units = (samples + kPcmUnitSamples - 1) / kPcmUnitSamples;
    std::vector<uint8_t> out;
    out.reserve(size_t(kPcmHeaderBytes + units * kPcmUnitBytes));
    PutTag(out, "SShd");
    PutWord(out, 24);
    PutWord(out, 1);
    PutWord(out, kPcmRate);
    PutWord(out, 2);
    PutWord(out, kPcmUnitBytes);
    PutWord(out, 0xFFFFFFFFu);
    PutWord(out, 0xFFFFFFFFu);
    PutTag(out, "SSbd");
    PutWord(out, uint32_t(units * kPcmUnitBytes));
    for (int64_t u = 0; u < units; ++u)
        for (double hz : {leftHz, rightHz})
            for (int64_t i = u * kPcmUnitSamples; i < (u + 1) * kPcmUnitSamples; ++i) {
                const int16_t v = i < samples ? ToneSample(hz, amplitude, i) : 0;
                out.push_back(uint8_t(uint16_t(v)));
                out.push_back(uint8_t(uint16_t(v) >> 8));
            }
    return out;
}

}  // namespace psstool
