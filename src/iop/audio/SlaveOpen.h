#pragma once
// Opening a stream on its channel's thread: the file from the stream
// directories on the host (DEFAULT.VBX when none has it) or by disc position,
// its headers recognised, the voices set up and the first 32 KB per track
// preloaded.
#include <cstdint>

namespace zovaudio {

// The queued open with the [1] slots of the hand-off. 0, or 1 with its line.
int32_t __slv_StreamOpen(uint32_t channel);
// Tries directory + name in slot order, then "DEFAULT.VBX" likewise.
int32_t __slv_OpenFileOnHost(uint32_t channel);
// Opens and parses one file: a host path, or (nullptr) the disc position of
// the hand-off. 0, or 1.
int32_t __slv_OpenFileParseHeaderSetupSpu(uint32_t channel, const char* hostPath);

}  // namespace zovaudio
