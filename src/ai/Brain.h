#pragma once
// A brain is the AI of one craft. It is the outermost agent, so its thinkers
// form the state machine that decides what the craft wants; around it the
// brain keeps what belongs to the craft as a whole: the brain state its
// thinkers, transitions and movers share; the movers that turn that state
// into a virtual joystick each frame; the binding to the craft and to the
// controller that flies it; the sub-brains of turrets; the meta-behaviours
// that adjust the desired point; a stack of saved states; and thinkers made
// on demand by script methods.
//
// The brain owns its movers, meta-behaviours and script thinkers and holds
// one reference to its AI file. Sub-brains, its child thinkers, the craft
// and the controller are game objects of the database: the brain forgets
// each of them when the database destroys it. It hands its joystick event
// straight to the bound controller, never through its own event source.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/Agent.h"
#include "ai/BrainState.h"
#include "ai/KeptMover.h"
#include "ai/Mover.h"
#include "god/GameObjectClass.h"
#include "input/InputEvent.h"

class CAITask;
class CBindableController;
class CControllerManager;
class CCraft;
class CMetaBehavior;
class CProceduralSphere;
class CResource;
class CSubBrain;

// One saved state of the brain's stack: the label it was pushed with (empty
// for a plain push), the name of the innermost current thinker and the name
// of the craft's target at the time (empty without one).
struct CBrainStateRecord {
    std::string label;
    std::string thinkerName;
    std::string targetName;
};

// Aligned to a cache line, like every thinker, so that the lines its frame
// reads (see the members' order below) are the same few for every brain.
class CBrain : public CAgent, public CJoystickEventSource {
public:
    static constexpr uint32_t kClassID = 20017;
    using MoverList = std::vector<CMover*>;
    using SubBrainList = std::vector<CSubBrain*>;
    using MetaBehaviorList = std::vector<CMetaBehavior*>;
    using StateStack = std::deque<CBrainStateRecord>;

    CBrain();
    // Deletes the movers, meta-behaviours and script thinkers and releases
    // the AI file; sub-brains and the visualiser are left to the database.
    ~CBrain() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // --- Game-object operations ---
    // Deactivates the bound controller, forgets it, takes the agent's
    // behaviours out of the active behaviours; then the agent's removal.
    void OnRemovedFromDatabase() override;
    // "enabled" becoming false deactivates the bound controller (which
    // stays recorded); either change is counted (GetEnabledEdits); then the
    // game object's handling.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;
    // The game object's lines, "State", "Distance to target (m)", "Target
    // position" and "Destination point".
    void GetDebugInfo(CPropertyMap& info) override;
    // The brain as a thinker does nothing (1); its frame is Think(seconds).
    int32_t Think(CBrainState* state) override;
    // The orders of missions and scripts (ai/BrainMethods.cpp), then the
    // game object's methods; sub-brains answer them too.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- Hooks of the AI task ---
    virtual int32_t OnAddedToAITask();
    virtual void OnReleasedByAITask();

    // --- The state stack (on the brain's own brain state) ---
    // Saves the current thinker's and target's names; the hook's code.
    virtual int32_t PushState();
    // Restores the newest record's target and thinker and drops it; 0 for
    // an empty stack.
    virtual int32_t PopState();
    // Drops the newest record without restoring anything (a push whose
    // jump failed); nothing for an empty stack.
    void DropNewestState()
    {
        if (!mStateStack.empty()) KeepNewestRecord();
    }
    virtual int32_t PushLabeledState(const std::string& label);
    // Drops records down to the newest with the label, then pops it; 1 when
    // no record has the label.
    virtual int32_t PopToLabeledState(const std::string& label);
    // Leaves the current thinker and switches to the named one (a full
    // name); clearStack empties the stack unless a record is labelled
    // "cancel". The switch's result.
    virtual int32_t GoToThinker(const std::string& thinkerName, CBrainState* state, bool clearStack);
    // For every destroyed object (kind 2): the sub-brains first; then the
    // brain forgets the object wherever it holds it. 1.
    virtual int32_t HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    bool HasLabeledState(const std::string& label) const;

