#pragma once
// The development host's side of the host link, run in-process as the bus's
// host node. It finds the console's unit by its directory entries (unit specifier
// ID 0xBEEEEF, software version 0xFEEEED), reads the module's frames from its
// own 512-byte window (offset high 2), answers each request packet from the
// files under its host root, and writes reply frames into the console's
// 2048-byte buffer (offset 0), waiting for the module's okay-to-write word
// before each. Every name is kept inside the root (no "..", no absolute or
// device names) and every length in a packet is checked before use.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ieee1394/Ieee1394.h"

class CIlinkHostPeer : public CIeee1394HostNode {
public:
    static constexpr uint16_t kWindowHigh = 2;
    static constexpr uint32_t kWindowSize = 512;
    static constexpr uint32_t kConsoleBufferSize = 2048;
    static constexpr uint32_t kMaxReply = kConsoleBufferSize - 8;   // 2040
    static constexpr uint32_t kReadChunk = kMaxReply - 8;           // 2032

    explicit CIlinkHostPeer(std::string hostRoot);
    ~CIlinkHostPeer() override;
    CIlinkHostPeer(const CIlinkHostPeer&) = delete;
    CIlinkHostPeer& operator=(const CIlinkHostPeer&) = delete;

    // Attaches to the bus and starts the host's thread; Stop detaches.
    void Start();
    void Stop();

    // The file a name maps to under the root, "" when the name is refused.
    std::string ResolvePath(const std::string& name, bool creating) const;

    // Test seams: the command text the next host-command request gets; the
    // log lines received; every request payload received and every reply
    // payload sent, in order; a wrong byte 1 in the next reply; waiting
    // until every frame received has been answered.
    void SetCommand(const std::string& command);
    std::vector<std::string> GetLogLines() const;
    std::vector<std::vector<uint8_t>> GetRequests() const;
    std::vector<std::vector<uint8_t>> GetReplies() const;
    void CorruptNextReply(uint8_t byte1);
    bool WaitAnswered(uint32_t timeoutMs = 5000) const;

    // CIeee1394HostNode
    int32_t OnConsoleWrite(uint16_t offsetHigh, uint32_t offsetLow, const uint8_t* data, uint32_t size) override;
    int32_t OnConsoleRead(uint16_t offsetHigh, uint32_t offsetLow, uint8_t* out, uint32_t size) override;
    void OnConsoleChanged() override;

private:
    void Run();
    bool Link();
    bool SendOkay();
    void SendReply(std::vector<uint8_t> payload);
    void Handle(const std::vector<uint8_t>& request);
    void HandleOpen(const std::vector<uint8_t>& request);
    void HandleRead(const std::vector<uint8_t>& request);
    void HandleWrite(const std::vector<uint8_t>& request);
    void HandleContinuation(const std::vector<uint8_t>& request);
    void ReplyWord(uint8_t command, uint32_t word);
    std::FILE* FileOf(uint32_t handle) const;
    void FinishWrite(uint32_t result);

    std::string mRoot;
    std::thread mThread;

    mutable std::mutex mMutex;          // guards what the bus's callers touch
    mutable std::condition_variable mCv;
    bool mbStop = false;
    bool mbConsoleChanged = false;
    bool mbCredit = false;              // the module may take a reply
    uint8_t mWindow[kWindowSize] = {};
    int64_t mPendingLength = -1;
    std::deque<std::vector<uint8_t>> mFrames;
    bool mbBusy = false;
    std::vector<std::vector<uint8_t>> mRequests, mReplies;
    std::vector<std::string> mLogLines;
    std::string mCommand;
    int32_t mCorruptByte1 = -1;

    // Used by the host's thread only.
    std::map<uint32_t, std::FILE*> mFiles;
    uint32_t mNextHandle = 1;
    uint32_t mOkayCounter = 1;
    struct WriteState {
        bool active = false;
        uint32_t handle = 0;
        uint32_t total = 0;
        uint32_t received = 0;
        bool failed = false;
    } mWrite;
};
