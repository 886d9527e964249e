#include "media/sound/Adapted3DSoundManager.h"

#include <cmath>
#include <new>
#include <vector>

#include "core/ClassManager.h"
#include "core/TaskManager.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/Camera.h"
#include "god/GameObject.h"
#include "media/sound/Sound.h"
#include "motion/CameraMan.h"
#include "storage/ResourceManager.h"

namespace {

// Above this attenuated volume a sample is heard and holds a voice.
constexpr float kAudible = 0.01f;

}  // namespace

CAdapted3DSoundManager::CAdapted3DSoundManager()
    : mObjects(300), mPlayIDs(300)
{
    mObjects.max_load_factor(2.0f);
    mPlayIDs.max_load_factor(2.0f);
    mReal.reserve(64);
    mFrameListeners.reserve(4);
}

CAdapted3DSoundManager::~CAdapted3DSoundManager()
{
    Uninitialize();
    for (auto& entry : mPlayIDs) ReleaseSoundOf(*entry.second);
}

void CAdapted3DSoundManager::SetSoundManager(C2DSoundManager* manager)
{
    mp2D = manager;
    mp2DTask = dynamic_cast<CTask*>(manager);
}

// --- The 2D operations ---

int32_t CAdapted3DSoundManager::Initialize(uint32_t)
{
    if (!mp2D) return 1;
    if (const int32_t result = mp2D->Initialize(0)) return result;
    mp2D->AddSink(this);
    mbShutDown = false;
    return 0;
}

void CAdapted3DSoundManager::Uninitialize()
{
    mbShutDown = true;
    if (!mp2D) return;
    mp2D->Uninitialize();
    mp2D->RemoveSink(this);
}

void CAdapted3DSoundManager::Update()
{
    if (mp2D) mp2D->Update();
}

void CAdapted3DSoundManager::ReclaimResources()
{
    if (mp2D) mp2D->ReclaimResources();
}

bool CAdapted3DSoundManager::IsAvailable() { return mp2D && mp2D->IsAvailable(); }

int32_t CAdapted3DSoundManager::SetOption(const char* name, const char* value)
{
    return mp2D ? mp2D->SetOption(name, value) : C2DSoundManager::SetOption(name, value);
}

int32_t CAdapted3DSoundManager::GetOption(const char* name, std::string& value)
{
    return mp2D ? mp2D->GetOption(name, value) : C2DSoundManager::GetOption(name, value);
}

void CAdapted3DSoundManager::GetDescription(std::string& description)
{
    description = "Adapted 3D Sound Manager";
    if (!mp2D) return;
    std::string wrapped;
    mp2D->GetDescription(wrapped);
    description += " using \"" + wrapped + "\"";
}

CAdapted3DSoundManager::SRecord* CAdapted3DSoundManager::Find(int32_t playId) const
{
    const auto found = mPlayIDs.find(playId);
    return found == mPlayIDs.end() ? nullptr : found->second.get();
}

void CAdapted3DSoundManager::Send(int32_t playId, uint8_t kind)
{
    CSoundEvent event;
    event.mlPlayID = playId;
    event.mucKind = kind;
    SendEvent(event);
}

int32_t CAdapted3DSoundManager::PauseSample(int32_t playId)
{
    if (mbShutDown) return 1;
    SRecord* record = Find(playId);
    if (!record) return mp2D ? mp2D->PauseSample(playId) : 1;
    if (record->ml2DPlayID != kVirtual) return mp2D->PauseSample(record->ml2DPlayID);
    if (!record->mbPaused) {
        record->mbPaused = true;
        Send(playId, kSoundEventPaused);
    }
    return 0;
}

int32_t CAdapted3DSoundManager::ResumeSample(int32_t playId)
{
    if (mbShutDown) return 1;
    SRecord* record = Find(playId);
    if (!record) return mp2D ? mp2D->ResumeSample(playId) : 1;
    if (record->ml2DPlayID != kVirtual) return mp2D->ResumeSample(record->ml2DPlayID);
    if (!record->mbActive) return PlayLoadedSample(playId, record->mulLoopCount, record->mulPriority);
    if (record->mbPaused) {
        record->mbPaused = false;
        Send(playId, kSoundEventPlaying);
    }
    return 0;
}