    // --- Binding ---
    // The craft of that name (SetCraft), or none.
    void SetActor(const std::string& name);
    // Records the craft and its Net ID.
    void SetCraft(CCraft* craft);
    // Records the name and Net ID of the flight-model controller object and
    // forgets the bound controller.
    void SetFlightModel(const std::string& name);
    void SetFlightModelObject(CGameObject* object);
    // Takes over the caller's reference; the one held before is released.
    void SetAIFileResource(CResource* resource);
    // 18004 when the mover is held already; the brain owns it then.
    int32_t AddMover(CMover* mover);
    // Appended unless held (0 either way); activated at once when the brain
    // is active.
    int32_t AddSubBrain(CSubBrain* subBrain);
    // Appended unless held; the brain owns it then.
    void AddMetaBehavior(CMetaBehavior* metaBehavior);
    // Leaves the list without being deleted: the caller (the keyed table)
    // holds it from then on.
    void RemoveMetaBehavior(CMetaBehavior* metaBehavior);
    // The craft's Net ID as it is now (a machine-ID change re-stamps it);
    // 0 without a craft.
    uint32_t GetActorNetID() const;
    void GetCurrentThinkerName(std::string& name);
    void GetTargetName(std::string& name);

    // --- Activation and the frame ---
    // 18006 without a craft; else binds the controller, the weapon craft and
    // group, the behaviours, thinkers, transitions and movers, enters the
    // current thinker and activates the sub-brains. 0 or the controller
    // manager's code.
    int32_t Activate(bool activateController);
    int32_t Deactivate(bool deactivateController);
    // The brain's think for the frame; the agent's code (18002 without a
    // current thinker), else 0.
    int32_t Think(float seconds);
    // Runs the movers, hands the joystick event to the bound controller,
    // then the sub-brains' movers. A failing mover's code stops the pass.
    int32_t ApplyMovers(float seconds);
    // The same two, inline (ai/BrainFrame.h) for the AI task's walk, which
    // runs them for every brain every frame.
    inline int32_t RunThink(float seconds);
    inline int32_t RunMovers(float seconds);
    // Asks for the cache lines the frame reads of the brain itself (its
    // agent's current thinker, the joystick's axes, the kept movers' copies
    // and its state), not the rest of the object.
    void PrefetchFrameLines() const
    {
        __builtin_prefetch(GetFrameLine());
        // From the joystick event's axes (its record pointer is on the same
        // line) to the end of the state's frame part.
        const char* first = reinterpret_cast<const char*>(static_cast<const SJoystickAxes*>(&mJoystickEvent));
        const char* last = reinterpret_cast<const char*>(&mState.mpSecondaryTarget);
        for (const char* at = first; at < last; at += 64) __builtin_prefetch(at);
        __builtin_prefetch(last - 1);
    }
    // Asks for the movers the pass calls through their objects and whose
    // bodies read them (any mover not kept, and any past the kept ones).
    // The kept copies stand in for the common movers, and the throttle's
    // and the cone firer's bodies read nothing of their own objects while
    // the group is not ready: a line asked for and not read pushes out one
    // that another brain reads.
    void PrefetchCalledMovers() const
    {
        size_t i = 0;
        for (; mMoverKinds[i] != kNoMover; ++i) {
            if (mMoverKinds[i] == kOtherMover) __builtin_prefetch(mKeptMovers[i].object);
        }
        for (; i < mMovers.size(); ++i) __builtin_prefetch(mMovers[i]);
    }
    // The one line the pass reads of a bound model it calls directly
    // (BrainFrame.h); null for any other controller.
    inline const void* GetBoundControllerJoystickLine() const;
    // Gives the craft's target to the sub-brains that accept it, two levels
    // down and further.
    void ShareTargetWithSubBrains();
    // Destroys the flight-model controller object of the brain and of every
    // sub-brain down the tree, forgetting the bound controllers.
    void DestroyFlightModel();

