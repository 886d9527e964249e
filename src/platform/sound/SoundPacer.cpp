#include "platform/sound/SoundPacer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "core/ReplaceableOutput.h"
#include "platform/boot/PlatformCallLog.h"
#include "platform/iop/IopKernel.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "platform/sound/WavFile.h"

namespace {

constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36;
// Further behind than this, the pacer drops the backlog instead of racing.
constexpr auto kMaxBacklog = std::chrono::milliseconds(50);

class CWavWriter {
public:
    bool Open(const std::string& path)
    {
        m_path = path;
        if (!Replaceable()) return false;
        m_temp = path + ".tmp" + std::to_string(getpid());
        m_file = std::fopen(m_temp.c_str(), "wb");
        if (!m_file) return false;
        const auto header = iop::MakeWavHeader(iop::kSoundSampleRate, 2, 0);
        m_ok = std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
        return m_ok;
    }

    void Append(const int16_t* stereo, uint32_t frames)
    {
        if (!m_file || !m_ok) return;
        const uint32_t bytes = frames * 4;
        if (m_dataBytes > kMaxDataBytes - bytes) {
            if (!m_full) std::fprintf(stderr, "ZOV_SOUND_WAV %s: full (4 GB); later sound is not written\n", m_path.c_str());
            m_full = true;
            return;
        }
        uint8_t buffer[iop::kSoundSamplesPerStep * 4];
        for (uint32_t i = 0; i < frames * 2; ++i) {
            buffer[2 * i] = uint8_t(uint16_t(stereo[i]));
            buffer[2 * i + 1] = uint8_t(uint16_t(stereo[i]) >> 8);
        }
        m_ok = std::fwrite(buffer, 1, bytes, m_file) == bytes;
        m_dataBytes += bytes;
    }

    // Writes the sizes, closes and renames; the temporary file goes on
    // failure, which is reported naming the file and why.
    bool Close()
    {
        if (!m_file) return true;
        const auto header = iop::MakeWavHeader(iop::kSoundSampleRate, 2, m_dataBytes / 4);
        bool ok = m_ok && std::fseek(m_file, 0, SEEK_SET) == 0 &&
                  std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
        ok = std::fflush(m_file) == 0 && ok;
        const std::string writeError = ok ? std::string() : std::strerror(errno);
        ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
        std::error_code ec;
        // Asked again: the name may have been taken while the run went on.
        ok = ok && Replaceable();
        if (ok) std::filesystem::rename(m_temp, m_path, ec);
        if (ok && !ec) return true;
        const std::string why = ec ? "cannot replace it: " + ec.message()
                                   : "cannot write it: " + (writeError.empty() ? std::string(std::strerror(errno)) : writeError);
        std::filesystem::remove(m_temp, ec);
        std::fprintf(stderr, "ZOV_SOUND_WAV %s: %s\n", m_path.c_str(), why.c_str());
        return false;
    }

private:
    // The file is renamed over the path: a link or a device node there
    // (ZOV_SOUND_WAV=/dev/null) would be replaced, so it is refused instead.
    bool Replaceable() const
    {
        std::string refused;
        if (IsReplaceableOutput(m_path, &refused)) return true;
        std::fprintf(stderr, "ZOV_SOUND_WAV %s\n", refused.c_str());
        return false;
    }

    std::string m_path, m_temp;
    std::FILE* m_file = nullptr;
    bool m_ok = false;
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
    CWavWriter wav;
    bool haveWav = false;
};

Pacer& P()
{
    static Pacer* pacer = new Pacer;  // lives to process exit: the exit hook uses it
    return *pacer;
}

void PacerLoop(Pacer& p)
{
    using Clock = std::chrono::steady_clock;
    bool told = false;
    auto next = Clock::now() + std::chrono::milliseconds(1);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(p.mu);
            if (p.cv.wait_until(lock, next, [&] { return p.stop; })) return;
        }
        const auto now = Clock::now();
        if (now - next > kMaxBacklog) next = now;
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
        next += std::chrono::milliseconds(1);
    }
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
        if (!p.wav.Open(wavPath)) {
            const int error = errno;
            p.wav.Close();
            std::fprintf(stderr, "ZOV_SOUND_WAV %s: cannot create the file: %s\n", wavPath.c_str(), std::strerror(error));
            return false;
        }
        p.haveWav = true;
        iop::SetSoundSink([&p](const int16_t* stereo, uint32_t frames) { p.wav.Append(stereo, frames); });
    }
    if (!p.exitHook) {
        std::atexit(StopAtExit);
        p.exitHook = true;
    }
    iop::UseVirtualIopClock(false);
    p.stop = false;
    p.running = true;
    p.thread = std::thread([&p] { PacerLoop(p); });
    return true;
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
    std::thread thread = std::move(p.thread);
    lock.unlock();
    thread.join();
    lock.lock();
    p.running = false;
    iop::SetSoundSink(nullptr);
    const bool written = !p.haveWav || p.wav.Close();
    p.haveWav = false;
    return written;
}

bool WaitForSoundTime(uint32_t ms)
{
    {
        Pacer& p = P();
        std::lock_guard<std::mutex> lock(p.mu);
        if (!p.running || ms == 0) return ms == 0;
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
