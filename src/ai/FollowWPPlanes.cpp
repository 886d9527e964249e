#include "ai/FollowWPPlanes.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "collision/ProceduralPlane.h"
#include "core/Log.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"

CFollowWPPlanes::CFollowWPPlanes()
{
    mPlaneBehavior.SetWeight(kBehaviorWeight);
    AddBehavior(&mPlaneBehavior);
}

CFollowWPPlanes::~CFollowWPPlanes()
{
    ForgetBehavior(&mPlaneBehavior);
    mRoute.clear();
    // A database that is no longer the installed one has been deleted.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

void CFollowWPPlanes::SetRoute(const std::vector<std::string>& names)
{
    // A brain's script thinker is never bound: the route listens from the
    // moment it holds planes.
    Subscribe();
    mRoute.clear();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (const std::string& name : names) {
        auto* plane = database ? dynamic_cast<CProceduralPlane*>(database->FindObjectByName(name)) : nullptr;
        if (plane) mRoute.push_back(plane);
        else Log(kLogWarning, "Follow route %s unable to add waypoint %s.", host::CShownText(GetName()).c_str(),
            host::CShownText(name).c_str());
    }
    mNext = 0;
    mpCurrent = nullptr;
}

void CFollowWPPlanes::Subscribe()
{
    // Every procedural plane: a route may name any of them.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!mpDatabase && database && database->AddLifecycleSink(CProceduralPlane::kClassID, this) == 0)
        mpDatabase = database;
}

int32_t CFollowWPPlanes::Bind(CBrainState* state)
{
    Subscribe();
    return CBehaviorThinker::Bind(state);
}

int32_t CFollowWPPlanes::Enter(CBrainState* state)
{
    mPlaneBehavior.SetPlane(mpCurrent);
    if (state->mpCraft) mPrevious = GetWorldPosition(state->mpCraft);
    return CBehaviorThinker::Enter(state);
}

int32_t CFollowWPPlanes::Exit(CBrainState* state)
{
    mPlaneBehavior.SetPlane(nullptr);
    return CBehaviorThinker::Exit(state);
}

int32_t CFollowWPPlanes::Think(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 1;
    const CVector3 position = GetWorldPosition(craft);
    // The waypoint plane's own test where it is one (a virtual override).
    if (mpCurrent && mpCurrent->IsCrossedBySegment(mPrevious, position)) mpCurrent = nullptr;
    mPrevious = position;
    if (!mpCurrent) {
        if (mNext >= mRoute.size()) return 0;
        mpCurrent = mRoute[mNext++];
        mPlaneBehavior.SetPlane(mpCurrent);
    }
    return CBehaviorThinker::Think(state);
}

bool CFollowWPPlanes::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    for (size_t i = mRoute.size(); i-- > 0;) {
        if (static_cast<CGameObject*>(mRoute[i]) != event.pObject) continue;
        if (mRoute[i] == mpCurrent) {
            mpCurrent = nullptr;
            mPlaneBehavior.SetPlane(nullptr);
        }
        if (mNext > i) --mNext;
        mRoute.erase(mRoute.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}
