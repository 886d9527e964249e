#include "ai/AITask.h"

#include <algorithm>

#include "ai/Brain.h"
#include "ai/BrainFrame.h"
#include "ai/SubBrain.h"
#include "ai/Thinker.h"
#include "craft/Craft.h"
#include "craft/SimpleAI.h"
#include "craft/TargetManager.h"
#include "god/Controller.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponsHost.h"

namespace {

constexpr int32_t kNoBrain = 18010;
constexpr int32_t kNoDatabase = 18007;
constexpr int32_t kCraftHasBrain = 18015;
// Brains are spread over this many frames; with one, every brain thinks
// every frame.
constexpr uint8_t kThinkGroupCount = 1;

uint8_t NextGroup(uint8_t group) { return static_cast<uint8_t>((group + 1) % kThinkGroupCount); }

// A brain's frame reads some twenty cache lines of separate heap objects
// (the brain, its thinker, the movers it calls, its craft's and its
// target's nodes, the flight model); over hundreds of brains they no longer
// stay in the cache from frame to frame, and each read in turn waits for
// memory. The walk asks for them ahead of the brain that needs them, in
// steps: the brain itself several brains ahead, then what it points to
// (read from the brain, by then at hand), then what those point to. A
// prefetch never faults. Only lines the frame reads are asked for: with
// hundreds of brains a line fetched and not read pushes out one that the
// next frame reads.
void PrefetchLines(const void* object, size_t bytes)
{
    const char* first = static_cast<const char*>(object);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(first + at);
}

template <class T>
void PrefetchObject(const T* object, size_t most = 4 * 64)
{
    if (object) PrefetchLines(object, std::min(sizeof(T), most));
}

// The brain's own lines that its frame reads.
void PrefetchBrain(const CBrain* brain) { brain->PrefetchFrameLines(); }

// What the brain points to: the movers its pass calls, its flight model,
// its thinker and the weapon craft's groups. The craft only while the
// brain's copies of its links are stale: the frame then reads them from it
// (its scene object's and its targeter's lines).
void PrefetchBrainReach(CBrain* brain)
{
    const CBrainState& state = brain->GetBrainState();
    brain->PrefetchCalledMovers();
    // The one line of a model the pass calls directly; else the first ones.
    if (const void* line = brain->GetBoundControllerJoystickLine())
        __builtin_prefetch(line);
    else
        PrefetchObject(brain->GetBoundController(), 4 * 64);
    if (const CThinker* thinker = brain->GetCurrentThinker()) thinker->PrefetchAsCurrentThinker();
    if (const CWeaponsHost* host = state.mpWeaponCraft) __builtin_prefetch(&host->GetWeaponGroups());
    const CCraft* craft = state.mpCraft;
    if (craft && !state.PeekReach().IsCurrentFor(craft)) {
        PrefetchObject(static_cast<const CSGGameObject*>(craft));
        PrefetchObject(static_cast<const CTargeter*>(craft), 2 * 64);
    }
}

// The craft node's lines its frame reads: its world position and its local
// rotation for the stick, and its world rotation only when the wings-level
// mover will read it, on course (as the last frame left the brain: a
// craft that comes on course reads it without its line asked for).
void PrefetchCraftNode(const CSGNode* node, bool onCourse)
{
    if (!node) return;
    __builtin_prefetch(node->GetWorldPosition());
    __builtin_prefetch(&node->GetLocalRotation());
    if (onCourse) __builtin_prefetch(&node->GetWorldRotation());
}

// What those point to: the craft's and the target's nodes the copies name
// (the target node's first line), or, with stale copies, the craft's node
// and its current target's entry.
void PrefetchCraftReach(CBrain* brain)
{
    const CBrainState& state = brain->GetBrainState();
    const CCraft* craft = state.mpCraft;
    if (!craft) return;
    const SBrainReach& reach = state.PeekReach();
    if (reach.IsCurrentFor(craft)) {
        PrefetchCraftNode(reach.craftNode, state.mOnCourse != 0);
        PrefetchObject(reach.targetNode, 64);
        return;
    }
    PrefetchCraftNode(craft->GetNode(), state.mOnCourse != 0);
    PrefetchObject(craft->GetCurrentEntry(), 64);
}

// With stale copies: the target the entry names, then its node.
void PrefetchTarget(CBrain* brain)
{
    const CBrainState& state = brain->GetBrainState();
    const CCraft* craft = state.mpCraft;
    if (!craft || state.PeekReach().IsCurrentFor(craft)) return;
    const STargetEntry* entry = craft->GetCurrentEntry();
    if (entry) PrefetchObject(static_cast<const CSGGameObject*>(entry->pObject));
}

void PrefetchTargetNode(CBrain* brain)
{
    const CBrainState& state = brain->GetBrainState();
    const CCraft* craft = state.mpCraft;
    if (!craft || state.PeekReach().IsCurrentFor(craft)) return;
    const STargetEntry* entry = craft->GetCurrentEntry();
    if (entry && entry->pObject) PrefetchObject(entry->pObject->GetNode(), 64);
}

}  // namespace

