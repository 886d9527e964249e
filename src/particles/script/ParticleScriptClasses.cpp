// The particle script folder's registration objects (see
// ClassRegistration.h): the three script generators (category "Resource")
// and the two platform particle models under the particle model
// (category "GOBClass").
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "particles/script/ParticleAnimation.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleModelScript.h"
#include "particles/script/ParticleSystemScript.h"

void EnlistParticleScriptClasses()
{
    static CStdObjectFactory<CParticleModelScriptGenerator, CParticleModelScriptGenerator::kClassID>
        modelScriptGenerator("CParticleModelScriptGenerator", "CResourceGenerator");
    static CFactoryCategoryTag modelScriptGeneratorCategory(modelScriptGenerator, "Resource");
    static CStdObjectFactory<CParticleSystemScriptGenerator, CParticleSystemScriptGenerator::kClassID>
        systemScriptGenerator("CParticleSystemScriptGenerator", "CResourceGenerator");
    static CFactoryCategoryTag systemScriptGeneratorCategory(systemScriptGenerator, "Resource");
    static CStdObjectFactory<CParticleAnimationGenerator, CParticleAnimationGenerator::kClassID> animationGenerator(
        "CParticleAnimationGenerator", "CResourceGenerator");
    static CFactoryCategoryTag animationGeneratorCategory(animationGenerator, "Resource");

    // The base model is entered without a class record of its own.
    static CGameObjectClassLink particleModelLink(CSGGameObject::kClassID, CParticleModel::kClassID);
    ZOV_GOB_CLASS(CParticleModelPS2, CParticleModel);
    ZOV_GOB_CLASS(CParticleModelSTD, CParticleModel);
}
