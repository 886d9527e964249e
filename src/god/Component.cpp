#include "god/Component.h"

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
}

void CComponent::OnRemovedFromDatabase()
{
    CGameObject::OnRemovedFromDatabase();
    if (CDestructible* top = FindTopDestructible()) top->RemoveComponent(this);
}