CAITask::CAITask()
{
    mSimpleAIs.reserve(64);
    mReleaseQueue.reserve(16);
}

// The redirectors leave the database's sinks as they go.
CAITask::~CAITask() = default;

bool CAITask::IsKindOf(uint32_t classID) const { return classID == kClassID || CTask::IsKindOf(classID); }

// --- Task ---

int32_t CAITask::Init(CTaskManager*)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return kNoDatabase;
    const struct {
        uint32_t classID;
        Redirector& redirector;
    } subscriptions[] = {
        {CCraft::kClassID, mCraftRedirector},
        {CBrain::kClassID, mBrainRedirector},
        {CController::kClassID, mControllerRedirector},
        {CSubBrain::kClassID, mSubBrainRedirector},
        {CDestructible::kClassID, mDestructibleRedirector},
    };
    for (const auto& subscription : subscriptions) {
        if (database->AddLifecycleSink(subscription.classID, &subscription.redirector) == 0) {
            subscription.redirector.SetTarget(static_cast<CGOBLifecycleSink*>(this));
            subscription.redirector.SetDatabase(database);
        }
    }
    return 0;
}

int32_t CAITask::Execute(float, float gameMs)
{
    // Released brains go even while the game clock stands.
    if (!mReleaseQueue.empty()) {
        mbReleasing = true;
        for (size_t i = 0; i < mReleaseQueue.size(); ++i) {
            CBrain* brain = mReleaseQueue[i];
            if (!brain) continue;
            brain->Deactivate(true);
            ReleaseBrain(brain, true);
        }
        mbReleasing = false;
        mReleaseQueue.clear();
    }
    if (!(gameMs > 0.0f)) return 0;
    const float seconds = gameMs * 0.001f;
    if (mBrains.empty() && mSimpleAIs.empty()) return 0;

    // Each brain thinks and then moves before the next one. A call may
    // release any brain: after one that changed the map, the flat copy is
    // made again and the walk goes on after the key in hand.
    mbWalkingBrains = true;
    RefreshWalkOrder();
    for (size_t i = 0; i < mWalkOrder.size();) {
        const uint32_t key = mWalkOrder[i].key;
        CBrain* brain = mWalkOrder[i].brain;
        const uint32_t edits = mBrainEdits;
        const size_t count = mWalkOrder.size();
        if (i + 8 < count) PrefetchBrain(mWalkOrder[i + 8].brain);
        if (i + 6 < count) PrefetchBrainReach(mWalkOrder[i + 6].brain);
        if (i + 4 < count) PrefetchCraftReach(mWalkOrder[i + 4].brain);
        if (i + 2 < count) PrefetchTarget(mWalkOrder[i + 2].brain);
        if (i + 1 < count) PrefetchTargetNode(mWalkOrder[i + 1].brain);
        if (mWalkEnabledEdits != CBrain::GetEnabledEdits()) RefreshWalkEnabled();
        if (mWalkOrder[i].enabled) {
            if (brain->GetThinkGroup() == mCurrentThinkGroup) brain->RunThink(seconds);
            bool present = edits == mBrainEdits;
            if (!present) {
                const auto still = mBrains.find(key);
                present = still != mBrains.end() && still->second == brain;
            }
            if (present) brain->RunMovers(seconds);
        }
        if (edits == mBrainEdits) {
            ++i;
            continue;
        }
        RefreshWalkOrder();
        const auto after = std::upper_bound(mWalkOrder.begin(), mWalkOrder.end(), key,
                                            [](uint32_t k, const SWalkEntry& entry) { return k < entry.key; });
        i = static_cast<size_t>(after - mWalkOrder.begin());
    }
    mbWalkingBrains = false;
    DestroyBrainsAfterWalk();
    mCurrentThinkGroup = NextGroup(mCurrentThinkGroup);

    mbWalkingSimpleAIs = true;
    for (size_t i = 0; i < mSimpleAIs.size(); ++i) {
        CSimpleAI* actor = mSimpleAIs[i];
        if (actor && actor->IsAIEnabled() && actor->IsEnabled() && actor->GetHideCount() == 0) actor->Update(seconds);
    }
    mbWalkingSimpleAIs = false;
    if (mbSimpleAIsNulled) {
        mSimpleAIs.erase(std::remove(mSimpleAIs.begin(), mSimpleAIs.end(), nullptr), mSimpleAIs.end());
        mbSimpleAIsNulled = false;
    }
    return 0;
}

