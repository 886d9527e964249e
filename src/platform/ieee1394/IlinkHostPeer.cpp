#include "platform/ieee1394/IlinkHostPeer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/HostFileIo.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSpecIdEntry = 0x12BEEEEF;
constexpr uint32_t kVersionEntry = 0x13FEEEED;
constexpr uint32_t kFailed = 0xFFFFFFFFu;
constexpr uint32_t kFirstWriteData = 492;
constexpr uint32_t kContinuationData = 496;
constexpr size_t kMaxOpenFiles = 64;

uint32_t GetWord(const std::vector<uint8_t>& p, size_t offset)
{
    uint32_t w;
    std::memcpy(&w, p.data() + offset, 4);
    return w;
}

void PutWord(std::vector<uint8_t>& p, size_t offset, uint32_t w) { std::memcpy(p.data() + offset, &w, 4); }

uint32_t GetBigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A zero-terminated text in p[offset .. offset+room) (room cut to the
// packet); false when no terminator lies inside.
bool GetText(const std::vector<uint8_t>& p, size_t offset, size_t room, std::string& out)
{
    if (offset >= p.size()) return false;
    room = std::min(room, p.size() - offset);
    const uint8_t* start = p.data() + offset;
    const void* nul = std::memchr(start, 0, room);
    if (!nul) return false;
    out.assign(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(nul) - start);
    return true;
}

bool IsAllowedMode(const std::string& mode)
{
    static const char* const kModes[] = {"r", "rb", "w", "wb", "a", "ab", "r+", "rb+", "r+b",
                                         "w+", "wb+", "w+b", "a+", "ab+", "a+b"};
    return std::any_of(std::begin(kModes), std::end(kModes), [&](const char* m) { return mode == m; });
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The name without a leading "host:" or "host0:".
std::string StripDevice(std::string name)
{
    for (const char* prefix : {"host0:", "host:"}) {
        const size_t n = std::strlen(prefix);
        if (name.size() >= n && EqualNoCase(name.substr(0, n), prefix)) {
            name.erase(0, n);
            break;
        }
    }
    return name;
}

// The open(2) flags fopen uses for a mode text.
int OpenFlagsOf(const std::string& mode)
{
    const bool update = mode.find('+') != std::string::npos;
    switch (mode[0]) {
    case 'w':
        return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return update ? O_RDWR : O_RDONLY;
    }
}

}  // namespace

CIlinkHostPeer::CIlinkHostPeer(std::string hostRoot) : mRoot(std::move(hostRoot)) {}

CIlinkHostPeer::~CIlinkHostPeer()
{
    Stop();
    for (auto& [handle, file] : mFiles) std::fclose(file);
}

void CIlinkHostPeer::Start()
{
    if (mThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbStop = false;
        mbConsoleChanged = true;
    }
    AttachIeee1394Host(this);
    mThread = std::thread([this] { Run(); });
}

void CIlinkHostPeer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbStop = true;
    }
    mCv.notify_all();
    if (mThread.joinable()) mThread.join();
    DetachIeee1394Host(this);
}

std::string CIlinkHostPeer::ResolvePath(const std::string& name, bool) const
{
    // The same names as the "host:" device's, kept inside this root.
    fs::path path;
    return HostResolvePathUnder(mRoot, StripDevice(name), path) ? path.string() : std::string();
}

// ------------------------------------------------------------ bus side

