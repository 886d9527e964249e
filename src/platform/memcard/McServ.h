#pragma once
// MCSERV, the card server on the I/O processor: one remote-call server that
// takes each request of the card library as bytes, serves it against the
// cards (McCardStore.h) on its own thread under the I/O processor's lock,
// and answers the result and any data as bytes.
//
// A request: McRequestHeader, then its text and data (names zero-
// terminated; a write's bytes after its name-less header). A reply:
// McReplyHeader, then the data it carries (bytes read, directory entries,
// the previous directory's name).
#include <cstdint>

namespace mc {

constexpr uint32_t kMcServerId = 0x80000400;
constexpr const char* kMcServFileName = "SYS\\MCSERV.IRX";
// Data one read or write request carries at most.
constexpr int32_t kMcMaxTransfer = 0x10000;
constexpr int32_t kMcRpcBufferSize = kMcMaxTransfer + 64;
constexpr int32_t kMcMaxDirectoryName = 1024;

enum McCommand : uint32_t {
    kCmdInfo = 1,
    kCmdOpen,
    kCmdClose,
    kCmdRead,
    kCmdWrite,
    kCmdSeek,
    kCmdMkdir,
    kCmdChdir,
    kCmdGetDir,
    kCmdRename,
    kCmdDelete,
    kCmdFormat,
    kCmdUnformat,
};

struct McRequestHeader {
    uint32_t command;
    int32_t port;
    int32_t arg0;  // mode, handle, ...
    int32_t arg1;  // size, offset, entry count
    int32_t arg2;  // origin
    int32_t textSize;  // bytes of text after the header
};

struct McReplyHeader {
    int32_t result;
    int32_t info[3];  // type, free clusters, format flag
    int32_t dataSize;
};

int32_t McServStart(int32_t argc, char** argv);
void ResetMcServ();

}  // namespace mc
