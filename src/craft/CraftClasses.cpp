// The craft folder's registration objects (see ClassRegistration.h): the
// craft, a game-object class under the destructible, and the turret, one
// under the simple AI, each with its set of property names.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "craft/Turret.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CCraft::msBuiltinNames;
CStaticNameSet CTurret::msBuiltinNames;

void EnlistCraftClasses()
{
    static CStdGameObjectClass<CCraft, CCraft::kClassID, CDestructible> craftClass("CCraft", "CDestructible");
    static CGameObjectClassLink craftLink(CDestructible::kClassID, CCraft::kClassID, "CCraft");
    static CFactoryCategoryTag craftTag(craftClass, "GOBClass");
    // The turret is a simple AI actor: the database files it under the
    // actor, the nearest base with a class ID of its own.
    static CStdGameObjectClass<CTurret, CTurret::kClassID, CSimpleAI> turretClass("CTurret", "CSimpleAI");
    static CGameObjectClassLink turretLink(CActor::kClassID, CTurret::kClassID, "CTurret");
    static CFactoryCategoryTag turretTag(turretClass, "GOBClass");
}
