#pragma once
// The program's client of the host-link module lnkhost: binds seven of its
// remote-call servers and builds the host's request packets (504 bytes; the
// host's replies are read with 2040 bytes). Every call blocks until the
// module answers. Functions answer -1 (and do nothing) before ilink_rpcinit
// succeeded; a failed remote call prints its error line and answers -1.
#include <cstdint>

enum : uint32_t {
    kIlinkServerTrtest = 0x80000BC6,
    kIlinkServerWrite = 0x80000BC7,
    kIlinkServerRead = 0x80000BC8,
    kIlinkServerOpen = 0x80000BC9,
    kIlinkServerClose = 0x80000BD0,
    kIlinkServerReadFile = 0x80000BD1,
    kIlinkServerLoadIopHeap = 0x80000BD5,
};

constexpr uint32_t kIlinkRpcBufferSize = 65536;
constexpr uint32_t kIlinkReadChunk = kIlinkRpcBufferSize - 4;   // 65532
constexpr uint32_t kIlinkRequestSize = 504;
constexpr uint32_t kIlinkReplySize = 2040;

// 1 on the first call once every server answered; 0 with a warning when
// already initialised; -1 when a server never answered.
int32_t ilink_rpcinit();
int32_t ilink_sendoktowrite();
int32_t ilink_write(const void* data, uint32_t length, int32_t* result);
int32_t ilLink_read(void* destination, uint32_t length, uint32_t* count);
// The host's handle; 0 when the host refused, -1 when the call failed.
int32_t ilink_fopen(const char* path, const char* mode);
int32_t ilink_fclose(int32_t handle);
int32_t ilink_fread(void* destination, uint32_t itemSize, uint32_t itemCount, int32_t handle);
int32_t ilink_LoadIopHeap(const char* path, uint32_t iopAddress);
int32_t ilink_fwrite(const void* data, uint32_t itemSize, uint32_t itemCount, int32_t handle);
int32_t ilink_fseek(int32_t handle, int32_t offset, int32_t origin);
int32_t ilink_ftell(int32_t handle);
void ilink_sendlog(const char* text);

// Test seams: how long binding waits for a server before giving up, and the
// client back to its unbound state.
void SetIlinkBindTimeoutMs(uint32_t ms);
void ResetIlinkClient();