int32_t CAdapted3DSoundManager::StopSample(int32_t playId)
{
    SRecord* record = Find(playId);
    if (!record) return mp2D ? mp2D->StopSample(playId) : 1;
    // A voice goes when the wrapped manager's stop event comes back.
    if (record->ml2DPlayID != kVirtual) return mp2D->StopSample(record->ml2DPlayID);
    Discard(record);
    Send(playId, kSoundEventStopped);
    return 0;
}

int32_t CAdapted3DSoundManager::StopAllSamples()
{
    if (mp2D) mp2D->StopAllSamples();
    std::vector<int32_t> ids;
    ids.reserve(mPlayIDs.size());
    for (const auto& entry : mPlayIDs) ids.push_back(entry.first);
    for (int32_t id : ids)
        if (Find(id)) StopSample(id);
    return 0;
}

int32_t CAdapted3DSoundManager::SetSampleVolume(int32_t playId, float volume)
{
    if (mbShutDown || Find(playId)) return 1;
    return mp2D ? mp2D->SetSampleVolume(playId, volume) : 1;
}

int32_t CAdapted3DSoundManager::SetSamplePan(int32_t playId, float pan)
{
    if (mbShutDown || Find(playId)) return 1;
    return mp2D ? mp2D->SetSamplePan(playId, pan) : 1;
}

int32_t CAdapted3DSoundManager::SetSamplePitch(int32_t playId, float pitch)
{
    return mp2D ? mp2D->SetSamplePitch(playId, pitch) : 1;
}

int32_t CAdapted3DSoundManager::GetSampleStatus(int32_t playId, uint8_t& status)
{
    const SRecord* record = Find(playId);
    if (!record) return mp2D ? mp2D->GetSampleStatus(playId, status) : 1;
    if (record->ml2DPlayID != kVirtual) return mp2D->GetSampleStatus(record->ml2DPlayID, status);
    status = !record->mbActive ? 2 : record->mbPaused ? 3 : 1;
    return 0;
}

int32_t CAdapted3DSoundManager::DownloadSound(CSound* sound)
{
    return mbShutDown || !mp2D ? 1 : mp2D->DownloadSound(sound);
}

bool CAdapted3DSoundManager::IsSoundResident(const char* name) { return mp2D && mp2D->IsSoundResident(name); }

int32_t CAdapted3DSoundManager::ReleaseSound(const char* name)
{
    return mbShutDown || !mp2D ? 1 : mp2D->ReleaseSound(name);
}

int32_t CAdapted3DSoundManager::ReleaseAllSounds() { return mbShutDown || !mp2D ? 1 : mp2D->ReleaseAllSounds(); }

int32_t CAdapted3DSoundManager::LoadSampleByName(const char* name, int32_t& playId, uint32_t loopCount,
                                                 uint32_t priority, float volume, float pan)
{
    return mbShutDown || !mp2D ? 1 : mp2D->LoadSampleByName(name, playId, loopCount, priority, volume, pan);
}

int32_t CAdapted3DSoundManager::PlaySampleByName(const char* name, int32_t& playId, uint32_t loopCount,
                                                 uint32_t priority, float volume, float pan)
{
    return mbShutDown || !mp2D ? 1 : mp2D->PlaySampleByName(name, playId, loopCount, priority, volume, pan);
}

int32_t CAdapted3DSoundManager::LoadSample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                           float volume, float pan)
{
    return mbShutDown || !mp2D ? 1 : mp2D->LoadSample(sound, playId, loopCount, priority, volume, pan);
}

int32_t CAdapted3DSoundManager::PlaySample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                           float volume, float pan)
{
    return mbShutDown || !mp2D ? 1 : mp2D->PlaySample(sound, playId, loopCount, priority, volume, pan);
}

