#include "storage/IlinkClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/Log.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifRpc.h"

namespace {

const uint32_t kServers[] = {kIlinkServerTrtest,    kIlinkServerWrite, kIlinkServerRead,
                             kIlinkServerOpen,      kIlinkServerClose, kIlinkServerReadFile,
                             kIlinkServerLoadIopHeap};
constexpr size_t kServerCount = sizeof kServers / sizeof kServers[0];
constexpr uint32_t kFirstWriteData = 492;
constexpr uint32_t kContinuationData = 496;
constexpr size_t kMaxLogText = 495;

struct ClientState {
    bool initialised = false;
    SifRpcClientData clients[kServerCount];
    alignas(64) uint8_t send[kIlinkRpcBufferSize];
    alignas(64) uint8_t receive[kIlinkRpcBufferSize];
    uint8_t request[kIlinkRequestSize];
    uint8_t reply[2048];
    uint32_t bindTimeoutMs = 10000;
};

ClientState& State()
{
    static ClientState* state = new ClientState;
    return *state;
}

// The client's buffers and the module's single frame handshake serve one
// call at a time. The program calls from its main thread, but the log copies
// its lines to the host from whichever thread logs, so every call holds the
// client. Recursive: a write sends its packets through ilink_write.
std::recursive_mutex& ClientMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

// Calls of the client the current thread is inside.
thread_local int tl_callDepth = 0;

class ClientLock {
public:
    ClientLock() : m_lock(ClientMutex()) { ++tl_callDepth; }
    ~ClientLock() { --tl_callDepth; }
    ClientLock(const ClientLock&) = delete;
    ClientLock& operator=(const ClientLock&) = delete;

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

SifRpcClientData& Client(uint32_t sid)
{
    ClientState& s = State();
    for (size_t i = 0; i < kServerCount; ++i)
        if (kServers[i] == sid) return s.clients[i];
    return s.clients[0];
}

// One blocking call; false (after the error line) when it failed.
bool CallServer(uint32_t sid, uint32_t sendSize, uint32_t receiveSize, const char* errorLine)
{
    ClientState& s = State();
    if (sceSifCallRpc(&Client(sid), 0, 0, s.send, int32_t(sendSize), s.receive, int32_t(receiveSize), nullptr,
                      nullptr) < 0) {
        std::fputs(errorLine, stdout);
        std::fflush(stdout);
        return false;
    }
    return true;
}

uint32_t ReceivedWord0()
{
    uint32_t word;
    std::memcpy(&word, State().receive, 4);
    return word;
}

void NewRequest(uint8_t command)
{
    ClientState& s = State();
    std::memset(s.request, 0, sizeof s.request);
    s.request[0] = command;
}

void PutRequestWord(uint32_t offset, uint32_t value) { std::memcpy(State().request + offset, &value, 4); }

uint32_t ReplyWord8()
{
    uint32_t word;
    std::memcpy(&word, State().reply + 8, 4);
    return word;
}

bool ReplyIs(uint8_t command) { return State().reply[0] == 0x20 && State().reply[1] == command; }

// Sends the request packet and reads one reply; the bytes received, or -1.
int32_t Exchange()
{
    ClientState& s = State();
    int32_t written = 0;
    if (ilink_write(s.request, kIlinkRequestSize, &written) < 0) return -1;
    uint32_t count = 0;
    if (ilLink_read(s.reply, kIlinkReplySize, &count) < 0) return -1;
    return int32_t(count);
}

int32_t ReadReply()
{
    uint32_t count = 0;
    if (ilLink_read(State().reply, kIlinkReplySize, &count) < 0) return -1;
    return int32_t(count);
}

void HostLog(const char* line)
{
    // A line logged in the middle of one of this thread's own exchanges
    // would put its packet between a request and its reply: it stays local.
    if (tl_callDepth > 0) return;
    ilink_sendlog(line);
}

}  // namespace

int32_t ilink_rpcinit()
{
    ClientLock guard;
    ClientState& s = State();
    if (s.initialised) {
        std::fputs("WARRNING : ilink_rpcinit() already initialized\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    // Without lnkhost on the I/O processor nothing will ever answer: one try.
    const uint32_t timeoutMs = iop::IsIopModuleResident("lnkhost") ? s.bindTimeoutMs : 0;
    for (size_t i = 0; i < kServerCount; ++i) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            sceSifBindRpc(&s.clients[i], kServers[i], 0);
            if (s.clients[i].server) break;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                std::printf("ilink_rpcinit(): server 0x%08x does not answer\n", unsigned(kServers[i]));
                std::fflush(stdout);
                return -1;
            }
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
            WaitSifRpcServer(kServers[i], uint32_t(std::min<int64_t>(left, 1000)));
        }
    }
    s.initialised = true;
    ilink_sendoktowrite();
    SetHostLogHook(HostLog);
    return 1;
}

