#include "ai/Agent.h"

#include <algorithm>
#include <typeinfo>

#include "ai/Behavior.h"
#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "ai/Condition.h"
#include "ai/TransitionSearch.h"
#include "ai/WithinRangeCondition.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Value.h"
#include "god/AbsGameObjectDB.h"

CAgent::CAgent() = default;

CAgent::~CAgent()
{
    // The database destroys the thinkers it holds (each forgetting itself
    // here) before their agent; one it refused is owned by its agent alone.
    for (const auto& entry : mThinkers) {
        if (!entry.second->IsInDatabase()) GetClassManager()->DestroyObject(entry.second);
    }
    for (CCondition* transition : mTransitions) delete transition;
    for (CCondition* transition : mStackTransitions) delete transition;
    for (CBehavior* behavior : mBehaviors) delete behavior;
}

bool CAgent::IsKindOf(uint32_t classID) const { return classID == kClassID || CThinker::IsKindOf(classID); }

void CAgent::OnRemovedFromDatabase()
{
    // The behaviours are deleted with the agent: none may stay in the list
    // that the brain's behaviour thinkers blend.
    for (CGameObject* object = this; object; object = object->GetParent()) {
        if (CBrain* brain = dynamic_cast<CBrain*>(object)) {
            RemoveBehaviorsFrom(&brain->GetBrainState());
            break;
        }
    }
    CThinker::OnRemovedFromDatabase();
}

void CAgent::GetDebugInfo(CPropertyMap& info)
{
    CThinker::GetDebugInfo(info);
    info["State"] = CValue(mpCurrentThinker ? mpCurrentThinker->GetFullName() : std::string());
}

namespace {
// Made with the program rather than at its first use in play.
const std::string kNoThinker;
}  // namespace

const std::string& CAgent::GetThinkerName()
{
    return mpCurrentThinker ? mpCurrentThinker->GetThinkerName() : kNoThinker;
}

int32_t CAgent::SwitchToThinker(const std::string& name, CBrainState* state)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    if (!object || !IsAncestorOf(object)) return 1;
    if (object == this) {
        Enter(state);
        return 0;
    }
    // The child of this agent on the way down to the object.
    CGameObject* child = object;
    while (child->GetParent() != this) child = child->GetParent();
    CThinker* thinker = dynamic_cast<CThinker*>(child);
    if (!thinker) return 1;

    ExitCurrentThinker(state);
    mpCurrentThinker = thinker;
    const int32_t result = EnterCurrent(state);
    if (child == object || result != 0) return result;
    return thinker->SwitchToThinker(name, state);
}

int32_t CAgent::Bind(CBrainState* state)
{
    for (const auto& entry : mThinkers) entry.second->Bind(state);
    if (mpCurrentThinker) mpCurrentThinker->Bind(state);
    for (CCondition* transition : mTransitions) transition->Bind(state);
    for (CCondition* transition : mStackTransitions) transition->Bind(state);
    return CThinker::Bind(state);
}

int32_t CAgent::Unbind(CBrainState* state)
{
    for (const auto& entry : mThinkers) entry.second->Unbind(state);
    if (mpCurrentThinker) mpCurrentThinker->Unbind(state);
    for (CCondition* transition : mTransitions) transition->Unbind(state);
    for (CCondition* transition : mStackTransitions) transition->Unbind(state);
    return CThinker::Unbind(state);
}

int32_t CAgent::Enter(CBrainState* state)
{
    // Known now that the object is whole; a class derived from the agent
    // keeps its own think, called through the virtual table.
    SetPlainAgent(typeid(*this) == typeid(CAgent));
    AddBehaviorsTo(state);
    if (mpCurrentThinker) EnterCurrent(state);
    if (mbBooster && state) state->mBoostRequest = 1;
    return CThinker::Enter(state);
}

int32_t CAgent::Think(CBrainState* state) { return ThinkStep(state); }

void CAgent::FollowAgentTransitions(CBrainState* state)
{
    if (HoldsAny(kAgentTransitions)) {
        if (CThinker* target = CTransitionSearch(state).FindFirstTarget(mTransitions)) SwitchTo(target, state);
        return;
    }
    if (!HoldsAny(kAgentStackTransitions)) return;
    const bool stackHoldsRecord = state && state->mpBrain && !state->mpBrain->GetStateStack().empty();
    if (stackHoldsRecord) {
        if (CThinker* target = CTransitionSearch(state).FindFirstTarget(mStackTransitions)) SwitchTo(target, state);
    }
}

