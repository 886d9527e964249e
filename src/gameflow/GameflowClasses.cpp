// The game-flow folder's registration objects (see ClassRegistration.h):
// the Game ARC generator.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "gameflow/GameARC.h"

void EnlistGameflowClasses()
{
    static CStdObjectFactory<CGameARCGenerator, CGameARCGenerator::kClassID> gameARCGenerator("CGameARCGenerator",
                                                                                              "CResourceGenerator");
    static CFactoryCategoryTag gameARCGeneratorCategory(gameARCGenerator, "Resource");
}
