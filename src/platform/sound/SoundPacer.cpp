#include "platform/sound/SoundPacer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "platform/boot/PlatformCallLog.h"
#include "platform/host/FrameClock.h"
#include "platform/host/ShownText.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "platform/sound/WavFile.h"

namespace {

constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36;
// Further behind than this, the pacer drops the backlog instead of racing.
constexpr auto kMaxBacklog = std::chrono::milliseconds(50);

std::atomic<uint32_t> g_aheadPauseMicros{0};

// The WAV file goes through the all-or-nothing writer: a temporary file
// made exclusively beside the target (a link planted under any name is
// never followed), renamed over the target only when that is a regular
// file or nothing, and removed when the run is stopped by a signal.
class CWavWriter {
public:
    // False, with the message naming the file and why, when it cannot be
    // made.
    bool Open(const std::string& path)
    {
        m_path = path;
        m_dataBytes = 0;
        m_full = false;
        m_pending.clear();
        std::string error;
        // The file's directory is made as the host root is, when first
        // written; one that cannot be made fails the open below, named.
        if (const std::filesystem::path parent = std::filesystem::path(path).parent_path(); !parent.empty()) {
            std::error_code made;
            std::filesystem::create_directories(parent, made);
        }
        const auto header = iop::MakeWavHeader(iop::kSoundSampleRate, 2, 0);
        m_open = m_file.Open(path, &error) && m_file.Write(header.data(), header.size(), &error);
        if (!m_open) Report(error);
        return m_open;
    }

    void Append(const int16_t* stereo, uint32_t frames)
    {
        if (!m_open) return;
        const uint32_t bytes = frames * 4;
        if (m_dataBytes > kMaxDataBytes - bytes) {
            if (!m_full)
                std::fprintf(stderr, "flightgame: ZOV_SOUND_WAV %s: full (4 GB); later sound is not written\n",
                             host::CShownText(m_path).c_str());
            m_full = true;
            return;
        }
        for (uint32_t i = 0; i < frames * 2; ++i) {
            m_pending.push_back(uint8_t(uint16_t(stereo[i])));
            m_pending.push_back(uint8_t(uint16_t(stereo[i]) >> 8));
        }
        m_dataBytes += bytes;
        // Written a few thousand steps at a time rather than one call a step.
        if (m_pending.size() >= kFlushBytes) Flush(nullptr);
    }

    // Writes the rest and the sizes, then renames; the temporary file goes
    // on failure, which is reported naming the file and why.
    bool Close()
    {
        if (!m_open) return true;
        m_open = false;
        std::string error;
        const auto header = iop::MakeWavHeader(iop::kSoundSampleRate, 2, m_dataBytes / 4);
        if (Flush(&error) && m_file.WriteAt(0, header.data(), header.size(), &error) && m_file.Commit(&error))
            return true;
        Report(error);
        return false;
    }

private:
    static constexpr size_t kFlushBytes = 64 * 1024;

    // False once a write has failed (the writer keeps the first failure).
    bool Flush(std::string* error)
    {
        std::string ignored;
        const bool ok = m_file.Write(m_pending.data(), m_pending.size(), error ? error : &ignored);
        m_pending.clear();
        return ok;
    }

    void Report(const std::string& error) const
    {
        std::fprintf(stderr, "flightgame: ZOV_SOUND_WAV %s: %s\n", host::CShownText(m_path).c_str(), error.c_str());
    }

