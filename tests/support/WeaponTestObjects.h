#pragma once
// Header-only test objects of the weapon code (the benchmark uses them too):
// - CTestProjectile: flies straight at its velocity and counts its lifespan
//   down; its node is built in code, so no pack is needed. Whether it is
//   recyclable and whether it asks for the terrain look-ahead are settable
//   (class-wide defaults for the ones a weapon creates).
// - CTestWeaponsHost: an actor that is a weapons host and records both
//   weapon events; AddEmitter hangs an emitter among its children.
// - WeaponDetailsBuilder: weapon details in memory, a class information
//   with variables and its linked CXGWeaponDetails.
// - CTestComponent: a component with a bare world node, so it can be placed.
// - ClassDetailsBuilder: class details in memory with power bundles and component
//   descriptions and component property sets.
// - CTestDifficulty: stands in for the object the mission manager registers
//   as "LevelOfDifficulty".
// EnlistWeaponTestObjects registers both classes (call it before
// RegisterStaticClasses).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/Factory.h"
#include "engine3d/WorldNode.h"
#include "weapons/Component.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "weapons/Emitter.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponEvents.h"
#include "weapons/WeaponsHost.h"

class CTestProjectile : public CProjectile {
public:
    static constexpr uint32_t kClassID = 99110;
    static inline bool sRecyclable = true;
    static inline bool sChecksTerrainPath = false;
    static inline float sDefaultLifespan = 2.0f;
    static inline float sSpeed = 100.0f;
    // The item a shot plays when its weapon names none.
    static inline const char* sLaunchSound = "";

    CTestProjectile()
    {
        SetLifespan(sDefaultLifespan);
        SetVelocity(CVector3(0.0f, sSpeed, 0.0f));
    }

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // A bare world node stands for the model; the name is kept as a loaded
    // model's would be.
    int32_t LoadModel(const std::string& name) override
    {
        if (!GetNode()) {
            SetNode(new CWorldNode());
            HangNode(GetParent());
        }
        SetModelName(name);
        return 0;
    }
    bool IsRecyclable() override { return recyclable; }
    bool IsTerrainPathChecked() override { return checksTerrainPath; }
    void ResetForReuse() override
    {
        CProjectile::ResetForReuse();
        SetLifespan(sDefaultLifespan);
        firstUpdateMs = -1.0f;
        ownerChanges = 0;
        damage = 0.0f;
    }
    void Update(float gameMs) override
    {
        if (firstUpdateMs < 0.0f) firstUpdateMs = gameMs;
        Translate(GetVelocity() * (gameMs * 0.001f));
        SetLifespan(GetLifespan() - gameMs * 0.001f);
    }
    void OnOwnerChanged() override { ++ownerChanges; }
    float GetDamageAgainst(CActor*) override { return damage; }
    const char* GetLaunchSoundName() override { return sLaunchSound; }

    bool recyclable = sRecyclable;
    bool checksTerrainPath = sChecksTerrainPath;
    float firstUpdateMs = -1.0f;  // the first update's step (the launch offset)
    int ownerChanges = 0;
    float damage = 0.0f;  // what it deals to anything it hits
};

class CTestWeaponsHost : public CActor, public CWeaponsHost {
public:
    static constexpr uint32_t kClassID = 99111;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CActor::IsKindOf(classID);
    }
    void OnCreate() override
    {
        CActor::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }

    bool HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*) override
    {
        lockChanges.push_back(event);
        return true;
    }
    bool HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event) override
    {
        ammoChanges.push_back(event);
        return true;
    }

    // An emitter child of the host, its node placed at the offset.
    CEmitter* AddEmitter(const std::string& name, const CVector3& offset = CVector3())
    {
        auto* emitter = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
        if (!emitter) return nullptr;
        auto* node = new CWorldNode();
        node->SetLocalPosition(offset.x, offset.y, offset.z);
        emitter->SetNode(node);
        emitter->SetName(name);
        CAbsGameObjectDB::GetGOD()->AddObject(emitter, this);
        // Hung under the host's node as a model's emitter node is, so that
        // it moves with the host.
        if (GetNode() && !node->GetParent()) GetNode()->AddChild(node);
        return emitter;
    }

    std::vector<CWeaponLockChangeEvent> lockChanges;
    std::vector<CWeaponAmmoChangeEvent> ammoChanges;
};

