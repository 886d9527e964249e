// The audio client's stream channels: opens, control, play IDs, stream
// directories and the stream-end notice.
#include <cstdio>
#include <cstring>

#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/SdRemote.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/sif/SifCmd.h"
#include "platform/sound/LibSdr.h"

namespace {

constexpr uint32_t kPlayIdWrap = 0x800000;
// Only the first 32 bytes of a name reach the module: a longer name would
// arrive without its terminator.
constexpr size_t kNameBytesSent = 32;

uint32_t ChannelCommand(uint32_t command, uint32_t channel)
{
    return command | (channel & 0xF);
}

}  // namespace

bool ZOVAudio::StreamVolumeWord(uint32_t channel, float volume, uint32_t& word) const
{
    if (channel >= kZovalStreamChannels || !(volume >= 0.0f && volume <= 1.0f)) return false;
    const uint32_t v = uint32_t(16383.0 * double(volume));
    if (v >= 0x4000) return false;
    word = v << 16 | v;
    return true;
}

int32_t ZOVAudio::OpenStreamFile(const char* name, uint32_t channel, uint32_t playId, uint32_t loopCount,
                                 PFNStreamEndCallback callback, uint8_t start, uint32_t byteOffset, float volume)
{
    uint32_t word = 0;
    if (!StreamVolumeWord(channel, volume, word)) return -1;
    SetStreamEndCallback(callback);
    if (!name || std::strlen(name) >= kNameBytesSent) return -1;
    char* buffer = mcStreamName[channel];
    std::memset(buffer, 0, kZovalStreamNameBytes);
    std::strcpy(buffer, name);
    if (audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamOpenFast, channel),
                                     reinterpret_cast<uintptr_t>(buffer), byteOffset, playId, word, loopCount,
                                     start) != 0)
        return -1;
    mulStreamOpen[channel] = 1;
    return int32_t(channel);
}

int32_t ZOVAudio::OpenStreamSectors(uint32_t firstSector, uint32_t fileSize, uint32_t channel, uint32_t playId,
                                    uint32_t loopCount, PFNStreamEndCallback callback, uint8_t start,
                                    uint32_t byteOffset, float volume)
{
    uint32_t word = 0;
    if (!StreamVolumeWord(channel, volume, word)) return -1;
    SetStreamEndCallback(callback);
    if (audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamOpenDirectFast, channel), firstSector,
                                     fileSize, byteOffset, playId, word, loopCount, start, 0) != 0)
        return -1;
    mulStreamOpen[channel] = 1;
    return int32_t(channel);
}

void ZOVAudio::CloseStream(uint32_t channel)
{
    if (channel >= kZovalStreamChannels) return;
    audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamClose, channel));
    mulStreamOpen[channel] = 0;
}

void ZOVAudio::StartStream(uint32_t channel)
{
    if (channel >= kZovalStreamChannels || mulStreamOpen[channel] != 1) return;
    audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamStart, channel));
}

int32_t ZOVAudio::PauseStream(uint32_t channel)
{
    return audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamPause, channel));
}

int32_t ZOVAudio::ResumeStream(uint32_t channel)
{
    return audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamResume, channel));
}

void ZOVAudio::SetStreamVolume(uint32_t channel, float volume)
{
    uint32_t word = 0;
    if (!StreamVolumeWord(channel, volume, word)) return;
    if (mucDebugLevel > 0) std::printf("ZOVAL_set_stream_volume, %f (0x%08x)\n", double(volume), word);
    audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamSetVolume, channel), word);
}

void ZOVAudio::SetStreamLoopCount(uint32_t channel, uint32_t count)
{
    if (channel >= kZovalStreamChannels) return;
    audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdStreamSetLoopCount, channel), count);
}

uint32_t ZOVAudio::NextPlayId(uint32_t channel)
{
    if (channel >= kZovalStreamChannels) return 0;
    const uint32_t id = mulPlayIdCounter;
    mulPlayIdCounter = id + 1 >= kPlayIdWrap ? 0 : id + 1;
    return id;
}