int32_t CAdapted3DSoundManager::PlayLoadedSample(int32_t playId, uint32_t loopCount, uint32_t priority)
{
    if (mbShutDown) return 1;
    SRecord* record = Find(playId);
    if (!record) return mp2D ? mp2D->PlayLoadedSample(playId, loopCount, priority) : 1;
    record->mbActive = true;
    record->mbPaused = false;
    record->mulLoopCount = loopCount;
    if (!mp2DTask) ResumeSelf();
    Send(playId, kSoundEventPlaying);
    return 0;
}

// --- Attached samples ---

int32_t CAdapted3DSoundManager::LoadSample3DByName(const char* name, int32_t& playId, CGameObject* object,
                                                   uint32_t loopCount, uint32_t priority, float volume, float range,
                                                   float a, float b, float c)
{
    return Create(name, nullptr, playId, object, loopCount, priority, volume, range, {a, b, c}, false);
}

int32_t CAdapted3DSoundManager::PlaySample3DByName(const char* name, int32_t& playId, CGameObject* object,
                                                   uint32_t loopCount, uint32_t priority, float volume, float range,
                                                   float a, float b, float c)
{
    return Create(name, nullptr, playId, object, loopCount, priority, volume, range, {a, b, c}, true);
}

int32_t CAdapted3DSoundManager::LoadSample3D(CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount,
                                             uint32_t priority, float volume, float range, float a, float b, float c)
{
    return Create(nullptr, sound, playId, object, loopCount, priority, volume, range, {a, b, c}, false);
}

int32_t CAdapted3DSoundManager::PlaySample3D(CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount,
                                             uint32_t priority, float volume, float range, float a, float b, float c)
{
    return Create(nullptr, sound, playId, object, loopCount, priority, volume, range, {a, b, c}, true);
}

int32_t CAdapted3DSoundManager::Create(const char* name, CSound* sound, int32_t& playId, CGameObject* object,
                                       uint32_t loopCount, uint32_t priority, float volume, float range,
                                       const float (&extra)[3], bool play)
{
    if (mbShutDown) return 1;
    if (!sound && (!name || !IsAvailable() || !mp2D->IsSoundResident(name))) return 1;
    std::unique_ptr<SRecord> record(new (std::nothrow) SRecord);
    if (!record) return 100;
    if (sound) sound->AddRef();
    record->mlPlayID = mlNextPlayID--;
    record->mulLoopCount = loopCount;
    record->mbActive = play;
    if (!sound) record->mName = name;
    record->mpSound = sound;
    record->mpObject = object;
    record->mpPlaced = dynamic_cast<CSGGameObject*>(object);
    record->mfVolume = volume;
    record->mulPriority = priority;
    record->mfRange = range;
    for (int i = 0; i < 3; ++i) record->mfExtra[i] = extra[i];
    const int32_t id = record->mlPlayID;
    ++mulChanges;
    mObjects[object] = record.get();
    mPlayIDs[id] = std::move(record);
    playId = id;
    if (play) {
        if (!mp2DTask) ResumeSelf();
        Send(id, kSoundEventPlaying);
    }
    return 0;
}

// --- The frame ---

void CAdapted3DSoundManager::Listen(std::vector<SListener>& listeners) const
{
    listeners.clear();
    if (!mpCameraMan) return;
    for (CCamera* camera : mpCameraMan->GetActivePlayerCameras()) {
        CSGNode* node = camera ? camera->GetNode() : nullptr;
        if (!node) continue;
        const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(node));
        listeners.push_back({position, *GetNodeWorldOrientation(node)});
    }
}

bool CAdapted3DSoundManager::Place(const SRecord& record, std::span<const SListener> listeners, float& volume,
                                   const SListener*& nearest, CVector3& offset) const
{
    CSGGameObject* object = record.mpPlaced;
    if (!object || !object->GetNode()) return false;
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(object->GetNode()));
    // The first of the nearest listeners, as CCameraMan::NearestCamera picks.
    nearest = nullptr;
    float d2 = 0.0f;
    for (const SListener& listener : listeners) {
        const CVector3 v = position - listener.position;
        const float squared = v.LengthSquared();
        if (!nearest || squared < d2) {
            nearest = &listener;
            offset = v;
            d2 = squared;
        }
    }
    if (!nearest) return false;
    const float range = record.mfRange;
    // A range that is not a positive finite number has no falloff to
    // follow: the sample stays silent rather than divide by zero or grow
    // louder with distance.
    const bool placed = std::isfinite(range) && range > 0.0f && d2 <= MaximumDistance() * MaximumDistance();
    volume = placed ? record.mfVolume * (1.0f - d2 / (range * range)) : 0.0f;
    return true;
}

