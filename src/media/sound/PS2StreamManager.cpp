#include "media/sound/PS2StreamManager.h"

#include <cstring>

#include "core/Application.h"
#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/PS2Timer.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/ConfigSetting.h"
#include "platform/host/ShownText.h"
#include "storage/CDIndex.h"
#include "storage/FileProblem.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"
#include "storage/Storage.h"

CPS2StreamManager* CPS2StreamManager::spInstance = nullptr;

namespace {

bool ValidVolume(float volume) { return volume >= 0.0f && volume <= 1.0f; }  // false for NaN

// The least a stream's header takes: a VBX file's 128 bytes, a VAG file's 48.
constexpr uint32_t kVbxHeaderBytes = 128;
constexpr uint32_t kVagHeaderBytes = 48;

}  // namespace

bool CPS2StreamManager::IsPlayableStreamItem(CPackage& package, const std::string& item, uint32_t length)
{
    if (length == 0) {
        Log(kLogError, "Stream item %s cannot be played: it is empty.", host::CShownText(DescribePackItem(item,
            &package)).c_str());
        return false;
    }
    CStorage* storage = nullptr;
    if (package.OpenItem(item, storage) != 0 || !storage) {
        Log(kLogError, "Stream item %s could not be opened.", host::CShownText(DescribePackItem(item,
            &package)).c_str());
        return false;
    }
    char magic[4] = {};
    uint32_t count = sizeof(magic);
    const uint32_t size = storage->GetSize();
    const bool read = storage->SeekToStart() == 0 && storage->Read(magic, count) == 0 && count == sizeof(magic);
    package.CloseItem(storage);
    const bool vbx = read && std::memcmp(magic, "VBMX", 4) == 0;
    const bool vag = read && std::memcmp(magic, "VAGp", 4) == 0;
    const char* wrong = nullptr;
    if (!vbx && !vag) wrong = "its header is neither a VBX nor a VAG file's";
    else if (size < (vbx ? kVbxHeaderBytes : kVagHeaderBytes)) wrong = "it ends inside its header";
    if (!wrong) return true;
    Log(kLogError, "Stream item %s cannot be played: %s.", host::CShownText(DescribePackItem(item, &package)).c_str(),
        wrong);
    return false;
}

CPS2StreamManager::CPS2StreamManager()
{
    if (spInstance) throw 1u;
    spInstance = this;
    mFileName.reserve(kMaxPathLength + 5);
    for (uint32_t c = 0; c < kChannels; ++c) {
        Reset(mChannels[c]);
        mChannels[c].mulChannel = c;
    }
    ReadDirectories();
}

CPS2StreamManager::~CPS2StreamManager()
{
    Uninitialize();
    spInstance = nullptr;
}

void CPS2StreamManager::Reset(SChannel& channel)
{
    channel.mbEnded = false;
    channel.mlHandle = 0;
    channel.mulPlayID = 0;
    channel.mbIdle = true;
    channel.mbPlaying = false;
    channel.mbStopRequested = false;
    channel.mulLoopCount = 1;
    channel.mfVolume = 0.0f;
}

void CPS2StreamManager::ReadDirectories()
{
    mDirectories.clear();
    const std::string gameDir = ReadGameDirectory();
    std::string list;
    if (!ReadConfigSetting("streaming", "StreamDirs", list)) return;
    size_t at = 0;
    while (at <= list.size()) {
        const size_t end = std::min(list.find(';', at), list.size());
        std::string directory = NormalizedKey(list.substr(at, end - at));
        at = end + 1;
        if (!directory.empty() && directory[0] == '$') directory = gameDir + directory.substr(1);
        if (directory.empty()) continue;
        if (directory.back() != '\\') directory += '\\';
        mDirectories.push_back(directory);
    }
}