    // --- Used by the script methods ---
    // 0 when it is current already or once entered.
    int32_t SwitchToScriptThinker(CThinker* thinker);
    // 0 when the key holds a thinker of the class or one is made; 1 for a
    // thinker of another class, a class that is no thinker or a missing
    // controller of the required class; 100 when none could be made.
    int32_t GetOrCreateScriptThinker(const std::string& key, uint32_t classID, uint32_t requiredControllerClassID);
    // 100 when the table could not be made, else 0.
    int32_t EnsureMetaBehaviorTable();
    CThinker* GetScriptThinker(const std::string& key) const;
    std::map<std::string, CMetaBehavior*>* GetMetaBehaviorTable() { return mpMetaBehaviorTable.get(); }

    // --- State ---
    CBrainState& GetBrainState() { return mState; }
    CAIJoystickEvent& GetJoystickEvent() { return mJoystickEvent; }
    CJoystickEventSource& GetJoystickEventSource() { return *this; }
    const MoverList& GetMovers() const { return mMovers; }
    const SubBrainList& GetSubBrains() const { return mSubBrains; }
    const MetaBehaviorList& GetMetaBehaviors() const { return mMetaBehaviors; }
    const StateStack& GetStateStack() const { return mStateStack; }
    CBindableController* GetBoundController() const { return mpBoundController; }
    uint32_t GetFlightModelNetID() const { return mFlightModelNetID; }
    const std::string& GetFlightModelName() const { return mFlightModelName; }
    const std::string& GetWeaponGroupText() const { return mWeaponGroupText; }
    void SetWeaponGroupText(const std::string& text) { mWeaponGroupText = text; }
    CResource* GetAIFileResource() const { return mpAIFile; }
    bool IsActive() const { return mbActive; }
    uint8_t GetThinkGroup() const { return mThinkGroup; }
    void SetThinkGroup(uint8_t group) { mThinkGroup = group; }
    bool GetPrintJoystick() const { return mbPrintJoystick; }
    void SetPrintJoystick(bool print) { mbPrintJoystick = print; }
    bool GetVisualize() const { return mbVisualize; }
    void SetVisualize(bool visualize) { mbVisualize = visualize; }
    // The sphere as long as the database holds it: the database may
    // destroy it (with the craft it hangs under, or by name) without the
    // brain hearing of it, so it is kept with its Net ID and checked.
    CProceduralSphere* GetVisualizer();
    void SetVisualizer(CProceduralSphere* sphere);

    // The AI task ("AITask") and the controller manager ("CtrlMgr"), shared
    // by every brain and looked up again whenever the named objects change.
    static CAITask* GetAITask();
    // Counts every brain enabled or disabled: the AI task's walk keeps the
    // flag of each brain and reads it again when the count moved.
    static uint64_t GetEnabledEdits() { return sEnabledEdits.load(std::memory_order_relaxed); }
    static CControllerManager* GetControllerManager();

private:
    static inline std::atomic<uint64_t> sEnabledEdits{0};

private:
    // A record for a push or a pop's copy: a spare one when there is one.
    CBrainStateRecord TakeSpareRecord();
    // Moves the newest record onto the spares; the stack must not be empty.
    void KeepNewestRecord();
    // The weapon craft and group from the weapon-group text.
    void BindWeaponGroup();
    // The bound controller, through the manager, and its joystick sink.
    void DeactivateFlightModelObject();
    // The think's rarer steps, kept out of the frame's common path: the
    // meta-behaviours, the visualiser and the attack run's hand-over to the
    // sub-brains and the weapon group.
    void FollowThink();
    // Each sub-brain's craft takes a changed filter, then the sub-brain
    // thinks.
    void ThinkSubBrains(float seconds);
    // The mover pass's rare steps, out of line: the error line (answering
    // the mover's code) and the printed axes.
    int32_t ReportMoverFailure(int32_t result);
    // The mover's exact class among those the pass runs inline.
    // kNoMover follows the last kept mover: the pass stops on it without
    // counting.
    enum MoverKind : uint8_t {
        kNoMover,
        kOtherMover,
        kStickMover,
        kZUpMover,
        kThrottleMover,
        kTriggerMover,
        kBoostMover,
        kConeFirer
    };
    static MoverKind ClassifyMover(const CMover& mover);
    // The bound controller's exact class among the models whose joystick
    // event the pass calls without the virtual call, which reads the
    // object's first line beside the line the event reads.
    enum ControllerKind : uint8_t { kOtherController, kStickFlightModel, kTurretModel };
    static ControllerKind ClassifyController(const CBindableController* controller);
    // Every change of the bound controller goes through here.
    void BindController(CBindableController* controller)
    {
        mpBoundController = controller;
        mBoundControllerKind = ClassifyController(controller);
    }
    // Copies what the pass reads of kept mover i (of all of them, and
    // notes the count they were copied at).
    void CopyKeptMover(size_t i);
    void CopyKeptMovers();
    void PrintJoystick();

