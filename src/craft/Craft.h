#pragma once
// CCraft is the flying craft: the players' ships and those the AI flies. It
// is a destructible that is also a targeter (it holds and cycles one target)
// and a weapons host (it owns weapon groups built from its class details when
// it enters the database). On top of these it keeps one secondary selection,
// a cached terrain query under itself, its collision response with its
// tuning values, and relays its weapons' lock and ammunition events and its
// special powers' events through its own sources so that HUD widgets and
// mission conditions can listen to one craft. A craft with special powers
// owns a power host, registered with the host manager while it lives; its
// secondary selection is then the active power index + 1.
//
// The craft owns its weapon groups (through the weapons host) and a
// collision strategy it made itself from "collisionstrategy"; a strategy
// installed with SetCollisionStrategy stays its installer's. It never owns
// its flight model: the two only point at each other while both live.
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "craft/CraftEvents.h"
#include "craft/Targeter.h"
#include "media/catalog/CatalogEvents.h"
#include "powers/ZenthPowerEvents.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponEvents.h"
#include "weapons/WeaponsHost.h"

class C3DSoundManager;
class CCatalogManager;
class CCollisionTask;

class CCollisionStrategy;
class CFactory;
class CFlightModel;
class CZenthBundle;
class CZenthHost;
class CZenthHostMgr;

