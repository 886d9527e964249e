#pragma once
// The conditions on what happens to a craft's hull and position, all
// acting inside the dispatch of the events they hear and never polled:
// - COnCraftCollision: the craft takes damage from another object without
//   a projectile (optionally from a named damager);
// - COnProjectileCollision: the craft is hit by a projectile with an owner
//   (optionally a named one);
// - COnTerrainCollision: the craft takes damage naming neither a source nor
//   a projectile;
// - COnConstraintsExited: the out-of-world controller "_oow" turned a
//   player back at the edge of the playing area.
// The watched craft, the damager and the controller are kept by Net ID and
// looked up again before use, so a condition never reads an object destroyed
// behind its back, whatever its class.
#include <cstdint>
#include <string>

#include "actorctrl/OutOfWorldEvents.h"
#include "mission/DamageConditions.h"

// The craft watched for damage: its Net ID, and whether the condition's
// damage sink is on its source (only a damageable object has one).
class CCollisionWatchCondition : public CDamageWatchCondition {
public:
    ~CCollisionWatchCondition() override;

    const std::string& GetCraft() const { return mCraftName; }
    float GetMinimumDamage() const { return mMinimumDamage; }
    void SetMinimumDamage(float minimum) { mMinimumDamage = minimum; }
    // The live craft bound now (null when none).
    CGameObject* GetBoundCraft();

protected:
    // Binds the object as the craft, watching its damage while running.
    void BindCraft(CGameObject* object);
    // Takes the damage sink off the craft (when it still exists) and
    // forgets it.
    void UnbindCraft();
    bool IsCraft(const CGameObject* object) const { return object && mCraftNetID && object->GetNetID() == mCraftNetID; }

    std::string mCraftName;
    float mMinimumDamage = 0.0f;

private:
    uint32_t mCraftNetID = 0;
    bool mWatching = false;
};

class COnCraftCollision : public CCollisionWatchCondition {
public:
    ~COnCraftCollision() override;

    int32_t Start() override;
    int32_t Stop() override;

    // Names only; looked up at start.
    void SetCraft(const std::string& name) { mCraftName = name; }
    void SetDamager(const std::string& name) { mDamagerName = name; }
    const std::string& GetDamager() const { return mDamagerName; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleDamageEvent(CDamageEvent& event) override;
    // The hit's source is the named damager, or none is named.
    bool DamagerMatches(const CGameObject* source) const;

private:
    void BindDamager(CGameObject* object) { mDamagerNetID = object ? object->GetNetID() : 0; }

    std::string mDamagerName;
    uint32_t mDamagerNetID = 0;
};

class COnProjectileCollision : public COnCraftCollision {
protected:
    void HandleDamageEvent(CDamageEvent& event) override;
};

class COnTerrainCollision : public CCollisionWatchCondition {
public:
    ~COnTerrainCollision() override;

    int32_t Start() override;
    int32_t Stop() override;

    // Binds at once; "_player" follows player one's changes from now on.
    void SetCraft(const std::string& name);

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleDamageEvent(CDamageEvent& event) override;
};

class COnConstraintsExited : public CMissionCondition, public CConstraintsExitedSink {
public:
    ~COnConstraintsExited() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    int32_t Start() override;
    int32_t Stop() override;

    bool HandleEvent(CConstraintsExitedEvent& event, CConstraintsExitedSource*) override;

    void SetPlayerIndex(uint32_t index) { mPlayerIndex = index; }
    uint32_t GetPlayerIndex() const { return mPlayerIndex; }

private:
    void Unsubscribe();

    uint32_t mPlayerIndex = 0;
    CAbsGameObjectDB* mpDatabase = nullptr;
    uint32_t mControllerNetID = 0;  // the "_oow" subscribed to, 0 when none
};
