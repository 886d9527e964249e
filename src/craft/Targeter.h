#pragma once
// CTargeter is the mix-in through which a craft or a turret holds one
// current target and chooses it: next and previous, nearest, random and
// boresight choices by affiliation, a choice by name, the automatic choice
// and the revenge target, under include and exclude filters made of target
// sets. The current target is an entry of the target manager, with which
// the targeter is registered; the manager and the entry walks keep both in
// step and announce every change. The owner answers nine questions about
// itself; the targeter owns none of what it points at.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PropertySet.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "craft/TargetingEvents.h"
#include "geometry/math/Vector3.h"
#include "god/LinkEdits.h"

class CAbsTargetSetMgr;
class CActor;
class CDestructible;
class CGameClock;
class CGameObject;
class CTargetManager;
class CTargetSet;
class CWeaponsManager;

// Friendly against hostile, either way round; nothing else is opposed.
inline bool AreOpponentAffiliations(uint8_t own, uint8_t other)
{
    return (own == 2 && other == 3) || (own == 3 && other == 2);
}

class CTargeter : public CTargetChangeSink, public CTargetingSink {
public:
    static constexpr float kDefaultBoresightAngle = 0.2617994f;  // 15 degrees
    static constexpr float kDefaultAutoTargetLag = 1500.0f;      // ms
    static constexpr float kDefaultMaxTargetDistance = 1000000.0f;
    static constexpr float kDefaultRevengeDropTime = 3.0f;       // s

    CTargeter();
    // Leaves its entry and its set records; no event.
    virtual ~CTargeter();
    CTargeter(const CTargeter&) = delete;
    CTargeter& operator=(const CTargeter&) = delete;

    // --- What the owner answers ---
    virtual std::string GetName() = 0;
    virtual uint8_t GetAffiliation() = 0;
    // World position, brought up to date.
    virtual CVector3 GetPosition() = 0;
    virtual float GetDistanceTo(CGameObject* other) = 0;
    // World direction of the owner's local +Y.
    virtual CVector3 GetForwardDirection() = 0;
    virtual bool HasTargetFlag() = 0;
    virtual uint8_t GetTargetType() = 0;
    virtual bool IsOpponentOf(CGameObject* other) = 0;
    // The owner object (a destructible for a craft, the turret itself for a
    // turret); never itself a candidate.
    virtual CActor* GetDestructible() = 0;

    // --- Unit-wide services and values ---
    // Binds the target manager, the weapons manager, the game clock and the
    // target-set manager; nothing while the target manager is known.
    static void LookUpTargetingServices();
    // A manager that goes away unbinds itself (and what was bound with it).
    static void ForgetTargetManager(const CTargetManager* manager);
    static void ForgetTargetSetMgr(const CAbsTargetSetMgr* manager);
    static void ForgetWeaponsManager(const CWeaponsManager* manager);
    static CTargetManager* GetTargetManager();
    static CAbsTargetSetMgr* GetTargetSetMgr();
    // Looked up again while missing.
    static CWeaponsManager* GetWeaponsManager();
    static void SetBoresightTargetAngle(float radians);
    static float GetBoresightTargetAngle();
    static void SetAutoTargetLagValue(float ms);
    static float GetAutoTargetLagValue();

    // --- Current target ---
    STargetEntry* GetCurrentEntry() const { return mpCurrentEntry; }
    // Bookkeeping of the manager and the walks, which keep the entry's set.
    // Every change of the current entry goes through here and is counted
    // (CLinkEdits): frames keep the target it names.
    void SetCurrentEntry(STargetEntry* entry)
    {
        mpCurrentEntry = entry;
        CLinkEdits::Note();
    }
    CGameObject* GetTarget() const;
    CTargetingSink* GetTargetingSink() { return this; }

    // --- Selection ---
    CGameObject* SetTarget(CGameObject* object);
    // Drops the target and tells only itself.
    void ReleaseTarget();
    // One value: a destructible's name, or "none". 0, or 1 after its message.
    int32_t SetTargetByName(const CValueList& args);
    CGameObject* TargetNext();
    CGameObject* TargetPrev();
    CGameObject* TargetNextFriendly();
    CGameObject* TargetNextHostile();
    CGameObject* TargetNextNeutral();
    CGameObject* TargetNextUnknown();
    CGameObject* TargetNextOpponent();
    CGameObject* TargetNextAlly();
    CGameObject* TargetPrevFriendly();
    CGameObject* TargetPrevHostile();
    CGameObject* TargetPrevNeutral();
    CGameObject* TargetPrevUnknown();
    CGameObject* TargetPrevOpponent();
    CGameObject* TargetPrevAlly();
    // Distance 0 means the maximum target distance.
    CGameObject* TargetNearFriendly(float distance);
    CGameObject* TargetNearHostile(float distance);
    CGameObject* TargetNearNeutral(float distance);
    CGameObject* TargetNearUnknown(float distance);
    CGameObject* TargetNearOpponent(float distance);
    CGameObject* TargetNearAlly(float distance);
    CGameObject* TargetNearPlayer(float distance);
    CGameObject* TargetRandomFriendly(float distance);
    CGameObject* TargetRandomHostile(float distance);
    CGameObject* TargetRandomNeutral(float distance);
    CGameObject* TargetRandomUnknown(float distance);
    CGameObject* TargetRandomOpponent(float distance);
    CGameObject* TargetRandomAlly(float distance);
    CGameObject* TargetRandomPlayer();
    int32_t TargetBoresightFriendly();
    int32_t TargetBoresightHostile();
    int32_t TargetBoresightNeutral();
    int32_t TargetBoresightUnknown();
    int32_t TargetBoresightOpponent();
    int32_t TargetBoresightAlly();
    int32_t TargetBoresight();
    void TargetBoresightOfAffiliation(uint8_t affiliation, float angle, float distance);
    // The boresight choice without the line-of-sight test.
    CGameObject* PickBoresightTarget();
    // The revenge target while it is fresh; else within the auto-target lag
    // the next opponent beyond the current target, after it the nearest.
    CGameObject* AutoTarget(float distance);
    // The boresight choice (with the line-of-sight test) made current, then
    // the weapons manager turns to boresight targeting after its delay. 0.
    int32_t BeginAutoTarget();
    // No longer pending nor in boresight targeting. 0.
    int32_t EndAutoTarget();

