#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sound/SoundTestUtil.h"
#include "soundtool/SoundFiles.h"

namespace {

constexpr uint32_t kSampleAddr = 0x20000;

TEST_F(SoundFixture, ToolVagPlaysAsItsDecodeCloseToTheSourceAndAtHalfSpeed)
{
    const auto tone = soundtool::MakeTone(48000, 440.0, 0.1, 12000.0);
    const auto file = soundtool::MakeVag(tone, 48000, soundtool::VagOptions{});
    soundtool::VagFile vag;
    ASSERT_TRUE(soundtool::ParseVag(file, vag, nullptr));
    const auto decoded = soundtool::DecodeAdpcm(vag.data);
    Put(kSampleAddr, vag.data);
    KeyOn(0, 0, kSampleAddr);
    KeyOn(1, 0, kSampleAddr, 0x800);
    StepSound(uint32_t(decoded.size() * 2 / 48 + 2));

    const auto tap = iop::TakeVoiceTap(0, 0);
    ASSERT_GE(tap.size(), decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) ASSERT_EQ(tap[i], decoded[i]) << i;

    // Signal-to-noise of the decode against the tone: at least 30 dB.
    double signal = 0, noise = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
        signal += double(tone[i]) * tone[i];
        noise += double(tone[i] - decoded[i]) * (tone[i] - decoded[i]);
    }
    const double snr = 10.0 * std::log10(signal / noise);
    EXPECT_GT(snr, 30.0) << "SNR " << snr << " dB";
    RecordProperty("snr_db", std::to_string(snr));

    // At 0x800 every decoded sample comes out at every second output sample.
    const auto half = iop::TakeVoiceTap(1, 0);
    for (size_t k = 0; k < decoded.size(); ++k) ASSERT_EQ(half[2 * k], decoded[k]) << k;
    EXPECT_TRUE(Ended(0, 0));
}

}  // namespace