int32_t CAITask::Shutdown()
{
    if (!mbPaused) {
        for (const auto& entry : mBrains) {
            entry.second->Deactivate(true);
            entry.second->OnReleasedByAITask();
        }
    }
    mBrains.clear();
    ++mBrainEdits;
    int32_t result = 0;
    if (CAbsGameObjectDB::GetGOD()) {
        UnsubscribeRedirector(mCraftRedirector, result);
        UnsubscribeRedirector(mControllerRedirector, result);
        UnsubscribeRedirector(mBrainRedirector, result);
        UnsubscribeRedirector(mSubBrainRedirector, result);
        UnsubscribeRedirector(mDestructibleRedirector, result);
    }
    return result;
}

void CAITask::UnsubscribeRedirector(Redirector& redirector, int32_t& result)
{
    CAbsGameObjectDB* database = redirector.GetDatabase();
    if (!database) return;
    result = database->RemoveLifecycleSink(&redirector);
    if (result == 0) {
        redirector.SetTarget(nullptr);
        redirector.SetDatabase(nullptr);
    }
}

void CAITask::OnPause(bool paused)
{
    if (paused == mbPaused) return;
    // Controllers stay active through a pause: only the brains' thinkers
    // and movers are unbound and bound again.
    for (const auto& entry : mBrains) {
        if (paused) {
            entry.second->Deactivate(false);
        } else {
            entry.second->Activate(false);
        }
    }
    mbPaused = paused;
}

// --- Sinks ---

bool CAITask::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    return HandleGOBLifecycleEvent(event, source) != 0;
}

bool CAITask::HandleEvent(CObjectKilledEvent& event, CEventSource<CObjectKilledSink, CObjectKilledEvent>*)
{
    return HandleObjectKilledEvent(event) != 0;
}

