// The game-flow folder's registration objects (see ClassRegistration.h):
// the Game ARC generator, then the campaign statistics, then the card icon's
// generator, then the overseer.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "gameflow/GameARC.h"
#include "gameflow/Icon.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"

void EnlistGameflowClasses()
{
    static CStdObjectFactory<CGameARCGenerator, CGameARCGenerator::kClassID> gameARCGenerator("CGameARCGenerator",
                                                                                              "CResourceGenerator");
    static CFactoryCategoryTag gameARCGeneratorCategory(gameARCGenerator, "Resource");
    static CStdObjectFactory<CMissionStats, CMissionStats::kClassID> missionStats("CMissionStats", "CZOVObject");
    static CStdObjectFactory<CIconGenerator, CIconGenerator::kClassID> iconGenerator("CIconGenerator",
                                                                                     "CResourceGenerator");
    static CFactoryCategoryTag iconGeneratorCategory(iconGenerator, "Resource");
    static CStdObjectFactory<COverseer, COverseer::kClassID> overseer("COverseer", "CTask");
}
