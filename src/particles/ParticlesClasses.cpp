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

    ZOV_GOB_CLASS(CFastParticles, CAbsFastParticles);

    ZOV_GOB_CLASS(CGeneralParticles, CAbsParticles);

    ZOV_GOB_CLASS(CParticleCtrl, CController);

    static CGameObjectClassLink particleSystemLink(CActor::kClassID, CParticleSystem::kClassID, "CParticleSystem");
    static CGameObjectClassLink absStarfieldLink(CParticleSystem::kClassID, CAbsStarfield::kClassID, "CAbsStarfield");
    ZOV_GOB_CLASS(CFastStarfield, CAbsStarfield);

    ZOV_GOB_CLASS(CVaporTrail, CParticleSystem);

    static CGameObjectClassLink absFastParticlesLink(CAbsParticles::kClassID, CAbsFastParticles::kClassID,
                                                     "CAbsFastParticles");

    ZOV_GOB_CLASS(CSpriteParticles, CAbsFastParticles);

    ZOV_GOB_CLASS(CScriptedParticle, CParticleSystem);
}
