// The craft folder's registration objects (see ClassRegistration.h): the
// craft, a game-object class under the destructible; the turret and the
// tractor beam, under the simple AI; and the wing, under the actor; each
// with its set of property names.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "craft/TractorBeam.h"
#include "craft/Turret.h"
#include "craft/Wing.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CCraft::msBuiltinNames;
CStaticNameSet CTurret::msBuiltinNames;
CStaticNameSet CTractorBeam::msBuiltinNames;
CStaticNameSet CWing::msBuiltinNames;

void EnlistCraftClasses()
{
    ZOV_GOB_NAMED_CLASS(CCraft, CDestructible);
    // The turret is a simple AI actor: the database files it under the
    // actor, the nearest base with a class ID of its own.
    static CStdGameObjectClass<CTurret, CTurret::kClassID, CSimpleAI> turretClass("CTurret", "CSimpleAI");
    static CGameObjectClassLink turretLink(CActor::kClassID, CTurret::kClassID, "CTurret");
    static CFactoryCategoryTag turretTag(turretClass, "GOBClass");
    static CStdGameObjectClass<CTractorBeam, CTractorBeam::kClassID, CSimpleAI> beamClass("CTractorBeam", "CSimpleAI");
    static CGameObjectClassLink beamLink(CActor::kClassID, CTractorBeam::kClassID, "CTractorBeam");
    static CFactoryCategoryTag beamTag(beamClass, "GOBClass");
    ZOV_GOB_NAMED_CLASS(CWing, CActor);
}
