#include "god/ObjectStock.h"

#include "core/ClassManager.h"
#include "core/PropertySet.h"
#include "god/AbsGameObjectDB.h"

namespace {
// Made with the class manager, so destroyed by it; without one (a program
// past its shut-down) deleted.
void Destroy(CGameObject* object)
{
    if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
    else delete object;
}
}  // namespace

uint32_t CObjectStock::SerialsFrom(uint32_t first, uint32_t serial)
{
    return serial >= first ? serial - first : serial + kNetIDSerialMask - first;
}

uint32_t CObjectStock::SerialAfter(uint32_t first, uint32_t steps)
{
    const uint64_t serial = static_cast<uint64_t>(first) + steps;
    return static_cast<uint32_t>(serial > kNetIDSerialMask ? serial - kNetIDSerialMask : serial);
}

bool CObjectStock::Keep(CGameObject* made, uint32_t first, uint32_t held)
{
    if (!made) return false;
    const uint32_t serials = SerialsFrom(first, CGameObject::PeekNextNetID());
    if (serials == 0 || serials != held) {
        // A serial went to an object it does not hold: the serials stay
        // taken, so none is given twice.
        Destroy(made);
        return false;
    }
    // The counter stands where it stood before the making, so the next
    // object made anywhere takes first.
    CGameObject::SetNetIDCounter(first - 1);
    mObjects.push_back(SKept{made, first, serials});
    return true;
}

bool CObjectStock::CanMakeAhead(const std::string& className)
{
    CClassManager* manager = GetClassManager();
    auto* defaults = manager ? dynamic_cast<CPropertySet*>(manager->FindFactoryByName(className)) : nullptr;
    return defaults && defaults->GetProperty("3dsounditem").IsEmpty();
}

void CObjectStock::Empty()
{
    while (!mObjects.empty()) {
        CGameObject* object = mObjects.back().object;
        mObjects.pop_back();
        Destroy(object);
    }
}
