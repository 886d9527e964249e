#include "platform/live/LiveAudio.h"

#include <SDL2/SDL.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace live {

namespace {
// The slice the mixing thread asks for: far more than a step's mixing
// takes, far less than the 2.8 ms or so a busy thread is given.
constexpr uint64_t kMixerSliceNs = 500'000;

void FillFromDevice(void* self, Uint8* out, int bytes) { static_cast<CLiveAudio*>(self)->Fill(out, bytes); }

// A mixing thread held back by the game's own threads is what makes the
// device run dry: the calling thread asks to be preferred to them, as far
// as the system lets an unprivileged process. A lower nice value within
// RLIMIT_NICE (most systems allow none, and then nothing changes), and a
// short time slice, which any thread may ask for: a thread that wakes for a
// little work then takes the processor from a busy one at once rather than
// at the end of the busy one's slice (kernels older than 6.12 ignore it).
// Once a thread.
void PreferThisThread()
{
    thread_local bool asked = false;
    if (asked) return;
    asked = true;
    const id_t thread = id_t(gettid());
    rlimit limit{};
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, thread);
    if (errno != 0) return;
    if (getrlimit(RLIMIT_NICE, &limit) == 0) {
        // The limit is 20 less the lowest nice value allowed.
        const int lowest = 20 - int(std::min<rlim_t>(limit.rlim_cur, 40));
        const int wanted = std::max(lowest, nice - 10);
        if (wanted < nice && setpriority(PRIO_PROCESS, thread, wanted) == 0) nice = wanted;
    }
    if (sched_getscheduler(pid_t(thread)) != SCHED_OTHER) return;
    SSchedAttr attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = nice;
    attr.runtime = kMixerSliceNs;
    (void)syscall(SYS_sched_setattr, pid_t(thread), &attr, 0u);
}
}  // namespace

bool CLiveAudio::Open(std::string& error)
{
    Close();
    m_ring.Reset();
    m_stalled = false;
    m_readAtStall = 0;
    m_playing = m_heard = false;
    m_underruns = 0;
    m_late = 0;
    m_finished = false;
    SDL_AudioSpec want{};
    want.freq = int(kRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = uint16_t(kDeviceFrames);
    want.callback = FillFromDevice;
    want.userdata = this;
    // No changes allowed: SDL converts for a device that wants another
    // format, so what the callback fills is always the mixer's own.
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        error = std::string("no sound device: ") + SDL_GetError();
        return false;
    }
    m_open.store(true, std::memory_order_release);
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CLiveAudio::Close()
{
    if (m_device == 0) return;
    // A Push waiting for room gives up within a millisecond.
    m_open.store(false, std::memory_order_release);
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

bool CLiveAudio::WantsFrames(uint32_t frames) const
{
    return m_open.load(std::memory_order_acquire) && !m_stalled.load(std::memory_order_relaxed) &&
           m_ring.GetRoom() >= frames;
}

void CLiveAudio::Push(const int16_t* stereo, uint32_t frames)
{
    if (!m_open.load(std::memory_order_acquire)) return;
    PreferThisThread();
    if (m_stalled.load(std::memory_order_relaxed)) {
        // Still taking nothing: this step too is too late for it.
        if (m_ring.CountRead() == m_readAtStall) {
            m_late.fetch_add(frames, std::memory_order_relaxed);
            return;
        }
        m_stalled.store(false, std::memory_order_relaxed);
    }
    using Clock = std::chrono::steady_clock;
    uint32_t done = 0;
    uint64_t lastRead = m_ring.CountRead();
    Clock::time_point lastTaken{};
    for (;;) {
        done += m_ring.WriteWith(frames - done, [&](uint32_t* target, uint32_t from, uint32_t count) {
            std::memcpy(target, stereo + size_t(done + from) * 2, size_t(count) * 4);
        });
        if (done == frames || !m_open.load(std::memory_order_acquire)) return;
        // The ring is full: wait for the device to take frames, a
        // millisecond at a time, for as long as it goes on taking them.
        const Clock::time_point now = Clock::now();
        const uint64_t read = m_ring.CountRead();
        if (read != lastRead || lastTaken == Clock::time_point{}) {
            lastRead = read;
            lastTaken = now;
        } else if (now - lastTaken >= std::chrono::milliseconds(kMaxPushWaitMs)) {
            m_readAtStall = read;
            m_stalled.store(true, std::memory_order_relaxed);
            m_late.fetch_add(frames - done, std::memory_order_relaxed);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CLiveAudio::Fill(uint8_t* out, int bytes)
{
    const uint32_t wanted = uint32_t(bytes) / 4;
    uint32_t given = 0;
    if (!m_playing && m_ring.GetSize() >= std::min(kCushionFrames, m_ring.GetCapacity())) m_playing = true;
    if (m_playing) {
        given = m_ring.Read(out, wanted);
        for (uint32_t i = 0; i < given * 4 && !m_heard; ++i) m_heard = out[i] != 0;
        // Ran dry: counted, and the ring fills to its cushion again.
        if (given < wanted) {
            m_playing = false;
            if (m_heard) m_underruns.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::memset(out + size_t(given) * 4, 0, size_t(wanted - given) * 4);
}

std::string CLiveAudio::DescribeShortfalls() const
{
    const uint32_t underruns = CountUnderruns();
    const uint64_t lateMs = (CountLateFrames() * 1000 + kRate - 1) / kRate;
    std::string line;
    if (underruns != 0)
        line = "the sound device ran dry " + std::to_string(underruns) + (underruns == 1 ? " time" : " times") +
               " (underruns)";
    if (lateMs != 0)
        line += (line.empty() ? "the sound device " : " and ") + std::string("was too late for ") +
                std::to_string(lateMs) + " ms of sound, which it did not play";
    return line;
}

}  // namespace live
