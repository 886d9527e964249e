#include "platform/memcard/LibMc.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/memcard/McServ.h"
#include "platform/sif/SifRpc.h"

namespace {

using mc::kCmdChdir;
using mc::kCmdClose;
using mc::kCmdDelete;
using mc::kCmdFormat;
using mc::kCmdGetDir;
using mc::kCmdInfo;
using mc::kCmdMkdir;
using mc::kCmdOpen;
using mc::kCmdRead;
using mc::kCmdRename;
using mc::kCmdSeek;
using mc::kCmdUnformat;
using mc::kCmdWrite;
using mc::kMcMaxDirectoryName;
using mc::kMcMaxTransfer;
using mc::kMcRpcBufferSize;
using mc::kMcServerId;
using mc::McReplyHeader;
using mc::McRequestHeader;

struct Pending {
    uint32_t command = 0;
    int32_t* type = nullptr;
    int32_t* freeClusters = nullptr;
    int32_t* format = nullptr;
    void* readBuffer = nullptr;
    int32_t readSize = 0;
    char* currentDir = nullptr;
    sceMcTblGetDir* table = nullptr;
    int32_t tableEntries = 0;
};

struct Library {
    std::mutex mu;
    bool started = false;
    bool pending = false;
    SifRpcClientData client;
    Pending request;
    alignas(64) uint8_t send[kMcRpcBufferSize];
    alignas(64) uint8_t receive[kMcRpcBufferSize];
};

Library& L()
{
    static Library* library = new Library;
    return *library;
}

// Sends one request; 0 when it went, negative when it was refused.
int32_t Issue(const McRequestHeader& header, const void* text, int32_t textSize, const void* data, int32_t dataSize,
              const Pending& pending)
{
    Library& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    if (!l.started || !l.client.server) return -1;
    if (l.pending) return -2;
    const size_t total = sizeof header + size_t(textSize) + size_t(dataSize);
    if (textSize < 0 || dataSize < 0 || total > sizeof l.send) return -3;
    std::memcpy(l.send, &header, sizeof header);
    if (textSize) std::memcpy(l.send + sizeof header, text, size_t(textSize));
    if (dataSize) std::memcpy(l.send + sizeof header + textSize, data, size_t(dataSize));
    if (sceSifCallRpc(&l.client, 0, SIF_RPC_M_NOWAIT, l.send, int32_t(total), l.receive, int32_t(sizeof l.receive),
                      nullptr, nullptr) < 0)
        return -1;
    l.request = pending;
    l.pending = true;
    return 0;
}

McRequestHeader Header(uint32_t command, int32_t port, int32_t arg0 = 0, int32_t arg1 = 0, int32_t arg2 = 0)
{
    return McRequestHeader{command, port, arg0, arg1, arg2, 0};
}

// A request naming one or two texts (each with its zero); refused for a
// null text or a slot other than 0.
int32_t IssueNamed(uint32_t command, int32_t port, int32_t slot, const char* first, const char* second,
                   McRequestHeader header, const Pending& pending)
{
    if (!first || slot != 0 || (command == kCmdRename && !second)) return -3;
    char text[2 * kMcMaxDirectoryName];
    const size_t a = std::strlen(first) + 1;
    const size_t b = second ? std::strlen(second) + 1 : 0;
    if (a + b > sizeof text) return -3;
    std::memcpy(text, first, a);
    if (b) std::memcpy(text + a, second, b);
    header.command = command;
    header.port = port;
    header.textSize = int32_t(a + b);
    return Issue(header, text, header.textSize, nullptr, 0, pending);
}

Pending Of(uint32_t command)
{
    Pending p;
    p.command = command;
    return p;
}

}  // namespace

int32_t sceMcInit()
{
    Library& l = L();
    {
        std::lock_guard<std::mutex> lock(l.mu);
        if (l.started && l.client.server && l.client.bootEpoch == GetSifBootEpoch()) return 0;
        l.client = SifRpcClientData{};
        l.pending = false;
        l.started = false;
    }
    // The server appears once MCSERV's thread has run.
    for (int attempt = 0; attempt < 50; ++attempt) {
        SifRpcClientData client;
        sceSifBindRpc(&client, kMcServerId, 0);
        if (client.server) {
            std::lock_guard<std::mutex> lock(l.mu);
            l.client = client;
            l.started = true;
            return 0;
        }
        WaitSifRpcServer(kMcServerId, 100000);
    }
    return -1;
}

void ResetMcLibrary()
{
    Library& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    l.client = SifRpcClientData{};
    l.started = false;
    l.pending = false;
}

int32_t sceMcGetInfo(int32_t port, int32_t slot, int32_t* type, int32_t* freeClusters, int32_t* format)
{
    if (slot != 0) return -3;
    Pending p = Of(kCmdInfo);
    p.type = type;
    p.freeClusters = freeClusters;
    p.format = format;
    return Issue(Header(kCmdInfo, port), nullptr, 0, nullptr, 0, p);
}

int32_t sceMcOpen(int32_t port, int32_t slot, const char* name, int32_t mode)
{
    return IssueNamed(kCmdOpen, port, slot, name, nullptr, Header(kCmdOpen, port, mode), Of(kCmdOpen));
}

