#include "god/ObjectStock.h"

#include "core/ClassManager.h"
#include "core/PropertySet.h"

namespace {
// Made with the class manager, so destroyed by it; without one (a program
// past its shut-down) deleted.
void Destroy(CGameObject* object)
{
    if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
    else delete object;
}
}  // namespace

bool CObjectStock::Keep(CGameObject* made, uint32_t nextID)
{
    // Made alone, it moved the counter on by one, as far as one step from
    // nextID goes.
    const uint32_t after = CGameObject::PeekNextNetID();
    CGameObject::SetNetIDCounter(nextID);
    const bool alone = made && after == CGameObject::PeekNextNetID();
    if (made && !alone) Destroy(made);
    // The counter stands where it stood before the making, so the next
    // object made anywhere takes nextID.
    CGameObject::SetNetIDCounter(nextID - 1);
    if (!alone) return false;
    mObjects.push_back(made);
    return true;
}

bool CObjectStock::CanMakeAhead(const std::string& className)
{
    CClassManager* manager = GetClassManager();
    auto* defaults = manager ? dynamic_cast<CPropertySet*>(manager->FindFactoryByName(className)) : nullptr;
    return defaults && defaults->GetProperty("3dsounditem").IsEmpty();
}

CGameObject* CObjectStock::Take()
{
    if (mObjects.empty()) return nullptr;
    CGameObject* object = mObjects.back();
    mObjects.pop_back();
    // As the object's making would have: the counter moves on by one.
    const uint32_t netID = CGameObject::PeekNextNetID();
    CGameObject::SetNetIDCounter(netID);
    object->SetNetID(netID);
    return object;
}

void CObjectStock::Empty()
{
    while (!mObjects.empty()) {
        CGameObject* object = mObjects.back();
        mObjects.pop_back();
        Destroy(object);
    }
}
