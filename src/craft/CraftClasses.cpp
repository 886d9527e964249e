// The craft folder's registration objects (see ClassRegistration.h): the
// craft, a game-object class under the destructible, with its set of
// property names.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CCraft::msBuiltinNames;

void EnlistCraftClasses()
{
    static CStdGameObjectClass<CCraft, CCraft::kClassID, CDestructible> craftClass("CCraft", "CDestructible");
    static CGameObjectClassLink craftLink(CDestructible::kClassID, CCraft::kClassID, "CCraft");
    static CFactoryCategoryTag craftTag(craftClass, "GOBClass");
}