int32_t CPS2StreamManager::Initialize(uint32_t)
{
    for (SChannel& channel : mChannels) Reset(channel);
    ReadDirectories();
    const uint8_t medium = GetStorageMedium();
    if (medium == kMediumHost) {
        for (const std::string& directory : mDirectories)
            if (ZOVAL_add_stream_dir(("host0:" + directory).c_str()) != 0) return 1;
    } else if (medium == kMediumCD || medium == kMediumDVD) {
        FindStreamPackage();
    }
    return 0;
}

void CPS2StreamManager::FindStreamPackage()
{
    mpStreamPackage = nullptr;
    mulPackageSector = 0;
    std::string name;
    if (!ReadConfigSetting("streaming", "streampackages", name) || name.empty()) return;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return;
    CResPackageRecord* record = manager->FindPackage(name);
    if (!record || !record->pPackage) record = manager->FindPackage("streams");
    if (!record || !record->pPackage) return;
    uint32_t sector = 0, length = 0;
    if (FindCDFile(record->fileName, sector, length) != 0) return;
    mpStreamPackage = record->pPackage;
    mulPackageSector = sector;
}

int32_t CPS2StreamManager::SetOption(const char* name, const char* value)
{
    if (!name) return 0;
    const std::string key = NormalizedKey(name);
    CValue parsed;
    parsed.SetFromText(value ? value : "");
    if (key == "stereo") mbStereo = parsed.AsBool();
    else if (key == "synchronous") mbSynchronous = parsed.AsBool();
    return 0;
}

int32_t CPS2StreamManager::GetOption(const char* name, std::string& value)
{
    if (!name) return 1;
    const std::string key = NormalizedKey(name);
    if (key == "stereo") value = mbStereo ? "true" : "false";
    if (key == "synchronous") value = mbSynchronous ? "true" : "false";
    return 1;
}

void CPS2StreamManager::OnStreamEnd(uint32_t notice)
{
    CPS2StreamManager* self = spInstance;
    if (!self) return;
    SChannel& channel = self->mChannels[notice & 1];
    if (notice >> 1 == channel.mulPlayID.load()) channel.mbEnded = true;
}

void CPS2StreamManager::Update()
{
    bool noted[kChannels] = {};
    bool any = false;
    for (SChannel& channel : mChannels) {
        if (!channel.mbEnded.exchange(false)) continue;
        noted[channel.mulChannel] = !channel.mbStopRequested;
        any = true;
        Reset(channel);
    }
    if (!any) return;
    for (uint32_t c = 0; c < kChannels; ++c)
        if (noted[c]) Send(c, kSoundEventStopped);
}

void CPS2StreamManager::Send(uint32_t channel, uint8_t kind)
{
    CStreamEvent event;
    event.mlChannel = int32_t(channel);
    event.mucKind = kind;
    SendEvent(event);
}

bool CPS2StreamManager::CheckChannel(uint32_t channel)
{
    Update();
    return channel < kChannels && !mChannels[channel].mbIdle;
}

int32_t CPS2StreamManager::LoadStream(const char* name, uint32_t channel, uint32_t loopCount, float volume)
{
    return Open(name, channel, loopCount, volume, false);
}

int32_t CPS2StreamManager::PlayStream(const char* name, uint32_t channel, uint32_t loopCount, float volume)
{
    return Open(name, channel, loopCount, volume, true);
}

