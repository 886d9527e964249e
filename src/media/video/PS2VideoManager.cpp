#include "media/video/PS2VideoManager.h"

#include <algorithm>
#include <cstring>

#include "core/ClassManager.h"
#include "core/FileExists.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "media/sound/ConfigSetting.h"
#include "media/video/PS2MpegPlayer.h"
#include "platform/host/ShownText.h"
#include "platform/kernel/EeKernel.h"
#include "storage/CDIndex.h"

namespace {

CPS2VideoManager* spLive = nullptr;
constexpr const char* kDefaultMovie = "DEFAULT.PSS";

}  // namespace

CPS2VideoManager::CPS2VideoManager()
{
    if (spLive) throw 1u;
    spLive = this;
    ReadDirectories();
    mpPlayer = CPS2MpegPlayer::GetInstance();
}

CPS2VideoManager::~CPS2VideoManager()
{
    if (spLive == this) spLive = nullptr;
}

void CPS2VideoManager::ReadDirectories()
{
    mDirectories.clear();
    const std::string gameDir = ReadGameDirectory();
    std::string list;
    if (!ReadConfigSetting("Video", "VideoDirs", list)) return;
    CValueList entries;
    entries.Split(list, ';', 1, 0);
    for (uint32_t i = 0; i < entries.GetCount(); ++i) {
        std::string directory = entries.GetAt(i).ToString();
        NormalizeKey(directory);
        if (directory.empty()) continue;
        if (directory[0] == '$') directory = gameDir + directory.substr(1);
        if (directory.back() != '\\') directory += '\\';
        mDirectories.push_back(directory);
    }
}

int32_t CPS2VideoManager::Initialize()
{
    mState = SPlayState{};
    return 0;
}

// The disc index names its files with '/' between directories.
std::string CPS2VideoManager::DiscName(const char* path)
{
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool CPS2VideoManager::FindMovie(const char* name, char (&path)[kPathBytes])
{
    const uint8_t medium = GetStorageMedium();
    const bool disc = medium == kMediumCD || medium == kMediumDVD;
    for (const char* wanted : {name, kDefaultMovie}) {
        for (const std::string& directory : mDirectories) {
            std::string candidate = directory + wanted;
            if (!FileExists(disc ? DiscName(candidate.c_str()) : candidate)) continue;
            // The buffer holds the path and its terminator; a longer one is
            // refused rather than cut.
            if (candidate.size() >= kPathBytes) {
                Log(kLogError, "Video path too long: \"%s\"", host::CShownText(candidate).c_str());
                return false;
            }
            MakeUpper(candidate);
            std::memcpy(path, candidate.c_str(), candidate.size() + 1);
            if (wanted != name)
                Log(kLogWarning, "Movie \"%s\" is not in the video directories; playing \"%s\" in its place.",
                    host::CShownText(name).c_str(), kDefaultMovie);
            return true;
        }
    }
    return false;
}

int32_t CPS2VideoManager::OpenMovie(const char* path, bool& requestEnd)
{
    switch (GetStorageMedium()) {
    case kMediumHost: {
        const std::string hostPath = std::string("host:") + path;
        if (mpPlayer->OpenFile(hostPath.c_str()) == 0) return 0;
        requestEnd = true;
        return 1;
    }
    case kMediumCD:
    case kMediumDVD: {
        uint32_t sector = 0, length = 0;
        if (FindCDFile(DiscName(path), sector, length) != 0) return 1;
        if (mpPlayer->OpenSector(sector, length, path) == 0) return 0;
        requestEnd = true;
        return 1;
    }
    default:
        return 1;
    }
}

int32_t CPS2VideoManager::Load(const char* name, float volume, bool& requestEnd)
{
    CompletePendingEnd();
    if (!mState.mbIdle || !name) return 1;
    char path[kPathBytes];
    if (!FindMovie(name, path)) return 1;
    if (OpenMovie(path, requestEnd) != 0) return 1;
    mpPlayer->SetVolume(volume);
    mState = SPlayState{0, 0, 0, volume};
    return 0;
}

int32_t CPS2VideoManager::LoadVideo(const char* name, float volume)
{
    bool requestEnd = false;
    return Load(name, volume, requestEnd);
}

int32_t CPS2VideoManager::PlayVideo(const char* name, float volume)
{
    bool requestEnd = false;
    if (Load(name, volume, requestEnd) != 0) {
        if (requestEnd) mState.mbEndRequested = 1;
        return 1;
    }
    return Start(volume);
}

int32_t CPS2VideoManager::Start(float volume)
{
    mpPlayer->SetVolume(volume);
    SetRendering(false);
    if (mpPlayer->Play() != 0) {
        LogInfo("ERROR:  mpMpegPlayer->Play() Failed!\n");
        mState.mbEndRequested = 1;
        return 1;
    }
    mState = SPlayState{0, 0, 1, volume};
    Send(CVideoEvent::kStarted);
    return 0;
}

int32_t CPS2VideoManager::PlayLoadedVideo(float volume)
{
    CompletePendingEnd();
    if (mState.mbIdle || !mpPlayer) return 1;
    return Start(volume);
}

int32_t CPS2VideoManager::PauseVideo()
{
    LogInfo("UNIMPLEMENTED:  CPS2VideoManager::Pause\n");
    return 0;
}

int32_t CPS2VideoManager::ResumeVideo()
{
    LogInfo("UNIMPLEMENTED:  CPS2VideoManager::Resume\n");
    return 0;
}

int32_t CPS2VideoManager::StopVideo()
{
    CompletePendingEnd();
    if (mState.mbIdle || !mpPlayer) return 1;
    if (mState.mbPlaying) mpPlayer->Stop();
    mState.mbEndRequested = 1;
    CompletePendingEnd();
    return 0;
}

int32_t CPS2VideoManager::SetVolume(float volume)
{
    if (!(volume >= 0.0f && volume <= 1.0f)) return 1;
    return mpPlayer->SetVolume(volume) != 0 ? 1 : 0;
}

int32_t CPS2VideoManager::Execute(float, float)
{
    CompletePendingEnd();
    if (mState.mbPlaying) mpPlayer->RunPlayLoop();
    return 0;
}

void CPS2VideoManager::RequestEndOfLive()
{
    if (spLive) spLive->mState.mbEndRequested = 1;
}

void CPS2VideoManager::CompletePendingEnd()
{
    if (!mState.mbEndRequested) return;
    ee::FlushCache(0);
    mState = SPlayState{};
    SetRendering(true);
    Send(CVideoEvent::kEnded);
}

void CPS2VideoManager::SetRendering(bool on)
{
    if (CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine")) engine->SetRenderingEnabled(on);
    if (CTaskManager* tasks = FindNamedObject<CTaskManager>("TaskMgr")) {
        if (on) tasks->ResumeTask("3D-Engine");
        else tasks->SuspendTask("3D-Engine");
    }
    mbRendering = on;
}

void CPS2VideoManager::Send(uint8_t kind)
{
    CVideoEvent event;
    event.mucKind = kind;
    SendEvent(event);
}
