#pragma once
// Turns hits and kills into what the player sees, hears and feels. It hears
// the collision task's world impacts, every destructible's damage, and the
// lifecycle of destructibles (to hook their damage and forget their shake
// chains). It makes the explosions named after the objects they belong to,
// remains, the explosion controller's big bangs and shield hit effects,
// chooses the hit and destruction sound items, raises shakes for the
// players, and announces every kill. There is one, made by the game and
// found by everyone as "ExplosionMgr". It owns nothing it looks up; until
// LookUpManagers has found a manager, the effects that need it are skipped.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "collision/CollisionEvent.h"
#include "core/NamedObjectCache.h"
#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"
#include "geometry/math/Vector3.h"
#include "weapons/DamageEvent.h"
#include "weapons/ExplosionEvents.h"

class C2DSoundManager;
class CAbs3DEngine;
class CCatalogManager;
class CActor;
class CCameraMan;
class CExplosion;
class CExplosionCtrl;
class CPropertySet;
class CScene;
class CShieldCtrl;
class CViewManager;

using CObjectKilledSink = CEventSink<CObjectKilledEvent>;
using CObjectKilledSource = CEventSource<CEventSink<CObjectKilledEvent>, CObjectKilledEvent>;
using CShakeSink = CEventSink<CShakeEvent>;
using CShakeSource = CEventSource<CEventSink<CShakeEvent>, CShakeEvent>;

class CExplosionManager : public CZOVObject,
                          public CObjectKilledSource,
                          public CShakeSource,
                          public CEventSink<CCollisionEvent>,
                          public CEventSink<CGOBLifecycleEvent>,
                          public CEventSink<CDamageEvent> {
public:
    static constexpr uint32_t kClassID = 16076;
    // Hit effects and world impacts farther than this from every view are
    // not worth making.
    static constexpr float kNearViewRadius = 1500.0f;

    // What the destroyed object's "explosionflash" and
    // "explosionflashcolor" ask for: times in seconds and a colour with red
    // in the low byte.
    struct SFlash {
        uint32_t colour = 0xFFFFFFFFu;
        float fRiseStart = 0.0f;
        float fPeak = 0.0f;
        float fEnd = 0.0f;
    };

    CExplosionManager() = default;
    ~CExplosionManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID; }
    // Forgets every shake chain.
    void Cleanup() override;

    CObjectKilledSource& GetKilledSource() { return *this; }
    CShakeSource& GetShakeSource() { return *this; }

    // Finds the engine, the camera manager, the scene and the shield
    // controller by name, and the explosion controller in the database.
    void LookUpManagers();
    // The sample manager "2DSoundMgr" (the hit and destruction sounds),
    // held only while that name stands for it.
    C2DSoundManager* GetSoundManager();

    // --- On and off ---
    bool AreExplosionsEnabled() const { return mbExplosionsEnabled; }
    void SetExplosionsEnabled(bool on) { mbExplosionsEnabled = on; }
    uint32_t GetExplosionCounter() const { return mulExplosionCounter; }

    // --- Explosions and effects ---
    // An impact asked for by a weapon or a projectile: the explosion, then
    // the item. 0 when an explosion was made, else 1.
    virtual int32_t PlayImpact(CGameObject* object, const CVector3& point, const CVector3& direction,
                               const std::string& className, const std::string& item, uint8_t kind);
    // An explosion of the class for the object, named after it, placed at
    // the point and facing the direction; none when explosions are off, the
    // point is in no view or the class makes no explosion.
    CExplosion* CreateExplosion(CGameObject* object, const CVector3& point, const CVector3& direction,
                                const std::string& className, uint8_t kind);
    // The object's "-remains", once; 0 when made.
    int32_t CreateRemains(CGameObject* object, const std::string& className);
    // A shield effect on the target, unless the point is in no view or the
    // target carries as many as the shield controller allows; 1 when made.
    int32_t ShowShieldHit(CDestructible* target, CActor* projectile, const CVector3& point);
    // An "areaeffect" explosion is stretched over the target and hung on it.
    void ApplyAreaEffect(CExplosion* explosion, CDestructible* target);
    // True when the point is within the radius of a player's view.
    bool IsNearAnyView(const CVector3& point, float radius);

    // --- Sound items ---
    // Plays the item at the point for the nearest player camera.
    virtual void PlayItem(const CVector3& point, const std::string& item);
    // One entry of the list, chosen by "Random".
    void PlayRandomItem(const CVector3& point, const std::vector<std::string>& items);

    // --- The big bang of a destroyed object ---
    void AddBigBangModels(CActor* object);
    void AddBigBangDebris(CActor* object);
    void AddBigBangParticles(CActor* object);
    void AddBigBangFlash(CActor* object);
    // The flash the object asks for; false (with its message) when its
    // "explosionflash" does not hold three numbers.
    static bool ReadBigBangFlash(CGameObject* object, SFlash& flash);
    // Fills, on the calling thread, the lists a big bang reads its flash
    // and its lists of names into: a mission's load calls it, so the first
    // explosion in play takes nothing from the heap for them.
    // Also keeps, for reuse, the explosions that the hits of the mission's
    // objects make (the classes their explosion keys name).
    static void PrepareForPlay();
    // Keeps count explosions of the class ready for reuse, in the
    // explosion controller, for a hit that names the class elsewhere (a
    // power's strike). Fills on the calling thread.
    static void KeepExplosions(const std::string& className, size_t count);

    // --- Shakes ---
    // A shake of the actor with both flags set; the camera duration is
    // multiplied by the shake-duration factor.
    void RaiseShake(CActor* actor, float cameraAmplitude, float cameraDuration, float controllerAmplitude,
                    float controllerDuration);
    // A shake built by the caller, sent as it is; its actor's followers get
    // a copy each.
    void SendShake(CShakeEvent& event);
    // 0 when the pair is (or was already) recorded; 1 for a missing actor
    // or when the follower already leads the source.
    int32_t AddChainShake(CActor* source, CActor* follower);
    // 0 when the pair was removed; 1 when it was not recorded.
    int32_t RemoveChainShake(CActor* source, CActor* follower);
    size_t GetNumChainShakes() const { return mChainShakes.size(); }
    float GetShakeDurationFactor() const { return mfShakeDurationFactor; }
    void SetShakeDurationFactor(float factor) { mfShakeDurationFactor = factor; }

    // --- Events (each answers true: the dispatch goes on) ---
    bool HandleEvent(CCollisionEvent& event, CEventSink<CCollisionEvent>::SourceType* source) override;
    bool HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType* source) override;
    bool HandleEvent(CDamageEvent& event, CEventSink<CDamageEvent>::SourceType* source) override;
    int32_t HandleCollisionEvent(CCollisionEvent& event);
    int32_t HandleDamageEvent(CDamageEvent& event);
    int32_t HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);

