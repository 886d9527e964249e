#include "media/sound/PS2SoundManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/Sound.h"
#include "storage/ResourceManager.h"

CPS2SoundManager* CPS2SoundManager::spInstance = nullptr;

namespace {

// 0.0 to 1.0; a volume that is not a number is silence.
float ClampVolume(float volume)
{
    if (!(volume > 0.0f)) return 0.0f;
    return std::min(volume, 1.0f);
}

}  // namespace

CPS2SoundManager::CPS2SoundManager()
{
    if (spInstance) throw 1u;
    spInstance = this;
    mPlayIDs.reserve(kPoolSize);
    mFree.reserve(200);
    mActive.reserve(kPoolSize);
    mFinished.reserve(kPoolSize);
}

CPS2SoundManager::~CPS2SoundManager()
{
    Uninitialize();
    spInstance = nullptr;
}

int32_t CPS2SoundManager::Initialize(uint32_t)
{
    mbOwnsClient = true;
    if (mbPoolCreated) return 0;
    for (uint32_t i = 0; i < kPoolSize; ++i) {
        std::unique_ptr<SRecord> record(new (std::nothrow) SRecord);
        const int32_t handle = record ? ZOVAL_alloc_handle() : -1;
        if (handle < 0) {
            ZOVAL_shutdown();
            mbOwnsClient = false;
            return 100;
        }
        record->mlHandle = handle;
        record->mName.reserve(kNameRoom);
        mFree.push_back(record.get());
        mRecords.push_back(std::move(record));
    }
    mbPoolCreated = true;
    return 0;
}

void CPS2SoundManager::Uninitialize()
{
    if (mbPoolCreated || !mRecords.empty()) {
        Reclaim();
        for (SRecord* record : mActive) {
            ZOVAL_release_handle(uint32_t(record->mlHandle));
            ReleaseSoundOf(*record);
        }
        for (SRecord* record : mFree) ZOVAL_release_handle(uint32_t(record->mlHandle));
        mActive.clear();
        mFree.clear();
        for (SRecord* record : mFinished) record->mbFinished = false;
        mFinished.clear();
        mPlayIDs.clear();
        mRecords.clear();
        mbPoolCreated = false;
    }
    if (mbOwnsClient) ZOVAL_shutdown();
    mbOwnsClient = false;
}

int32_t CPS2SoundManager::SetOption(const char* name, const char* value)
{
    if (!name) return 0;
    const std::string key = NormalizedKey(name);
    CValue parsed;
    parsed.SetFromText(value ? value : "");
    if (key == "stereo") {
        mbStereo = parsed.AsBool();
    } else if (key == "slowframerate") {
        mbSlowFrameRate = parsed.AsBool();
        ZOVAL_set_send_on_start(mbSlowFrameRate ? 1 : 0);
    }
    return 0;
}

int32_t CPS2SoundManager::GetOption(const char* name, std::string& value)
{
    if (!name) return 1;
    const std::string key = NormalizedKey(name);
    if (key == "stereo") value = mbStereo ? "true" : "false";
    if (key == "slowframerate") value = mbSlowFrameRate ? "true" : "false";
    return 1;
}

namespace {

template <class TTable>
auto PlayIDEntry(TTable& table, uint32_t playId)
{
    return std::lower_bound(table.begin(), table.end(), playId,
                            [](const auto& entry, uint32_t id) { return entry.first < id; });
}

}  // namespace

CPS2SoundManager::SRecord* CPS2SoundManager::Find(int32_t playId) const
{
    const auto it = PlayIDEntry(mPlayIDs, uint32_t(playId));
    return it != mPlayIDs.end() && it->first == uint32_t(playId) ? it->second : nullptr;
}

void CPS2SoundManager::ListPlayID(SRecord* record)
{
    const auto it = PlayIDEntry(mPlayIDs, record->mulPlayID);
    if (it != mPlayIDs.end() && it->first == record->mulPlayID) it->second = record;
    else mPlayIDs.emplace(it, record->mulPlayID, record);
}

