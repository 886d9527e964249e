#include "mission/AmmoAnimationConditions.h"

#include "core/Utilities.h"
#include "geometry/Animation.h"
#include "mission/ActionContext.h"
#include "weapons/Weapon.h"

namespace {

constexpr char kAnimatorName[] = "_animator";

}  // namespace

// --- COnAmmoChange ---

COnAmmoChange::~COnAmmoChange()
{
    for (auto& entry : mSources.Entries()) Unwatch(entry);
}

void COnAmmoChange::AddSource(const std::string& name)
{
    if (mSources.Add(name) && namebinding::IsPlayerName(name)) mPlayerFlag = true;
}

void COnAmmoChange::Watch(CNameBound<CCraft>& entry, CGameObject* object)
{
    if (entry.BindTo(object)) entry.pBound->GetAmmoChangeSource().AddSink(this);
}

void COnAmmoChange::Unwatch(CNameBound<CCraft>& entry)
{
    if (entry.pBound) entry.pBound->GetAmmoChangeSource().RemoveSink(this);
    entry.Unbind();
}

int32_t COnAmmoChange::Start()
{
    ListenToLifecycle(CDestructible::kClassID);
    CAbsGameObjectDB* database = Database();
    for (auto& entry : mSources.Entries()) {
        Unwatch(entry);
        if (database) Watch(entry, entry.name.empty() ? nullptr : database->FindObjectByName(entry.name));
    }
    if (mPlayerFlag) ListenToPlayers();
    return CMissionCondition::Start();
}

int32_t COnAmmoChange::Stop()
{
    for (auto& entry : mSources.Entries()) Unwatch(entry);
    StopListening();
    return CMissionCondition::Stop();
}

void COnAmmoChange::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (auto* entry = mSources.FindUnbound(event.pObject->GetName())) Watch(*entry, event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // The source goes with the craft.
        mSources.Forget(event.pObject);
    }
}

void COnAmmoChange::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (event.ulIndex > 1) return;
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (auto& entry : mSources.Entries()) {
        if (entry.name != name) continue;
        Unwatch(entry);
        Watch(entry, event.pObject);
    }
}

void COnAmmoChange::HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event, CWeaponAmmoChangeSource* source)
{
    if (mLatch.Blocks(*this)) return;
    if (event.ucGroupIndex != mWeaponGroup || !event.pWeapon) return;
    // No maximum gives no fraction.
    const uint32_t maximum = event.pWeapon->GetMaxAmmo();
    if (maximum == 0) return;
    const float fraction = static_cast<float>(event.pWeapon->GetAmmo()) / static_cast<float>(maximum);
    if (!(mMinFraction <= fraction && fraction <= mMaxFraction)) return;
    mLatch.Pass(*this);
    std::string_view sender;
    for (const auto& entry : mSources.Entries()) {
        if (entry.pBound && &entry.pBound->GetAmmoChangeSource() == source) {
            sender = entry.name;
            break;
        }
    }
    HandActionContext(GetActions(), {{"source", sender}});
    Trigger();
}

// --- COnAnimationStatus ---

COnAnimationStatus::~COnAnimationStatus()
{
    StopListeningToAnimator();
}

void COnAnimationStatus::SetActor(const std::string& name)
{
    mActor.name = name;
    mActor.Bind(CAbsGameObjectDB::GetGOD());
}

void COnAnimationStatus::SetStatus(const std::string& status)
{
    const std::string word = NormalizedKey(status);
    if (word == "started")
        mStatus = CAnimationEvent::kStarted;
    else if (word == "ended")
        mStatus = CAnimationEvent::kEnded;
    else if (word == "paused")
        mStatus = CAnimationEvent::kPaused;
    else if (word == "unpaused")
        mStatus = CAnimationEvent::kUnpaused;
}

int32_t COnAnimationStatus::Start()
{
    CAbsGameObjectDB* database = Database();
    if (database && mAnimatorNetID == 0) {
        // Without the controller the condition stays unsubscribed and quiet.
        if (auto* animator = dynamic_cast<CAnimationCtrl*>(database->FindObjectByName(kAnimatorName))) {
            animator->CAnimationSource::AddSink(this);
            mAnimatorNetID = animator->GetNetID();
        }
    }
    mActor.Bind(database);
    if (namebinding::IsPlayerName(mActor.name)) ListenToPlayers();
    ListenToLifecycle(CActor::kClassID);
    return CMissionCondition::Start();
}

void COnAnimationStatus::StopListeningToAnimator()
{
    if (mAnimatorNetID == 0) return;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (auto* animator = dynamic_cast<CAnimationCtrl*>(database ? database->FindObjectByNetID(mAnimatorNetID)
                                                                : nullptr))
        animator->CAnimationSource::RemoveSink(this);
    mAnimatorNetID = 0;
}

int32_t COnAnimationStatus::Stop()
{
    StopListeningToAnimator();
    StopListening();
    mActor.Unbind();
    return CMissionCondition::Stop();
}

void COnAnimationStatus::HandleAnimationEvent(CAnimationEvent& event)
{
    if (event.kind != mStatus || !mActor.pBound || event.actor != static_cast<CGameObject*>(mActor.pBound)) return;
    if (!event.animation || event.animation->name != mAnimationName) return;
    Trigger();
}

void COnAnimationStatus::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!mActor.pBound && event.pObject->GetName() == mActor.name) mActor.BindTo(event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        const bool actor = mActor.pBound && static_cast<CGameObject*>(mActor.pBound) == event.pObject;
        const bool animator = NormalizedKey(event.pObject->GetName()) == kAnimatorName;
        if (!actor && !animator) return;
        if (actor) mActor.Unbind();
        // The controller's sinks go with it.
        if (animator && event.pObject->GetNetID() == mAnimatorNetID) mAnimatorNetID = 0;
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
    }
}

void COnAnimationStatus::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (namebinding::PlayerNameOf(event.ulIndex) == mActor.name) mActor.BindTo(event.pObject);
}