int32_t ilink_sendoktowrite()
{
    ClientLock guard;
    if (!State().initialised) return -1;
    CallServer(kIlinkServerTrtest, 0, 4, "ilink_sendoktowrite(): rpc error\n");
    return 1;
}

int32_t ilink_write(const void* data, uint32_t length, int32_t* result)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised || length > kIlinkRpcBufferSize || (length && !data)) return -1;
    if (length) std::memcpy(s.send, data, length);
    if (!CallServer(kIlinkServerWrite, length, 4, "ilink_write(): rpc error\n")) return -1;
    if (result) *result = int32_t(ReceivedWord0());
    return 1;
}

int32_t ilLink_read(void* destination, uint32_t length, uint32_t* count)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised || length > kIlinkReadChunk || (length && !destination)) return -1;
    std::memset(s.send, 0, length + 4);
    if (!CallServer(kIlinkServerRead, length + 4, length + 4, "ilLink_read(): rpc error\n")) return -1;
    // The module's count is trusted no further than what was asked for.
    const uint32_t received = std::min(ReceivedWord0(), length);
    if (received) std::memcpy(destination, s.receive + 4, received);
    if (count) *count = received;
    return 1;
}

int32_t ilink_fopen(const char* path, const char* mode)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised || !path || !mode) return -1;
    const size_t pathLength = std::strlen(path);
    const size_t modeLength = std::strlen(mode);
    if (pathLength + modeLength + 2 > kIlinkRpcBufferSize) return -1;
    std::memcpy(s.send, path, pathLength + 1);
    std::memcpy(s.send + pathLength + 1, mode, modeLength + 1);
    if (!CallServer(kIlinkServerOpen, uint32_t(pathLength + modeLength + 2), 4, "ilink_fopen(): rpc error\n"))
        return -1;
    return int32_t(ReceivedWord0());
}

int32_t ilink_fclose(int32_t handle)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised) return -1;
    std::memcpy(s.send, &handle, 4);
    if (!CallServer(kIlinkServerClose, 4, 4, "ilink_fclose(): rpc error\n")) return -1;
    return int32_t(ReceivedWord0());
}

int32_t ilink_fread(void* destination, uint32_t itemSize, uint32_t itemCount, int32_t handle)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised) return -1;
    const uint64_t wanted = uint64_t(itemSize) * itemCount;
    if (wanted == 0 || wanted > 0x7FFFFFFF || !destination) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t total = 0;
    while (total < wanted) {
        const uint32_t chunk = uint32_t(std::min<uint64_t>(wanted - total, kIlinkReadChunk));
        const uint32_t words[3] = {chunk, 1, uint32_t(handle)};
        std::memcpy(s.send, words, sizeof words);
        if (!CallServer(kIlinkServerReadFile, 12, chunk + 4, "ilink_fread(): rpc error\n")) return -1;
        const int32_t reported = int32_t(ReceivedWord0());
        const uint32_t got = reported > 0 ? std::min(uint32_t(reported), chunk) : 0;
        if (got) std::memcpy(out + total, s.receive + 4, got);
        total += got;
        if (got < chunk) break;
    }
    return int32_t(total);
}

