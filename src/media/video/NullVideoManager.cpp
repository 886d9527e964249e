#include "media/video/NullVideoManager.h"

void CNullVideoManager::Send(uint8_t kind)
{
    CVideoEvent event;
    event.mucKind = kind;
    SendEvent(event);
}

int32_t CNullVideoManager::PlayVideo(const char*, float volume)
{
    return PlayLoadedVideo(volume);
}

int32_t CNullVideoManager::PlayLoadedVideo(float)
{
    Send(CVideoEvent::kStarted);
    Send(CVideoEvent::kEnded);
    return 0;
}

int32_t CNullVideoManager::PauseVideo()
{
    Send(CVideoEvent::kPaused);
    return 0;
}

int32_t CNullVideoManager::ResumeVideo()
{
    Send(CVideoEvent::kStarted);
    return 0;
}

int32_t CNullVideoManager::StopVideo()
{
    Send(CVideoEvent::kEnded);
    return 0;
}
