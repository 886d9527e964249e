// The geometry folder's registration objects (see ClassRegistration.h): the
// generators of meshes, materials, models, packed models and animations, and
// the animation controller's game-object class.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/ModelGenerator.h"

void EnlistGeometryClasses()
{
    static CStdObjectFactory<CMeshGenerator, CMeshGenerator::kClassID> meshGenerator("CMeshGenerator",
                                                                                    "CResourceGenerator");
    static CFactoryCategoryTag meshGeneratorCategory(meshGenerator, "Resource");
    static CStdObjectFactory<CMaterialGenerator, CMaterialGenerator::kClassID> materialGenerator(
        "CMaterialGenerator", "CResourceGenerator");
    static CFactoryCategoryTag materialGeneratorCategory(materialGenerator, "Resource");
    static CStdObjectFactory<CModelGenerator, CModelGenerator::kClassID> modelGenerator("CModelGenerator",
                                                                                       "CResourceGenerator");
    static CFactoryCategoryTag modelGeneratorCategory(modelGenerator, "Resource");
    static CStdObjectFactory<CPackedModelGenerator, CPackedModelGenerator::kClassID> packedModelGenerator(
        "CPackedModelGenerator", "CResourceGenerator");
    static CFactoryCategoryTag packedModelGeneratorCategory(packedModelGenerator, "Resource");
    static CStdObjectFactory<CAnimationGenerator, CAnimationGenerator::kClassID> animationGenerator(
        "CAnimationGenerator", "CResourceGenerator");
    static CFactoryCategoryTag animationGeneratorCategory(animationGenerator, "Resource");
    ZOV_GOB_NAMED_CLASS(CAnimationCtrl, CController);
}
