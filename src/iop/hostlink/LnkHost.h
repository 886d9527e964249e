#pragma once
// The host-link module lnkhost ("SYS\LNKHOST.IRX"): makes the console a 1394
// unit the host can find, sets up the link and serves the host file calls
// to the main program through eight remote-call servers, one thread each.
// Six servers share one 64 KB receive buffer, so the program makes one call
// at a time.
#include <cstdint>

namespace lnkhost {

enum : uint32_t {
    kServerTrtest = 0x80000BC6,
    kServerWrite = 0x80000BC7,
    kServerRead = 0x80000BC8,
    kServerOpen = 0x80000BC9,
    kServerClose = 0x80000BD0,
    kServerReadFile = 0x80000BD1,
    kServerWriteFile = 0x80000BD2,
    kServerLoadIopHeap = 0x80000BD5,
};

constexpr const char* kModuleFileName = "SYS\\LNKHOST.IRX";
constexpr uint32_t kRpcBufferSize = 65536;
constexpr uint32_t kMaxReadPerCall = kRpcBufferSize - 4;   // 65532

// The module's entry: 0 (resident) once the export library is registered.
int32_t LnkHostStart(int32_t argc, char** argv);
// Every global back to load time; the reboot calls it after the threads end.
void ResetLnkHost();

}  // namespace lnkhost
