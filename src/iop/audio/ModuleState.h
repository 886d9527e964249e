#pragma once
// ZOVAUDIO's state as the module has it when loaded. Transfers and disc
// reads name the large buffers by arena address, so both channels' read
// buffers and the de-interleave buffer live in the arena; the rest of the
// state is module statics.
#include <cstdint>

namespace zovaudio {

// Every global back to load time, without allocating (the reboot's reset).
void ResetModuleState();

// Every global back to load time, then the read buffers (393216 bytes per
// channel) and gDmaSpuBuf allocated in the arena. The module entry calls it
// first. 0, or 1 with its error line when the arena has no room.
int32_t InitModuleState();

}  // namespace zovaudio