void CPS2SoundManager::UnlistPlayID(const SRecord& record)
{
    const auto it = PlayIDEntry(mPlayIDs, record.mulPlayID);
    if (it != mPlayIDs.end() && it->first == record.mulPlayID && it->second == &record) mPlayIDs.erase(it);
}

void CPS2SoundManager::Send(uint32_t playId, uint8_t kind)
{
    CSoundEvent event;
    event.mlPlayID = int32_t(playId);
    event.mucKind = kind;
    SendEvent(event);
}

void CPS2SoundManager::SendEnd(SRecord& record)
{
    if (record.mbEndSent) return;
    record.mbEndSent = true;
    Send(record.mulPlayID, kSoundEventStopped);
}

int32_t CPS2SoundManager::PauseSample(int32_t playId)
{
    SRecord* record = Find(playId);
    if (!record) return 1;
    ZOVAL_stop_sample(uint32_t(record->mlHandle));
    Send(record->mulPlayID, kSoundEventPaused);
    return 0;
}

int32_t CPS2SoundManager::ResumeSample(int32_t playId)
{
    SRecord* record = Find(playId);
    if (!record) return 1;
    if (!record->mbStarted) return PlayLoadedSample(playId, record->mulLoopCount, record->mulPriority);
    ZOVAL_resume_sample(uint32_t(record->mlHandle));
    Send(record->mulPlayID, kSoundEventPlaying);
    return 0;
}

int32_t CPS2SoundManager::StopSample(int32_t playId)
{
    SRecord* record = Find(playId);
    if (!record) return 1;
    if (record->mbStarted) ZOVAL_kill_sample(uint32_t(record->mlHandle));
    Finish(record);
    SendEnd(*record);
    Reclaim();
    return 0;
}

int32_t CPS2SoundManager::StopAllSamples()
{
    // A sink may stop or play samples while it hears of an end: the table is
    // walked over a copy.
    std::vector<SRecord*> inUse;
    inUse.reserve(mPlayIDs.size());
    for (const auto& entry : mPlayIDs) inUse.push_back(entry.second);
    for (SRecord* record : inUse) {
        if (Find(int32_t(record->mulPlayID)) != record) continue;
        ZOVAL_kill_sample(uint32_t(record->mlHandle));
        Finish(record);
        SendEnd(*record);
    }
    ZOVAL_serve();
    Reclaim();
    return 0;
}

int32_t CPS2SoundManager::SetSampleVolume(int32_t playId, float volume)
{
    volume = ClampVolume(volume);
    SRecord* record = Find(playId);
    if (!record) return 1;
    ZOVAL_set_sample_volume(uint32_t(record->mlHandle), volume);
    return 0;
}

float CPS2SoundManager::PanFor(float pan) const
{
    // Not stereo, or a pan that is not a number: the middle.
    if (!mbStereo || std::isnan(pan)) return 0.0f;
    return std::clamp(pan, -1.0f, 1.0f);
}

int32_t CPS2SoundManager::SetSamplePan(int32_t playId, float pan)
{
    pan = PanFor(pan);
    SRecord* record = Find(playId);
    if (!record) return 1;
    ZOVAL_set_sample_pan(uint32_t(record->mlHandle), pan);
    return 0;
}

int32_t CPS2SoundManager::SetSamplePitch(int32_t playId, float pitch)
{
    // Written so that a pitch that is not a number is refused too.
    if (!(pitch >= 0.0625f && pitch <= 4.0f)) return 1;
    SRecord* record = Find(playId);
    if (!record) return 1;
    ZOVAL_set_sample_pitchShift(uint32_t(record->mlHandle), pitch);
    return 0;
}

int32_t CPS2SoundManager::GetSampleStatus(int32_t playId, uint8_t& status)
{
    SRecord* record = Find(playId);
    if (!record) return 1;
    const uint32_t client = ZOVAL_get_sample_status(uint32_t(record->mlHandle));
    if (client == SMP_STOPPED) status = kSoundEventPaused;
    else if (client == SMP_PLAYING || client == 16) status = kSoundEventPlaying;
    else status = kSoundEventStopped;
    return 0;
}

