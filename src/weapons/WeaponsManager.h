#pragma once
// CWeaponsManager drives every registered weapon each frame: held fire and
// volleys, lock tracking and recharging. It turns an automatic-targeting
// request into boresight targeting after a delay, fires the charged
// secondary shot of crafts, and forgets the targeters, weapons and targets
// whose objects are destroyed or killed. Every group a host registers is
// filed under the host's targeter. It refers to, and owns none of, the
// targeters, crafts, groups and weapons it keeps.
//
// The game registers it as "WeaponsMgr" and runs it as the task "Weapons".
// It hears destructibles' lifecycle events through its own sink (the game
// wires it) and turrets' through its redirector, which it registers itself;
// kills come from the explosion manager.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "core/Task.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/ExplosionEvents.h"
#include "weapons/WeaponEvents.h"

class CCraft;
class CGameClock;
class CGameObject;
class CTargeter;
class CWeapon;
class CWeaponsGroup;

using CAutoTargetSink = CEventSink<CAutoTargetEvent>;
using CAutoTargetSource = CEventSource<CAutoTargetSink, CAutoTargetEvent>;
using CWeaponPowerupSink = CEventSink<CWeaponPowerupEvent>;
using CWeaponPowerupSource = CEventSource<CWeaponPowerupSink, CWeaponPowerupEvent>;

class CWeaponsManager : public CTask,
                        public CGOBLifecycleSink,
                        public CAutoTargetSource,
                        public CWeaponPowerupSource,
                        public CEventSink<CObjectKilledEvent> {
public:
    static constexpr uint32_t kClassID = 16066;
    // The turrets' class, whose lifecycle events come through the redirector.
    static constexpr uint32_t kTurretClassID = 16152;
    static constexpr float kDefaultAutoTargetDelay = 500.0f;  // ms
    // The secondary group whose first weapon has a powered-up form, and the
    // group of that form.
    static constexpr uint8_t kChargedSecondaryIndex = 1;
    static constexpr uint32_t kPoweredUpGroupIndex = 5;

    // Registers the redirector when there is a database with the turret
    // class; otherwise Execute tries again.
    CWeaponsManager();
    // Withdraws the redirector; unbinds itself from the targeters.
    ~CWeaponsManager() override;
    CWeaponsManager(const CWeaponsManager&) = delete;
    CWeaponsManager& operator=(const CWeaponsManager&) = delete;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // Nothing while the game time stands (gameMs 0). 0.
    int32_t Execute(float realMs, float gameMs) override;
    // Forgets every registration but the charging crafts; withdraws the
    // redirector. 0.
    int32_t Shutdown() override;

    CAutoTargetSource& GetAutoTargetSource() { return *this; }
    CWeaponPowerupSource& GetPowerupSource() { return *this; }

    // Files the group and its weapons under the targeter (the lock-tracking
    // and recharging ones also in their own lists).
    void RegisterWeaponGroup(CWeaponsGroup* group, CTargeter* targeter);

    // --- Boresight and automatic targeting ---
    // Enters the targeter (an entry already there stays) and sends kind 2.
    void BeginBoresightTarget(CTargeter* targeter);
    // Takes the targeter out and sends kind 3.
    void EndBoresightTarget(CTargeter* targeter);
    // The targeter turns to boresight targeting at now + the delay (an entry
    // already pending keeps its time); kind 0.
    void BeginAutoTarget(CTargeter* targeter);
    // Out of the pending and boresight lists; kinds 3 and 1.
    void EndAutoTarget(CTargeter* targeter);
    // The delay from an automatic-targeting request to boresight targeting
    // (the boresight lag), ms.
    void SetAutoTargetDelay(float ms) { mfAutoTargetDelay = ms; }
    float GetAutoTargetDelay() const { return mfAutoTargetDelay; }
    bool IsAutoTargetPending(const CTargeter* targeter) const;
    bool IsInBoresightTargeting(const CTargeter* targeter) const;

    // Every weapon filed under the targeter takes the target and goes to
    // lock state idle.
    void AimWeapons(const CTargeter* targeter, CGameObject* target);

    // --- Secondary fire of crafts ---
    void BeginSecondaryFire(CCraft* craft);
    void EndSecondaryFire(CCraft* craft);
    // Fires the powered-up group once; every weapon of the charged group
    // gives up the powered-up weapon's per-shot ammunition.
    void FirePoweredUp(CCraft* craft);
    bool IsCharging(const CCraft* craft) const;

    // --- What it keeps (inspection) ---
    size_t GetGroupCount() const { return mGroups.size(); }
    size_t GetWeaponCount() const { return mWeapons.size(); }
    size_t GetLockWeaponCount() const { return mLocks.size(); }
    size_t GetRechargeWeaponCount() const { return mRecharges.size(); }
    // The weapons the frame walks (fire under way when it last looked, or
    // since).
    size_t GetFiringWeaponCount() const { return mFiring.size(); }
    // Whether any list names the targeter, or the object as a charging
    // craft or a weapon's target (addresses only: the object may be gone).
    bool Mentions(const CTargeter* targeter, const CGameObject* object) const;
    bool IsRedirectorRegistered() const { return mRedirector.GetDatabase() != nullptr; }

    // --- Sinks (always true) ---
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override
    {
        return HandleGOBLifecycleEvent(event, source);
    }
    bool HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType*) override
    {
        return HandleObjectKilledEvent(event);
    }
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    bool HandleObjectKilledEvent(CObjectKilledEvent& event);

    // --- From the weapons it walks ---
    // The weapon's fire got under way: into the list of the frame's walk.
    void ListFiringWeapon(CWeapon* weapon);
    // The weapon leaves its group (back to the pool or deleted).
    void ForgetWatchedWeapon(CWeapon* weapon);
    // The weapon's fire fields changed: its slot keeps its new held-fire
    // due time.
    void NoteHeldFireDue(const CWeapon* weapon);