int32_t CAITask::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    const bool destroyed = event.ucKind == CGOBLifecycleEvent::kDestroyed;
    if (source == &mDestructibleRedirector) {
        // A destroyed craft comes through the craft redirector as well.
        if (destroyed && !dynamic_cast<CCraft*>(event.pObject)) TellBrains(event, source);
        return 1;
    }
    if (destroyed) TellBrains(event, source);
    ++mRelayDepth;
    for (size_t i = 0; i < mLifecycleSinks.size(); ++i) {
        if (CGOBLifecycleSink* sink = mLifecycleSinks[i]) sink->HandleEvent(event, source);
    }
    if (--mRelayDepth == 0) {
        mLifecycleSinks.erase(std::remove(mLifecycleSinks.begin(), mLifecycleSinks.end(), nullptr),
                              mLifecycleSinks.end());
    }

    if (!destroyed || source == &mControllerRedirector || source == &mSubBrainRedirector) return 1;
    CGameObject* object = event.pObject;
    if (!object) return 1;
    CBrain* brain = nullptr;
    const bool craftDestroyed = source == &mCraftRedirector;
    if (craftDestroyed) {
        brain = FindBrain(object->GetNetID());
    } else if (source == &mBrainRedirector && !dynamic_cast<CSubBrain*>(object)) {
        brain = dynamic_cast<CBrain*>(object);
    }
    if (!brain) return 1;

    if (!mbReleasing) {
        RemoveFromReleaseQueue(brain);
    } else if (!craftDestroyed) {
        // The drain walks the queue by index: a queued brain destroyed
        // meanwhile is only blanked, so the drain never reaches it.
        std::replace(mReleaseQueue.begin(), mReleaseQueue.end(), brain, static_cast<CBrain*>(nullptr));
    }

    // Another brain may be registered for the same craft: only this brain's
    // own entry goes.
    auto entry = mBrains.find(NetIDSerial(object->GetNetID()));
    if (entry == mBrains.end() || entry->second != brain) entry = mBrains.find(NetIDSerial(brain->GetActorNetID()));
    if (entry == mBrains.end() || entry->second != brain) return 1;
    mBrains.erase(entry);
    ++mBrainEdits;
    if (craftDestroyed) {
        mReleaseQueue.push_back(brain);
    } else if (!mbReleasing) {
        brain->Deactivate(true);
        ReleaseBrain(brain, false);
    }
    return 1;
}

int32_t CAITask::HandleObjectKilledEvent(CObjectKilledEvent& event)
{
    if (!event.mpKilled) return 1;
    const auto entry = mBrains.find(NetIDSerial(event.mpKilled->GetNetID()));
    if (entry == mBrains.end()) return 1;
    CBrain* brain = entry->second;
    mBrains.erase(entry);
    ++mBrainEdits;
    brain->Deactivate(true);
    ReleaseBrain(brain, true);
    return 1;
}

// --- Brains and simple AIs ---

CBrain* CAITask::FindBrainForActor(CGameObject* actor) { return actor ? FindBrain(actor->GetNetID()) : nullptr; }

CBrain* CAITask::FindBrain(uint32_t netID) const
{
    const auto entry = mBrains.find(NetIDSerial(netID));
    return entry != mBrains.end() ? entry->second : nullptr;
}

int32_t CAITask::AddSimpleAI(CSimpleAI* actor)
{
    if (!actor) return 1;
    if (std::find(mSimpleAIs.begin(), mSimpleAIs.end(), actor) == mSimpleAIs.end()) mSimpleAIs.push_back(actor);
    return 0;
}

int32_t CAITask::RemoveSimpleAI(CSimpleAI* actor)
{
    if (!actor) return 0;
    if (mbWalkingSimpleAIs) {
        // The walk goes on by index; the list is closed up after it.
        std::replace(mSimpleAIs.begin(), mSimpleAIs.end(), actor, static_cast<CSimpleAI*>(nullptr));
        mbSimpleAIsNulled = true;
    } else {
        mSimpleAIs.erase(std::remove(mSimpleAIs.begin(), mSimpleAIs.end(), actor), mSimpleAIs.end());
    }
    return 0;
}

int32_t CAITask::AddBrain(CBrain* brain)
{
    if (!brain) return 101;
    brain->SetThinkGroup(mNextThinkGroup);
    mNextThinkGroup = NextGroup(mNextThinkGroup);
    return brain->OnAddedToAITask();
}

int32_t CAITask::RegisterBrain(const std::string& name, bool activateController)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CBrain* brain = database ? dynamic_cast<CBrain*>(database->FindObjectByName(name)) : nullptr;
    if (!brain) return kNoBrain;
    const uint32_t key = NetIDSerial(brain->GetActorNetID());
    if (mBrains.count(key) != 0) return kCraftHasBrain;
    if (!database->FindObjectByNetID(brain->GetActorNetID())) return 1;
    const int32_t result = brain->Activate(activateController);
    if (result != 0) return result;
    mBrains[key] = brain;
    ++mBrainEdits;
    // The walk's list is made again from the brains at the next frame: it
    // has its room now, as the brains register (the mission's load), not
    // at play's first frame.
    if (mWalkOrder.capacity() < mBrains.size()) mWalkOrder.reserve(std::max(mBrains.size(), 2 * mWalkOrder.capacity()));
    return 0;
}

