#include "script/classes/ScriptClass.h"

#include <new>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "god/Actor.h"
#include "god/GameObject.h"
#include "media/catalog/CatalogManager.h"
#include "script/classes/NativeScriptClasses.h"
#include "script/classes/StdScriptObject.h"

CScriptClass::CScriptClass(CClassInfo* classInfo)
    : CGameObjectClass(classInfo->GetClassID(), classInfo->GetName(), classInfo->GetBaseClassName(), 1)
{
    SetClassInfo(classInfo);
    AddCategory("Script");
}

CScriptClass::~CScriptClass() = default;

bool CScriptClass::CanInstantiate(uint32_t nativeClassID) { return FindNativeScriptClass(nativeClassID) != nullptr; }

CZOVObject* CScriptClass::CreateObject(CZOVObjCreateArgs* args)
{
    CClassInfo* classInfo = GetClassInfo();
    if (!classInfo) return nullptr;
    const uint32_t nativeClassID = classInfo->GetNativeClassID();
    if (IsStale()) ResolveDefaults(classInfo);
    CGameObject* object = Instantiate(nativeClassID);
    if (!object) return nullptr;
    ApplyClassDefaults(object);
    // A refused object is destroyed here: nobody else would own it.
    CZOVObject* created = FinishCreation(object, args, true);
    if (created) AttachClassSound(object);
    return created;
}

int32_t CScriptClass::Rebind()
{
    CClassInfo* classInfo = GetClassInfo();
    if (!classInfo) return 1;
    if (IsStale()) ResolveDefaults(classInfo);
    return 0;
}

void CScriptClass::ResolveDefaults(CClassInfo* classInfo)
{
    // Root first: each class found is put in front of those found before.
    std::vector<CClassInfo*> chain{classInfo};
    CClassManager* manager = GetClassManager();
    const CClassInfo* info = classInfo;
    for (int depth = 0; info && manager && depth < CScriptObjectPart::kMaxChainDepth; ++depth) {
        CClassInfo* base = info->GetBaseClass();
        if (!base) break;
        if (!dynamic_cast<CGameObjectClass*>(manager->FindFactory(base->GetClassID()))) break;
        chain.insert(chain.begin(), base);
        info = base;
    }
    RemoveAllProperties();
    for (const CClassInfo* link : chain) {
        for (const auto& [name, variable] : link->GetVariables()) SetProperty(name, variable->GetDefaultValue());
    }
    mbStale = 0;
}

CGameObject* CScriptClass::Instantiate(uint32_t nativeClassID)
{
    const SNativeScriptClass* native = FindNativeScriptClass(nativeClassID);
    if (!native) return nullptr;
    CGameObject* object = native->create();
    if (!object) return nullptr;
    dynamic_cast<CScriptObjectPart&>(*object).SetScriptClassInfo(GetClassInfo());
    return object;
}

void CScriptClass::AttachClassSound(CGameObject* object)
{
    constexpr float kClassSoundDistance = 500.0f;
    CActor* actor = dynamic_cast<CActor*>(object);
    if (!actor) return;
    const std::string item = actor->GetProperty("3dsounditem").ToString();
    if (item.empty()) return;
    CCatalogManager* catalogs = FindNamedObject<CCatalogManager>("CatalogMgr");
    if (!catalogs) return;
    int32_t playId = 0;
    catalogs->AttachSoundItem(item, actor, playId, kClassSoundDistance);
}

void CScriptClass::ApplyClassDefaults(CGameObject* object)
{
    if (!object) return;
    object->OnCopyProperties(*object, 0);
    CPropertyMap defaults;
    GetProperties(defaults);
    for (const auto& [name, value] : defaults) {
        // The object has no class link yet: only its stored and built-in
        // values answer here.
        if (!object->GetProperty(name).IsEmpty()) object->SetProperty(name, value);
    }
    object->OnPropertiesCopied();
}