int32_t CPS2StreamManager::Open(const char* name, uint32_t channel, uint32_t loopCount, float volume, bool play)
{
    if (!ValidVolume(volume)) return 1;
    Update();
    if (channel >= kChannels || !mChannels[channel].mbIdle || !name) return 1;
    SChannel& record = mChannels[channel];
    // The file's name is built in storage kept from stream to stream (a
    // mission opens its dialogue streams in play).
    std::string& file = mFileName;
    GetPathFileTitleInto(name, file);
    if (file.empty()) return 1;
    file += ".VBX";
    const uint32_t playId = ZOVAL_next_play_id(0);
    record.mulPlayID = playId;
    int32_t handle = -1;
    const uint8_t medium = GetStorageMedium();
    if (medium == kMediumHost) {
        handle = ZOVAL_open_stream_file(file.c_str(), channel, playId, loopCount, OnStreamEnd, play ? 1 : 0, 0, volume);
    } else if (medium == kMediumCD || medium == kMediumDVD) {
        uint32_t sector = 0, size = 0;
        if (mpStreamPackage) {
            CPackageItemInfo info;
            if (mpStreamPackage->GetItemInfo(file, info) != 0) return 1;
            if (!IsPlayableStreamItem(*mpStreamPackage, file, info.length)) return 1;
            sector = mulPackageSector + info.block;
            size = info.length;
        } else {
            MakeUpper(file);
            if (FindCDFile(file, sector, size) != 0) return 1;
        }
        handle = ZOVAL_open_stream_sectors(sector, size, channel, playId, loopCount, OnStreamEnd, play ? 1 : 0, 0,
                                           volume);
    }
    if (handle < 0) return 1;
    record.mlHandle = handle;
    record.mbIdle = false;
    record.mbPlaying = play;
    record.mbStopRequested = false;
    record.mulLoopCount = loopCount;
    record.mfVolume = volume;
    if (play) {
        Send(channel, kSoundEventPlaying);
    } else if (mbSynchronous) {
        CPS2Timer stopwatch;
        stopwatch.Start();
        while (ZOVAL_is_stream_ready(channel) == 0 && stopwatch.GetElapsedMs() < kReadyWaitMs) {
        }
    }
    return 0;
}

int32_t CPS2StreamManager::PlayLoadedStream(uint32_t channel, uint32_t loopCount, float volume)
{
    if (!ValidVolume(volume)) return 1;
    if (!CheckChannel(channel)) return 1;
    SChannel& record = mChannels[channel];
    const uint32_t handle = uint32_t(record.mlHandle);
    ZOVAL_set_stream_volume(handle, volume);
    ZOVAL_set_stream_loop_count(handle, loopCount);
    ZOVAL_start_stream(handle);
    record.mbPlaying = true;
    record.mbStopRequested = false;
    record.mulLoopCount = loopCount;
    record.mfVolume = volume;
    Send(channel, kSoundEventPlaying);
    return 0;
}

int32_t CPS2StreamManager::PauseStream(uint32_t channel)
{
    if (!CheckChannel(channel)) return 1;
    ZOVAL_pause_stream(uint32_t(mChannels[channel].mlHandle));
    Send(channel, kSoundEventPaused);
    return 0;
}

int32_t CPS2StreamManager::ResumeStream(uint32_t channel)
{
    if (!CheckChannel(channel)) return 1;
    SChannel& record = mChannels[channel];
    if (!record.mbPlaying) return PlayLoadedStream(channel, record.mulLoopCount, record.mfVolume);
    ZOVAL_resume_stream(uint32_t(record.mlHandle));
    Send(channel, kSoundEventPlaying);
    return 0;
}

int32_t CPS2StreamManager::StopStream(uint32_t channel)
{
    if (!CheckChannel(channel)) return 1;
    SChannel& record = mChannels[channel];
    // A loaded stream that never started stays open on the module.
    if (record.mbPlaying) ZOVAL_close_stream(uint32_t(record.mlHandle));
    // The play ID is kept so that the module's late end notice of this
    // stream is recognised and sends nothing more.
    const uint32_t playId = record.mulPlayID;
    Reset(record);
    record.mulPlayID = playId;
    record.mbStopRequested = true;
    Send(channel, kSoundEventStopped);
    return 0;
}

int32_t CPS2StreamManager::StopAllStreams()
{
    Update();
    for (uint32_t c = 0; c < kChannels; ++c)
        if (!mChannels[c].mbIdle) StopStream(c);
    return 0;
}

int32_t CPS2StreamManager::SetStreamVolume(uint32_t channel, float volume)
{
    if (!ValidVolume(volume)) return 1;
    if (!CheckChannel(channel)) return 1;
    mChannels[channel].mfVolume = volume;
    ZOVAL_set_stream_volume(uint32_t(mChannels[channel].mlHandle), volume);
    return 0;
}