int32_t ilink_LoadIopHeap(const char* path, uint32_t iopAddress)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised || !path) return -1;
    const size_t pathLength = std::strlen(path);
    if (pathLength + 5 > kIlinkRpcBufferSize) return -1;
    std::memcpy(s.send, path, pathLength + 1);
    std::memcpy(s.send + pathLength + 1, &iopAddress, 4);
    if (!CallServer(kIlinkServerLoadIopHeap, uint32_t(pathLength + 5), 4, "ilink_LoadIopHeap(): rpc error\n"))
        return -1;
    return 0;
}

int32_t ilink_fwrite(const void* data, uint32_t itemSize, uint32_t itemCount, int32_t handle)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised) return -1;
    const uint64_t wanted = uint64_t(itemSize) * itemCount;
    if (wanted > 0x7FFFFFFF || (wanted && !data)) return -1;
    const uint32_t total = uint32_t(wanted);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    NewRequest(4);
    PutRequestWord(4, total);
    PutRequestWord(8, uint32_t(handle));
    const uint32_t first = std::min(total, kFirstWriteData);
    if (first) std::memcpy(s.request + 12, bytes, first);
    const int32_t firstReply = Exchange();
    if (firstReply < 0) return -1;
    if (firstReply == 0) return 0;
    if (!ReplyIs(4)) return -1;
    uint32_t done = first;
    while (done < total) {
        const uint32_t chunk = std::min(total - done, kContinuationData);
        NewRequest(132);
        PutRequestWord(4, chunk);
        std::memcpy(s.request + 8, bytes + done, chunk);
        int32_t written = 0;
        if (ilink_write(s.request, kIlinkRequestSize, &written) < 0) return -1;
        done += chunk;
    }
    const int32_t finalReply = ReadReply();
    if (finalReply < 0) return -1;
    if (finalReply == 0) return 0;
    return ReplyIs(4) ? int32_t(ReplyWord8()) : -1;
}

int32_t ilink_fseek(int32_t handle, int32_t offset, int32_t origin)
{
    ClientLock guard;
    if (!State().initialised) return -1;
    NewRequest(5);
    PutRequestWord(8, uint32_t(handle));
    PutRequestWord(12, uint32_t(offset));
    PutRequestWord(16, uint32_t(origin));
    return Exchange() > 0 && ReplyIs(5) ? int32_t(ReplyWord8()) : -1;
}

int32_t ilink_ftell(int32_t handle)
{
    ClientLock guard;
    if (!State().initialised) return -1;
    NewRequest(6);
    PutRequestWord(8, uint32_t(handle));
    return Exchange() > 0 && ReplyIs(6) ? int32_t(ReplyWord8()) : -1;
}

void ilink_sendlog(const char* text)
{
    ClientLock guard;
    ClientState& s = State();
    if (!s.initialised || !text) return;
    const size_t length = std::min(std::strlen(text), kMaxLogText);
    NewRequest(17);
    std::memcpy(s.request + 8, text, length);
    s.request[8 + length] = 0;
    if (Exchange() > 0 && !ReplyIs(17)) {
        std::fputs("Send log failed", stdout);
        std::fflush(stdout);
    }
}

void SetIlinkBindTimeoutMs(uint32_t ms)
{
    ClientLock guard;
    State().bindTimeoutMs = ms;
}

void ResetIlinkClient()
{
    ClientLock guard;
    ClientState& s = State();
    if (s.initialised) SetHostLogHook(nullptr);
    s.initialised = false;
    for (auto& c : s.clients) c = SifRpcClientData{};
    s.bindTimeoutMs = 10000;
}