    // What the frame reads, packed after the bases (whose last lines, the
    // agent's lists and the event source, the frame does not read). The
    // joystick event comes first: the frame reads only its record pointer
    // and plain axes at its end, and its head, which the frame does not
    // read, takes the rest of the line the bases end in and the start of
    // the next. The bound controller, the flags, the kept movers and the
    // brain state follow, the state's own frame part first; the sub-brains'
    // list, which only a brain with sub-brains reads, and everything else
    // after them.
    //
    // The movers write the event and the controller reads it every frame.
    CAIJoystickEvent mJoystickEvent;
    CBindableController* mpBoundController = nullptr;
    // The count of the movers' copied edits (CMover) that mKeptMovers was
    // copied at: the pass copies them again first when the count moved.
    uint64_t mKeptMoverEdits = 0;
    MoverList mMovers;
    uint8_t mThinkGroup = 0;
    bool mbActive = false;
    bool mbPrintJoystick = false;
    bool mbVisualize = false;
    // Whether the two lists below hold anything: the frame reads these
    // bytes beside the others instead of the lists' bounds.
    bool mbHasSubBrains = false;
    bool mbHasMetaBehaviors = false;
    // The exact class of each of the first movers among those the pass
    // runs in place (MoverKind), set as they are added: the pass reads the
    // kinds here, and a mover whose body reads nothing of its own (the
    // wings-level and throttle movers) is never touched. A mover beyond
    // these is called. One entry more than the movers kept: it always
    // stays kNoMover.
    static constexpr size_t kMoverKindsKept = 6;
    uint8_t mMoverKinds[kMoverKindsKept + 1] = {};
    uint8_t mBoundControllerKind = kOtherController;  // ControllerKind
    // What the pass reads of the first movers (those whose kinds are kept
    // above): a common mover's settings, so that its body reads no mover
    // object, or the mover itself. Copied as each is added and again after
    // any copied edit.
    SKeptMover mKeptMovers[kMoverKindsKept];

protected:
    CBrainState mState;

private:
    SubBrainList mSubBrains;
    // The rest: the state stack is read only with stack transitions.
    MetaBehaviorList mMetaBehaviors;
    StateStack mStateStack;
    // Records dropped from the stack, their names' storage kept for the next
    // push or pop: a brain that pushes and pops again and again takes
    // nothing from the heap once its stack has been as deep.
    std::vector<CBrainStateRecord> mSpareRecords;
    // Made with the brain: two pushes, one within the other (an order given
    // to a thinker that pushed), and the copy a pop makes, each name with
    // room for this many characters.
    static constexpr size_t kSpareRecordsMade = 3;
    static constexpr size_t kRecordNameRoom = 63;
    // The rest is read when the brain is set up or changed.
    uint32_t mFlightModelNetID = 0;
    std::string mFlightModelName;
    std::string mWeaponGroupText;
    std::map<std::string, CThinker*> mScriptThinkers;
    CResource* mpAIFile = nullptr;
    std::unique_ptr<std::map<std::string, CMetaBehavior*>> mpMetaBehaviorTable;
    CProceduralSphere* mpVisualizer = nullptr;
    uint32_t mVisualizerNetID = 0;
};
