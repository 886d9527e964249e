// The metabase's start-up and the native classes it binds there.
#include <new>

#include "core/ClassMetadata.h"
#include "core/Log.h"
#include "craft/Craft.h"
#include "craft/TractorBeam.h"
#include "craft/Turret.h"
#include "engine3d/SGGameObject.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "weapons/Component.h"
#include "god/GameObject.h"
#include "particles/FastParticles.h"
#include "particles/ScriptedParticle.h"
#include "particles/SpriteParticles.h"
#include "particles/VaporTrail.h"
#include "script/classes/Metabase.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/Destructible.h"
#include "weapons/Explosion.h"

namespace {
// The native classes scripts may extend, in binding order (bases first);
// the same classes whose objects a script class can make (ScriptClass.cpp).
// Each further such class joins both lists at its place. The name is used
// only when the database does not know the class.
struct SNativeClass {
    uint32_t classID;
    const char* name;
};
const SNativeClass kNativeClasses[] = {
    {CGameObject::kClassID, "CGameObject"},
    {CSGGameObject::kClassID, "CSGGameObject"},
    {CActor::kClassID, "CActor"},
    {CTurret::kClassID, "CTurret"},
    {CAntiBombletTurret::kClassID, "CAntiBombletTurret"},
    {CDestructible::kClassID, "CDestructible"},
    {CComponent::kClassID, "CComponent"},
    {CCraft::kClassID, "CCraft"},
    {CTractorBeam::kClassID, "CTractorBeam"},
    {CExplosion::kClassID, "CExplosion"},
    {CFastParticles::kClassID, "CFastParticles"},
    {CSpriteParticles::kClassID, "CSpriteParticles"},
    {CVaporTrail::kClassID, "CVaporTrail"},
    {CScriptedParticle::kClassID, "CScriptedParticle"},
    {0, nullptr},
};

std::string NameOf(CAbsGameObjectDB* database, uint32_t classID, const char* fallback)
{
    std::string name = database ? database->GetClassName(classID) : std::string();
    return name.empty() && fallback ? std::string(fallback) : name;
}
}  // namespace

int32_t StartMetabase(CMetabase& metabase)
{
    Log(kLogInfo, "Initializing the metabase...");
    metabase.ReadConfiguration();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (const SNativeClass* native = kNativeClasses; native->classID != 0; ++native) {
        CClassInfo* classInfo = new (std::nothrow) CClassInfo();
        if (!classInfo) return 100;
        classInfo->SetClassID(native->classID);
        classInfo->SetName(NameOf(database, native->classID, native->name));
        const uint32_t baseClassID = database ? database->GetBaseClassID(native->classID) : 0;
        if (baseClassID != 0) classInfo->SetBaseClassName(NameOf(database, baseClassID, nullptr));
        classInfo->SetScripted(0);
        if (metabase.BindClass(classInfo, true) != 0) delete classInfo;  // not taken
    }
    Log(kLogInfo, "Loading default class scripts...");
    metabase.LoadClassLibraries("Common.pak", true, true);
    metabase.RebindScriptClasses();
    return 0;
}