    // --- Revenge ---
    void SetRevengeTarget(CGameObject* attacker);
    CGameObject* TryRevengeTarget();
    int32_t TargetRevengeTarget();
    const std::string& GetRevengeTargetName() const { return mRevengeName; }

    // --- Filters ---
    bool IsTargetAllowed(CGameObject* object) const
    {
        return (!mpIncludeFilter && !mpExcludeFilter) || IsAllowedByFilters(object);
    }
    int32_t SetIncludeTargetFilter(const CValueList& args);
    int32_t SetExcludeTargetFilter(const CValueList& args);
    int32_t ApplyIncludeFilter(CTargetSet* set, bool check);
    int32_t ApplyExcludeFilter(CTargetSet* set, bool check);
    // Clears every filter that is the set (it is going away).
    void ForgetTargetSet(CTargetSet* set);
    CTargetSet* GetIncludeFilter() const { return mpIncludeFilter; }
    CTargetSet* GetExcludeFilter() const { return mpExcludeFilter; }

    // --- Other values ---
    void SetHasLockWeapon(bool on) { mbHasLockWeapon = on; }
    bool HasLockWeapon() const { return mbHasLockWeapon; }
    float GetMaxTargetDistance() const { return mfMaxTargetDistance; }
    float GetRevengeDropTime() const { return mfRevengeDropTime; }
    float GetLastAutoTargetTime() const { return mfLastAutoTargetTime; }

    // --- Properties ("target", "revengedroptime", "maxtargetdistance") ---
    // 0 when the name is the targeter's, else 1 and the value is untouched.
    virtual uint8_t GetTargeterProperty(const std::string& name, CValue& value);
    virtual uint8_t SetTargeterProperty(const std::string& name, const CValue& value);
    virtual void GetTargeterProperties(CPropertyMap& properties);
    static void GetTargeterPropertyNames(std::vector<std::string>& names);

    // --- Events ---
    // Every weapon the weapons manager files under this targeter takes the
    // new target and goes to lock state idle; true.
    virtual bool HandleTargetChangeEvent(CTargetChangeEvent& event, CTargetChangeSource* source);
    virtual bool HandleTargetingEvent(CTargetingEvent& event);
    bool HandleEvent(CTargetChangeEvent& event, CTargetChangeSource* source) override
    {
        return HandleTargetChangeEvent(event, source);
    }
    bool HandleEvent(CTargetingEvent& event, CEventSource<CTargetingSink, CTargetingEvent>*) override
    {
        return HandleTargetingEvent(event);
    }

private:
    CGameObject* CurrentObject() const;
    bool IsAllowedByFilters(CGameObject* object) const;
    float DistanceOr(float distance) const { return distance == 0.0f ? mfMaxTargetDistance : distance; }
    // The other side for 2 and 3, else 0; AllyOf: the own side, else 0.
    static uint8_t OpponentOf(uint8_t affiliation);
    static uint8_t AllyOf(uint8_t affiliation);
    CGameObject* Walk(bool forward, uint8_t affiliation);
    CGameObject* NextOrPrevOpponent(bool forward);
    CGameObject* NextOrPrevAlly(bool forward);
    CGameObject* Nearest(uint8_t affiliation, float distance);
    CGameObject* Random(uint8_t affiliation, float distance);
    int32_t ApplyFilter(CTargetSet*& filter, CTargetSet* set, bool check);
    int32_t SetFilterByName(const CValueList& args, bool include);
    // The players as destructibles (null when absent).
    static void GetPlayers(CDestructible*& first, CDestructible*& second);
    float GameSeconds() const;

    STargetEntry* mpCurrentEntry = nullptr;
    float mfLastAutoTargetTime = 0.0f;
    bool mbHasLockWeapon = false;
    CTargetSet* mpIncludeFilter = nullptr;
    CTargetSet* mpExcludeFilter = nullptr;
    float mfMaxTargetDistance = kDefaultMaxTargetDistance;
    std::string mRevengeName;
    float mfRevengeTime = 0.0f;
    float mfRevengeDropTime = kDefaultRevengeDropTime;
};
