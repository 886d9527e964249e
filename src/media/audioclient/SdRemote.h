#pragma once
// The libsdr commands the audio client sends after its start-up (read-backs
// and parameter writes), and how a voice index splits into sound core and
// voice.
#include <cstdint>

namespace audioclient {

// Every client call waits for the device's answer.
constexpr int32_t kSdWait = 1;
constexpr int32_t kSdGetParam = 0x8020;
constexpr int32_t kSdGetSwitch = 0x8040;
constexpr int32_t kSdGetAddr = 0x8060;
constexpr int32_t kSdGetCoreAttr = 0x8080;
constexpr int32_t kSdSetParam = 0x8010;

constexpr uint32_t kSwitchEndx = 0x1700;
constexpr uint32_t kAddrSsa = 0x2040;
constexpr uint32_t kAddrLsax = 0x2140;
constexpr uint32_t kAddrNax = 0x2240;
// A voice's two envelope registers.
constexpr uint32_t kEnvelope1 = 0x0300;
constexpr uint32_t kEnvelope2 = 0x0400;

// Index 0 to 21 is core 0's voices 0 to 21, 22 to 43 core 1's.
constexpr uint32_t kClientVoicesPerCore = 22;
constexpr uint32_t CoreOf(uint32_t index) { return index / kClientVoicesPerCore; }
constexpr uint32_t VoiceOf(uint32_t index) { return index % kClientVoicesPerCore; }
constexpr uint32_t VoiceRegisterCode(uint32_t core, uint32_t voice, uint32_t reg) { return core | voice << 1 | reg; }

}  // namespace audioclient