int32_t CPS2SoundManager::DownloadSound(CSound* sound)
{
    if (!sound) return 1;
    if (!sound->GetName()) sound->SetName("");
    const int32_t loaded = ZOVAL_set_sample_file(0, sound->GetData(), sound->GetDataSize(), 65535,
                                                 sound->GetNameText().c_str(), 0, nullptr, 0, 0, 0.0f, 0.0f, 1.0f);
    if (loaded == 0) return 1;
    sound->SetResident(1);
    return 0;
}

bool CPS2SoundManager::IsSoundResident(const char* name) { return name && ZOVAL_is_sample_loaded(name) != 0; }

int32_t CPS2SoundManager::ReleaseSound(const char* name)
{
    if (!name) return 1;
    for (SRecord* record : mActive) {
        if (record->mName != name) continue;
        if (record->mbStarted) ZOVAL_kill_sample(uint32_t(record->mlHandle));
        Finish(record);
    }
    Reclaim();
    return ZOVAL_unload_sample(name);
}

int32_t CPS2SoundManager::ReleaseAllSounds()
{
    StopAllSamples();
    ZOVAL_force_clear_spu_memory();
    return 0;
}

int32_t CPS2SoundManager::LoadSampleByName(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                           float volume, float pan)
{
    return Start(nullptr, name, playId, loopCount, priority, volume, pan, false);
}

int32_t CPS2SoundManager::PlaySampleByName(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                           float volume, float pan)
{
    return Start(nullptr, name, playId, loopCount, priority, volume, pan, true);
}

int32_t CPS2SoundManager::LoadSample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                     float volume, float pan)
{
    if (!sound) return 1;
    return Start(sound, nullptr, playId, loopCount, priority, volume, pan, false);
}

int32_t CPS2SoundManager::PlaySample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                     float volume, float pan)
{
    if (!sound) return 1;
    return Start(sound, nullptr, playId, loopCount, priority, volume, pan, true);
}

int32_t CPS2SoundManager::Start(CSound* sound, const char* name, int32_t& playId, uint32_t loopCount,
                                uint32_t priority, float volume, float pan, bool play)
{
    if (!sound && !name) return 1;
    volume = ClampVolume(volume);
    pan = PanFor(pan);
    Reclaim();
    SRecord* record = TakeFreeRecord(priority);
    if (!record) return 1;
    if (sound) sound->AddRef();
    record->mulPriority = priority;
    record->mulPlayID = mulNextPlayID++;
    record->mulLoopCount = loopCount;
    record->mbStarted = false;
    record->mbEndSent = false;
    record->mpSound = sound;
    // Assigned in place, so the record's buffer is used again.
    if (sound)
        record->mName = sound->GetNameText();
    else
        record->mName = name;
    mActive.push_back(record);
    mbActiveUnsorted = true;
    const int32_t set = ZOVAL_set_sample_file(uint32_t(record->mlHandle), sound ? sound->GetData() : nullptr,
                                              sound ? sound->GetDataSize() : 0, priority, record->mName.c_str(),
                                              loopCount, OnSampleEnd, play ? 1 : 0, 1, volume, pan, 1.0f);
    if (set == 0) {
        // Nobody holds this play ID: no event for it.
        record->mbEndSent = true;
        Finish(record);
        return 1;
    }
    ListPlayID(record);
    playId = int32_t(record->mulPlayID);
    if (play) {
        record->mbStarted = true;
        Send(record->mulPlayID, kSoundEventPlaying);
    }
    return 0;
}

CPS2SoundManager::SRecord* CPS2SoundManager::TakeFreeRecord(uint32_t priority)
{
    if (!mFree.empty()) {
        SRecord* record = mFree.back();
        mFree.pop_back();
        return record;
    }
    Log(kLogWarning, "PS2 Sound Manager: Out of free samples.");
    if (priority == 0) return nullptr;
    if (mbActiveUnsorted) {
        // Highest priority first, equal ones keeping their order: an
        // insertion sort in place (the pool is small, and std::stable_sort
        // takes a buffer from the heap).
        for (size_t i = 1; i < mActive.size(); ++i) {
            SRecord* const record = mActive[i];
            size_t j = i;
            for (; j > 0 && mActive[j - 1]->mulPriority < record->mulPriority; --j) mActive[j] = mActive[j - 1];
            mActive[j] = record;
        }
        mbActiveUnsorted = false;
    }
    const auto victim = std::find_if(mActive.begin(), mActive.end(),
                                     [&](const SRecord* r) { return r->mulPriority < priority; });
    if (victim == mActive.end()) return nullptr;
    SRecord* record = *victim;
    SendEnd(*record);
    // A sink may have stopped it meanwhile and the reclaim pass given it
    // back: then it is taken from the free records.
    const auto spare = std::find(mFree.begin(), mFree.end(), record);
    if (spare != mFree.end()) {
        mFree.erase(spare);
        return record;
    }
    Unfinish(record);
    Retire(*record);
    return record;
}

