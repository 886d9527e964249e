#pragma once
// The sound device (SDL2): plays the sound mixer's 48 kHz stereo output as
// it is mixed. The mixer's thread hands each step's samples over (Push);
// SDL's own thread takes them. At most 50 ms are queued, the device's
// buffer included: when the queue is full the mixer's thread waits a
// little for room, so sound time follows the device's clock where that runs
// slow; it never waits longer than kMaxPushWaitMs, and a device that let
// it wait that long (it stopped taking samples) has the steps dropped
// without a wait until it takes samples again, so sound time goes on. The queue is filled to a
// cushion before it plays, at the start and after each underrun (the
// device found it empty), which is counted once the device has played
// sound: before the first sound (the start-up, whose module loading holds
// the mixer back) a gap is silence in silence.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace live {

class CLiveAudio {
public:
    static constexpr uint32_t kRate = 48000;
    // The device's buffer, 5 ms: the less it holds, the more of the 50 ms
    // the queue keeps against a mixing thread held back.
    static constexpr uint32_t kDeviceFrames = 240;
    // What the queue holds at most: 50 ms with the device's buffer.
    static constexpr uint32_t kQueueFrames = 2400 - kDeviceFrames;
    // Filled to this before playing, at the start and after an underrun.
    static constexpr uint32_t kCushionFrames = 960;
    static constexpr uint32_t kMaxPushWaitMs = 100;

    CLiveAudio();
    ~CLiveAudio() { Close(); }
    CLiveAudio(const CLiveAudio&) = delete;
    CLiveAudio& operator=(const CLiveAudio&) = delete;

    // Opens the default device for 48 kHz 16-bit stereo and starts it. SDL's
    // audio must be initialised. False, with the reason in error, when
    // there is no device.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return m_device != 0; }

    // The mixer's side: frames of interleaved left, right samples.
    void Push(const int16_t* stereo, uint32_t frames);
    // The device's side: fills bytes of out (interleaved 16-bit stereo).
    void Fill(uint8_t* out, int bytes);

    // Underruns from the start until Finish (the queue running dry as the
    // mixer stops is no underrun).
    uint32_t CountUnderruns() const { return m_finished ? m_underrunsAtFinish : m_underruns.load(); }
    void Finish()
    {
        if (!m_finished) m_underrunsAtFinish = m_underruns.load();
        m_finished = true;
    }
    uint32_t CountDroppedFrames() const { return m_dropped.load(); }

private:
    uint32_t m_device = 0;
    std::mutex m_mu;
    std::condition_variable m_room;
    std::vector<int16_t> m_ring;  // kQueueFrames stereo frames
    uint32_t m_read = 0;          // frame index of the oldest queued frame
    uint32_t m_count = 0;         // frames queued
    bool m_playing = false;       // the cushion was reached
    bool m_closing = false;
    bool m_stalled = false;       // the last wait for room ran out
    bool m_heard = false;         // a sound (not silence) was played
    std::atomic<uint32_t> m_underruns{0};
    std::atomic<uint32_t> m_dropped{0};
    uint32_t m_underrunsAtFinish = 0;
    bool m_finished = false;
};

}  // namespace live
