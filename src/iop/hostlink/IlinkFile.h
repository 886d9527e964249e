#pragma once
// The host file interface of the host link, exported as the module library
// "lnkhost": each call sends one 504-byte request packet to the host and
// reads its reply packet (a read may take several), accepting a reply only
// when byte 0 is 0x20 (0x80 marks more read packets to come) and byte 1
// repeats the command. Calls share one request and one reply buffer: one
// call at a time.
#include <cstdint>

namespace lnkhost {

constexpr uint32_t kRequestSize = 504;
constexpr uint32_t kReplySize = 2040;
constexpr uint32_t kReadChunkMax = kReplySize - 8;   // data in one read reply
constexpr uint32_t kFirstWriteData = 492;
constexpr uint32_t kContinuationData = 496;
constexpr uint32_t kMaxTextLength = 495;
constexpr uint32_t kModeField = 8;                   // mode text with its NUL
constexpr uint32_t kPathField = kRequestSize - 16;   // 488: path with its NUL

// Host handle, or 0 (link failure, bad answer, or arguments that do not
// fit the packet).
int32_t ilink_fopen(const char* path, const char* mode);
int32_t ilink_fclose(int32_t handle);
// Bytes read into buf (never more than size x count).
int32_t ilink_fread(void* buf, int32_t size, int32_t count, int32_t handle);
int32_t ilink_fwrite(const void* buf, int32_t size, int32_t count, int32_t handle);
int32_t ilink_fseek(int32_t handle, int32_t offset, int32_t origin);
int32_t ilink_ftell(int32_t handle);
int32_t ilink_getcmd(char* buf, int32_t maxsize);
// Both cut the caller's text to 495 characters in place.
int32_t ilink_fmodtime(char* path);
void ilink_log(char* text);

}  // namespace lnkhost