void CPS2SoundManager::RemoveActive(SRecord* record)
{
    const auto it = std::find(mActive.begin(), mActive.end(), record);
    if (it != mActive.end()) mActive.erase(it);
}

void CPS2SoundManager::ReleaseSoundOf(SRecord& record)
{
    CSound* sound = record.mpSound;
    record.mpSound = nullptr;
    if (!sound) return;
    CResource* resource = sound;
    if (CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr")) manager->ReleaseResource(resource);
    else sound->DecRef();
}

void CPS2SoundManager::Retire(SRecord& record)
{
    RemoveActive(&record);
    UnlistPlayID(record);
    ZOVAL_kill_sample(uint32_t(record.mlHandle));
    ReleaseSoundOf(record);
    record.mulPriority = 0;
    record.mulPlayID = 0;
    record.mulLoopCount = 1;
    record.mbStarted = false;
    record.mbEndSent = false;
    record.mName.clear();
}

void CPS2SoundManager::Finish(SRecord* record)
{
    if (record->mbFinished) return;
    record->mbFinished = true;
    mFinished.push_back(record);
}

bool CPS2SoundManager::Unfinish(SRecord* record)
{
    if (!record->mbFinished) return false;
    record->mbFinished = false;
    mFinished.erase(std::find(mFinished.begin(), mFinished.end(), record));
    return true;
}

void CPS2SoundManager::Reclaim()
{
    if (mFinished.empty() || mbReclaiming) return;
    mbReclaiming = true;
    // Sinks hearing of an end may finish more samples: the pass goes on
    // until none is left.
    while (!mFinished.empty()) {
        SRecord* record = *std::min_element(mFinished.begin(), mFinished.end(), std::less<SRecord*>());
        SendEnd(*record);
        if (!Unfinish(record)) continue;
        Retire(*record);
        mFree.push_back(record);
    }
    mbReclaiming = false;
}

int32_t CPS2SoundManager::PlayLoadedSample(int32_t playId, uint32_t loopCount, uint32_t priority)
{
    Reclaim();
    SRecord* record = Find(playId);
    if (!record) return 1;
    record->mulPriority = priority;
    record->mulLoopCount = loopCount;
    mbActiveUnsorted = true;
    ZOVAL_set_sample_auto_end(uint32_t(record->mlHandle), loopCount);
    ZOVAL_start_sample(uint32_t(record->mlHandle));
    record->mbStarted = true;
    Send(record->mulPlayID, kSoundEventPlaying);
    return 0;
}

int32_t CPS2SoundManager::OnSampleEnd(uint32_t handle)
{
    CPS2SoundManager* self = spInstance;
    if (!self) return 0;
    for (SRecord* record : self->mActive) {
        if (uint32_t(record->mlHandle) == handle) {
            self->Finish(record);
            break;
        }
    }
    return 0;
}

int32_t CPS2SoundManager::Init(CTaskManager* taskManager)
{
    mpTaskManager = taskManager;
    return 0;
}

int32_t CPS2SoundManager::Execute(float, float)
{
    ZOVAL_serve();
    Reclaim();
    return 0;
}

int32_t CPS2SoundManager::Shutdown()
{
    mpTaskManager = nullptr;
    return 0;
}

void CPS2SoundManager::ProfileSPU(uint32_t level) { ZOVAL_profile_spu(level); }

int32_t CPS2SoundManager::SoundTest(uint32_t test) { return ZOVAL_sound_test(test); }
