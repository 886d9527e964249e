#include "mission/ActionContext.h"

#include "core/ClassManager.h"
#include "mission/MissionAction.h"
#include "script/ScriptEngine.h"

void CActionContext::SetValue(const std::string& name, const CValue& value)
{
    mValues[name] = value;
}

int32_t CActionContext::Apply()
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 1;
    for (const auto& [name, value] : mValues) {
        CValue old;
        if (engine->GetGlobalVar(name, old) == 0) mSaved[name] = old;
        if (const int32_t result = engine->SetGlobalVar(name, value)) return result;
    }
    return 0;
}

int32_t CActionContext::Restore()
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 1;
    for (const auto& entry : mValues)
        if (const int32_t result = engine->RemoveGlobalVar(entry.first)) return result;
    mValues.clear();
    for (const auto& [name, value] : mSaved)
        if (const int32_t result = engine->SetGlobalVar(name, value)) return result;
    mSaved.clear();
    return 0;
}

void HandActionContext(const std::vector<CMissionAction*>& actions,
                       std::initializer_list<std::pair<const char*, std::string>> values)
{
    auto* context = new CActionContext;
    context->AddRef();
    for (const auto& [name, value] : values) context->SetValue(name, CValue(value));
    for (CMissionAction* action : actions)
        if (action->SetContext(context) == 0) break;
    context->Release();
}
