#pragma once
// The combat-service conditions, none of them polled:
// - COnCraftTargetted: one of a set of named objects is targeted by one of a
//   set of named targeters (heard from the target manager); hands its
//   actions "target" and "targeter";
// - COnTractorBeamEvent: a named object's tractor beam catches (or
//   releases) one of a set of named objects; hands "target";
// - COnWingDestroyed: the last craft of a named wing is killed (heard from
//   the explosion manager).
// Names bind at start and on lifecycle and player-change events; a stopped
// condition keeps no pointer to a game object or a service.
#include <cstdint>
#include <string>

#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "craft/TractorBeam.h"
#include "craft/Wing.h"
#include "god/Actor.h"
#include "mission/NameBinding.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

// A named targeter: an actor that targets.
struct STargeterBound {
    std::string name;
    CActor* pBound = nullptr;

    CActor* BindTo(CGameObject* object)
    {
        pBound = dynamic_cast<CTargeter*>(object) ? dynamic_cast<CActor*>(object) : nullptr;
        return pBound;
    }
    CActor* Bind(CAbsGameObjectDB* database)
    {
        return BindTo(database && !name.empty() ? database->FindObjectByName(name) : nullptr);
    }
    void Unbind() { pBound = nullptr; }
};

class COnCraftTargetted : public CNameBoundCondition, public CTargetChangeSink {
public:
    ~COnCraftTargetted() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    // Replace the base's: the running and fired flags stay as they were.
    int32_t Start() override;
    int32_t Stop() override;

    // Each appends an unbound entry unless one of the name is listed;
    // "_player" and "_player2" follow player changes.
    void AddTarget(const std::string& name);
    void AddTargeter(const std::string& name);

    const CNameBoundList<CNameBound<CActor>>& GetTargets() const { return mTargets; }
    const CNameBoundList<STargeterBound>& GetTargeters() const { return mTargeters; }
    bool IsUnresolved() const { return mUnresolved != 0; }

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CTargetChangeEvent& event, CTargetChangeSource*) override;

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;

private:
    void LeaveTargetManager();

    CNameBoundList<CNameBound<CActor>> mTargets;
    CNameBoundList<STargeterBound> mTargeters;
    bool mPlayerNames = false;
    uint8_t mUnresolved = 0;
    // The manager the sink was added to.
    CTargetManager* mpTargetMgr = nullptr;
};

class COnTractorBeamEvent : public CNameBoundCondition, public CTractorBeamSink {
public:
    ~COnTractorBeamEvent() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    int32_t Start() override;
    int32_t Stop() override;

    // 0. A new name forgets the beam found under the old one.
    int32_t SetTractorBeam(const std::string& name);
    // 0; "_player" and "_player2" follow player changes.
    int32_t AddTarget(const std::string& name);
    void SetAwaitedKind(uint8_t kind) { mAwaitedKind = kind; }

    // The beam the object carries, depth first with descendants before
    // their parent; the object itself last; null when none.
    static CTractorBeam* FindTractorBeam(CGameObject* object);

    const std::string& GetTractorBeamName() const { return mBeamObject.name; }
    uint8_t GetAwaitedKind() const { return mAwaitedKind; }
    const CNameBoundList<CNameBound<CDestructible>>& GetTargets() const { return mTargets; }
    CTractorBeam* GetBeam() const { return mpBeam; }
    bool IsSpent() const { return mLatch.IsSet(); }

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CTractorBeamEvent& event, CTractorBeamSource*) override;

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;

private:
    // The beam object bound to the object and its beam followed.
    void BindBeamObject(CGameObject* object);
    void LeaveBeam();

    CNameBoundList<CNameBound<CDestructible>> mTargets;
    // The object that carries the beam, of any class (a beam on its own
    // carries itself).
    CNameBound<CGameObject> mBeamObject;
    CTractorBeam* mpBeam = nullptr;
    uint8_t mAwaitedKind = CTractorBeamEvent::kCaught;
    bool mPlayerNames = false;
    CSpentLatch mLatch;
};

// The wing is kept by its Net ID and looked up again at start, so a wing
// destroyed while the condition is stopped is never used.
class COnWingDestroyed : public CNameBoundCondition, public CObjectKilledSink {
public:
    ~COnWingDestroyed() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    // Replace the base's: the running and fired flags stay as they were.
    int32_t Start() override;
    int32_t Stop() override;

    // Looks the wing up as written; keeps the name normalised.
    void SetWing(const std::string& name);

    const std::string& GetWingName() const { return mWingName; }
    CWing* GetWing();

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CObjectKilledEvent& event, CObjectKilledSource*) override;

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent&) override {}

private:
    void LeaveExplosions();

    std::string mWrittenName;
    std::string mWingName;
    uint32_t mWingNetID = 0;
    CExplosionManager* mpExplosions = nullptr;
};
