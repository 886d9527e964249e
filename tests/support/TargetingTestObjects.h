#pragma once
// Header-only test objects of targeting (the fuzz target and the benchmark
// use them too):
// - CTestTarget: a destructible with a bare world node, placed in code.
// - CTestTargetOwner: a destructible that is also a targeter and a weapons
//   host, as crafts and turrets are. It answers the owner's questions from
//   its own object (name, affiliation, node position and forward axis) and
//   records every target change, targeting event and lock change it hears.
//   Its built-in properties are the targeter's, then the destructible's.
// - CTestTargetSet: a game object that is a target set. When destroyed it
//   asks the target-set manager to make its targeters forget it, as the
//   concrete manager does for a destroyed wing.
// EnlistTargetingTestObjects registers the three classes (call it before
// RegisterStaticClasses).
#include <cstdint>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "craft/TargetSet.h"
#include "craft/Targeter.h"
#include "engine3d/WorldNode.h"
#include "god/GameObjectClass.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponEvents.h"
#include "weapons/WeaponsHost.h"

class CTestTarget : public CDestructible {
public:
    static constexpr uint32_t kClassID = 99130;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CDestructible::IsKindOf(classID); }
    void OnCreate() override
    {
        CDestructible::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
};

class CTestTargetOwner : public CDestructible, public CTargeter, public CWeaponsHost {
public:
    static constexpr uint32_t kClassID = 99131;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CDestructible::IsKindOf(classID); }
    void OnCreate() override
    {
        CDestructible::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }

    // --- The owner's answers ---
    std::string GetName() override { return CGameObject::GetName(); }
    uint8_t GetAffiliation() override { return CGameObject::GetAffiliation(); }
    CVector3 GetPosition() override
    {
        CVector3 position;
        CActor::GetPosition(position);
        return position;
    }
    float GetDistanceTo(CGameObject* other) override
    {
        auto* object = dynamic_cast<CSGGameObject*>(other);
        return object ? DistanceTo(object) : 0.0f;
    }
    CVector3 GetForwardDirection() override
    {
        CVector3 forward;
        GetForwardVector(forward);
        return forward;
    }
    bool HasTargetFlag() override { return IsHidden(); }
    uint8_t GetTargetType() override { return IsEnabled() ? 1 : 0; }
    bool IsOpponentOf(CGameObject* other) override
    {
        const uint8_t own = CGameObject::GetAffiliation();
        const uint8_t theirs = other ? other->GetAffiliation() : 0;
        return (own == kAffiliationFriendly && theirs == kAffiliationHostile) ||
               (own == kAffiliationHostile && theirs == kAffiliationFriendly);
    }
    CDestructible* GetDestructible() override { return this; }

    // --- Recording ---
    bool HandleTargetChangeEvent(CTargetChangeEvent& event, CTargetChangeSource* source) override
    {
        changes.push_back(event.pTarget);
        changeSources.push_back(source);
        return CTargeter::HandleTargetChangeEvent(event, source);
    }
    bool HandleTargetingEvent(CTargetingEvent& event) override
    {
        targetingKinds.push_back(event.ucKind);
        return CTargeter::HandleTargetingEvent(event);
    }
    bool HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*) override
    {
        lockChanges.push_back(event);
        return true;
    }
    bool HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent&) override { return true; }
    using CTargeter::HandleEvent;

    // --- Properties: the targeter's first ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override
    {
        if (GetTargeterProperty(name, value) == 0) return kPropertyHandled;
        return CDestructible::GetBuiltinProperty(name, value);
    }
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override
    {
        if (SetTargeterProperty(name, value) == 0) return kPropertyHandled;
        return CDestructible::SetBuiltinProperty(name, value);
    }

    std::vector<CGameObject*> changes;  // the targets announced to this targeter
    std::vector<CTargetChangeSource*> changeSources;
    std::vector<uint8_t> targetingKinds;
    std::vector<CWeaponLockChangeEvent> lockChanges;
};

class CTestTargetSet : public CGameObject, public CTargetSet {
public:
    static constexpr uint32_t kClassID = 99132;
    ~CTestTargetSet() override
    {
        if (CAbsTargetSetMgr* sets = CTargeter::GetTargetSetMgr()) sets->RemoveTargetSet(this, true);
    }
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CGameObject::IsKindOf(classID); }
};

inline void EnlistTargetingTestObjects()
{
    static CStdGameObjectClass<CTestTarget, CTestTarget::kClassID, CDestructible> targetClass("CTestTarget",
                                                                                             "CDestructible");
    static CGameObjectClassLink targetLink(CDestructible::kClassID, CTestTarget::kClassID, "CTestTarget");
    static CFactoryCategoryTag targetTag(targetClass, "GOBClass");
    static CStdGameObjectClass<CTestTargetOwner, CTestTargetOwner::kClassID, CDestructible> ownerClass(
        "CTestTargetOwner", "CDestructible");
    static CGameObjectClassLink ownerLink(CDestructible::kClassID, CTestTargetOwner::kClassID, "CTestTargetOwner");
    static CFactoryCategoryTag ownerTag(ownerClass, "GOBClass");
    static CStdGameObjectClass<CTestTargetSet, CTestTargetSet::kClassID, CGameObject> setClass("CTestTargetSet",
                                                                                              "CGameObject");
    static CGameObjectClassLink setLink(CGameObject::kClassID, CTestTargetSet::kClassID, "CTestTargetSet");
    static CFactoryCategoryTag setTag(setClass, "GOBClass");
}