private:
    template <class T>
    using CTargeterList = std::vector<std::pair<CTargeter*, T>>;

    float Now();
    void JoinDatabase();
    void LeaveDatabase();
    // The targeter leaves every list of groups and weapons.
    void ForgetTargeter(const CTargeter* targeter);
    // Out of the pending and boresight lists; kind 3 for a player.
    void EndTargetingOf(CGameObject* object, CTargeter* targeter);
    // No weapon keeps the object as its target.
    void ForgetTarget(const CGameObject* object);
    void SendAutoTarget(uint8_t kind, CTargeter* targeter);
    void SendPowerup(uint8_t kind, CCraft* craft);
    // The weapons of the update lists with fire under way get their update.
    void UpdateFiringWeapons(float now);
    // The first listed weapon from that index on whose held fire is not
    // waiting at the time, or the list's size.
    size_t NextDueFiringWeapon(size_t from, float now) const;
    // The same by walking every registered group.
    void UpdateFiringWeaponsOfEveryGroup(float now);
    // Every weapon of the registered groups' update lists gets its slot.
    void WatchWeapons();
    void UnwatchWeapons();

    CTargeterList<CWeaponsGroup*> mGroups;
    CTargeterList<CWeapon*> mWeapons;
    CTargeterList<CWeapon*> mLocks;
    CTargeterList<CWeapon*> mRecharges;
    CTargeterList<float> mPending;       // due game time, one entry per targeter
    CTargeterList<bool> mBoresight;      // true after the first pick
    std::vector<std::pair<CCraft*, float>> mCharging;  // press time, one entry per craft
    std::vector<CTargeter*> mWork;
    // One slot per weapon of the registered groups' update lists, in the
    // walk's order; a slot's weapon is none once it left its group and its
    // targeter none once forgotten.
    struct SWatchedWeapon {
        CWeapon* weapon;
        CTargeter* targeter;
    };
    std::vector<SWatchedWeapon> mWatched;
    // A listed weapon's slot and its held-fire due time, which the weapon
    // keeps true (`CWeapon::GetHeldFireDue`): before it the weapon waits for
    // its next shot, and the walk passes it without reading it.
    struct SFiringWeapon {
        uint32_t slot;
        float heldFireDue;
        bool operator<(const SFiringWeapon& other) const { return slot < other.slot; }
    };
    std::vector<SFiringWeapon> mFiring;  // by slot, ascending
    uint32_t mFiringEdits = 0;      // changes of mFiring from outside the walk
    uint32_t mWatchedListsSerial = 0;
    bool mbWatchStale = true;
    bool mbWalkEveryGroup = false;
    float mfAutoTargetDelay = kDefaultAutoTargetDelay;
    CNamedObjectCache<CGameClock> mGameClock{"GameClock"};
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;
};