int32_t CIlinkHostPeer::OnConsoleWrite(uint16_t offsetHigh, uint32_t offsetLow, const uint8_t* data, uint32_t size)
{
    if (offsetHigh != kWindowHigh || offsetLow > kWindowSize || size > kWindowSize - offsetLow)
        return SCE1394ERR_ADDRESS;
    std::lock_guard<std::mutex> lock(mMutex);
    std::memcpy(mWindow + offsetLow, data, size);
    const uint32_t end = offsetLow + size;
    if (offsetLow == 0 && size >= 4) mbCredit = true;
    if (offsetLow <= 4 && end >= 8) {
        const uint32_t length = GetBigEndian(mWindow + 4);
        mPendingLength = length <= kWindowSize - 8 ? int64_t(length) : -1;
    }
    if (mPendingLength >= 0 && end >= 8 + uint32_t(mPendingLength) && end > 4) {
        mFrames.emplace_back(mWindow + 8, mWindow + 8 + mPendingLength);
        mRequests.push_back(mFrames.back());
        mPendingLength = -1;
    }
    mCv.notify_all();
    return SCE1394ERR_OK;
}

int32_t CIlinkHostPeer::OnConsoleRead(uint16_t offsetHigh, uint32_t offsetLow, uint8_t* out, uint32_t size)
{
    if (offsetHigh != kWindowHigh || offsetLow > kWindowSize || size > kWindowSize - offsetLow)
        return SCE1394ERR_ADDRESS;
    std::lock_guard<std::mutex> lock(mMutex);
    std::memcpy(out, mWindow + offsetLow, size);
    return SCE1394ERR_OK;
}

void CIlinkHostPeer::OnConsoleChanged()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mbConsoleChanged = true;
    mCv.notify_all();
}

// ---------------------------------------------------------- host thread

bool CIlinkHostPeer::Link()
{
    for (const auto& unit : Ieee1394ConsoleUnits()) {
        const bool hasSpecId = std::find(unit.begin(), unit.end(), kSpecIdEntry) != unit.end();
        const bool version = std::find(unit.begin(), unit.end(), kVersionEntry) != unit.end();
        if (hasSpecId && version) return SendOkay();
    }
    return false;
}

bool CIlinkHostPeer::SendOkay()
{
    const uint32_t word = mOkayCounter++;
    return Ieee1394HostWrite(0, 0, &word, 4) == SCE1394ERR_OK;
}

void CIlinkHostPeer::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mCv.wait(lock, [&] { return mbStop || mbConsoleChanged || !mFrames.empty(); });
        if (mbStop) return;
        if (mbConsoleChanged) {
            mbConsoleChanged = false;
            lock.unlock();
            Link();
            lock.lock();
            continue;
        }
        std::vector<uint8_t> frame = std::move(mFrames.front());
        mFrames.pop_front();
        mbBusy = true;
        lock.unlock();
        SendOkay();   // the module may send its next frame
        Handle(frame);
        lock.lock();
        mbBusy = false;
        mCv.notify_all();
    }
}

void CIlinkHostPeer::SendReply(std::vector<uint8_t> payload)
{
    if (payload.size() > kMaxReply) payload.resize(kMaxReply);
    std::vector<uint8_t> frame(4 + payload.size());
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCv.wait(lock, [&] { return mbStop || mbCredit; });
        if (mbStop) return;
        mbCredit = false;
        if (mCorruptByte1 >= 0 && payload.size() > 1) {
            payload[1] = uint8_t(mCorruptByte1);
            mCorruptByte1 = -1;
        }
        mReplies.push_back(payload);
    }
    // The announced length counts the length word itself.
    const uint32_t announced = uint32_t(payload.size()) + 4;
    frame[0] = uint8_t(announced >> 24);
    frame[1] = uint8_t(announced >> 16);
    frame[2] = uint8_t(announced >> 8);
    frame[3] = uint8_t(announced);
    std::memcpy(frame.data() + 4, payload.data(), payload.size());
    Ieee1394HostWrite(0, 4, frame.data(), uint32_t(frame.size()));
}

void CIlinkHostPeer::ReplyWord(uint8_t command, uint32_t word)
{
    std::vector<uint8_t> reply(12, 0);
    reply[0] = 0x20;
    reply[1] = command;
    PutWord(reply, 8, word);
    SendReply(std::move(reply));
}

