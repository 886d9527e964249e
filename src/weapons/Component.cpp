#include "weapons/Component.h"

#include "core/ClassManager.h"
#include "craft/TargetManager.h"

namespace {

CTargetManager* TargetManager() { return FindNamedObject<CTargetManager>("TargetMgr"); }

}  // namespace

CDestructible* CComponent::FindTopDestructible() const
{
    CGameObject* top = GetParent();
    if (!top) return nullptr;
    while (CGameObject* parent = top->GetParent()) top = parent;
    return dynamic_cast<CDestructible*>(top);
}

void CComponent::OnAddedToDatabase()
{
    CDestructible::OnAddedToDatabase();
    if (CDestructible* top = FindTopDestructible()) top->AddComponent(this);
    if (CTargetManager* targets = TargetManager()) targets->AddComponentTarget(this);
}

void CComponent::OnRemovedFromDatabase()
{
    CGameObject::OnRemovedFromDatabase();
    if (CDestructible* top = FindTopDestructible()) top->RemoveComponent(this);
    if (CTargetManager* targets = TargetManager()) targets->RemoveTarget(this);
}