class CCraft : public CDestructible,
               public CTargeter,
               public CWeaponsHost,
               public CWeaponLockChangeSource,
               public CWeaponAmmoChangeSource,
               public CSecondaryWeaponSource,
               public CDialogEventSource,
               public CDialogEventSink,
               public CZenthPowerSink,
               public CZenthPowerSource,
               public CZenthPowerSelectSource {
public:
    static constexpr uint32_t kClassID = 16019;

    // Movement modes (boost and brake set the others).
    enum : uint8_t { kModeNormal = 1, kModeBoost = 2, kModeBrake = 3, kModeBoostAndBrake = 4 };
    // Avoidance flag bits.
    enum : uint8_t { kAvoidWater = 0x01, kAvoidAir = 0x02, kUseWorldPositionForCenter = 0x04 };
    static constexpr uint8_t kNoSelection = 255;

    // The collision tuning values, in the order of their names.
    enum ECollisionValue : uint8_t {
        kMinTerrainDamage,
        kMaxTerrainDamage,
        kTerrainDeathAngle,  // radians
        kTerrainDoubleDamageVelocity,
        kTerrainHalfDamageVelocity,
        kTerrainReflectionFactor,
        kCraftCollisionKillAngle,  // radians
        kCraftCollisionKillDamage,
        kSmallCraftCollisionKillDamage,
        kMinLargeCraftDamage,
        kMaxLargeCraftDamage,
        kMinSmallCraftDamage,
        kMaxSmallCraftDamage,
        kCraftHalfDamageVelocity,
        kCraftDoubleDamageVelocity,
        kCraftReflectionFactor,
        kCraftCollisionVelMult,
        kTerrainCollisionVelMult,
        kCollisionValueCount
    };

    // Collider, collidee and no terrain until its data says "terraincollide".
    CCraft();
    // Removes (and, when it made it, destroys) its collision strategy and
    // unlinks its flight model.
    ~CCraft() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CDestructible::IsKindOf(classID); }

    // Every base sends events; these pick the source by the sink's type.
    using CDestructible::AddSink;
    using CWeaponLockChangeSource::AddSink;
    using CWeaponAmmoChangeSource::AddSink;
    using CSecondaryWeaponSource::AddSink;
    using CDialogEventSource::AddSink;
    using CZenthPowerSource::AddSink;
    using CZenthPowerSelectSource::AddSink;
    using CDestructible::RemoveSink;
    using CWeaponLockChangeSource::RemoveSink;
    using CWeaponAmmoChangeSource::RemoveSink;
    using CSecondaryWeaponSource::RemoveSink;
    using CDialogEventSource::RemoveSink;
    using CZenthPowerSource::RemoveSink;
    using CZenthPowerSelectSource::RemoveSink;
    using CDestructible::SendEvent;
    using CWeaponLockChangeSource::SendEvent;
    using CWeaponAmmoChangeSource::SendEvent;
    using CSecondaryWeaponSource::SendEvent;
    using CDialogEventSource::SendEvent;
    using CZenthPowerSource::SendEvent;
    using CZenthPowerSelectSource::SendEvent;
    CWeaponLockChangeSource& GetLockChangeSource() { return *this; }
    CWeaponAmmoChangeSource& GetAmmoChangeSource() { return *this; }
    CSecondaryWeaponSource& GetSecondaryWeaponSource() { return *this; }
    CDialogEventSource& GetDialogSource() { return *this; }
    CZenthPowerSource& GetZenthPowerSource() { return *this; }
    CZenthPowerSelectSource& GetZenthPowerSelectSource() { return *this; }

    // --- Game-object hooks ---
    // The scene-graph object's creation (its default model), then LoadHud.
    void OnCreate() override;
    // The destructible's work, then the weapon groups and the special-power
    // bundles of the class details; a craft with a HUD page whose
    // "maxselectablesecondary" is 0 then has no secondary group selected.
    // Then the engine sound starts.
    void OnAddedToDatabase() override;
    // The base's work; then the engine and boost loops pause while the craft
    // is hidden or disabled, and resume once it is neither.
    void SetHidden(bool hide) override;
    void Enable() override;
    void Disable() override;
    // Attaches "engineitem" to the craft, heard within "enginesoundradius"
    // (500 without it). Crafts named "ucl_" and more have none. 0.
    int32_t StartEngineSound();
    // Loads the page named by "hud" through "PageMgr" as this craft's child
    // for panel 0 and keeps its ID. 0 without "hud" (no HUD, ID 0), else
    // the page manager's result (1 without one).
    int32_t LoadHud();

    // --- Positions ---
    // A child craft answers as any actor. Otherwise the node's world
    // position with "useworldpositionforcenter", else the centre of the
    // local bounds carried into the world (the node's position when that
    // centre is at the origin). 0.
    int32_t GetPosition(CVector3& position) override;
    // The same position; the radius is the length of the bounds' half
    // extents. 0.
    int32_t GetPositionAndRadius(CVector3& position, float& radius) override;
    // The terrain below the craft (0 nothing, 1 surface, 2 static mesh
    // above it), with its height and normal. Answered from the cache while
    // the craft's world x and y have not changed since the last query.
    uint8_t GetTerrainBelow(float& height, CVector3& normal);
    // The positioned-sound manager "3DSoundMgr" (the engine and boost
    // sounds), held only while that name stands for it.
    C3DSoundManager* GetSoundManager();
    // The catalog manager "CatalogMgr", held the same way.
    CCatalogManager* GetCatalogManager();
    // The play IDs of the attached engine and boost or brake loops; 0 while
    // none plays.
    int32_t GetEngineSoundHandle() const { return mEngineSoundHandle; }
    int32_t GetMovementLoopHandle() const { return mMovementLoopHandle; }
    float GetEngineSoundRadius() const { return mfEngineSoundRadius; }

    // --- Explosion ---
    bool HasExplosion() override { return mExplosionClassID != 0; }
    // A new explosion of the explosion class at the point (the node's world
    // position when none), named "<craft>-explosion<net ID>", facing along
    // the normal ((0, 0, 1) when none; a vertical normal, or one whose
    // three components are equal, keeps the default orientation).
    void Explode(const CVector3* point = nullptr, const CVector3* normal = nullptr, bool onPlane = false) override;
    // The explosion class becomes the class of that factory name, or none.
    CFactory* SetExplosionClass(const std::string& className);
    // The explosion class's name; empty without one.
    std::string GetExplosionClassName() const;
    uint32_t GetExplosionClassID() const { return mExplosionClassID; }
    // Every weapon group disabled.
    void ResetState() override;

    // --- Keys and kinds the explosion code reads ---
    const char* GetHitItemKey() override { return "objecthititem"; }
    const char* GetScrapeItemKey() override { return "objectscrapeitem"; }
    const char* GetExplosionClassKey() override { return "explosionclass"; }
    uint8_t GetDestructibleKind() override { return 0; }

    // --- Hit shakes (the properties of these names, else the defaults) ---
    float GetHullHitCameraShakeDuration();
    float GetHullHitCameraShakeAmplitude();
    float GetShieldHitCameraShakeDuration();
    float GetShieldHitCameraShakeAmplitude();
    float GetHullHitControllerShakeDuration();
    float GetHullHitControllerShakeAmplitude();

    // --- The targeter's questions, answered from this game object ---
    std::string GetName() override { return CGameObject::GetName(); }
    // Final: the AI reads a craft's side every frame without the virtual call.
    uint8_t GetAffiliation() final { return CGameObject::GetAffiliation(); }
    CVector3 GetPosition() override;
    float GetDistanceTo(CGameObject* other) override;
    CVector3 GetForwardDirection() override;
    bool HasTargetFlag() override { return IsHidden(); }
    uint8_t GetTargetType() override { return IsEnabled() ? 1 : 0; }
    bool IsOpponentOf(CGameObject* other) override;
    CDestructible* GetDestructible() override { return this; }

    // --- Weapons and the secondary selection ---
    // The weapon groups of the class details. 0, or 100 when the group pool
    // is exhausted.
    int32_t BuildWeaponGroups();
    // Selects group index + 1: the old group stops firing and is
    // deselected, the change is announced, the new group is selected.
    // Nothing when that group is already selected. 0.
    int32_t SelectWeaponGroup(uint8_t index);
    // The selected group stops firing and is deselected; the selection
    // becomes none (255), announced.
    void ClearWeaponSelection();
    uint8_t GetSelectedSecondary() const { return mSelectedSecondary; }

    // --- Special powers ---
    // A bundle per entry of the class details' power list, its powers made
    // by their records' classes and given the parameters of each class
    // from the base down (so a derived value wins), then the bundle's
    // settings; each bundle goes to the power host. 0; 100 when a bundle
    // or a power cannot be made (nothing made is left behind).
    int32_t BuildZenthPowers();
    // Hands the bundle (taken) to the power host, made when missing; the
    // host's answer (1 when it lists the bundle already), or the making's
    // result, the bundle then deleted as no host took it.
    int32_t AddZenthBundle(CZenthBundle* bundle);
    // Makes the power host and registers it with "ZenthHostMgr". 0 at once
    // when it exists; 100 when it cannot be made.
    int32_t CreateZenthPowerHost();
    // Null for a craft without special powers.
    CZenthHost* GetZenthHost() const { return mpZenthHost; }
    uint8_t GetMovementMode() const { return mMovementMode; }
    // The avoider flags (kAvoidWater, kAvoidAir; other bits are no avoider
    // flags) and the avoid-box look-ahead in seconds.
    uint8_t GetAvoiderFlags() const { return mAvoidFlags & (kAvoidWater | kAvoidAir); }
    float GetAvoidLookAheadTime() const { return mfAvoidLookAheadTime; }
    // The detour round avoid boxes the AI follows: whether one is active,
    // the point it heads for and where the craft was when it was chosen.
    struct SDetour {
        bool active = false;
        CVector3 point{0.0f, 0.0f, 0.0f};
        CVector3 start{0.0f, 0.0f, 0.0f};
    };
    SDetour& GetDetour() { return mDetour; }

    // --- Boost and brake ---
    // The movement mode's steps: holding both cancels both, so each step
    // starts or stops whichever of the two then applies. The mode moves
    // with or without a flight model; a step that does not apply to the
    // mode changes nothing.
    void BeginBoost();
    void EndBoost();
    void BeginBrake();
    void EndBrake();
    // Hand the mode to the flight model ("SetBoostMode", "SetBrakeMode"; a
    // model without them is left as it is) and shake the camera of the
    // craft's player: a start with the "boost..."/"brake..." shake
    // properties (camera flag 1, controller flag 0), a stop with zeros,
    // which end the shake. Nothing at all without a flight model.
    void StartBoost();
    void StopBoost();
    void StartBrake();
    void StopBrake();

    // --- Relays ---
    // A lock change goes on unchanged through the craft's source; an
    // ammunition change gets the index of the group holding its weapon.
    bool HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*) override;
    bool HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event) override;
    using CTargeter::HandleEvent;
    // A power's event goes on unchanged through the special-power source.
    bool HandleZenthPowerEvent(CZenthPowerEvent& event, CZenthPowerSink::SourceType* source);
    bool HandleEvent(CZenthPowerEvent& event, CZenthPowerSink::SourceType* source) override
    {
        return HandleZenthPowerEvent(event, source);
    }
    // A dialogue line's start or end goes on unchanged through the
    // craft's dialogue source.
    bool HandleDialogEvent(CDialogEvent& event, CDialogEventSink::SourceType* source);
    bool HandleEvent(CDialogEvent& event, CDialogEventSink::SourceType* source) override
    {
        return HandleDialogEvent(event, source);
    }

    // --- Collision ---
    // A strategy decides first; otherwise damage from projectiles and other
    // objects, bounces off crafts and terrain, terrain damage by angle and
    // speed.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;
    // Reflects the velocity off the surface (scaled by
    // "craftcollisionvelmult"), turns the craft by the impact angle and
    // moves it one unit off the contact. False, with nothing changed, while
    // the craft is nearly still or not moving into the surface. `angle` is
    // the path's angle to the surface, `sine` its sine as measured.
    bool ReflectOffSurface(const CVector3& position, const CVector3& normal, float& speed, float& angle,
                           float& sine);
    // The contact damage of this craft against the other object (bouncing
    // the craft); 0 for none.
    float ComputeCraftCollisionDamage(CActor* other, const CCollisionEvent& event);
    // Installs the strategy, which stays its installer's; 1 when another is
    // installed (it stays). Null removes the installed one, destroying it
    // only when the craft made it from "collisionstrategy". 0.
    int32_t SetCollisionStrategy(CCollisionStrategy* strategy);
    CCollisionStrategy* GetCollisionStrategy() const { return mpCollisionStrategy; }
    float GetCollisionValue(ECollisionValue which) const { return mafCollision[which]; }

    // --- Cockpit ---
    // The craft's HUD page, 0 while it has none.
    uint32_t GetHudPageID() const { return mHudPageID; }
    void SetHudPageID(uint32_t id) { mHudPageID = id; }

    // --- Flight model (the model keeps both ends of the link) ---
    CFlightModel* GetFlightModel() const { return mpFlightModel; }
    void SetFlightModelLink(CFlightModel* model) { mpFlightModel = model; }

    // --- Script methods ---
    // The game object's methods, then the craft's own, the targeting
    // methods and the collision-strategy method, in that order. 0.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- Properties ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The craft's 33 names, then the destructible's, then the targeter's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

