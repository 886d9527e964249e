#pragma once
// Register codes of the sound processor as the sound-device library takes
// them: the core in bit 0, the voice in bits 1 to 5 for voice registers
// (core | voice << 1 | register). Every code of the stand-in is here; those
// marked "ours" have no fixed value elsewhere.
#include <cstdint>

namespace iop {

constexpr int32_t kSoundCores = 2;
constexpr int32_t kSoundVoicesPerCore = 24;
constexpr uint32_t kSoundMemorySize = 0x200000;  // bytes 0 to 0x1FFFFF
constexpr int32_t kSoundSampleRate = 48000;
constexpr int32_t kSoundSamplesPerStep = 48;     // one step of sound time is 1 ms

inline constexpr uint32_t SdVoiceCode(int32_t core, int32_t voice, uint32_t reg)
{
    return uint32_t(core) | uint32_t(voice) << 1 | reg;
}

// Voice parameters (sceSdSetParam / sceSdGetParam with a voice).
enum : uint32_t {
    SD_VP_VOLL = 0x0000,   // 0 to 0x3FFF
    SD_VP_VOLR = 0x0100,
    SD_VP_PITCH = 0x0200,  // 0x1000 plays at 48 kHz; above 0x3FFF plays as 0x3FFF
    SD_VP_ADSR1 = 0x0300,  // envelope registers: kept, not modelled
    SD_VP_ADSR2 = 0x0400,
    SD_VP_ENVX = 0x0500,   // 0x7FFF while the voice sounds, 0 when silent (read only)
};

// Core parameters (sceSdSetParam / sceSdGetParam with the core in bit 0).
enum : uint32_t {
    SD_P_MVOLL = 0x0980,   // master volume, 0 to 0x3FFF
    SD_P_MVOLR = 0x0A80,
    SD_P_EVOLL = 0x0B80,   // effect volume: kept, not rendered
    SD_P_EVOLR = 0x0C80,
    SD_P_BVOLL = 0x0D80,   // ours: sound-data input volume (core 0), 0 to 0x7FFF
    SD_P_BVOLR = 0x0E80,   // ours
};

// Addresses (sceSdSetAddr / sceSdGetAddr): byte addresses in sound memory.
enum : uint32_t {
    SD_VA_SSA = 0x2040,    // voice start address
    SD_VA_LSAX = 0x2140,   // voice loop address
    SD_VA_NAX = 0x2240,    // voice next address: the block being played
    SD_A_EEA = 0x1D00,     // core effect-area end
    SD_A_IRQA = 0x1F00,    // core interrupt address
};

// Switches (sceSdSetSwitch / sceSdGetSwitch): one bit per voice.
enum : uint32_t {
    SD_S_KON = 0x1500,
    SD_S_KOFF = 0x1600,
    SD_S_ENDX = 0x1700,
};

// Core attributes (sceSdSetCoreAttr / sceSdGetCoreAttr, core in bit 0).
enum : uint32_t {
    SD_C_EFFECT_ENABLE = 0x02,
    SD_C_IRQ_ENABLE = 0x04,
    SD_C_SPDIF_MODE = 0x0A,
};

// Transfer modes (ours). Voice transfers write or read; the block transfer
// writes (looping or once), writes from a start address, or stops.
enum : uint32_t {
    SD_TRANS_MODE_WRITE = 0,
    SD_TRANS_MODE_READ = 1,
    SD_TRANS_MODE_STOP = 2,
    SD_TRANS_MODE_WRITE_FROM = 3,
    SD_BLOCK_ONESHOT = 0x00,
    SD_BLOCK_LOOP = 0x10,
};
// Voice-transfer status polls (ours): check once, or wait for the end.
enum : int32_t { SD_TRANS_STATUS_CHECK = 0, SD_TRANS_STATUS_WAIT = 1 };

// Batch entries of sceSdProcBatch (ours).
enum : uint16_t {
    SD_BSET_PARAM = 0x01,
    SD_BSET_SWITCH = 0x02,
    SD_BSET_ADDR = 0x03,
    SD_BSET_CORE = 0x04,
    SD_BGET_PARAM = 0x11,
    SD_BGET_SWITCH = 0x12,
    SD_BGET_ADDR = 0x13,
    SD_BGET_CORE = 0x14,
};
struct SdBatch {
    uint16_t func;
    uint16_t entry;
    uint32_t value;
};

// Effect attributes (stored and answered, not rendered). Mode 0x100 also
// asks for the work area to be cleared.
struct SdEffectAttr {
    int32_t mode = 0;
    int32_t depthL = 0;
    int32_t depthR = 0;
    int32_t delay = 0;
    int32_t feedback = 0;
};
constexpr int32_t SD_EFFECT_MODE_CLEAR = 0x100;

}  // namespace iop