int32_t CAITask::UnregisterBrain(CBrain* brain, bool deactivateController)
{
    if (!brain) return kNoBrain;
    const auto entry = mBrains.find(NetIDSerial(brain->GetActorNetID()));
    if (entry == mBrains.end()) return 0;
    brain->Deactivate(deactivateController);
    mBrains.erase(entry);
    ++mBrainEdits;
    return 0;
}

int32_t CAITask::ReleaseBrain(CBrain* brain, bool destroy)
{
    if (!brain) return 0;
    for (auto entry = mBrains.begin(); entry != mBrains.end(); ++entry) {
        if (entry->second == brain) {
            mBrains.erase(entry);
            ++mBrainEdits;
            break;
        }
    }
    brain->OnReleasedByAITask();
    brain->DestroyFlightModel();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (destroy && database) {
        if (mbWalkingBrains) {
            // No brain is destroyed inside its own call: the walk ends first.
            mDestroyAfterWalk.push_back(brain->GetFullName());
        } else {
            const int32_t result = database->DestroyObjectByName(brain->GetFullName());
            if (result != 0) return result;
        }
    }
    if (!mbReleasing) RemoveFromReleaseQueue(brain);
    return 0;
}

int32_t CAITask::AddLifecycleSink(CGOBLifecycleSink* sink)
{
    if (sink && std::find(mLifecycleSinks.begin(), mLifecycleSinks.end(), sink) == mLifecycleSinks.end()) {
        mLifecycleSinks.push_back(sink);
    }
    return 0;
}

int32_t CAITask::RemoveLifecycleSink(CGOBLifecycleSink* sink)
{
    if (!sink) return 0;
    if (mRelayDepth > 0) {
        std::replace(mLifecycleSinks.begin(), mLifecycleSinks.end(), sink, static_cast<CGOBLifecycleSink*>(nullptr));
    } else {
        mLifecycleSinks.erase(std::remove(mLifecycleSinks.begin(), mLifecycleSinks.end(), sink),
                              mLifecycleSinks.end());
    }
    return 0;
}

void CAITask::TellBrains(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    // A brain's call may release any brain: the walk finds its next entry
    // anew after each one.
    uint32_t key = 0;
    for (auto entry = mBrains.begin(); entry != mBrains.end(); entry = mBrains.upper_bound(key)) {
        key = entry->first;
        entry->second->HandleGOBLifecycleEvent(event, source);
    }
}

void CAITask::RefreshWalkOrder()
{
    if (mWalkOrderEdits == mBrainEdits) return;
    mWalkOrder.clear();
    mWalkEnabledEdits = CBrain::GetEnabledEdits();
    for (const auto& [key, brain] : mBrains) mWalkOrder.push_back({key, brain->IsEnabled(), brain});
    mWalkOrderEdits = mBrainEdits;
}

void CAITask::RefreshWalkEnabled()
{
    mWalkEnabledEdits = CBrain::GetEnabledEdits();
    for (SWalkEntry& entry : mWalkOrder) entry.enabled = entry.brain->IsEnabled();
}

void CAITask::RemoveFromReleaseQueue(CBrain* brain)
{
    mReleaseQueue.erase(std::remove(mReleaseQueue.begin(), mReleaseQueue.end(), brain), mReleaseQueue.end());
}

void CAITask::DestroyBrainsAfterWalk()
{
    if (mDestroyAfterWalk.empty()) return;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (size_t i = 0; i < mDestroyAfterWalk.size(); ++i) {
        if (database) database->DestroyObjectByName(mDestroyAfterWalk[i]);
    }
    mDestroyAfterWalk.clear();
}
