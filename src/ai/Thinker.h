#pragma once
// A thinker is one state of a brain's state machine: a game object with
// three operations the machine drives (Enter when it becomes current, Think
// once per frame while it is current, Exit when it stops being current).
// It writes its wishes into the brain state; the brain's movers fly them.
// Each thinker owns three lists of transitions, deleted with it:
//   exit transitions       tested after its think; the first that fires
//                          leads away;
//   stack exit transitions the same, tested first and only while the
//                          brain's state stack holds a record;
//   preconditions          the first that does not hold leads away, before
//                          the think.
// Bind and Unbind reach every transition of the three lists; Enter starts
// them and Exit stops them.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/Condition.h"
#include "ai/TransitionSearch.h"
#include "god/GameObject.h"

class CBehavior;
class CBrainState;
class CCondition;
struct CBrainStateRecord;

// What an agent or a behaviour thinker offers the behaviour nodes that
// attach their behaviours to it.
class CHasBehaviors {
public:
    // 0 when taken; the holder then owns the behaviour.
    virtual int32_t AddBehavior(CBehavior* behavior) = 0;

protected:
    ~CHasBehaviors() = default;
};

// Aligned to a cache line, so that the lines a brain's frame reads of its
// current thinker (the object's first, with its virtual table, and the
// line the search's fields begin, with a derived thinker's first members)
// are the same few for every thinker (see the members' order below).
class alignas(64) CThinker : public CGameObject {
public:
    static constexpr uint32_t kClassID = 20020;
    using ConditionList = std::vector<CCondition*>;

    CThinker();
    // Deletes every transition of its three lists.
    ~CThinker() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;
    // The parent agent forgets the thinker; then the game object's own
    // removal step.
    void OnRemovedFromDatabase() override;

    // --- The state-machine operations, each with the brain state ---
    // The thinker's full object name (an agent answers its innermost
    // current thinker's). The name is the object's own, read in place: the
    // mission frame asks for it and nothing is copied; it is valid until
    // the thinker is renamed or goes.
    virtual const std::string& GetThinkerName();
    // 1: a plain thinker cannot switch.
    virtual int32_t SwitchToThinker(const std::string& name, CBrainState* state);
    // Bind (Unbind) every transition of the exit list, the stack exit list,
    // then the preconditions; the last non-zero result, else 0.
    virtual int32_t Bind(CBrainState* state);
    virtual int32_t Unbind(CBrainState* state);
    // Start (Stop) every transition in the same order, each failure logged
    // as a warning naming the thinker; the last non-zero result, else 0.
    virtual int32_t Enter(CBrainState* state);
    virtual int32_t Think(CBrainState* state) = 0;
    virtual int32_t Exit(CBrainState* state);
    // Asked by the brain before it pops or pushes a saved state; 0 lets it.
    virtual int32_t OnPopState(CBrainStateRecord& record, CBrainState* state);
    virtual int32_t OnPushState(CBrainStateRecord& record, CBrainState* state);

    // --- Transition searches ---
    // The target of the first precondition that does not hold; null when
    // all hold (or when that first failing one has no target).
    CThinker* CheckPreconditions(CBrainState* state)
    {
        // Most thinkers have none: the frame skips the call.
        return HoldsAny(kPreconditions) ? FirstFailingPrecondition(state) : nullptr;
    }
    // With a non-empty state stack the stack exit transitions first, then
    // the exit transitions: the target of the first that fires; null when
    // none fires (or when that first firing one has no target). Inline: the
    // agent's step runs it for every thinker every frame.
    CThinker* CheckExitTransitions(CBrainState* state)
    {
        if (!HoldsAny(kExitTransitions | kStackExitTransitions)) return nullptr;
        if (!HoldsAny(kStackExitTransitions) && mExitBands.IsCurrentBandsAlone()) {
            CCondition* band = CTransitionSearch::FindFirstBand(mExitBands, mExitTransitions, state);
            return band ? CTransitionSearch::BandTarget(band) : nullptr;
        }
        CTransitionSearch search(state);
        if (HoldsAny(kStackExitTransitions) && StateStackHoldsRecord(state)) {
            if (CCondition* condition = search.FindFirst(mStackExitTransitions, true))
                return search.TargetOf(condition);
        }
        CCondition* condition = search.FindFirstFiring(mExitBands, mExitTransitions);
        return condition ? search.TargetOf(condition) : nullptr;
    }
    // True for an agent of exactly the agent class once it has been
    // entered: its parent calls the agent's think directly, without reading
    // the object's virtual table.
    bool IsPlainAgent() const { return mbPlainAgent; }
    // Asks for the cache lines a brain's frame reads of its current
    // thinker: the first (the virtual table), the one its search reads and
    // the next, where a derived thinker's own members go on.
    void PrefetchAsCurrentThinker() const
    {
        const char* searched = reinterpret_cast<const char*>(&mFilledLists);
        __builtin_prefetch(this);
        __builtin_prefetch(searched);
        __builtin_prefetch(searched + 64);
    }
    // True when the thinker has exit or stack exit transitions: the agent's
    // think asks before it calls the search.
    bool HasExitTransitions() const { return HoldsAny(kExitTransitions | kStackExitTransitions); }

