#pragma once
// The sound device (SDL2): plays the sound mixer's 48 kHz stereo output as
// it is mixed. The mixer's thread hands each step's samples over (Push)
// into a ring that SDL's own thread takes them from (Fill), with no lock
// between them: the device's callback never waits for the mixer.
//
// At most 100 ms lie between the mixer and the speaker: the device's buffer
// (about 21 ms, as desktop games ask for) and the ring's frames. The mixer
// fills the ring ahead (WantsFrames) and, when the ring is full, waits a
// little for room, so sound time follows the device's clock where that runs
// slow; it never waits longer than kMaxPushWaitMs, and a device that let it
// wait that long (it stopped taking samples) has the steps it was too late
// for dropped without a wait, and counted, until it takes samples again, so
// sound time goes on. The ring is filled to a cushion before it plays, at
// the start and after each underrun (the device found it empty), which is
// counted once the device has played sound: before the first sound (the
// start-up, whose module loading holds the mixer back) a gap is silence in
// silence.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/live/FrameRing.h"

namespace live {

// A thread's scheduling as the kernel's sched_setattr and sched_getattr
// take it (the C library of the day declares neither).
struct SSchedAttr {
    uint32_t size, policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime, deadline, period;
};

class CLiveAudio {
public:
    static constexpr uint32_t kRate = 48000;
    // The device's buffer: 1024 frames, 21 ms.
    static constexpr uint32_t kDeviceFrames = 1024;
    // What the ring holds at most: 100 ms with the device's buffer.
    static constexpr uint32_t kQueueFrames = kRate / 10 - kDeviceFrames;
    // Filled to this before playing, at the start and after an underrun: a
    // device buffer and 20 ms more.
    static constexpr uint32_t kCushionFrames = kDeviceFrames + kRate / 50;
    static constexpr uint32_t kMaxPushWaitMs = 500;

    CLiveAudio() = default;
    ~CLiveAudio() { Close(); }
    CLiveAudio(const CLiveAudio&) = delete;
    CLiveAudio& operator=(const CLiveAudio&) = delete;

    // Opens the default device for 48 kHz 16-bit stereo and starts it. SDL's
    // audio must be initialised. False, with the reason in error, when
    // there is no device.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return m_device != 0; }
    // SDL's device (tests pause it).
    uint32_t GetDevice() const { return m_device; }

    // The mixer's side: frames of interleaved left, right samples. The
    // calling thread asks once for a higher scheduling priority, where the
    // system grants it without privileges.
    void Push(const int16_t* stereo, uint32_t frames);
    // Whether the ring has room for a step of frames and the device takes
    // them: the mixer may mix ahead, filling the whole ring (the most a
    // mixer held back can be late by without the device running dry).
    bool WantsFrames(uint32_t frames) const;
    // Frames in the ring, not yet taken by the device (tests).
    uint32_t CountQueuedFrames() const { return m_ring.GetSize(); }
    // The device's side: fills bytes of out (interleaved 16-bit stereo).
    // Never waits.
    void Fill(uint8_t* out, int bytes);

    // Underruns from the start until Finish (the ring running dry as the
    // mixer stops is no underrun).
    uint32_t CountUnderruns() const
    {
        return m_finished ? m_underrunsAtFinish : m_underruns.load(std::memory_order_relaxed);
    }
    void Finish()
    {
        if (!m_finished) m_underrunsAtFinish = m_underruns.load(std::memory_order_relaxed);
        m_finished = true;
    }
    // The frames the device was too late for (dropped after a wait of
    // kMaxPushWaitMs for room).
    uint64_t CountLateFrames() const { return m_late.load(std::memory_order_relaxed); }
    // One line on both, or "" when the device played every frame in time.
    std::string DescribeShortfalls() const;

private:
    uint32_t m_device = 0;
    CFrameRing m_ring{kQueueFrames};
    // The mixer's own.
    std::atomic<bool> m_open{false};  // Push hands frames over
    std::atomic<bool> m_stalled{false};  // the last wait for room ran out
    uint64_t m_readAtStall = 0;       // the device's frames read then
    // The device's own.
    bool m_playing = false;  // the cushion was reached
    bool m_heard = false;    // a sound (not silence) was played
    std::atomic<uint32_t> m_underruns{0};
    std::atomic<uint64_t> m_late{0};
    uint32_t m_underrunsAtFinish = 0;
    bool m_finished = false;
};

}  // namespace live
