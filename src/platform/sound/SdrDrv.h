#pragma once
// The sound driver module sdrdrv ("SYS\SDRDRV.IRX"): one server thread with
// one remote-call server through which the main program (libsdr, LibSdr.h)
// reaches libsd. The call's function number is the command, the request
// six 32-bit arguments, the reply the 32-bit result.
#include <cstdint>

namespace sdrdrv {

constexpr const char* kModuleFileName = "SYS\\SDRDRV.IRX";
constexpr const char* kModuleName = "sdrdrv";
constexpr uint32_t kServerId = 0x80000701;
constexpr int32_t kArgCount = 6;

enum : int32_t {
    kCmdInit = 0x8000,            // (mode) -> 0
    kCmdSetParam = 0x8010,        // (entry, value) -> 0
    kCmdGetParam = 0x8020,        // (entry) -> value
    kCmdGetSwitch = 0x8040,       // (entry) -> value
    kCmdSetAddr = 0x8050,         // (entry, value) -> 0
    kCmdGetAddr = 0x8060,         // (entry) -> value
    kCmdSetCoreAttr = 0x8070,     // (entry, value) -> 0
    kCmdGetCoreAttr = 0x8080,     // (entry) -> value
    kCmdBlockTrans = 0x80E0,      // ours: (channel, mode, address, size, start) -> result or address
    kCmdBlockTransStatus = 0x80F0,  // ours: (channel) -> current transfer address
    kCmdSetEffectAttr = 0x8130,   // (core, mode, depth L, depth R, delay, feedback) -> 0 or -1
};

// The server's request handler: carries one request out through libsd.
// Missing argument bytes read as 0; an unknown command answers -1.
void* SdrServe(int32_t command, void* data, int32_t size);

int32_t SdrDrvStart(int32_t argc, char** argv);
// Every global back to load time; the reboot runs it after the threads end.
void ResetSdrDrv();

}  // namespace sdrdrv