    std::string m_path;
    CAtomicFileWriter m_file;
    std::vector<uint8_t> m_pending;
    bool m_open = false;
    bool m_full = false;
    uint32_t m_dataBytes = 0;
};

struct Pacer {
    std::mutex mu;
    std::condition_variable cv;
    bool running = false;
    bool stop = false;
    bool exitHook = false;
    std::thread thread;
    // With a fixed-step clock: the frame hook that hands sound time over,
    // the step, the milliseconds handed over and not stepped yet, and those
    // stepped ahead of the frames while the program waited for a module.
    uint32_t frameHook = 0;
    uint32_t stepMs = 0;
    uint64_t credit = 0;
    uint64_t ahead = 0;
    std::condition_variable creditDone;
    // Held by each stepped run of steps, and by the program settling
    // around its calls (SettleForTheProgram).
    std::mutex stepMu;
    CWavWriter wav;
    bool haveWav = false;
    std::function<void(const int16_t*, uint32_t)> device;
    std::function<bool()> deviceWantsStep;
};

Pacer& P()
{
    static Pacer* pacer = new Pacer;  // lives to process exit: the exit hook uses it
    return *pacer;
}

void PacerLoop(Pacer& p, const std::function<bool()>& wantsStep)
{
    using Clock = std::chrono::steady_clock;
    bool told = false;
    const auto start = Clock::now();
    auto next = start + std::chrono::milliseconds(1);
    uint64_t extra = 0;  // steps mixed for the device beside the clock's
    for (;;) {
        bool early = false;
        {
            std::unique_lock<std::mutex> lock(p.mu);
            // A step the device has room for is mixed now, beside the steps
            // the clock makes due: sound time follows the device's clock
            // where that runs fast. Within a bound, so that a device taking
            // samples without end cannot make sound time race.
            const uint64_t elapsedMs =
                uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            early = wantsStep && extra < kMaxSoundLeadMs + elapsedMs / 10 && wantsStep();
            if (early ? p.stop : p.cv.wait_until(lock, next, [&] { return p.stop; })) return;
        }
        const auto now = Clock::now();
        if (!early && now - next > kMaxBacklog) next = now;
        // The step waits for the I/O processor at most until the next is due.
        const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(next + std::chrono::milliseconds(1) - now);
        const uint32_t settleMs = room.count() > 0 ? uint32_t(room.count()) : 0;
        // A late step is expected while a module's start-up holds the I/O
        // processor (the audio module fills sound memory), so it is only
        // reported when the platform is being traced.
        if (!iop::StepSoundClock(1, settleMs) && !told && PlatformTraceRequested()) {
            std::fprintf(stderr, "sound: the I/O processor had not settled when a step was due; sound time goes on\n");
            told = true;
        }
        if (early)
            ++extra;
        else
            next += std::chrono::milliseconds(1);
    }
}

// A fixed-step run waits for the I/O processor to settle at each step, so
// sound follows the frames exactly; a module that never settles still
// cannot hold the run for longer than this a step.
constexpr uint32_t kSteppedSettleMs = 1000;

// Sound time under a fixed-step clock: the frames hand milliseconds over
// and wait until they are stepped. Between frames sound time stands still,
// except while the program waits for a module that itself waits for sound
// time (a voice switch takes a sound tick): with the I/O processor idle and
// the program waiting, only a step can go on, so one is taken ahead and the
// next frame hands that much less over.
void SteppedLoop(Pacer& p)
{
    bool told = false;
    for (;;) {
        uint64_t handedOver = 0;
        {
            std::unique_lock<std::mutex> lock(p.mu);
            p.cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return p.stop || p.credit > 0; });
            if (p.stop) return;
            handedOver = p.credit;
        }
        if (handedOver == 0) {
            if (!IsProgramWaitingForRpc() || !iop::WaitIopIdle(kSteppedSettleMs)) continue;
            if (const uint32_t micros = g_aheadPauseMicros.load(std::memory_order_relaxed))
                std::this_thread::sleep_for(std::chrono::microseconds(micros));
        }
        // A frame's time is stepped in one go: the steps follow each other
        // on whichever host thread the I/O processor settles on.
        const uint32_t steps = handedOver != 0 ? uint32_t(handedOver) : 1;
        bool settled = false;
        {
            std::lock_guard<std::mutex> stepping(p.stepMu);
            // A step ahead is for a call that waits on a resting processor,
            // seen at one moment. Seen one after the other, the rest could
            // be the one between two calls and the wait the next call's,
            // whose module is busy (a card's write): the step would then
            // fall wherever the host's timing put it. Holding the steps'
            // lock, the program makes no call meanwhile.
            if (handedOver == 0 && !iop::IsIopIdleWhile(IsProgramWaitingForRpc)) continue;
            settled = iop::StepSoundClock(steps, kSteppedSettleMs);
        }
        if (!settled && !told && PlatformTraceRequested()) {
            std::fprintf(stderr, "sound: the I/O processor had not settled when a step was due; sound time goes on\n");
            told = true;
        }
        std::lock_guard<std::mutex> lock(p.mu);
        if (handedOver == 0) {
            ++p.ahead;
        } else if ((p.credit -= steps) == 0) {
            p.creditDone.notify_all();
        }
    }
}

// What the program waits for before each call and after each wait for a
// call's end, under a fixed-step clock. A step taken ahead for a call goes
// on mixing after that call has ended, while the program makes its next
// one: the step ends first, then the modules settle and the notices they
// sent (a stream's end) reach the program. So a call is served between
// steps, at the same sound sample in every run, finding the modules as far
// as the calls and frames before it took them, and the program has heard
// the same of them.
void SettleForTheProgram()
{
    std::lock_guard<std::mutex> stepping(P().stepMu);
    iop::WaitIopIdle(kSteppedSettleMs);
    WaitEeInterruptsIdleFor(kSteppedSettleMs);
}