    // Append a transition (null ignored); the thinker owns it from then on.
    void AddExitTransition(CCondition* transition);
    void AddStackExitTransition(CCondition* transition);
    void AddChildTransition(CCondition* transition);
    // Null until the first transition of that list is added.
    const ConditionList* GetExitTransitions() const { return OrNull(mExitTransitions); }
    const ConditionList* GetStackExitTransitions() const { return OrNull(mStackExitTransitions); }
    const ConditionList* GetPreconditions() const { return OrNull(mPreconditions); }

protected:
    // Which lists hold a transition: the thinker's three and, for an agent,
    // its own two. Lists only grow (only the destructors empty them), so a
    // bit once set stays right; the frame's checks read this one byte
    // instead of every list's bounds.
    enum : uint8_t {
        kExitTransitions = 1,
        kStackExitTransitions = 2,
        kPreconditions = 4,
        kAgentTransitions = 8,
        kAgentStackTransitions = 16,
        // One of the thinker's three lists holds a condition with a Start
        // and Stop of its own (anything but a plain band): without one,
        // entering and leaving the thinker reads no condition.
        kStartedConditions = 32,
    };
    bool HoldsAny(uint8_t lists) const { return (mFilledLists & lists) != 0; }
    void MarkFilled(uint8_t list) { mFilledLists = static_cast<uint8_t>(mFilledLists | list); }
    void SetPlainAgent(bool plain) { mbPlainAgent = plain; }

private:
    // Appends to one of the three lists and marks what it now holds.
    void AppendOwned(ConditionList& list, CCondition* transition, uint8_t filled);
    CThinker* FirstFailingPrecondition(CBrainState* state);
    // True when the state's brain has a saved state.
    static bool StateStackHoldsRecord(const CBrainState* state);

    static const ConditionList* OrNull(const ConditionList& list) { return list.empty() ? nullptr : &list; }

    // Held in the thinker itself: the frame's searches read them without
    // a further indirection. The lists themselves come first: the frame
    // reads them only when a transition fires (or with a stack or other
    // conditions), and the band table's overflow with them.
    ConditionList mExitTransitions;
    ConditionList mStackExitTransitions;
    ConditionList mPreconditions;
    // Then what the frame reads of every current thinker, 48 bytes on the
    // line after the padding: the exit transitions as the search reads
    // them (their tests and bands packed side by side, not each condition
    // object; a few are held in it), then, in the table's tail padding,
    // the byte of filled lists and the plain-agent flag. A derived
    // thinker's own members begin on the same line, and an agent's
    // current thinker sits beside them, so each agent level of the frame
    // reads one line of the agent for both.
    static constexpr size_t kSearchedAt =
        sizeof(CGameObject) + 3 * sizeof(ConditionList) + sizeof(std::vector<SSearchBand>);
    uint8_t mLinePadding[(64 - kSearchedAt % 64) % 64] = {};
    [[no_unique_address]] CSearchBands mExitBands;
    uint8_t mFilledLists = 0;
    bool mbPlainAgent = false;
};