float CAdapted3DSoundManager::Pan(const SListener& listener, const CVector3& offset)
{
    const float right = CVector3::Dot(listener.axes.GetRow(0), offset);
    const float forward = CVector3::Dot(listener.axes.GetRow(1), offset);
    const float up = CVector3::Dot(listener.axes.GetRow(2), offset);
    const float length = std::sqrt(right * right + up * up + forward * forward);
    return length > 0.0f ? right / length : 0.0f;
}

int32_t CAdapted3DSoundManager::Execute(float realMs, float gameMs)
{
    // Starting a voice may make the wrapped manager end another sample at
    // once, and its event takes records out of the tables: walk a copy. The
    // copy's buffer is kept from frame to frame (taken out while in use, so
    // a frame run from inside a sink's event gets a fresh one). While
    // nothing has changed since the copy, its records are those of the
    // tables; after a change each is looked up again by its play ID.
    std::vector<std::pair<int32_t, SRecord*>> records = std::move(mFrameRecords);
    records.clear();
    for (const auto& entry : mObjects) records.emplace_back(entry.second->mlPlayID, entry.second);
    const uint32_t copied = mulChanges;
    // The cameras are read when the first sample needs them, and again
    // after a change: a sink of an event may have added, taken or moved
    // cameras or views. Nothing else moves them during a frame.
    std::vector<SListener> listeners = std::move(mFrameListeners);
    bool listening = false;
    uint32_t fetched = mulChanges;
    for (auto [id, record] : records) {
        if (mulChanges != copied) {
            record = Find(id);
            if (!record || !record->mpObject) continue;
            const auto entry = mObjects.find(record->mpObject);
            if (entry == mObjects.end() || entry->second != record) continue;
        } else if (!record->mpObject) {
            continue;
        }
        const CGameObject* object = record->mpObject;
        // A sample loaded but not played has nothing to do.
        if (!record->mbActive || record->mbPaused || object->GetHideCount() != 0 || !object->IsEnabled()) continue;
        if (!listening || mulChanges != fetched) {
            listening = true;
            fetched = mulChanges;
            Listen(listeners);
        }
        float volume = 0.0f;
        const SListener* nearest = nullptr;
        CVector3 offset;
        if (!Place(*record, listeners, volume, nearest, offset)) continue;
        if (record->ml2DPlayID == kVirtual) {
            // A voice starts centred; the pan follows from the next frame.
            if (volume > kAudible) StartVoice(*record, volume);
        } else if (volume <= kAudible) {
            ReleaseVoice(*record);
        } else {
            mp2D->SetSampleVolume(record->ml2DPlayID, volume);
            mp2D->SetSamplePan(record->ml2DPlayID, Pan(*nearest, offset));
        }
    }
    mFrameRecords = std::move(records);
    mFrameListeners = std::move(listeners);
    if (mp2DTask) mp2DTask->Execute(realMs, gameMs);
    else if (mObjects.empty()) SuspendSelf();
    return 0;
}

void CAdapted3DSoundManager::StartVoice(SRecord& record, float volume)
{
    if (mbShutDown || !mp2D) return;
    const int32_t playId = record.mlPlayID;
    const uint32_t changes = mulChanges;
    int32_t voice = kVirtual;
    const int32_t result =
        record.mpSound
            ? mp2D->PlaySample(record.mpSound, voice, record.mulLoopCount, record.mulPriority, volume, 0.0f)
            : mp2D->PlaySampleByName(record.mName.c_str(), voice, record.mulLoopCount, record.mulPriority, volume,
                                     0.0f);
    // A failed start stays virtual and is tried again next frame.
    if (result != 0) return;
    SRecord* started = &record;
    if (mulChanges != changes) {
        // A sink of the start may have stopped this very sample, taking its
        // record: its new voice then belongs to nothing and is stopped.
        started = Find(playId);
        if (!started) {
            mp2D->StopSample(voice);
            return;
        }
    }
    started->ml2DPlayID = voice;
    for (auto& entry : mReal) {
        if (entry.first == voice) {
            entry.second = started;
            return;
        }
    }
    mReal.emplace_back(voice, started);
}

