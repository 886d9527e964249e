#pragma once
// The per-frame heart of the AI (task "AI"). Each frame in which game time
// passes it lets every enabled brain think and then run its movers, brain by
// brain in ascending order of their crafts' Net IDs, and then updates the
// simple AI actors (turrets and the like). It keeps the registry of brains
// by the Net ID of the craft each flies, releases the brains of destroyed
// or killed crafts, pauses and resumes every brain with the game, and
// relays the lifecycle events it hears to further sinks (the conditions
// that watch destroyed objects). Destroyed destructibles that are no
// crafts reach only the brains, which may hold one as a secondary target.
//
// It owns no brain: brains are game objects, and the task only asks the
// database to destroy one when it releases it for good. Killing a craft
// releases and destroys its brain at once; destroying a craft queues its
// brain for release at the next update; destroying a brain directly only
// forgets it. A brain or simple AI may leave while the frame walks them (a
// destruction or kill raised from inside a think or a mover): the walk
// never calls one that has left, and a brain released for good during the
// walk is destroyed when the walk ends.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Task.h"
#include "geometry/math/Vector3.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "god/SimpleAIManager.h"
#include "weapons/ExplosionEvents.h"

class CAvoidBox;
class CBrain;
class CCraft;
class CFilterManager;
class CGameObject;
class CResourceManager;
class CSimpleAI;

using CObjectKilledSink = CEventSink<CObjectKilledEvent>;

// What other subsystems ask of the AI task.
class CAbsAITask {
public:
    virtual ~CAbsAITask() = default;
    // The brain registered for the actor, or null.
    virtual CBrain* FindBrainForActor(CGameObject* actor) = 0;
};

class CAITask : public CTask,
                public CAbsAITask,
                public CEventSink<CGOBLifecycleEvent>,
                public CEventSink<CObjectKilledEvent>,
                public CSimpleAIManager {
public:
    static constexpr uint32_t kClassID = 20000;
    using BrainMap = std::map<uint32_t, CBrain*>;
    using Redirector = CGOBLifecycleEventRedirector<CAbsGameObjectDB>;

    CAITask();
    // Leaves the database's sinks; destroys no brain.
    ~CAITask() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // --- Task ---
    // Subscribes the redirectors of crafts, brains, controllers, sub-brains
    // and destructibles at the database; 18007 without one.
    int32_t Init(CTaskManager* taskManager) override;
    // The frame: the release queue, then (with game time) the brains and
    // the simple AIs. 0.
    int32_t Execute(float realMs, float gameMs) override;
    // Deactivates and lets go every brain (unless paused), empties the map
    // and unsubscribes; the database's last answer, or 0.
    int32_t Shutdown() override;
    // A change deactivates (pausing) or activates every brain, leaving the
    // controllers alone.
    void OnPause(bool paused) override;

    // --- Sinks ---
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CObjectKilledEvent& event, CEventSource<CObjectKilledSink, CObjectKilledEvent>* source) override;

    // --- Brains and simple AIs ---
    CBrain* FindBrainForActor(CGameObject* actor) override;
    int32_t AddSimpleAI(CSimpleAI* actor) override;
    int32_t RemoveSimpleAI(CSimpleAI* actor) override;
    // Every brain hears destroyed objects, every relay sink every event but
    // those of destructibles that are no crafts; a destroyed craft queues
    // its brain, a destroyed brain is forgotten. 1.
    virtual int32_t HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    // The killed craft's brain is released and destroyed at once. 1.
    virtual int32_t HandleObjectKilledEvent(CObjectKilledEvent& event);

    // Gives a new brain its think group; the brain's hook's code, 101 for
    // null. The brain is not registered.
    int32_t AddBrain(CBrain* brain);
    // Activates the named brain and registers it under its craft's Net ID:
    // 18010 no such brain, 18015 the craft has one, 1 the craft is not in
    // the database, or the activation's code.
    int32_t RegisterBrain(const std::string& name, bool activateController);
    // Deactivates and forgets the brain (18010 for null); 0.
    int32_t UnregisterBrain(CBrain* brain, bool deactivateController);
    // Forgets the brain for good: its hook, its flight models destroyed and,
    // with destroy, the brain object destroyed through the database (after
    // the walk when the frame is walking the brains).
    int32_t ReleaseBrain(CBrain* brain, bool destroy);
    CBrain* FindBrain(uint32_t netID) const;
    // Relay sinks: every lifecycle event the task hears is passed on to
    // them, in list order. Null does nothing; 0.
    int32_t AddLifecycleSink(CGOBLifecycleSink* sink);
    int32_t RemoveLifecycleSink(CGOBLifecycleSink* sink);

    // --- Avoid boxes ---
    // Appends the box unless listed (null is ignored); 0.
    virtual int32_t AddAvoidBox(CAvoidBox* box);
    // Takes the box off the list; 0.
    virtual int32_t RemoveAvoidBox(CAvoidBox* box);
    const std::vector<CAvoidBox*>& GetAvoidBoxes() const { return mAvoidBoxes; }
    // Whether the craft's path towards the goal over its look-ahead time
    // enters boxes it heeds: one hit point and one detour point appended
    // per such box, in list order. The arrays are the caller's and are
    // never cleared. A craft that avoids no boxes never gets a detour.
    bool FindAvoidBoxDetour(CCraft* craft, const CVector3& goal, std::vector<CVector3>& hits,
                            std::vector<CVector3>& detours);
    // Whether the segment from start to end yields a hit on the box and a
    // detour beside it (world points), the detour standing clearance
    // outside the chosen face. A surface-bound craft never passes over or
    // under a box.
    bool TestAvoidBox(CAvoidBox* box, const CVector3& start, const CVector3& end, CVector3& hit, bool surfaceBound,
                      CVector3& detour, float clearance);

    // --- Set-up from the AI files ---
    // The brain built for the craft from its "ai" property, or null.
    CBrain* SetUpActorAI(CCraft* craft);
    // One turret of the actor from the property of that key.
    void AttachTurret(CCraft* actor, const std::string& key);

    // --- State ---
    const BrainMap& GetBrains() const { return mBrains; }
    // Room of the list the frame's walk is made in (kept from registration
    // on, so play's first frame makes it without the heap).
    size_t GetWalkOrderCapacity() const { return mWalkOrder.capacity(); }
    const std::vector<CBrain*>& GetReleaseQueue() const { return mReleaseQueue; }
    // The listed simple AIs (null for one that left during the walk).
    const std::vector<CSimpleAI*>& GetSimpleAIs() const { return mSimpleAIs; }
    bool IsPaused() const { return mbPaused; }
    const Redirector& GetCraftRedirector() const { return mCraftRedirector; }
    const Redirector& GetBrainRedirector() const { return mBrainRedirector; }
    const Redirector& GetControllerRedirector() const { return mControllerRedirector; }
    const Redirector& GetSubBrainRedirector() const { return mSubBrainRedirector; }
    const Redirector& GetDestructibleRedirector() const { return mDestructibleRedirector; }

