#include "iop/hostlink/IlinkFile.h"

#include <algorithm>
#include <cstring>

#include "iop/hostlink/IlinkBuffer.h"
#include "platform/iop/IopKernel.h"

namespace lnkhost {
namespace {

uint8_t gRequest[kRequestSize];
uint8_t gReply[kReadBufferSize];

void PutWord(uint32_t offset, uint32_t value) { std::memcpy(gRequest + offset, &value, 4); }

uint32_t ReplyWord(uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, gReply + offset, 4);
    return value;
}

void NewRequest(uint8_t command)
{
    std::memset(gRequest, 0, sizeof gRequest);
    gRequest[0] = command;
}

bool Accepted(uint8_t command) { return (gReply[0] & 0x7F) == 0x20 && gReply[1] == command; }

// Sends the request and reads one reply; the reply's byte count.
uint32_t Exchange()
{
    uint32_t sent = 0, read = 0;
    _ilink_Write(gRequest, kRequestSize, &sent);
    _ilink_Read(gReply, kReplySize, &read);
    return read;
}

uint32_t ReadReply()
{
    uint32_t read = 0;
    _ilink_Read(gReply, kReplySize, &read);
    return read;
}

void CutText(char* text)
{
    if (text && std::strlen(text) > kMaxTextLength) text[kMaxTextLength] = '\0';
}

}  // namespace

int32_t ilink_fopen(const char* path, const char* mode)
{
    if (!path || !mode) return 0;
    const size_t modeLength = std::strlen(mode);
    const size_t pathLength = std::strlen(path);
    // Arguments that do not fit their fields are refused, not cut.
    if (modeLength + 1 > kModeField || pathLength + 1 > kPathField) return 0;
    NewRequest(1);
    std::memcpy(gRequest + 8, mode, modeLength + 1);
    std::memcpy(gRequest + 16, path, pathLength + 1);
    if (Exchange() == 0) {
        iop::Kprintf("ilink_fopen: _ilink_Read failed: returning NULL.\n");
        return 0;
    }
    if (!Accepted(1)) {
        iop::Kprintf("ilink_fopen: invalid response.\n");
        return 0;
    }
    return int32_t(ReplyWord(8));
}

int32_t ilink_fclose(int32_t handle)
{
    NewRequest(2);
    PutWord(8, uint32_t(handle));
    if (Exchange() == 0) return 0;
    return Accepted(2) ? int32_t(ReplyWord(8)) : -1;
}

int32_t ilink_fread(void* buf, int32_t size, int32_t count, int32_t handle)
{
    if (!buf || size < 0 || count < 0) return 0;
    const uint64_t wanted = uint64_t(size) * uint64_t(count);
    if (wanted > 0x7FFFFFFF) return 0;
    const uint32_t total = uint32_t(wanted);
    NewRequest(3);
    PutWord(4, total);
    PutWord(8, uint32_t(handle));
    uint32_t sent = 0;
    _ilink_Write(gRequest, kRequestSize, &sent);
    uint8_t* out = static_cast<uint8_t*>(buf);
    uint32_t got = 0;
    for (;;) {
        std::memset(gReply, 0, sizeof gReply);
        if (ReadReply() == 0) continue;
        if (!Accepted(3)) {
            iop::Kprintf("** error in ilink_fread: invalid response\n");
            return 0;
        }
        const int32_t chunk = int32_t(ReplyWord(4));
        if (chunk <= 0) {
            iop::Kprintf("in iop ilink_fread: rsize <=0\n");
            return 0;
        }
        // The host's count is trusted no further than the reply packet and
        // the caller's buffer.
        const uint32_t take = std::min({uint32_t(chunk), kReadChunkMax, total - got});
        std::memcpy(out + got, gReply + 8, take);
        got += take;
        if (!(gReply[0] & 0x80)) break;
    }
    return int32_t(got);
}

int32_t ilink_fwrite(const void* buf, int32_t size, int32_t count, int32_t handle)
{
    if (size < 0 || count < 0) return -1;
    const uint64_t wanted = uint64_t(size) * uint64_t(count);
    if (wanted > 0x7FFFFFFF || (wanted > 0 && !buf)) return -1;
    const uint32_t total = uint32_t(wanted);
    const uint8_t* data = static_cast<const uint8_t*>(buf);
    NewRequest(4);
    PutWord(4, total);
    PutWord(8, uint32_t(handle));
    const uint32_t first = std::min(total, kFirstWriteData);
    if (first) std::memcpy(gRequest + 12, data, first);
    if (Exchange() == 0) return 0;
    if (!Accepted(4)) return -1;
    uint32_t done = first;
    while (done < total) {
        const uint32_t chunk = std::min(total - done, kContinuationData);
        NewRequest(0x84);
        PutWord(4, chunk);
        std::memcpy(gRequest + 8, data + done, chunk);
        uint32_t sent = 0;
        _ilink_Write(gRequest, kRequestSize, &sent);
        done += chunk;
    }
    if (ReadReply() == 0) return 0;
    return Accepted(4) ? int32_t(ReplyWord(8)) : -1;
}

int32_t ilink_fseek(int32_t handle, int32_t offset, int32_t origin)
{
    NewRequest(5);
    PutWord(8, uint32_t(handle));
    PutWord(12, uint32_t(offset));
    PutWord(16, uint32_t(origin));
    if (Exchange() == 0) return -1;
    return Accepted(5) ? int32_t(ReplyWord(8)) : -1;
}

int32_t ilink_ftell(int32_t handle)
{
    NewRequest(6);
    PutWord(8, uint32_t(handle));
    if (Exchange() == 0) return -1;
    return Accepted(6) ? int32_t(ReplyWord(8)) : -1;
}

int32_t ilink_getcmd(char* buf, int32_t maxsize)
{
    if (!buf || maxsize <= 0) return 0;
    NewRequest(0x10);
    if (Exchange() == 0 || !Accepted(0x10)) return 0;
    const size_t room = std::min<size_t>(size_t(maxsize) - 1, kReplySize - 8);
    const char* text = reinterpret_cast<const char*>(gReply + 8);
    const size_t length = strnlen(text, room);
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return 1;
}

int32_t ilink_fmodtime(char* path)
{
    if (!path) return 0;
    CutText(path);
    NewRequest(7);
    std::memcpy(gRequest + 8, path, std::strlen(path) + 1);
    if (Exchange() == 0) return 0;
    return Accepted(7) ? int32_t(ReplyWord(8)) : 0;
}

void ilink_log(char* text)
{
    if (!text) return;
    CutText(text);
    NewRequest(0x11);
    std::memcpy(gRequest + 8, text, std::strlen(text) + 1);
    if (Exchange() == 0) return;
    if (!Accepted(0x11)) iop::Kprintf("Send log failed");
}

}  // namespace lnkhost
