#pragma once
// The combat conditions. All of them act inside the dispatch of the events
// they watch and are never polled:
// - COnActorDamaged: a watched actor's hit points or health percentage
//   (total, hull or shield) fall into a band;
// - COnDamagedBy: a watched craft is hurt by one of a set of crafts while
//   at or below a threshold, optionally only by projectiles;
// - COnCumulativeDamage: the damage one craft dealt another adds up to a
//   total (never reset);
// - COnFractionDestroyed: a fraction of a set of named targets has been
//   destroyed, optionally by one destroyer.
// Bindings are made at start and dropped at stop; a stopped condition keeps
// no pointer to a game object.
#include <cstdint>
#include <string>

#include "craft/Craft.h"
#include "mission/NameBinding.h"
#include "weapons/DamageEvent.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

// Name binding of the crafts and actors whose damage is watched: the
// condition's damage sink is added to a bound entry's object and removed
// when the entry is rebound, unbound at stop, or the condition goes.
class CDamageWatchCondition : public CNameBoundCondition, public CDamageEventSink {
public:
    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CDamageEvent& event, CDamageEventSource*) override
    {
        HandleDamageEvent(event);
        return true;
    }
    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }

protected:
    virtual void HandleDamageEvent(CDamageEvent& event) = 0;

    template <class T>
    void Watch(CNameBound<T>& entry)
    {
        if (entry.pBound) entry.pBound->GetDamageEventSource().AddSink(this);
    }
    template <class T>
    void Unwatch(CNameBound<T>& entry)
    {
        if (entry.pBound) entry.pBound->GetDamageEventSource().RemoveSink(this);
        entry.Unbind();
    }
    // Binds the entry to the object (when of its class) and watches it.
    template <class T>
    void WatchObject(CNameBound<T>& entry, CGameObject* object)
    {
        entry.BindTo(object);
        Watch(entry);
    }
    // A player change: the entry lets its old object go, then binds and
    // watches the new one.
    template <class T>
    void RebindWatched(CNameBound<T>& entry, CGameObject* object)
    {
        Unwatch(entry);
        WatchObject(entry, object);
    }
};

class COnActorDamaged : public CDamageWatchCondition {
public:
    enum : uint8_t { kMeasureTotal = 0, kMeasureHull = 1, kMeasureShield = 2 };

    ~COnActorDamaged() override;

    int32_t Start() override;
    int32_t Stop() override;

    // Appends an actor unless listed; "_player" and "_player2" follow
    // player changes.
    void AddActor(const std::string& name);
    // The hit-point threshold keeps its value (negative selects this test).
    void SetPercentageThreshold(float percentage, float minimum);
    void SetHitpointThreshold(float hitpoints, float minimum);
    void SetMeasure(uint8_t measure) { mMeasure = measure; }

    uint8_t GetMeasure() const { return mMeasure; }
    float GetHitpointThreshold() const { return mHitpointThreshold; }
    float GetPercentageThreshold() const { return mPercentageThreshold; }
    float GetMinimum() const { return mMinimum; }
    const CNameBoundList<CNameBound<CDestructible>>& GetActors() const { return mActors; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleDamageEvent(CDamageEvent& event) override;

private:
    void UnwatchAll();

    CNameBoundList<CNameBound<CDestructible>> mActors;
    float mHitpointThreshold = -10.0f;
    float mPercentageThreshold = -10.0f;
    float mMinimum = 0.0f;
    uint8_t mMeasure = kMeasureTotal;
    bool mPlayerFlag = false;
    CSpentLatch mLatch;
};

class COnDamagedBy : public CDamageWatchCondition {
public:
    ~COnDamagedBy() override;

    int32_t Start() override;
    int32_t Stop() override;

    void AddDamager(const std::string& name);
    void AddDamagee(const std::string& name);
    void SetHitpointThreshold(float hitpoints) { mHitpointThreshold = hitpoints; }
    void SetPercentageThreshold(float percentage) { mPercentageThreshold = percentage; }
    void SetProjectileOnly(bool only) { mProjectileOnly = only; }

    float GetHitpointThreshold() const { return mHitpointThreshold; }
    float GetPercentageThreshold() const { return mPercentageThreshold; }
    bool IsProjectileOnly() const { return mProjectileOnly; }
    const CNameBoundList<CNameBound<CCraft>>& GetDamagers() const { return mDamagers; }
    const CNameBoundList<CNameBound<CCraft>>& GetDamagees() const { return mDamagees; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleDamageEvent(CDamageEvent& event) override;

private:
    void UnwatchAll();

    CNameBoundList<CNameBound<CCraft>> mDamagers;
    CNameBoundList<CNameBound<CCraft>> mDamagees;
    float mHitpointThreshold = -10.0f;
    float mPercentageThreshold = -10.0f;
    bool mProjectileOnly = false;
    bool mPlayerFlag = false;
    CSpentLatch mLatch;
};

class COnCumulativeDamage : public CDamageWatchCondition {
public:
    ~COnCumulativeDamage() override;

    int32_t Start() override;
    int32_t Stop() override;

    void SetDamager(const std::string& name) { mDamager.name = name; }
    void SetDamagee(const std::string& name) { mDamagee.name = name; }
    void SetTotalThreshold(float total) { mTotalThreshold = total; }

    const std::string& GetDamager() const { return mDamager.name; }
    const std::string& GetDamagee() const { return mDamagee.name; }
    float GetTotalThreshold() const { return mTotalThreshold; }
    float GetRunningTotal() const { return mRunningTotal; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleDamageEvent(CDamageEvent& event) override;

private:
    CNameBound<CCraft> mDamager;
    CNameBound<CCraft> mDamagee;
    float mTotalThreshold = 100.0f;
    float mRunningTotal = 0.0f;
    CSpentLatch mLatch;
};

// Hears the explosion manager's kills. The destroyer is kept by its Net ID,
// so a destroyer destroyed since is never compared as a live object.
class COnFractionDestroyed : public CMissionCondition, public CObjectKilledSink {
public:
    ~COnFractionDestroyed() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    int32_t Start() override;
    int32_t Stop() override;

    // 0 when added, 1 when the name was listed.
    int32_t AddTarget(const std::string& name);
    // Binds at once: only a craft of the name counts as the destroyer.
    void SetDestroyer(const std::string& name);
    void SetThreshold(float fraction) { mThreshold = fraction; }

    bool HandleEvent(CObjectKilledEvent& event, CObjectKilledSource*) override
    {
        HandleObjectKilledEvent(event);
        return true;
    }

    const std::vector<std::string>& GetTargets() const { return mTargets; }
    float GetTargetCount() const { return mTargetCount; }
    float GetDestroyedCount() const { return mDestroyedCount; }
    float GetThreshold() const { return mThreshold; }
    const std::string& GetDestroyer() const { return mDestroyerName; }

private:
    void HandleObjectKilledEvent(CObjectKilledEvent& event);
    void BindDestroyer();
    void StopListening();

    std::vector<std::string> mTargets;
    float mTargetCount = 0.0f;
    float mDestroyedCount = 0.0f;
    float mThreshold = 1.0f;
    std::string mDestroyerName;
    uint32_t mDestroyerNetID = 0;  // 0: unbound, every kill counts
    CObjectKilledSource* mpKills = nullptr;
};
