#include "ai/GroupBehavior.h"

#include <algorithm>

#include "ai/AISupport.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

CGroupBehavior::~CGroupBehavior()
{
    // A database that is no longer the installed one has been deleted.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

void CGroupBehavior::AddTarget(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (mMembers.empty() && mPendingNames.empty() && !mpDatabase && database) {
        if (database->AddLifecycleSink(CCraft::kClassID, this) == 0) mpDatabase = database;
    }
    auto* craft = database ? dynamic_cast<CCraft*>(database->FindObjectByName(name)) : nullptr;
    if (craft) {
        mMembers.push_back(craft);
    } else {
        mPendingNames.push_back(name);
    }
}

bool CGroupBehavior::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    CGameObject* object = event.pObject;
    if (!object) return true;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && !mMembers.empty()) {
        const auto member = std::find_if(mMembers.begin(), mMembers.end(),
                                         [object](CCraft* craft) { return static_cast<CGameObject*>(craft) == object; });
        if (member != mMembers.end()) mMembers.erase(member);
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded && !mPendingNames.empty()) {
        const std::string& name = object->GetName();
        const auto pending = std::find(mPendingNames.begin(), mPendingNames.end(), name);
        if (pending != mPendingNames.end()) {
            mPendingNames.erase(pending);
            if (auto* craft = dynamic_cast<CCraft*>(object)) mMembers.push_back(craft);
        }
    }
    return true;
}

template <class TRead>
int CGroupBehavior::CountMembers(CActor* actor, CGameObject* target, CVector3& sum, TRead read)
{
    const CVector3 position = GetWorldPosition(actor);
    int counted = 0;
    const auto count = [&](CSGGameObject* object) {
        if (!object) return;
        if (mRadiusSquared != 0.0f && (GetWorldPosition(object) - position).LengthSquared() > mRadiusSquared) return;
        sum = sum + read(object);
        ++counted;
    };
    count(AsSceneObject(target));
    for (CCraft* member : mMembers) count(member);
    return counted;
}

bool CCohereBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target)
{
    CVector3 sum(0.0f, 0.0f, 0.0f);
    const int counted = CountMembers(actor, target, sum, [](CSGGameObject* object) { return GetWorldPosition(object); });
    if (counted == 0) return false;
    point = sum * (1.0f / static_cast<float>(counted));
    return true;
}

bool CAlignBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target)
{
    CVector3 sum(0.0f, 0.0f, 0.0f);
    const int counted =
        CountMembers(actor, target, sum, [](CSGGameObject* object) { return GetLocalAxes(object).GetRow(1); });
    if (counted == 0) return false;
    const CVector3 heading = sum * (1.0f / static_cast<float>(counted));
    const CMatrix3& axes = GetLocalAxes(actor);
    CVector3 own(CVector3::Dot(axes.GetRow(0), heading), CVector3::Dot(axes.GetRow(1), heading),
                 CVector3::Dot(axes.GetRow(2), heading));
    if (mOffsetAngle != 0.0f) {
        const CVector3 p = mOffsetAxis * CVector3::Dot(mOffsetAxis, own);
        const CVector3 q = own - p;
        own = p + q * FastCos(mOffsetAngle) + CVector3::Cross(mOffsetAxis, q) * FastSin(mOffsetAngle);
    }
    point = GetWorldPosition(actor) + FromFrame(axes, own);
    return true;
}
