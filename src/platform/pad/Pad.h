#pragma once
// libpad, the program side's pad library, over two virtual pads in ports 0
// and 1 (slot 0 only). Initialising works only once the I/O processor has
// the modules "sio2man" and "padman" resident. A pad is read as a 32-byte
// block: byte 0 the read result (0), the mode in the upper nibble of byte 1
// (7 analog, 4 digital), bytes 2 and 3 the button word inverted (a bit is 0
// while its button is held), bytes 4 to 7 the sticks (right X, right Y,
// left X, left Y), bytes 8 to 19 the twelve button pressures.
//
// By default a pad sits in port 0, idle (analog-capable, sticks centred,
// nothing held) and port 1 is empty. An analog-capable pad reads in digital
// mode until analog main mode is asked for, and again after it is plugged
// back in. Tests set the pads through the seams below.
#include <array>
#include <cstdint>

// Port states of scePadGetState.
enum : int32_t { kPadStateDisconnected = 0, kPadStateFindController = 2, kPadStateStable = 6 };
constexpr int32_t kPadPortCount = 2;
constexpr uint32_t kPadDataSize = 32;
constexpr uint32_t kPadActuatorBytes = 6;

// 1, or 0 when the pad modules are not resident or it was initialised.
int32_t scePadInit(int32_t mode);
// 1; the library can be initialised again afterwards.
int32_t scePadEnd();
// 1, or 0 for a bad port or slot, an uninitialised library or a port open.
int32_t scePadPortOpen(int32_t port, int32_t slot, void* dmaBuffer);
int32_t scePadPortClose(int32_t port, int32_t slot);
// 0 disconnected, 2 finding the controller, 6 stable; 0 for a port not open.
int32_t scePadGetState(int32_t port, int32_t slot);
// Fills 32 bytes and answers 32; 0 (nothing written) without a pad.
int32_t scePadRead(int32_t port, int32_t slot, uint8_t* data);
// Requests answer 1 when taken, 0 when refused (no pad, not open, or a
// refusal the test asked for).
int32_t scePadSetMainMode(int32_t port, int32_t slot, int32_t offs, int32_t lock);
// 1 when the pad offers pressure mode.
int32_t scePadInfoPressMode(int32_t port, int32_t slot);
int32_t scePadEnterPressMode(int32_t port, int32_t slot);
// Six bytes: which motor each actuator command byte drives (0 small, 1
// large, 0xFF none).
int32_t scePadSetActAlign(int32_t port, int32_t slot, const uint8_t* align);
// With actuator -1: the number of actuators (2 on a vibrating pad).
int32_t scePadInfoAct(int32_t port, int32_t slot, int32_t actuator, int32_t term);
// Six actuator command bytes.
int32_t scePadSetActDirect(int32_t port, int32_t slot, const uint8_t* data);

namespace pad {

// --- Test seams (and a later interactive back end) ---
// Back to the default: library not initialised, a pad idle in port 0.
void ResetPads();
bool IsPadLibraryInitialised();
// A fresh pad in the port (analog-capable, digital mode until asked, idle).
void PlugPad(int32_t port);
void UnplugPad(int32_t port);
// Bit n set while pad button n is held.
void SetPadButtons(int32_t port, uint16_t held);
// Stick 0 left, 1 right; 0 to 255, the centre 128.
void SetPadStick(int32_t port, int32_t stick, uint8_t x, uint8_t y);
void SetPadPressures(int32_t port, const std::array<uint8_t, 12>& pressures);
// A digital pad never leaves mode 4 and offers no pressure mode.
void SetPadAnalog(int32_t port, bool analogCapable);
// The port's next n mode, pressure and alignment requests are refused.
void RefusePadRequests(int32_t port, int32_t count);
// The port's next n reads deliver nothing.
void FailPadReads(int32_t port, int32_t count);
// The last direct actuator bytes sent to the port's pad.
std::array<uint8_t, kPadActuatorBytes> GetPadActuators(int32_t port);
// The motor each of those bytes drives, as the last alignment the pad took
// set it (0 small, 1 large, 0xFF none); a fresh pad drives none.
std::array<uint8_t, kPadActuatorBytes> GetPadActuatorAlignment(int32_t port);
bool IsPadPortOpen(int32_t port);

}  // namespace pad
