#include "ai/Thinker.h"

#include "ai/Agent.h"
#include "ai/Brain.h"
#include "ai/Condition.h"
#include "ai/WithinRangeCondition.h"
#include "core/Log.h"
#include "platform/host/ShownText.h"

namespace {

using ConditionList = CThinker::ConditionList;

void DeleteAll(ConditionList& list)
{
    for (CCondition* condition : list) delete condition;
    list.clear();
}

// Calls the operation on every transition of the list; the last non-zero
// result (or `last` when none failed).
template <class Op>
int32_t ForEach(const ConditionList& list, int32_t last, Op op)
{
    for (CCondition* condition : list) {
        const int32_t result = op(condition);
        if (result != 0) last = result;
    }
    return last;
}

// Start or Stop (the operation given) over one list, each failure logged
// with the thinker's name; the last non-zero result (or `last` when none
// failed). Every switch of thinkers runs it, so it is a plain loop.
int32_t StartOrStop(const ConditionList& list, int32_t last,
                    int32_t (CCondition::*operation)(CBrainState*), const char* message, CThinker* thinker,
                    CBrainState* state)
{
    for (CCondition* condition : list) {
        // A plain distance band starts and stops with nothing to do.
        if (condition->GetSearchTest() != CCondition::kOwnTest) continue;
        const int32_t result = (condition->*operation)(state);
        if (result == 0) continue;
        Log(kLogWarning, message, host::CShownText(thinker->GetFullName()).c_str());
        last = result;
    }
    return last;
}

// True when the transition was appended (null is ignored).
bool Append(ConditionList& list, CCondition* transition)
{
    if (!transition) return false;
    transition->SetSearchTest(CWithinRangeCondition::SearchTestOf(*transition));
    list.push_back(transition);
    return true;
}

}  // namespace

CThinker::CThinker() = default;

CThinker::~CThinker()
{
    DeleteAll(mExitTransitions);
    DeleteAll(mStackExitTransitions);
    DeleteAll(mPreconditions);
}

bool CThinker::IsKindOf(uint32_t classID) const { return classID == kClassID || CGameObject::IsKindOf(classID); }

void CThinker::OnRemovedFromDatabase()
{
    if (CAgent* agent = dynamic_cast<CAgent*>(GetParent())) agent->ForgetThinker(this);
    // The game object's own step clears the in-database mark, so the thinker
    // no longer passes for a registered object.
    CGameObject::OnRemovedFromDatabase();
}

const std::string& CThinker::GetThinkerName() { return GetFullName(); }

int32_t CThinker::SwitchToThinker(const std::string&, CBrainState*) { return 1; }

int32_t CThinker::Bind(CBrainState* state)
{
    const auto bind = [state](CCondition* condition) { return condition->Bind(state); };
    int32_t last = ForEach(mExitTransitions, 0, bind);
    last = ForEach(mStackExitTransitions, last, bind);
    return ForEach(mPreconditions, last, bind);
}

int32_t CThinker::Unbind(CBrainState* state)
{
    const auto unbind = [state](CCondition* condition) { return condition->Unbind(state); };
    int32_t last = ForEach(mExitTransitions, 0, unbind);
    last = ForEach(mStackExitTransitions, last, unbind);
    return ForEach(mPreconditions, last, unbind);
}

int32_t CThinker::Enter(CBrainState* state)
{
    if (!HoldsAny(kStartedConditions)) return 0;
    const char* conditions = "Difficulty initializing conditions for %s.";
    const auto start = &CCondition::Start;
    int32_t last = StartOrStop(mExitTransitions, 0, start, conditions, this, state);
    last = StartOrStop(mStackExitTransitions, last, start, conditions, this, state);
    return StartOrStop(mPreconditions, last, start, "Difficulty initializing preconditions for %s.", this, state);
}

int32_t CThinker::Exit(CBrainState* state)
{
    if (!HoldsAny(kStartedConditions)) return 0;
    const char* conditions = "Difficulty terminating conditions for %s.";
    const auto stop = &CCondition::Stop;
    int32_t last = StartOrStop(mExitTransitions, 0, stop, conditions, this, state);
    last = StartOrStop(mStackExitTransitions, last, stop, conditions, this, state);
    return StartOrStop(mPreconditions, last, stop, "Difficulty terminating preconditions for %s.", this, state);
}

int32_t CThinker::OnPopState(CBrainStateRecord&, CBrainState*) { return 0; }
int32_t CThinker::OnPushState(CBrainStateRecord&, CBrainState*) { return 0; }

CThinker* CThinker::FirstFailingPrecondition(CBrainState* state)
{
    CTransitionSearch search(state);
    CCondition* condition = search.FindFirst(mPreconditions, false);
    return condition ? search.TargetOf(condition) : nullptr;
}

bool CThinker::StateStackHoldsRecord(const CBrainState* state)
{
    return state && state->mpBrain && !state->mpBrain->GetStateStack().empty();
}

void CThinker::AppendOwned(ConditionList& list, CCondition* transition, uint8_t filled)
{
    if (!Append(list, transition)) return;
    MarkFilled(filled);
    if (transition->GetSearchTest() == CCondition::kOwnTest) MarkFilled(kStartedConditions);
}

void CThinker::AddExitTransition(CCondition* transition)
{
    AppendOwned(mExitTransitions, transition, kExitTransitions);
    mExitBands.Copy(mExitTransitions);
}

void CThinker::AddStackExitTransition(CCondition* transition)
{
    AppendOwned(mStackExitTransitions, transition, kStackExitTransitions);
}

void CThinker::AddChildTransition(CCondition* transition)
{
    AppendOwned(mPreconditions, transition, kPreconditions);
}
