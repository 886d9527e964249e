#include "god/SimpleGameObject.h"

#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

namespace {
// Registration: the class object (class manager), its place under
// CGameObject in the database's class registry, and its category.
CStdGameObjectClass<CSimpleGameObject, CSimpleGameObject::kClassID, CGameObject> g_simpleGameObjectClass(
    "CSimpleGameObject", "CGameObject");
CGameObjectClassLink g_simpleGameObjectLink(CGameObject::kClassID, CSimpleGameObject::kClassID);
CFactoryCategoryTag g_simpleGameObjectCategory(g_simpleGameObjectClass, "GOBClass");
}  // namespace

uint32_t CSimpleGameObject::GetClassID() const { return kClassID; }

bool CSimpleGameObject::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || classID == CGameObject::kClassID || CZOVObject::IsKindOf(classID);
}