// Weapon details with variables whose default values are the data.
struct WeaponDetailsBuilder {
    WeaponDetailsBuilder()
    {
        info.SetName("CTestWeapon");
        info.SetDetails(new CXGWeaponDetails());
    }
    WeaponDetailsBuilder& Set(const std::string& key, const CValue& value)
    {
        auto variable = std::make_unique<CVariableInfo>();
        variable->SetName(key);
        variable->SetDefaultValue(value);
        info.AddVariable(std::move(variable));
        return *this;
    }
    CXGWeaponDetails* Details() const { return static_cast<CXGWeaponDetails*>(info.GetDetails()); }

    CClassInfo info;
};

class CTestComponent : public CComponent {
public:
    static constexpr uint32_t kClassID = 99113;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CComponent::IsKindOf(classID); }
    void OnCreate() override
    {
        CComponent::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
};

struct CTestDifficulty : CZOVObject, CLevelOfDifficultyInfo {
    uint32_t GetClassID() const override { return 99112; }
    bool IsKindOf(uint32_t id) const override { return id == 99112 || CZOVObject::IsKindOf(id); }
};

// One weapon of a class's weapon groups: its class and the part it fires from.
inline XGWeaponEntry WeaponEntry(const std::string& weaponClass, const std::string& emitter)
{
    XGWeaponEntry entry;
    entry.weaponClassName = weaponClass;
    entry.partName = emitter;
    return entry;
}

// Class details whose optional lists describe components: placed (name,
// class, parent, position, identity rotation) and given properties.
struct ClassDetailsBuilder {
    explicit ClassDetailsBuilder(const std::string& className)
    {
        info.SetName(className);
        info.SetDetails(new CXGClassDetails());
    }
    ClassDetailsBuilder& Component(const std::string& name, const std::string& className,
                                   const std::string& parentName = "", const CVector3& position = CVector3())
    {
        XGTransformRecord record;
        record.name = name;
        record.className = className;
        record.parentName = parentName;
        position.ToArray(record.position);
        for (int i = 0; i < 3; ++i) record.rotation[i][i] = 1.0f;
        Details()->MakeTransforms().push_back(record);
        return *this;
    }
    ClassDetailsBuilder& Property(const std::string& component, const std::string& key, const CValue& value)
    {
        XGPropertySetList& sets = Details()->MakePropertySets();
        if (sets.empty() || sets.back().name != component) sets.push_back(XGPropertySet{component, {}});
        sets.back().properties[key] = value;
        return *this;
    }
    // A power bundle: (key, power class) pairs and its settings.
    ClassDetailsBuilder& Bundle(const std::string& name, std::vector<XGZenthPowerPair> powers,
                                XGPropertyMap properties = {})
    {
        Details()->GetZenthBundles().push_back(XGZenthBundleSpec{name, std::move(powers), std::move(properties)});
        return *this;
    }
    CXGClassDetails* Details() const { return static_cast<CXGClassDetails*>(info.GetDetails()); }

    CClassInfo info;
};

inline void EnlistWeaponTestObjects()
{
    static CStdGameObjectClass<CTestProjectile, CTestProjectile::kClassID, CProjectile> projectileClass(
        "CTestProjectile", "CProjectile");
    static CGameObjectClassLink projectileLink(CProjectile::kClassID, CTestProjectile::kClassID, "CTestProjectile");
    static CFactoryCategoryTag projectileTag(projectileClass, "GOBClass");
    static CStdGameObjectClass<CTestWeaponsHost, CTestWeaponsHost::kClassID, CActor> hostClass("CTestWeaponsHost",
                                                                                                "CActor");
    static CGameObjectClassLink hostLink(CActor::kClassID, CTestWeaponsHost::kClassID, "CTestWeaponsHost");
    static CFactoryCategoryTag hostTag(hostClass, "GOBClass");
    static CStdGameObjectClass<CTestComponent, CTestComponent::kClassID, CComponent> componentClass(
        "CTestComponent", "CComponent");
    static CGameObjectClassLink componentLink(CComponent::kClassID, CTestComponent::kClassID, "CTestComponent");
    static CFactoryCategoryTag componentTag(componentClass, "GOBClass");
}
