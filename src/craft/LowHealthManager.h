#pragma once
// The low-health manager gives badly damaged crafts a visible end. It
// follows every craft that enters the database without a parent and hears
// its damage; a hit that leaves the craft at or below its threshold may,
// by chance, set it smoking, throw it into a barrel roll or take away its
// control of one stick axis (the last two also zero its collision death
// angles). Every decision is drawn from "Random"; each craft tunes it with
// its properties ("lowhealthatperc", "randomeffectchance",
// "lowhealtheffects", "lowhealthsmoke", "smokechildren", ...).
//
// The per-craft state lives in the crafts' properties and in the objects
// the effects make; the manager keeps only the set of crafts it follows, so
// that it can leave their damage sources when it goes first. It never
// destroys a craft: a barrel roll releases the craft's brain through the AI
// task, which defers the brain's destruction while it walks its brains.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/NamedObjectCache.h"
#include "god/ObjectStock.h"
#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"
#include "weapons/DamageEvent.h"

class CAbsGameObjectDB;
class CAITask;
class CCraft;
class CRandom;
class CScene;

class CLowHealthManager : public CZOVObject, public CGOBLifecycleSink, public CDamageEventSink {
public:
    static constexpr uint32_t kClassID = 19602;

    // Follows the crafts' lifecycle at the installed database.
    CLowHealthManager();
    // Leaves the database's lifecycle events and every followed craft's
    // damage source.
    ~CLowHealthManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CDamageEvent& event, CDamageEventSource* source) override;
    // A top-level craft added is followed; a destroyed one is left. 1.
    virtual int32_t HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);
    // A qualifying hit may start an effect. 1.
    virtual int32_t HandleDamageEvent(CDamageEvent& event);

    // A smoke object of the craft's "lowhealthsmoke" class (or
    // "ccraftsmoke"), named by its Net ID, under the craft or one of the
    // parts "smokechildren" names.
    void StartSmoke(CCraft& craft);
    // The brain released and destroyed, the craft handed to
    // "_barrelrollctrl", the death angles zeroed; nothing without the AI
    // task.
    void StartBarrelRoll(CCraft& craft);
    // One stick axis of the craft's flight model held to a one-sided
    // range; the death angles zeroed in any case.
    void StartControlLoss(CCraft& craft);

    // Makes, as a mission's load ends, kStockedSmokesPerCraft smoke objects
    // ahead for each craft followed (of its class; a craft that stays low
    // gathers several as its hits go on), up to kMaxStockedSmokes a class: a
    // smoke started in play takes one, and one started when they are all
    // taken is made then. They go when the last followed craft does.
    void PrepareForPlay();
    // Destroys the smoke made ahead (a mission's shut-down, the game's).
    void ReleaseSmokeStocks() { mSmokeStocks.clear(); }
    static constexpr size_t kStockedSmokesPerCraft = 8;
    static constexpr size_t kMaxStockedSmokes = 32;
    size_t GetStockedSmokes(const std::string& className) const;

    const std::set<CCraft*>& GetFollowedCrafts() const { return mFollowed; }
    float GetLowHealthAtPercent() const { return mfLowHealthAtPercent; }
    float GetRandomEffectChance() const { return mfRandomEffectChance; }

private:
    // The next number of "Random" in [0, 1); 0 without one.
    double NextUnit();
    uint32_t NextNumber();
    // Whether "Scene" exists and has terrain or water.
    bool SceneHasGround();
    // The weighted choice among the items of "lowhealtheffects".
    uint32_t ChooseEffect(const std::vector<std::string>& items);
    void ZeroDeathAngles(CCraft& craft);
    // The craft's smoke class.
    static const std::string& SmokeClassOf(CCraft& craft);

    struct SSmokeStock {
        std::string className;
        CObjectStock objects;
    };
    std::vector<SSmokeStock> mSmokeStocks;

    float mfLowHealthAtPercent = 10.0f;
    float mfRandomEffectChance = 0.1f;
    std::set<CCraft*> mFollowed;
    // The database whose crafts' lifecycle events this manager hears.
    CAbsGameObjectDB* mpSinkDatabase = nullptr;
    CNamedObjectCache<CRandom> mRandom{"Random"};
    CNamedObjectCache<CScene> mScene{"Scene"};
    CNamedObjectCache<CAITask> mAITask{"AITask"};
};