private:
    void SendChainShakes(CShakeEvent& event);
    // The destruction effects, the remains and the kill announcement.
    void OnDestroyed(CDamageEvent& event);
    // The shake a player's own craft feels when a hit leaves it alive.
    void ShakeHitPlayerCraft(CDestructible* target, float shieldLeft);
    // The explosion controller while it is in the database.
    CExplosionCtrl* GetExplosionCtrl() const;

    CAbs3DEngine* mp3DEngine = nullptr;
    CCameraMan* mpCameraMan = nullptr;
    CShieldCtrl* mpShieldCtrl = nullptr;
    CNamedObjectCache<C2DSoundManager> mSoundMgr{"2DSoundMgr"};
    // Held only while that name stands for it, so a catalog manager
    // withdrawn and deleted before this one is never reached.
    CNamedObjectCache<CCatalogManager> mCatalog{"CatalogMgr"};
    // Asked on every hit near a view.
    CNamedObjectCache<CViewManager> mViewMgr{"ViewMgr"};
    uint32_t mulExplosionCtrlID = 0;  // Net ID: the database owns the controller
    CScene* mpScene = nullptr;
    bool mbExplosionsEnabled = true;
    uint32_t mulExplosionCounter = 0;
    float mfShakeDurationFactor = 1.0f;
    // (source, follower) by Net ID serial, so a pair never points at a gone
    // actor and outlasts a change of machine ID.
    std::vector<std::pair<uint32_t, uint32_t>> mChainShakes;
};