std::FILE* CIlinkHostPeer::FileOf(uint32_t handle) const
{
    auto it = mFiles.find(handle);
    return it == mFiles.end() ? nullptr : it->second;
}

void CIlinkHostPeer::Handle(const std::vector<uint8_t>& request)
{
    if (request.empty()) return;
    const uint8_t command = request[0];
    const bool hasHandle = request.size() >= 12;
    switch (command) {
    case 1:
        HandleOpen(request);
        return;
    case 2: {
        std::FILE* file = hasHandle ? FileOf(GetWord(request, 8)) : nullptr;
        uint32_t result = kFailed;
        if (file) {
            result = std::fclose(file) == 0 ? 0 : kFailed;
            mFiles.erase(GetWord(request, 8));
        }
        ReplyWord(2, result);
        return;
    }
    case 3:
        HandleRead(request);
        return;
    case 4:
        HandleWrite(request);
        return;
    case 0x84:
        HandleContinuation(request);
        return;
    case 5: {
        std::FILE* file = request.size() >= 20 ? FileOf(GetWord(request, 8)) : nullptr;
        uint32_t result = kFailed;
        if (file) {
            const int32_t offset = int32_t(GetWord(request, 12));
            const uint32_t origin = GetWord(request, 16);
            const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
            if (whence >= 0 && std::fseek(file, offset, whence) == 0) {
                const long position = std::ftell(file);
                if (position >= 0 && position <= 0x7FFFFFFF) result = uint32_t(position);
            }
        }
        ReplyWord(5, result);
        return;
    }
    case 6: {
        std::FILE* file = hasHandle ? FileOf(GetWord(request, 8)) : nullptr;
        uint32_t result = kFailed;
        if (file) {
            const long position = std::ftell(file);
            if (position >= 0 && position <= 0x7FFFFFFF) result = uint32_t(position);
        }
        ReplyWord(6, result);
        return;
    }
    case 7: {
        std::string name;
        uint32_t result = 0;
        if (GetText(request, 8, 496, name)) {
            // O_PATH: the entry is looked at, not opened for reading.
            const int fd = HostOpenBeneath(mRoot, StripDevice(name), O_PATH);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0) result = uint32_t(info.st_mtime);
            if (fd >= 0) ::close(fd);
        }
        ReplyWord(7, result);
        return;
    }
    case 0x10: {
        std::string command16;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            command16.swap(mCommand);
        }
        command16.resize(std::min<size_t>(command16.size(), kMaxReply - 9));
        std::vector<uint8_t> reply(8 + command16.size() + 1, 0);
        reply[0] = 0x20;
        reply[1] = 0x10;
        std::memcpy(reply.data() + 8, command16.data(), command16.size());
        SendReply(std::move(reply));
        return;
    }
    case 0x11: {
        std::string text;
        if (!GetText(request, 8, 496, text)) {
            // An unterminated text is taken up to the packet's end.
            const size_t room = request.size() > 8 ? std::min<size_t>(request.size() - 8, 495) : 0;
            text.assign(reinterpret_cast<const char*>(request.data() + 8), room);
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mLogLines.push_back(text);
        }
        ReplyWord(0x11, 0);
        return;
    }
    default:
        ReplyWord(command, kFailed);
        return;
    }
}

void CIlinkHostPeer::HandleOpen(const std::vector<uint8_t>& request)
{
    std::string mode, name;
    uint32_t handle = 0;
    if (GetText(request, 8, 8, mode) && GetText(request, 16, 488, name) && IsAllowedMode(mode) &&
        mFiles.size() < kMaxOpenFiles) {
        // Opened beneath the root as fopen would open it, then handed to stdio.
        const int fd = HostOpenBeneath(mRoot, StripDevice(name), OpenFlagsOf(mode));
        std::FILE* file = fd >= 0 ? ::fdopen(fd, mode.c_str()) : nullptr;
        if (fd >= 0 && !file) ::close(fd);
        if (file) {
            handle = mNextHandle++;
            mFiles[handle] = file;
        }
    }
    ReplyWord(1, handle);
}

