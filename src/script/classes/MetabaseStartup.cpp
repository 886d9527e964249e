// The metabase's start-up and the native classes it binds there.
#include <new>
#include <string>

#include "core/ClassMetadata.h"
#include "core/Log.h"
#include "god/AbsGameObjectDB.h"
#include "script/classes/Metabase.h"
#include "script/classes/NativeScriptClasses.h"

namespace {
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
    for (const SNativeScriptClass& native : NativeScriptClasses()) {
        CClassInfo* classInfo = new (std::nothrow) CClassInfo();
        if (!classInfo) return 100;
        classInfo->SetClassID(native.classID);
        classInfo->SetName(NameOf(database, native.classID, native.name));
        const uint32_t baseClassID = database ? database->GetBaseClassID(native.classID) : 0;
        if (baseClassID != 0) classInfo->SetBaseClassName(NameOf(database, baseClassID, nullptr));
        classInfo->SetScripted(0);
        if (metabase.BindClass(classInfo, true) != 0) delete classInfo;  // not taken
    }
    Log(kLogInfo, "Loading default class scripts...");
    metabase.LoadClassLibraries("Common.pak", true, true);
    metabase.RebindScriptClasses();
    return 0;
}
