#include "god/BindableController.h"

#include "core/Utilities.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"

bool CBindableController::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CInputController::IsKindOf(classID);
}

void CBindableController::Cleanup()
{
    mpActor = nullptr;
    mBindings.clear();
}

int32_t CBindableController::SetActor(CActor* actor)
{
    mpActor = actor;
    return 0;
}

CActor* CBindableController::GetActor() { return mpActor; }

int32_t CBindableController::Bind(const std::string& roleName, CActor* actor)
{
    mBindings[NormalizedKey(roleName)] = actor;
    return 0;
}

int32_t CBindableController::Unbind(const std::string& roleName)
{
    mBindings.erase(NormalizedKey(roleName));
    return 0;
}

void CBindableController::GetBindings(std::vector<CActor*>& actors)
{
    actors.clear();
    for (const auto& [role, actor] : mBindings) actors.push_back(actor);
}

void CBindableController::GetDebugInfo(CPropertyMap& info)
{
    CInputController::GetDebugInfo(info);
    info["1st Actor"] = CValue(mpActor ? mpActor->GetFullName() : std::string("None"));
    std::string bound;
    for (const auto& [role, actor] : mBindings) {
        if (!bound.empty()) bound += ", ";
        bound += "(" + role + ", \"" + (actor ? actor->GetFullName() : std::string()) + "\")";
    }
    info["2nd Actor(s)"] = CValue(bound.empty() ? std::string("None") : bound);
}