private:
    // The installed strategy goes; destroyed only when this craft made it.
    void DropCollisionStrategy();
    // A strategy of the class, made and owned by this craft (none when the
    // class makes no strategy), in place of the installed one.
    void InstallCollisionStrategy(const std::string& className);
    // The property read by its name in normal form: a hit's shake reads
    // these on every hit, without copying the name.
    float ShakeValue(const std::string& normalKey, float fallback);
    // The flight model's mode method with the flag, the sounds, then the
    // shake.
    void ApplyMovement(bool boost, bool on);
    // The sounds of a boost or brake start or stop: the running loop ends;
    // a start plays the first item once and attaches the second as the
    // loop, a stop plays the third once.
    void PlayMovementSounds(const std::string& itemsKey, bool on);
    // Pauses the two loops, or resumes them.
    void PauseLoops(bool pause);
    // Ends fire of the selected group and deselects its weapons.
    void DeselectCurrentGroup();
    void SelectGroupWeapons(uint8_t index, bool selected);
    // One of the six power-host properties: the host made when missing, the
    // setting handed on, a refusal logged.
    void SetPowerHostProperty(const std::string& name, const CValue& value);

    uint8_t mMovementMode = kModeNormal;
    uint8_t mAvoidFlags = 0;
    float mfAvoidLookAheadTime = 1.0f;
    SDetour mDetour;
    uint32_t mExplosionClassID = 0;
    std::string mLightningExplosion;
    // Every terrain question and every bounce asks the collision task.
    CNamedObjectCache<CCollisionTask> mCollisionTask{"CollisionTask"};
    CNamedObjectCache<C3DSoundManager> mSoundMgr{"3DSoundMgr"};
    CNamedObjectCache<CCatalogManager> mCatalogMgr{"CatalogMgr"};
    CNamedObjectCache<CZenthHostMgr> mZenthHostMgr{"ZenthHostMgr"};
    CZenthHost* mpZenthHost = nullptr;  // owned
    // The collision task's terrain hint (entry index + 1); the cache is
    // valid once it is set.
    uint32_t mTerrainHint = 0;
    CVector3 mTerrainCachePosition;
    float mfTerrainCacheHeight = 0.0f;
    CVector3 mTerrainCacheNormal;
    uint8_t mTerrainCacheResult = 0;
    CCollisionStrategy* mpCollisionStrategy = nullptr;
    bool mbOwnsCollisionStrategy = false;
    float mafCollision[kCollisionValueCount];
    CFlightModel* mpFlightModel = nullptr;
    uint8_t mSelectedSecondary = 1;
    uint32_t mHudPageID = 0;
    int32_t mMovementLoopHandle = 0;
    int32_t mEngineSoundHandle = 0;
    float mfEngineSoundRadius = 500.0f;

    static CStaticNameSet msBuiltinNames;
};
