#include "mission/DamageConditions.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "mission/ActionContext.h"

// --- COnActorDamaged ---

COnActorDamaged::~COnActorDamaged()
{
    UnwatchAll();
}

void COnActorDamaged::AddActor(const std::string& name)
{
    if (mActors.Add(name) && namebinding::IsPlayerName(name)) mPlayerFlag = true;
}

void COnActorDamaged::SetPercentageThreshold(float percentage, float minimum)
{
    mPercentageThreshold = percentage;
    mMinimum = minimum;
}

void COnActorDamaged::SetHitpointThreshold(float hitpoints, float minimum)
{
    mHitpointThreshold = hitpoints;
    mMinimum = minimum;
}

void COnActorDamaged::UnwatchAll()
{
    for (auto& entry : mActors.Entries()) Unwatch(entry);
}

int32_t COnActorDamaged::Start()
{
    ListenToLifecycle(CDestructible::kClassID);
    CAbsGameObjectDB* database = Database();
    for (auto& entry : mActors.Entries()) {
        Unwatch(entry);
        entry.Bind(database);
        Watch(entry);
    }
    if (mPlayerFlag) ListenToPlayers();
    return CMissionCondition::Start();
}

int32_t COnActorDamaged::Stop()
{
    UnwatchAll();
    StopListening();
    return CMissionCondition::Stop();
}

void COnActorDamaged::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (auto* entry = mActors.FindUnbound(event.pObject->GetName())) WatchObject(*entry, event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // The damage source goes with the object.
        mActors.Forget(event.pObject);
    }
}

void COnActorDamaged::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (event.ulIndex > 1) return;
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (auto& entry : mActors.Entries())
        if (entry.name == name) RebindWatched(entry, event.pObject);
}

void COnActorDamaged::HandleDamageEvent(CDamageEvent& event)
{
    if (mLatch.Blocks(*this)) return;
    const bool hitpoints = mHitpointThreshold >= 0.0f;
    float value = 0.0f;
    switch (mMeasure) {
    case kMeasureHull:
        if (!(event.fHullDamage > 0.0f)) return;
        value = hitpoints ? event.fHullHitPoints : event.fHullPercent;
        break;
    case kMeasureShield: value = hitpoints ? event.fShieldHitPoints : event.fShieldPercent; break;
    default: value = hitpoints ? event.fHitPoints : event.fHealthPercent; break;
    }
    const float threshold = hitpoints ? mHitpointThreshold : mPercentageThreshold;
    if (!(mMinimum <= value && value <= threshold)) return;
    mLatch.Pass(*this);
    HandActionContext(GetActions(), {{"target", event.pTarget ? std::string_view(event.pTarget->GetName()) : std::string_view()}});
    Trigger();
}

// --- COnDamagedBy ---

COnDamagedBy::~COnDamagedBy()
{
    UnwatchAll();
}

void COnDamagedBy::AddDamager(const std::string& name)
{
    if (mDamagers.Add(name) && namebinding::IsPlayerName(name)) mPlayerFlag = true;
}

void COnDamagedBy::AddDamagee(const std::string& name)
{
    if (mDamagees.Add(name) && namebinding::IsPlayerName(name)) mPlayerFlag = true;
}

void COnDamagedBy::UnwatchAll()
{
    for (auto& entry : mDamagees.Entries()) Unwatch(entry);
    mDamagers.UnbindAll();
}

int32_t COnDamagedBy::Start()
{
    ListenToLifecycle(CCraft::kClassID);
    CAbsGameObjectDB* database = Database();
    for (auto& entry : mDamagees.Entries()) {
        Unwatch(entry);
        entry.Bind(database);
        Watch(entry);
    }
    for (auto& entry : mDamagers.Entries()) entry.Bind(database);
    if (mPlayerFlag) ListenToPlayers();
    return CMissionCondition::Start();
}

int32_t COnDamagedBy::Stop()
{
    UnwatchAll();
    StopListening();
    return CMissionCondition::Stop();
}

void COnDamagedBy::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        const std::string name = event.pObject->GetName();
        if (auto* entry = mDamagees.FindUnbound(name))
            WatchObject(*entry, event.pObject);
        else if (auto* damager = mDamagers.FindUnbound(name))
            damager->BindTo(event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        mDamagees.Forget(event.pObject);
        mDamagers.Forget(event.pObject);
    }
}

void COnDamagedBy::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (auto& entry : mDamagees.Entries())
        if (entry.name == name) RebindWatched(entry, event.pObject);
    for (auto& entry : mDamagers.Entries())
        if (entry.name == name) entry.BindTo(event.pObject);
}

void COnDamagedBy::HandleDamageEvent(CDamageEvent& event)
{
    if (mProjectileOnly && !event.pProjectile) return;
    if (!event.pSource) return;
    const auto* damager = mDamagers.FindBound(event.pSource);
    if (!damager) return;
    const bool pass = mHitpointThreshold >= 0.0f ? event.fHitPoints <= mHitpointThreshold
                                                 : event.fHealthPercent <= mPercentageThreshold;
    if (!pass || mLatch.Blocks(*this)) return;
    mLatch.Pass(*this);
    HandActionContext(GetActions(), {{"damagee", event.pTarget ? std::string_view(event.pTarget->GetName()) : std::string_view()},
                                     {"damager", event.pSource->GetName()}});
    Trigger();
}

