#pragma once
// The movie's video output buffer: decoded frames of 640 x 448 pixels
// waiting to be shown, oldest first. The decoder thread fills and shows;
// the main thread only asks whether it is full.
#include <cstdint>

constexpr int32_t kVoBufFrames = 5;
constexpr int32_t kVoBufFrameBytes = 640 * 448 * 4;      // 1146880
constexpr int32_t kVoBufDescriptorBytes = 546624;        // a frame's transfer descriptor
constexpr uint32_t kVoBufFrameDecoded = 2;               // a descriptor's status once committed

class CVoBuf;
// The one instance (a second construction throws 1u).
extern CVoBuf* mpVoBuf;

class CVoBuf {
public:
    CVoBuf();
    ~CVoBuf();
    CVoBuf(const CVoBuf&) = delete;
    CVoBuf& operator=(const CVoBuf&) = delete;

    // frames: frameCount frames of kVoBufFrameBytes; descriptors:
    // frameCount descriptors of kVoBufDescriptorBytes, each starting with
    // its 32-bit status word.
    void Setup(uint8_t* frames, uint8_t* descriptors, int32_t frameCount);
    void Reset();
    bool IsFull() const { return mCount == mFrameCount; }
    bool IsEmpty() const { return mCount == 0; }
    // The frame to decode into; null when full.
    uint32_t* FreeFrame();
    void Commit();
    // The oldest decoded frame; null when empty.
    uint32_t* ReadyFrame();
    void Release();

    int32_t Count() const { return mCount; }
    uint32_t DescriptorStatus(int32_t index) const;

private:
    uint8_t* mpFrames = nullptr;
    uint8_t* mpDescriptors = nullptr;
    int32_t mWriteIndex = 0;
    int32_t mCount = 0;
    int32_t mFrameCount = 0;
};

// The instance, made on first use; the program stops when it cannot be.
CVoBuf* GetVoBuf();