int32_t ZOVAudio::IsStreamReady(uint32_t channel)
{
    const int32_t reply = audioclient::CallAudioModule(ChannelCommand(zovaudio::kCmdIsStreamReady, channel));
    if (mucDebugLevel > 0) std::printf("STATUS OF STREAM:%d: READY?:%d\n", int(channel), int(reply));
    return reply;
}

int32_t ZOVAudio::AddStreamDir(const char* path)
{
    if (!path) return 1;
    return audioclient::CallAudioModule(zovaudio::kCmdAddStreamPath, reinterpret_cast<uintptr_t>(path)) != 0 ? 1 : 0;
}

// Under the interrupts-off lock that the notice's handler holds while it
// reads the callback.
void ZOVAudio::SetStreamEndCallback(PFNStreamEndCallback callback)
{
    SifLockEeInterrupts();
    mpfnStreamEnd = callback;
    SifUnlockEeInterrupts();
}

void ZOVAudio::StreamEndHandler(void* packet, void* data)
{
    SifLockEeInterrupts();
    uint32_t word = 0;
    std::memcpy(&word, static_cast<const uint8_t*>(packet) + offsetof(SifCmdHeader, opt), sizeof word);
    *static_cast<uint32_t*>(data) = word;
    if (spInstance && spInstance->mpfnStreamEnd) spInstance->mpfnStreamEnd(word);
    SifUnlockEeInterrupts();
}

void ZOVAudio::SetStreamVoiceEnvelopes()
{
    for (uint32_t core = 0; core < 2; ++core)
        for (uint32_t voice : {22u, 23u}) {
            using namespace audioclient;
            sceSdRemote(kSdWait, kSdSetParam, VoiceRegisterCode(core, voice, kEnvelope1), core == 0 ? 0x03AF : 0x2CAF);
            sceSdRemote(kSdWait, kSdSetParam, VoiceRegisterCode(core, voice, kEnvelope2), 0x5FE1);
        }
}

int32_t ZOVAL_open_stream_file(const char* name, uint32_t channel, uint32_t playId, uint32_t loopCount,
                               PFNStreamEndCallback callback, uint8_t start, uint32_t byteOffset, float volume)
{
    return gZOVAudio.OpenStreamFile(name, channel, playId, loopCount, callback, start, byteOffset, volume);
}

int32_t ZOVAL_open_stream_sectors(uint32_t firstSector, uint32_t fileSize, uint32_t channel, uint32_t playId,
                                  uint32_t loopCount, PFNStreamEndCallback callback, uint8_t start,
                                  uint32_t byteOffset, float volume)
{
    return gZOVAudio.OpenStreamSectors(firstSector, fileSize, channel, playId, loopCount, callback, start, byteOffset,
                                       volume);
}

void ZOVAL_close_stream(uint32_t channel) { gZOVAudio.CloseStream(channel); }
void ZOVAL_start_stream(uint32_t channel) { gZOVAudio.StartStream(channel); }
int32_t ZOVAL_pause_stream(uint32_t channel) { return gZOVAudio.PauseStream(channel); }
int32_t ZOVAL_resume_stream(uint32_t channel) { return gZOVAudio.ResumeStream(channel); }
void ZOVAL_set_stream_volume(uint32_t channel, float volume) { gZOVAudio.SetStreamVolume(channel, volume); }
void ZOVAL_set_stream_loop_count(uint32_t channel, uint32_t count) { gZOVAudio.SetStreamLoopCount(channel, count); }
uint32_t ZOVAL_next_play_id(uint32_t channel) { return gZOVAudio.NextPlayId(channel); }
int32_t ZOVAL_is_stream_ready(uint32_t channel) { return gZOVAudio.IsStreamReady(channel); }
int32_t ZOVAL_add_stream_dir(const char* path) { return gZOVAudio.AddStreamDir(path); }