// Hands ms of sound time over (less what was stepped ahead) and waits until
// it has been stepped.
void HandOverSoundTime(Pacer& p, uint32_t ms)
{
    std::unique_lock<std::mutex> lock(p.mu);
    const uint64_t paid = std::min<uint64_t>(p.ahead, ms);
    p.ahead -= paid;
    p.credit += ms - paid;
    p.cv.notify_all();
    p.creditDone.wait(lock, [&] { return p.stop || p.credit == 0; });
    lock.unlock();
    // The notices the steps sent reach the program before its frame goes on.
    WaitEeInterruptsIdleFor(kSteppedSettleMs);
}

void StopAtExit()
{
    StopSoundPacer();
}

}  // namespace

bool StartSoundPacerWithOutput(const std::string& wavPath)
{
    Pacer& p = P();
    std::lock_guard<std::mutex> lock(p.mu);
    if (p.running) return true;
    p.haveWav = false;
    if (!wavPath.empty()) {
        if (!p.wav.Open(wavPath)) return false;
        p.haveWav = true;
    }
    // The file and the device receive the same steps, the file first.
    if (p.haveWav && p.device) {
        iop::SetSoundSink([&p](const int16_t* stereo, uint32_t frames) {
            p.wav.Append(stereo, frames);
            p.device(stereo, frames);
        });
    } else if (p.haveWav) {
        iop::SetSoundSink([&p](const int16_t* stereo, uint32_t frames) { p.wav.Append(stereo, frames); });
    } else if (p.device) {
        iop::SetSoundSink(p.device);
    }
    if (!p.exitHook) {
        std::atexit(StopAtExit);
        p.exitHook = true;
    }
    iop::UseVirtualIopClock(false);
    p.stop = false;
    p.running = true;
    p.stepMs = host::GetFrameStepMs();
    p.credit = 0;
    p.ahead = 0;
    if (p.stepMs != 0) {
        SetSifRpcSettle(SettleForTheProgram);
        const uint32_t ms = p.stepMs;
        p.frameHook = host::AddFrameHook([&p, ms](uint64_t) { HandOverSoundTime(p, ms); });
        p.thread = std::thread([&p] { SteppedLoop(p); });
    } else {
        p.thread = std::thread([&p, wantsStep = p.device ? p.deviceWantsStep : nullptr] { PacerLoop(p, wantsStep); });
    }
    return true;
}

void SetSoundPacerDevice(std::function<void(const int16_t* stereo, uint32_t frames)> device,
                         std::function<bool()> wantsStep)
{
    Pacer& p = P();
    std::lock_guard<std::mutex> lock(p.mu);
    p.device = std::move(device);
    p.deviceWantsStep = std::move(wantsStep);
}

bool StartSoundPacer()
{
    const char* path = std::getenv("ZOV_SOUND_WAV");
    return StartSoundPacerWithOutput(path ? path : "");
}

bool StopSoundPacer()
{
    Pacer& p = P();
    std::unique_lock<std::mutex> lock(p.mu);
    if (!p.running) return true;
    p.stop = true;
    p.cv.notify_all();
    p.creditDone.notify_all();
    std::thread thread = std::move(p.thread);
    const uint32_t hook = std::exchange(p.frameHook, 0);
    lock.unlock();
    if (hook != 0) host::RemoveFrameHook(hook);
    SetSifRpcSettle(nullptr);
    if (thread.joinable()) thread.join();
    lock.lock();
    p.running = false;
    iop::SetSoundSink(nullptr);
    const bool written = !p.haveWav || p.wav.Close();
    p.haveWav = false;
    return written;
}

void SetSoundPacerAheadPause(uint32_t micros) { g_aheadPauseMicros = micros; }

bool WaitForSoundTime(uint32_t ms)
{
    {
        Pacer& p = P();
        std::unique_lock<std::mutex> lock(p.mu);
        if (!p.running || ms == 0) return ms == 0;
        // Sound time follows the frames, and none are shown now: hand it over.
        if (p.stepMs != 0) {
            lock.unlock();
            HandOverSoundTime(p, ms);
            return true;
        }
    }
    using Clock = std::chrono::steady_clock;
    const uint64_t start = iop::CountSoundSteps();
    uint64_t last = start;
    auto lastMoved = Clock::now();
    for (;;) {
        const uint64_t now = iop::CountSoundSteps();
        if (now - start >= ms) return true;
        if (now != last) {
            last = now;
            lastMoved = Clock::now();
        } else if (Clock::now() - lastMoved > std::chrono::seconds(1)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
