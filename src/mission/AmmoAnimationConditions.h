#pragma once
// - COnAmmoChange: the ammunition of a weapon in one weapon group of a
//   watched craft changes to a level, as a fraction of its maximum, inside
//   a band (both ends included). The context names the craft ("source").
// - COnAnimationStatus: the animation controller ("_animator") reports that
//   a named animation of the watched actor started, ended, paused or
//   resumed.
// Both are event-driven, bind at start and let their bindings go at stop.
#include <cstdint>
#include <string>

#include "craft/Craft.h"
#include "geometry/AnimationCtrl.h"
#include "god/Actor.h"
#include "mission/NameBinding.h"
#include "weapons/WeaponEvents.h"

using CWeaponAmmoChangeSink = CEventSink<CWeaponAmmoChangeEvent>;

class COnAmmoChange : public CNameBoundCondition, public CWeaponAmmoChangeSink {
public:
    ~COnAmmoChange() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    int32_t Start() override;
    int32_t Stop() override;

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CWeaponAmmoChangeEvent& event, CWeaponAmmoChangeSource* source) override
    {
        HandleWeaponAmmoChangeEvent(event, source);
        return true;
    }

    void AddSource(const std::string& name);
    void SetWeaponNumber(uint32_t group) { mWeaponGroup = group; }
    void SetMinFraction(float fraction) { mMinFraction = fraction; }
    void SetMaxFraction(float fraction) { mMaxFraction = fraction; }

    // 0 (the first group) until the node names one.
    uint32_t GetWeaponNumber() const { return mWeaponGroup; }
    float GetMinFraction() const { return mMinFraction; }
    float GetMaxFraction() const { return mMaxFraction; }
    const CNameBoundList<CNameBound<CCraft>>& GetSources() const { return mSources; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event, CWeaponAmmoChangeSource* source);

private:
    void Watch(CNameBound<CCraft>& entry, CGameObject* object);
    void Unwatch(CNameBound<CCraft>& entry);

    CNameBoundList<CNameBound<CCraft>> mSources;
    uint32_t mWeaponGroup = 0;
    float mMinFraction = 0.0f;
    float mMaxFraction = 1.0f;
    bool mPlayerFlag = false;
    CSpentLatch mLatch;
};

class COnAnimationStatus : public CNameBoundCondition, public CAnimationSink {
public:
    ~COnAnimationStatus() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    int32_t Start() override;
    int32_t Stop() override;

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CAnimationEvent& event, CAnimationSource*) override
    {
        HandleAnimationEvent(event);
        return true;
    }

    // Stores the name and binds it at once.
    void SetActor(const std::string& name);
    // "started", "ended", "paused" or "unpaused" after trimming and
    // lowering; any other text keeps the awaited status.
    void SetStatus(const std::string& status);
    // Compared exactly with the animations' names.
    void SetAnimationName(const std::string& name) { mAnimationName = name; }

    const std::string& GetActor() const { return mActor.name; }
    const std::string& GetAnimationName() const { return mAnimationName; }
    uint8_t GetStatus() const { return mStatus; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleAnimationEvent(CAnimationEvent& event);

private:
    void StopListeningToAnimator();

    CNameBound<CActor> mActor;
    std::string mAnimationName;
    uint8_t mStatus = CAnimationEvent::kEnded;
    // The controller this start listens to, by Net ID (0: none): it may go
    // while the condition runs.
    uint32_t mAnimatorNetID = 0;
};
