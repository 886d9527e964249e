#pragma once
// ZOVAUDIO's entry: the load-time set-up, then the server thread that serves
// remote-call server 0x12347 for as long as the I/O processor runs.
#include <cstdint>

namespace zovaudio {

constexpr const char* kModuleFileName = "SYS\\ZOVAUDIO.IRX";
constexpr const char* kModuleName = "ZOVAUDIO";

// The module entry: 0 (stay resident), or 1 when the set-up fails or the
// server thread cannot be made.
int32_t start(int32_t argc, char** argv);
// The server thread's body.
void sce_bgm_loop(void*);
// The module's state back to load time (the reboot's reset).
void ResetZovAudio();

}  // namespace zovaudio