void CIlinkHostPeer::HandleRead(const std::vector<uint8_t>& request)
{
    std::FILE* file = request.size() >= 12 ? FileOf(GetWord(request, 8)) : nullptr;
    uint32_t remaining = request.size() >= 12 ? GetWord(request, 4) : 0;
    for (;;) {
        const uint32_t want = std::min(remaining, kReadChunk);
        std::vector<uint8_t> reply(8 + want, 0);
        const size_t got = (file && want) ? std::fread(reply.data() + 8, 1, want, file) : 0;
        reply.resize(8 + got);
        remaining -= uint32_t(got);
        const bool more = got == want && got > 0 && remaining > 0;
        reply[0] = uint8_t(0x20 | (more ? 0x80 : 0));
        reply[1] = 3;
        PutWord(reply, 4, uint32_t(got));
        SendReply(std::move(reply));
        if (!more) return;
    }
}

void CIlinkHostPeer::FinishWrite(uint32_t result)
{
    mWrite = WriteState{};
    ReplyWord(4, result);
}

void CIlinkHostPeer::HandleWrite(const std::vector<uint8_t>& request)
{
    if (request.size() < 12) {
        ReplyWord(4, kFailed);
        return;
    }
    const uint32_t total = GetWord(request, 4);
    const uint32_t first = std::min(total, kFirstWriteData);
    std::FILE* file = FileOf(GetWord(request, 8));
    mWrite = WriteState{};
    mWrite.active = true;
    mWrite.handle = GetWord(request, 8);
    mWrite.total = total;
    mWrite.failed = !file || request.size() < 12 + size_t(first);
    if (!mWrite.failed && first > 0 && std::fwrite(request.data() + 12, 1, first, file) != first)
        mWrite.failed = true;
    mWrite.received = first;
    ReplyWord(4, mWrite.failed ? kFailed : 0);
    if (mWrite.failed) {
        // The console still sends its continuations; they are dropped and
        // the final reply reports the failure.
        if (mWrite.received >= mWrite.total) FinishWrite(kFailed);
        return;
    }
    if (mWrite.received >= mWrite.total) {
        // A write is on the host's file before it is answered, as a
        // continued one is.
        std::fflush(file);
        FinishWrite(mWrite.total);
    }
}

void CIlinkHostPeer::HandleContinuation(const std::vector<uint8_t>& request)
{
    if (!mWrite.active || request.size() < 8) return;
    const uint32_t length = GetWord(request, 4);
    const uint32_t remaining = mWrite.total - mWrite.received;
    if (length == 0 || length > kContinuationData || length > remaining || request.size() < 8 + size_t(length)) {
        FinishWrite(kFailed);
        return;
    }
    std::FILE* file = FileOf(mWrite.handle);
    if (!mWrite.failed && (!file || std::fwrite(request.data() + 8, 1, length, file) != length)) mWrite.failed = true;
    mWrite.received += length;
    if (mWrite.received >= mWrite.total) {
        if (file) std::fflush(file);
        FinishWrite(mWrite.failed ? kFailed : mWrite.total);
    }
}

// ------------------------------------------------------------ test seams

void CIlinkHostPeer::SetCommand(const std::string& command)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCommand = command;
}

std::vector<std::string> CIlinkHostPeer::GetLogLines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLogLines;
}

std::vector<std::vector<uint8_t>> CIlinkHostPeer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::vector<std::vector<uint8_t>> CIlinkHostPeer::GetReplies() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mReplies;
}

void CIlinkHostPeer::CorruptNextReply(uint8_t byte1)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCorruptByte1 = byte1;
}

bool CIlinkHostPeer::WaitAnswered(uint32_t timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mFrames.empty() && !mbBusy; });
}