private:
    void RemoveFromReleaseQueue(CBrain* brain);
    void DestroyBrainsAfterWalk();
    void UnsubscribeRedirector(Redirector& redirector, int32_t& result);
    void TellBrains(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    void RefreshWalkOrder();
    void RefreshWalkEnabled();

    BrainMap mBrains;
    // Counts every entry added to or taken from the brains. The frame walks
    // a flat copy of the map, made again only after the count moved: a
    // steady frame neither looks brains up nor chases the map's nodes. The
    // copy also keeps whether each brain is enabled, read again whenever
    // any brain was enabled or disabled since (CBrain's count), so that the
    // walk does not read the brain's game-object lines, which nothing else
    // of its frame reads.
    uint32_t mBrainEdits = 0;
    struct SWalkEntry {
        uint32_t key;
        bool enabled;
        CBrain* brain;
    };
    std::vector<SWalkEntry> mWalkOrder;
    uint32_t mWalkOrderEdits = ~0u;
    uint64_t mWalkEnabledEdits = 0;
    bool mbReleasing = false;
    bool mbPaused = false;
    uint8_t mNextThinkGroup = 0;
    uint8_t mCurrentThinkGroup = 0;
    std::vector<CBrain*> mReleaseQueue;
    // Simple AIs; one that leaves while the frame walks them is nulled and
    // the list closed up after the walk (only after a walk that nulled one).
    std::vector<CSimpleAI*> mSimpleAIs;
    bool mbSimpleAIsNulled = false;
    Redirector mBrainRedirector;
    Redirector mSubBrainRedirector;
    Redirector mControllerRedirector;
    Redirector mCraftRedirector;
    // Crafts are destructibles too: this one passes on only the others.
    Redirector mDestructibleRedirector;
    // Relay sinks; one removed while the relay runs is nulled and the list
    // closed up after it.
    std::vector<CGOBLifecycleSink*> mLifecycleSinks;
    std::vector<CAvoidBox*> mAvoidBoxes;
    uint32_t mRelayDepth = 0;
    // True while the frame walks the brains or the simple AIs.
    bool mbWalkingBrains = false;
    bool mbWalkingSimpleAIs = false;
    // Names of brains released for good during the walk.
    std::vector<std::string> mDestroyAfterWalk;
    // Lookups kept for setting actors up from the AI files.
    CResourceManager* mpResourceManager = nullptr;
    CFilterManager* mpFilterManager = nullptr;
};

// |a - b| <= tolerance.
inline bool NearlyEqual(float a, float b, float tolerance) { return (a > b ? a - b : b - a) <= tolerance; }
