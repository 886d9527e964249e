#include "script/classes/NativeScriptClasses.h"

#include <new>

#include "craft/Craft.h"
#include "craft/TractorBeam.h"
#include "craft/Turret.h"
#include "engine3d/SGGameObject.h"
#include "god/Actor.h"
#include "god/GameObject.h"
#include "particles/FastParticles.h"
#include "particles/ScriptedParticle.h"
#include "particles/SpriteParticles.h"
#include "particles/VaporTrail.h"
#include "script/classes/StdScriptObject.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/Component.h"
#include "weapons/Destructible.h"
#include "weapons/Explosion.h"

namespace {

template <class T>
CGameObject* NewScriptObject()
{
    return new (std::nothrow) CStdScriptObject<T>();
}

template <class T>
constexpr SNativeScriptClass Row(const char* name)
{
    return {T::kClassID, name, &NewScriptObject<T>};
}

const SNativeScriptClass kNativeScriptClasses[] = {
    Row<CGameObject>("CGameObject"),
    Row<CSGGameObject>("CSGGameObject"),
    Row<CActor>("CActor"),
    Row<CTurret>("CTurret"),
    Row<CAntiBombletTurret>("CAntiBombletTurret"),
    Row<CDestructible>("CDestructible"),
    Row<CComponent>("CComponent"),
    Row<CCraft>("CCraft"),
    Row<CTractorBeam>("CTractorBeam"),
    Row<CExplosion>("CExplosion"),
    Row<CFastParticles>("CFastParticles"),
    Row<CSpriteParticles>("CSpriteParticles"),
    Row<CVaporTrail>("CVaporTrail"),
    Row<CScriptedParticle>("CScriptedParticle"),
};

}  // namespace

std::span<const SNativeScriptClass> NativeScriptClasses() { return kNativeScriptClasses; }

const SNativeScriptClass* FindNativeScriptClass(uint32_t classID)
{
    for (const SNativeScriptClass& row : kNativeScriptClasses)
        if (row.classID == classID) return &row;
    return nullptr;
}