void CAdapted3DSoundManager::ReleaseVoice(SRecord& record)
{
    if (mbShutDown) return;
    const int32_t voice = record.ml2DPlayID;
    ForgetVoice(voice);
    record.ml2DPlayID = kVirtual;
    // Its stop event no longer matches a record and passes on unchanged.
    mp2D->StopSample(voice);
}

CAdapted3DSoundManager::SRecord* CAdapted3DSoundManager::FindVoice(int32_t voice) const
{
    for (const auto& entry : mReal) {
        if (entry.first == voice) return entry.second;
    }
    return nullptr;
}

void CAdapted3DSoundManager::ForgetVoice(int32_t voice)
{
    for (auto& entry : mReal) {
        if (entry.first == voice) {
            entry = mReal.back();
            mReal.pop_back();
            return;
        }
    }
}

void CAdapted3DSoundManager::Discard(SRecord* record)
{
    ++mulChanges;
    // An older sample of an object that has since taken a newer one must
    // not take the newer one's entry with it.
    const auto entry = mObjects.find(record->mpObject);
    if (entry != mObjects.end() && entry->second == record) mObjects.erase(entry);
    if (record->ml2DPlayID != kVirtual) ForgetVoice(record->ml2DPlayID);
    ReleaseSoundOf(*record);
    mPlayIDs.erase(record->mlPlayID);
}

void CAdapted3DSoundManager::ReleaseSoundOf(SRecord& record)
{
    CSound* sound = record.mpSound;
    record.mpSound = nullptr;
    if (!sound) return;
    if (!mpResourceManager) mpResourceManager = FindNamedObject<CResourceManager>("ResMgr");
    CResource* resource = sound;
    if (mpResourceManager) mpResourceManager->ReleaseResource(resource);
    else sound->DecRef();
}

// --- Events ---

bool CAdapted3DSoundManager::HandleEvent(CSoundEvent& event, CEventSink<CSoundEvent>::SourceType*)
{
    ++mulChanges;
    SRecord* record = FindVoice(event.mlPlayID);
    if (record) event.mlPlayID = record->mlPlayID;
    if (event.mucKind == kSoundEventPaused && record) record->mbPaused = true;
    if (event.mucKind == kSoundEventStopped) {
        if (record) Discard(record);
        if (!mp2DTask && mObjects.empty() && mpTaskManager) SuspendSelf();
    }
    if (event.mucKind == kSoundEventPlaying && record) {
        record->mbActive = true;
        record->mbPaused = false;
        ResumeSelf();
    }
    SendEvent(event);
    return true;
}

bool CAdapted3DSoundManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    ++mulChanges;
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || mObjects.empty()) return true;
    const auto found = mObjects.find(event.pObject);
    if (found == mObjects.end()) return true;
    SRecord* record = found->second;
    mObjects.erase(found);
    record->mpObject = nullptr;
    record->mpPlaced = nullptr;
    StopSample(record->mlPlayID);
    return true;
}

// --- The task ---

void CAdapted3DSoundManager::SuspendSelf()
{
    if (mpTaskManager && GetState() == kTaskRunning) mpTaskManager->SuspendTask(GetName());
}

void CAdapted3DSoundManager::ResumeSelf()
{
    if (mpTaskManager && GetState() == kTaskSuspended) mpTaskManager->ResumeTask(GetName());
}

int32_t CAdapted3DSoundManager::Init(CTaskManager* taskManager)
{
    mpTaskManager = taskManager;
    mpCameraMan = FindNamedObject<CCameraMan>("CameraMan");
    if (!mp2D) return 1;
    return mpCameraMan ? 0 : 1;
}

int32_t CAdapted3DSoundManager::Shutdown()
{
    mpTaskManager = nullptr;
    mpCameraMan = nullptr;
    return 0;
}
