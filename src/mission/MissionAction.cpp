#include "mission/MissionAction.h"

#include <new>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "media/catalog/CatalogManager.h"
#include "mission/AbsMissionMgr.h"
#include "mission/ActionContext.h"
#include "mission/MissionCondition.h"
#include "script/ScriptEngine.h"

CScriptAction::~CScriptAction()
{
    SetContext(nullptr);
}

int32_t CScriptAction::SetContext(CActionContext* context)
{
    if (context == mpContext) return 0;
    if (mpContext) mpContext->Release();
    mpContext = context;
    if (mpContext) mpContext->AddRef();
    return 0;
}

int32_t CScriptAction::Execute()
{
    if (mpContext && mpContext->Apply() != 0) Log(6, "Unable to set action context for script.");
    // One cache for every script action: most run once (a mission's timed
    // event), so each would otherwise look the engine up by name. Never
    // destroyed (actions may run while statics go), and in static storage:
    // the first action runs in play.
    alignas(CNamedObjectCache<CScriptEngine>) static unsigned char storage[sizeof(CNamedObjectCache<CScriptEngine>)];
    static CNamedObjectCache<CScriptEngine>& engines = *new (storage) CNamedObjectCache<CScriptEngine>("ScriptEngine");
    CScriptEngine* engine = engines.Get();
    CAbsMissionMgr* manager = FindMissionMgr();
    const uint32_t unloads = manager ? manager->GetMissionUnloads() : 0;
    // By index, and no further once a line took the mission down: the lines
    // after it are that mission's.
    for (size_t i = 0; engine && i < mLines.size(); ++i) {
        std::string errorText;
        int32_t errorArgument = 0;
        const int32_t result = engine->ExecuteLine(mLines[i], errorText, errorArgument, nullptr);
        if (result != 0)
            Log(5, "Script action %s returned error code %d.", mLines[i].c_str(), static_cast<int>(result));
        if (manager && manager->GetMissionUnloads() != unloads) break;
    }
    if (mpContext) {
        if (mpContext->Restore() != 0) Log(6, "Unable to restore action context for script.");
        SetContext(nullptr);
    }
    return 0;
}

int32_t CDoItemAction::Execute()
{
    mPlayID = 0;
    auto* catalogs = FindNamedObject<CCatalogManager>("CatalogMgr");
    if (!catalogs) return 1;
    CAbsGameObjectDB* db = mSpeaker.empty() ? nullptr : CAbsGameObjectDB::GetGOD();
    CActor* speaker = db ? dynamic_cast<CActor*>(db->FindObjectByName(mSpeaker)) : nullptr;
    return catalogs->ActivateItemByID(mItem, mPlayID, speaker, std::string());
}

int32_t CDestroyEvent::Execute()
{
    CAbsMissionMgr* manager = FindMissionMgr();
    if (!manager) return 0;
    if (CMissionCondition* condition = manager->FindCondition(mEventName)) manager->DestroyCondition(condition);
    return 0;
}