// --- COnCumulativeDamage ---

COnCumulativeDamage::~COnCumulativeDamage()
{
    Unwatch(mDamagee);
}

int32_t COnCumulativeDamage::Start()
{
    ListenToLifecycle(CCraft::kClassID);
    CAbsGameObjectDB* database = Database();
    Unwatch(mDamagee);
    mDamagee.Bind(database);
    Watch(mDamagee);
    mDamager.Bind(database);
    if (namebinding::IsPlayerName(mDamagee.name) || namebinding::IsPlayerName(mDamager.name)) ListenToPlayers();
    return CMissionCondition::Start();
}

int32_t COnCumulativeDamage::Stop()
{
    Unwatch(mDamagee);
    mDamager.Unbind();
    StopListening();
    return CMissionCondition::Stop();
}

void COnCumulativeDamage::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        const std::string name = event.pObject->GetName();
        if (!mDamagee.pBound && mDamagee.name == name)
            WatchObject(mDamagee, event.pObject);
        else if (!mDamager.pBound && mDamager.name == name)
            mDamager.BindTo(event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // Both: one craft may be named as each.
        if (mDamagee.pBound && static_cast<CGameObject*>(mDamagee.pBound) == event.pObject) mDamagee.Unbind();
        if (mDamager.pBound && static_cast<CGameObject*>(mDamager.pBound) == event.pObject) mDamager.Unbind();
    }
}

void COnCumulativeDamage::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    if (mDamagee.name == name)
        RebindWatched(mDamagee, event.pObject);
    else if (mDamager.name == name)
        mDamager.BindTo(event.pObject);
}

void COnCumulativeDamage::HandleDamageEvent(CDamageEvent& event)
{
    // With no damager named only damage without a source counts; a named
    // damager that is not bound lets nothing count.
    if (!event.pSource && !mDamager.name.empty()) return;
    if (event.pSource != static_cast<CGameObject*>(mDamager.pBound)) return;
    mRunningTotal += event.fDamage;
    if (mRunningTotal < mTotalThreshold || mLatch.Blocks(*this)) return;
    mLatch.Pass(*this);
    Trigger();
}

// --- COnFractionDestroyed ---

COnFractionDestroyed::~COnFractionDestroyed()
{
    StopListening();
}

int32_t COnFractionDestroyed::AddTarget(const std::string& name)
{
    if (std::find(mTargets.begin(), mTargets.end(), name) != mTargets.end()) return 1;
    mTargets.push_back(name);
    mTargetCount += 1.0f;
    return 0;
}

void COnFractionDestroyed::SetDestroyer(const std::string& name)
{
    mDestroyerName = name;
    BindDestroyer();
}

void COnFractionDestroyed::BindDestroyer()
{
    CNameBound<CCraft> destroyer{mDestroyerName};
    destroyer.Bind(CAbsGameObjectDB::GetGOD());
    mDestroyerNetID = destroyer.pBound ? destroyer.pBound->GetNetID() : 0;
}

int32_t COnFractionDestroyed::Start()
{
    if (!mpKills) {
        if (auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr")) {
            mpKills = &explosions->GetKilledSource();
            mpKills->AddSink(this);
        }
    }
    BindDestroyer();
    return CMissionCondition::Start();
}

int32_t COnFractionDestroyed::Stop()
{
    StopListening();
    return CMissionCondition::Stop();
}

void COnFractionDestroyed::StopListening()
{
    if (!mpKills) return;
    // Only from the manager still registered: one deleted since took its
    // sinks with it.
    auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr");
    if (explosions && &explosions->GetKilledSource() == mpKills) mpKills->RemoveSink(this);
    mpKills = nullptr;
}

void COnFractionDestroyed::HandleObjectKilledEvent(CObjectKilledEvent& event)
{
    if (!event.mpKilled) return;
    if (mDestroyerNetID != 0 && (!event.mpKiller || event.mpKiller->GetNetID() != mDestroyerNetID)) return;
    auto it = std::find(mTargets.begin(), mTargets.end(), event.mpKilled->GetName());
    if (it == mTargets.end()) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        if (!database || database->GetPlayer(0) != static_cast<CGameObject*>(event.mpKilled)) return;
        it = std::find(mTargets.begin(), mTargets.end(), std::string("_player"));
        if (it == mTargets.end()) return;
    }
    if (!IsPending()) mTargets.erase(it);
    mDestroyedCount += 1.0f;
    const float fraction = mDestroyedCount / mTargetCount;
    if (fraction < mThreshold) return;
    if (fraction >= 1.0f && IsPending()) mDestroyedCount = 0.0f;
    Trigger();
}
