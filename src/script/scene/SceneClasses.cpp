// The scene folder's registration objects (see ClassRegistration.h): the
// scene generator.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "script/scene/SceneGenerator.h"

void EnlistScriptSceneClasses()
{
    static CStdObjectFactory<CSceneGenerator, CSceneGenerator::kClassID> sceneGenerator("CSceneGenerator",
                                                                                       "CResourceGenerator");
    static CFactoryCategoryTag sceneGeneratorCategory(sceneGenerator, "Resource");
}