int32_t sceMcClose(int32_t fd) { return Issue(Header(kCmdClose, 0, fd), nullptr, 0, nullptr, 0, Of(kCmdClose)); }

int32_t sceMcRead(int32_t fd, void* buffer, int32_t size)
{
    if (!buffer || size < 0 || size > kMcMaxTransfer) return -3;
    Pending p = Of(kCmdRead);
    p.readBuffer = buffer;
    p.readSize = size;
    return Issue(Header(kCmdRead, 0, fd, size), nullptr, 0, nullptr, 0, p);
}

int32_t sceMcWrite(int32_t fd, const void* buffer, int32_t size)
{
    if ((!buffer && size) || size < 0 || size > kMcMaxTransfer) return -3;
    return Issue(Header(kCmdWrite, 0, fd, size), nullptr, 0, buffer, size, Of(kCmdWrite));
}

int32_t sceMcSeek(int32_t fd, int32_t offset, int32_t origin)
{
    return Issue(Header(kCmdSeek, 0, fd, offset, origin), nullptr, 0, nullptr, 0, Of(kCmdSeek));
}

int32_t sceMcMkdir(int32_t port, int32_t slot, const char* name)
{
    return IssueNamed(kCmdMkdir, port, slot, name, nullptr, Header(kCmdMkdir, port), Of(kCmdMkdir));
}

int32_t sceMcChdir(int32_t port, int32_t slot, const char* newDir, char* currentDir)
{
    Pending p = Of(kCmdChdir);
    p.currentDir = currentDir;
    return IssueNamed(kCmdChdir, port, slot, newDir, nullptr, Header(kCmdChdir, port), p);
}

int32_t sceMcGetDir(int32_t port, int32_t slot, const char* name, uint32_t mode, int32_t maxEntries,
                    sceMcTblGetDir* table)
{
    if (!table || maxEntries < 0) return -3;
    Pending p = Of(kCmdGetDir);
    p.table = table;
    p.tableEntries = maxEntries;
    return IssueNamed(kCmdGetDir, port, slot, name, nullptr, Header(kCmdGetDir, port, int32_t(mode), maxEntries), p);
}

int32_t sceMcRename(int32_t port, int32_t slot, const char* oldName, const char* newName)
{
    return IssueNamed(kCmdRename, port, slot, oldName, newName, Header(kCmdRename, port), Of(kCmdRename));
}

int32_t sceMcDelete(int32_t port, int32_t slot, const char* name)
{
    return IssueNamed(kCmdDelete, port, slot, name, nullptr, Header(kCmdDelete, port), Of(kCmdDelete));
}

int32_t sceMcFormat(int32_t port, int32_t slot)
{
    if (slot != 0) return -3;
    return Issue(Header(kCmdFormat, port), nullptr, 0, nullptr, 0, Of(kCmdFormat));
}

int32_t sceMcUnformat(int32_t port, int32_t slot)
{
    if (slot != 0) return -3;
    return Issue(Header(kCmdUnformat, port), nullptr, 0, nullptr, 0, Of(kCmdUnformat));
}

void McWaitForRequest()
{
    Library& l = L();
    {
        std::lock_guard<std::mutex> lock(l.mu);
        if (!l.pending) return;
    }
    WaitSifRpcCall(&l.client);
}

int32_t sceMcSync(int32_t mode, int32_t* command, int32_t* result)
{
    Library& l = L();
    {
        std::lock_guard<std::mutex> lock(l.mu);
        if (!l.pending) return -1;
    }
    if (mode == kMcNoWait) {
        if (sceSifCheckStatRpc(&l.client) != 0) return 0;
    } else {
        WaitSifRpcCall(&l.client);
    }
    std::lock_guard<std::mutex> lock(l.mu);
    McReplyHeader reply;
    std::memcpy(&reply, l.receive, sizeof reply);
    const uint8_t* payload = l.receive + sizeof reply;
    const int32_t room = int32_t(sizeof l.receive - sizeof reply);
    const int32_t dataSize = std::clamp(reply.dataSize, 0, room);
    const Pending& p = l.request;
    switch (p.command) {
    case kCmdInfo:
        if (p.type) *p.type = reply.info[0];
        if (p.freeClusters) *p.freeClusters = reply.info[1];
        if (p.format) *p.format = reply.info[2];
        break;
    case kCmdRead:
        if (reply.result > 0) {
            reply.result = std::min({reply.result, dataSize, p.readSize});
            std::memcpy(p.readBuffer, payload, size_t(reply.result));
        }
        break;
    case kCmdChdir:
        if (p.currentDir && dataSize > 0) {
            const size_t length = std::min<size_t>(size_t(dataSize), kMcMaxDirectoryName);
            std::memcpy(p.currentDir, payload, length);
            p.currentDir[length - 1] = 0;
        }
        break;
    case kCmdGetDir: {
        const int32_t entries = std::min<int32_t>(dataSize / int32_t(sizeof(sceMcTblGetDir)), p.tableEntries);
        if (entries > 0) std::memcpy(static_cast<void*>(p.table), payload, size_t(entries) * sizeof(sceMcTblGetDir));
        if (reply.result > entries) reply.result = entries;
        break;
    }
    default: break;
    }
    if (command) *command = int32_t(p.command);
    if (result) *result = reply.result;
    l.pending = false;
    return 1;
}