int32_t CAgent::Exit(CBrainState* state)
{
    RemoveBehaviorsFrom(state);
    if (mpCurrentThinker) ExitCurrent(state);
    if (state) state->mBoostRequest = 0;
    return CThinker::Exit(state);
}

void CAgent::ForgetThinker(CThinker* thinker)
{
    if (!thinker) return;
    if (mpCurrentThinker == thinker) mpCurrentThinker = nullptr;
    const auto found = mThinkers.find(NetIDSerial(thinker->GetNetID()));
    if (found != mThinkers.end() && found->second == thinker) mThinkers.erase(found);
}

int32_t CAgent::EnterCurrentThinker(CBrainState* state) { return EnterCurrent(state); }

int32_t CAgent::ExitCurrentThinker(CBrainState* state) { return ExitCurrent(state); }

int32_t CAgent::AddBehavior(CBehavior* behavior)
{
    if (!behavior || std::find(mBehaviors.begin(), mBehaviors.end(), behavior) != mBehaviors.end()) return 1;
    mBehaviors.push_back(behavior);
    return 0;
}

int32_t CAgent::AddThinker(CThinker* thinker)
{
    if (!thinker) return 101;
    if (!mThinkers.emplace(NetIDSerial(thinker->GetNetID()), thinker).second) return 1;
    if (!mpCurrentThinker) mpCurrentThinker = thinker;
    return 0;
}

CThinker* CAgent::FindThinker(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    if (!object) return nullptr;
    const auto found = mThinkers.find(NetIDSerial(object->GetNetID()));
    return found != mThinkers.end() ? found->second : nullptr;
}

void CAgent::AddTransition(CCondition* transition)
{
    if (!transition) return;
    transition->SetSearchTest(CWithinRangeCondition::SearchTestOf(*transition));
    mTransitions.push_back(transition);
    MarkFilled(kAgentTransitions);
}

void CAgent::AddStackTransition(CCondition* transition)
{
    if (!transition) return;
    transition->SetSearchTest(CWithinRangeCondition::SearchTestOf(*transition));
    mStackTransitions.push_back(transition);
    MarkFilled(kAgentStackTransitions);
}

int32_t CAgent::EnterCurrent(CBrainState* state)
{
    if (!mpCurrentThinker) return 1;
    const int32_t result = mpCurrentThinker->Enter(state);
    const char* message = "Difficulty initializing conditions for %s.";
    for (CCondition* transition : mTransitions) {
        if (transition->GetSearchTest() != CCondition::kOwnTest) continue;  // nothing to start
        if (transition->Start(state) != 0) Log(kLogWarning, message, GetFullName().c_str());
    }
    for (CCondition* transition : mStackTransitions) {
        if (transition->GetSearchTest() != CCondition::kOwnTest) continue;  // nothing to start
        if (transition->Start(state) != 0) Log(kLogWarning, message, GetFullName().c_str());
    }
    return result;
}

int32_t CAgent::ExitCurrent(CBrainState* state)
{
    if (!mpCurrentThinker) return 1;
    const char* message = "Difficulty terminating conditions for %s.";
    for (CCondition* transition : mTransitions) {
        if (transition->GetSearchTest() != CCondition::kOwnTest) continue;  // nothing to stop
        if (transition->Stop(state) != 0) Log(kLogWarning, message, GetFullName().c_str());
    }
    for (CCondition* transition : mStackTransitions) {
        if (transition->GetSearchTest() != CCondition::kOwnTest) continue;  // nothing to stop
        if (transition->Stop(state) != 0) Log(kLogWarning, message, GetFullName().c_str());
    }
    return mpCurrentThinker->Exit(state);
}

void CAgent::SwitchTo(CThinker* thinker, CBrainState* state)
{
    ExitCurrent(state);
    mpCurrentThinker = thinker;
    EnterCurrent(state);
}

void CAgent::AddBehaviorsTo(CBrainState* state) const
{
    if (!state) return;
    std::vector<CBehavior*>& active = state->mActiveBehaviors;
    for (CBehavior* behavior : mBehaviors) {
        if (std::find(active.begin(), active.end(), behavior) == active.end()) active.push_back(behavior);
    }
}

void CAgent::RemoveBehaviorsFrom(CBrainState* state) const
{
    if (!state) return;
    std::vector<CBehavior*>& active = state->mActiveBehaviors;
    for (CBehavior* behavior : mBehaviors) active.erase(std::remove(active.begin(), active.end(), behavior), active.end());
}
