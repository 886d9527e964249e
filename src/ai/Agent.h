#pragma once
// An agent is a thinker that holds child thinkers, one of them current, and
// the transitions between them; since it is a thinker, agents nest, and a
// brain is the outermost one. Its think step is the state machine: the
// current thinker's preconditions, its think, its exit transitions, then
// the agent's own transitions ("from any").
//
// The agent's own transitions are bound and unbound with its thinkers, and
// started each time the agent enters a current thinker (its own entry, the
// brain's activation, every switch) and stopped each time it leaves one, so
// that they behave as exit transitions shared by every thinker of the
// agent. The child thinkers belong to the database; the agent owns its own
// transitions and its behaviours. It keeps its current thinker across its
// own exit and entry.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ai/Thinker.h"

class CAgent : public CThinker, public CHasBehaviors {
public:
    static constexpr uint32_t kClassID = 20007;
    // What the think step answers without a current thinker.
    static constexpr int32_t kNoCurrentThinker = 18002;
    using ThinkerMap = std::map<uint32_t, CThinker*>;

    CAgent();
    // Deletes its transitions, stack transitions and behaviours.
    ~CAgent() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;
    // Its behaviours leave the brain's active behaviours (they go with the
    // agent), then the thinker's removal.
    void OnRemovedFromDatabase() override;
    // The game object's lines and "State", the current thinker's name.
    void GetDebugInfo(CPropertyMap& info) override;

    // --- Thinker operations ---
    // The current thinker's name (through nested agents); empty without one.
    const std::string& GetThinkerName() override;
    // Switches to the named thinker inside this agent, descending through
    // nested agents; the agent's own name re-enters it. 1 for an unknown
    // name or an object outside the agent.
    int32_t SwitchToThinker(const std::string& name, CBrainState* state) override;
    // Every thinker in Net ID order, the current thinker once more, the
    // agent's own transitions, then its three lists; the last of these.
    int32_t Bind(CBrainState* state) override;
    int32_t Unbind(CBrainState* state) override;
    // Its behaviours join the active behaviours, the current thinker is
    // entered, a booster raises the boost request; then the thinker's Enter.
    int32_t Enter(CBrainState* state) override;
    // The state machine's step; 18002 without a current thinker.
    int32_t Think(CBrainState* state) override;
    // Its behaviours leave the active behaviours, the current thinker is
    // left, the boost request cleared; then the thinker's Exit.
    int32_t Exit(CBrainState* state) override;

    // --- Agent operations ---
    // Forgets the thinker; the agent has no current thinker when it was.
    virtual void ForgetThinker(CThinker* thinker);
    // The current thinker's Enter (Exit); 1 without one.
    virtual int32_t EnterCurrentThinker(CBrainState* state);
    virtual int32_t ExitCurrentThinker(CBrainState* state);
    // 1 for null or a behaviour already held; else appended, 0.
    int32_t AddBehavior(CBehavior* behavior) override;

    // 101 for null, 1 for a Net ID already held; the first thinker added
    // becomes current. 0.
    int32_t AddThinker(CThinker* thinker);
    // The thinker of this agent the database holds under the name, or null.
    CThinker* FindThinker(const std::string& name);
    // Append (null ignored); the agent owns the transition from then on.
    void AddTransition(CCondition* transition);
    void AddStackTransition(CCondition* transition);

    CThinker* GetCurrentThinker() const { return mpCurrentThinker; }
    const ThinkerMap& GetThinkers() const { return mThinkers; }
    const ConditionList& GetTransitions() const { return mTransitions; }
    const ConditionList& GetStackTransitions() const { return mStackTransitions; }
    const std::vector<CBehavior*>& GetBehaviors() const { return mBehaviors; }
    bool IsBooster() const { return mbBooster; }
    void SetBooster(bool booster) { mbBooster = booster; }

protected:
    // The one entry and exit of a current thinker that every path uses:
    // Enter (Exit) of the thinker with the agent's own transitions started
    // (stopped) around it. 1 without a current thinker.
    int32_t EnterCurrent(CBrainState* state);
    int32_t ExitCurrent(CBrainState* state);
    // Leaves the current thinker, makes the given one current and enters it.
    void SwitchTo(CThinker* thinker, CBrainState* state);
    // The think step itself, inline so that a brain takes its own level
    // without a further call. The search of the agent's own transitions,
    // which most agents lack, is out of line.
    [[gnu::always_inline]] int32_t ThinkStep(CBrainState* state)
    {
        if (!mpCurrentThinker) return kNoCurrentThinker;
        if (CThinker* target = mpCurrentThinker->CheckPreconditions(state)) SwitchTo(target, state);
        CThinker* thinking = mpCurrentThinker;
        if (thinking->IsPlainAgent()) {
            static_cast<CAgent*>(thinking)->CAgent::Think(state);
        } else {
            thinking->Think(state);
        }
        // The think may have taken the thinker out of the database.
        CThinker* current = mpCurrentThinker;
        if (!current) return 0;
        if (current->HasExitTransitions()) {
            if (CThinker* target = current->CheckExitTransitions(state)) {
                SwitchTo(target, state);
                return 0;
            }
        }
        if (HoldsAny(kAgentTransitions | kAgentStackTransitions)) FollowAgentTransitions(state);
        return 0;
    }
    // Where the agent's current thinker is held, on the line of the
    // thinker's filled lists: the one line of the agent its think reads.
    const void* GetFrameLine() const { return &mpCurrentThinker; }
    // Makes the thinker current without entering or leaving anything.
    void SetCurrentThinker(CThinker* thinker) { mpCurrentThinker = thinker; }
    // The agent's behaviours join (leave) the state's active behaviours.
    void AddBehaviorsTo(CBrainState* state) const;
    void RemoveBehaviorsFrom(CBrainState* state) const;

private:
    // When no exit transition of the current thinker fired: the agent's own
    // transitions, else (with a saved state) its stack transitions; the
    // first that fires leads to its target.
    void FollowAgentTransitions(CBrainState* state);

    // What the frame reads of an agent, right after the thinker's lists and
    // ahead of the thinker map, which only switches and set-up read.
    CThinker* mpCurrentThinker = nullptr;
    ConditionList mTransitions;
    ConditionList mStackTransitions;
    bool mbBooster = false;
    ThinkerMap mThinkers;
    std::vector<CBehavior*> mBehaviors;
};
