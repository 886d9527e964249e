// The particle folder's registration objects (see ClassRegistration.h), in
// their order: the emitter base (a name in the database's class registry),
// the fast and general particles, the particle controller, the particle
// system base and the starfield base (names only), the fast starfield, the
// vapor trail, the fast-particle base (a name only), the sprite particles,
// then the scripted particle, whose objects the database files under the particle system's
// class; and the name sets of the classes with names of their own.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "particles/FastParticles.h"
#include "particles/GeneralParticles.h"
#include "particles/ParticleCtrl.h"
#include "particles/ParticleSystem.h"
#include "particles/ScriptedParticle.h"
#include "particles/SpriteParticles.h"
#include "particles/Starfield.h"
#include "particles/VaporTrail.h"

CStaticNameSet CAbsParticles::msBuiltinNames;
CStaticNameSet CScriptedParticle::msBuiltinNames;
CStaticNameSet CSpriteParticles::msBuiltinNames;
CStaticNameSet CAbsStarfield::msBuiltinNames;
CStaticNameSet CVaporTrail::msBuiltinNames;

void EnlistParticlesClasses()
{
    static CGameObjectClassLink absParticlesLink(CParticleSystem::kClassID, CAbsParticles::kClassID, "CAbsParticles");

    static CStdGameObjectClass<CFastParticles, CFastParticles::kClassID, CAbsFastParticles> fastParticlesClass(
        "CFastParticles", "CAbsFastParticles");
    static CGameObjectClassLink fastParticlesLink(CAbsFastParticles::kClassID, CFastParticles::kClassID);
    static CFactoryCategoryTag fastParticlesTag(fastParticlesClass, "GOBClass");

    static CStdGameObjectClass<CGeneralParticles, CGeneralParticles::kClassID, CAbsParticles> generalClass(
        "CGeneralParticles", "CAbsParticles");
    static CGameObjectClassLink generalLink(CAbsParticles::kClassID, CGeneralParticles::kClassID);
    static CFactoryCategoryTag generalTag(generalClass, "GOBClass");

    static CStdGameObjectClass<CParticleCtrl, CParticleCtrl::kClassID, CController> particleCtrlClass("CParticleCtrl",
                                                                                                   "CController");
    static CGameObjectClassLink particleCtrlLink(CController::kClassID, CParticleCtrl::kClassID);
    static CFactoryCategoryTag particleCtrlTag(particleCtrlClass, "GOBClass");

    static CGameObjectClassLink particleSystemLink(CActor::kClassID, CParticleSystem::kClassID, "CParticleSystem");
    static CGameObjectClassLink absStarfieldLink(CParticleSystem::kClassID, CAbsStarfield::kClassID, "CAbsStarfield");
    static CStdGameObjectClass<CFastStarfield, CFastStarfield::kClassID, CAbsStarfield> fastStarfieldClass(
        "CFastStarfield", "CAbsStarfield");
    static CGameObjectClassLink fastStarfieldLink(CAbsStarfield::kClassID, CFastStarfield::kClassID);
    static CFactoryCategoryTag fastStarfieldTag(fastStarfieldClass, "GOBClass");

    static CStdGameObjectClass<CVaporTrail, CVaporTrail::kClassID, CParticleSystem> vaporTrailClass("CVaporTrail",
                                                                                                  "CParticleSystem");
    static CGameObjectClassLink vaporTrailLink(CParticleSystem::kClassID, CVaporTrail::kClassID);
    static CFactoryCategoryTag vaporTrailTag(vaporTrailClass, "GOBClass");

    static CGameObjectClassLink absFastParticlesLink(CAbsParticles::kClassID, CAbsFastParticles::kClassID,
                                                     "CAbsFastParticles");

    static CStdGameObjectClass<CSpriteParticles, CSpriteParticles::kClassID, CAbsFastParticles> spriteClass(
        "CSpriteParticles", "CAbsFastParticles");
    static CGameObjectClassLink spriteLink(CAbsFastParticles::kClassID, CSpriteParticles::kClassID);
    static CFactoryCategoryTag spriteTag(spriteClass, "GOBClass");

    static CStdGameObjectClass<CScriptedParticle, CScriptedParticle::kClassID, CParticleSystem> scriptedClass(
        "CScriptedParticle", "CParticleSystem");
    static CGameObjectClassLink scriptedLink(CParticleSystem::kClassID, CScriptedParticle::kClassID);
    static CFactoryCategoryTag scriptedTag(scriptedClass, "GOBClass");
}
