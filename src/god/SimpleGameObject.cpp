#include "god/SimpleGameObject.h"

#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

uint32_t CSimpleGameObject::GetClassID() const { return kClassID; }

bool CSimpleGameObject::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || classID == CGameObject::kClassID || CZOVObject::IsKindOf(classID);
}
