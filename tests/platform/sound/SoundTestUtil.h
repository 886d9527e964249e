#pragma once
// Sound-memory fixtures for the sound processor suites: blocks encoded with
// the shared codec, written straight into sound memory, and voices started
// through libsd on the stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ProgramClasses.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/Adpcm.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "support/SoundClock.h"

class SoundFixture : public testing::Test {
public:
    void SetUp() override
    {
        EnlistPlatformSoundClasses();  // libsd and the sound driver as modules
        UseSteppedSoundClock();
        iop::StartSoundCapture();
    }
    void TearDown() override { ResetIopForTests(); }

    static std::vector<int16_t> Tone(size_t n, double period, double amplitude = 12000.0)
    {
        std::vector<int16_t> pcm(n);
        for (size_t i = 0; i < n; ++i)
            pcm[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * double(i) / period)));
        return pcm;
    }

    // Encodes whole blocks; flagsOf(block index, block count) gives byte 1.
    static std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm,
                                       const std::function<uint8_t(size_t, size_t)>& flagsOf)
    {
        const size_t blocks = (pcm.size() + iop::kAdpcmBlockSamples - 1) / iop::kAdpcmBlockSamples;
        std::vector<uint8_t> bytes(blocks * iop::kAdpcmBlockBytes);
        iop::AdpcmHistory h;
        for (size_t b = 0; b < blocks; ++b) {
            int16_t in[iop::kAdpcmBlockSamples] = {};
            for (size_t i = 0; i < iop::kAdpcmBlockSamples && b * iop::kAdpcmBlockSamples + i < pcm.size(); ++i)
                in[i] = pcm[b * iop::kAdpcmBlockSamples + i];
            iop::EncodeAdpcmBlock(in, flagsOf(b, blocks), &bytes[b * iop::kAdpcmBlockBytes], h);
        }
        return bytes;
    }

    // Decodes the blocks passes times over, the history carried on.
    static std::vector<int16_t> Decode(const std::vector<uint8_t>& bytes, int passes = 1)
    {
        std::vector<int16_t> out;
        iop::AdpcmHistory h;
        for (int p = 0; p < passes; ++p)
            for (size_t at = 0; at + iop::kAdpcmBlockBytes <= bytes.size(); at += iop::kAdpcmBlockBytes) {
                int16_t block[iop::kAdpcmBlockSamples];
                iop::DecodeAdpcmBlock(&bytes[at], block, h);
                out.insert(out.end(), block, block + iop::kAdpcmBlockSamples);
            }
        return out;
    }

    static void Put(uint32_t addr, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(iop::WriteSoundMemory(addr, bytes.data(), uint32_t(bytes.size())));
    }

    static void KeyOn(int32_t core, int32_t voice, uint32_t ssa, uint16_t pitch = 0x1000)
    {
        iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(core, voice, iop::SD_VA_SSA)), ssa);
        iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, voice, iop::SD_VP_PITCH)), pitch);
        iop::sceSdSetSwitch(uint16_t(core | iop::SD_S_KON), 1u << voice);
    }

    static uint32_t Nax(int32_t core, int32_t voice)
    {
        return iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(core, voice, iop::SD_VA_NAX)));
    }
    static bool Ended(int32_t core, int32_t voice)
    {
        return (iop::sceSdGetSwitch(uint16_t(core | iop::SD_S_ENDX)) >> voice) & 1;
    }
    static uint16_t Envx(int32_t core, int32_t voice)
    {
        return iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(core, voice, iop::SD_VP_ENVX)));
    }
};
