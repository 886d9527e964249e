#include "platform/live/LiveAudio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace live {

namespace {
void FillFromDevice(void* self, Uint8* out, int bytes) { static_cast<CLiveAudio*>(self)->Fill(out, bytes); }
}  // namespace

CLiveAudio::CLiveAudio() = default;

bool CLiveAudio::Open(std::string& error)
{
    Close();
    m_ring.resize(size_t(kQueueFrames) * 2);
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_read = m_count = 0;
        m_playing = m_closing = m_stalled = m_heard = false;
    }
    m_underruns = 0;
    m_dropped = 0;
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
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CLiveAudio::Close()
{
    if (m_device == 0) return;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_closing = true;
    }
    m_room.notify_all();
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void CLiveAudio::Push(const int16_t* stereo, uint32_t frames)
{
    std::unique_lock<std::mutex> lock(m_mu);
    if (m_device == 0 || m_closing) return;
    if (frames > kQueueFrames) frames = kQueueFrames;
    if (m_count + frames > kQueueFrames &&
        (m_stalled || !m_room.wait_for(lock, std::chrono::milliseconds(kMaxPushWaitMs),
                                       [&] { return m_closing || m_count + frames <= kQueueFrames; }))) {
        m_stalled = true;
        m_dropped += frames;
        return;
    }
    if (m_closing) return;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t at = (m_read + m_count + i) % kQueueFrames;
        m_ring[size_t(at) * 2] = stereo[size_t(i) * 2];
        m_ring[size_t(at) * 2 + 1] = stereo[size_t(i) * 2 + 1];
    }
    m_count += frames;
    if (m_count >= kCushionFrames) m_playing = true;
}

void CLiveAudio::Fill(uint8_t* out, int bytes)
{
    const uint32_t wanted = uint32_t(bytes) / 4;
    uint32_t given = 0;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_playing) {
            given = std::min(wanted, m_count);
            for (uint32_t i = 0; i < given; ++i) {
                const uint32_t at = (m_read + i) % kQueueFrames;
                m_heard = m_heard || m_ring[size_t(at) * 2] != 0 || m_ring[size_t(at) * 2 + 1] != 0;
                std::memcpy(out + size_t(i) * 4, &m_ring[size_t(at) * 2], 4);
            }
            m_read = (m_read + given) % kQueueFrames;
            m_count -= given;
            if (given > 0) m_stalled = false;
            // Ran dry: counted, and the queue fills to its cushion again.
            if (given < wanted) {
                m_playing = false;
                if (m_heard) ++m_underruns;
            }
        }
    }
    if (given > 0) m_room.notify_all();
    std::memset(out + size_t(given) * 4, 0, size_t(wanted - given) * 4);
}

}  // namespace live
