#include "mission/ActionContext.h"

#include "core/ClassManager.h"
#include "mission/MissionAction.h"
#include "script/ScriptEngine.h"

CActionContext::SEntry& CActionContext::Slot(std::vector<SEntry>& entries, size_t& count, std::string_view name)
{
    for (size_t i = 0; i < count; ++i)
        if (entries[i].first == name) return entries[i];
    if (count == entries.size()) entries.emplace_back();
    SEntry& entry = entries[count++];
    entry.first.assign(name);
    return entry;
}

void CActionContext::SetValue(const std::string& name, const CValue& value)
{
    Slot(mValues, mValueCount, name).second = value;
}

void CActionContext::SetText(std::string_view name, std::string_view text)
{
    Slot(mValues, mValueCount, name).second.SetString(text.data(), text.size());
}

int32_t CActionContext::Apply()
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 1;
    for (size_t i = 0; i < mValueCount; ++i) {
        const auto& [name, value] = mValues[i];
        const size_t saved = mSavedCount;
        CValue& old = Slot(mSaved, mSavedCount, name).second;
        // A name that had no value keeps no saved entry.
        if (engine->GetGlobalVar(name, old) != 0 && mSavedCount != saved) --mSavedCount;
        if (const int32_t result = engine->SetGlobalVar(name, value)) return result;
    }
    return 0;
}

int32_t CActionContext::Restore()
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 1;
    for (size_t i = 0; i < mValueCount; ++i)
        if (const int32_t result = engine->RemoveGlobalVar(mValues[i].first)) return result;
    mValueCount = 0;
    for (size_t i = 0; i < mSavedCount; ++i)
        if (const int32_t result = engine->SetGlobalVar(mSaved[i].first, mSaved[i].second)) return result;
    mSavedCount = 0;
    return 0;
}

void CActionContext::Reserve(size_t variables)
{
    mValues.reserve(variables);
    mSaved.reserve(variables);
}

namespace {

// A firing and one nested in its lines, each with the two variables a
// condition hands at most.
constexpr size_t kPreparedContexts = 2;
constexpr size_t kPreparedVariables = 2;

// The contexts the firings on one thread hand out. One is free again when
// only this list holds it: every action that took it has run or let it go.
class CActionContextPool {
public:
    CActionContextPool() { mContexts.reserve(kPreparedContexts); }
    CActionContextPool(const CActionContextPool&) = delete;
    CActionContextPool& operator=(const CActionContextPool&) = delete;
    ~CActionContextPool()
    {
        for (CActionContext* context : mContexts) context->Release();
    }

    void Prepare()
    {
        while (mContexts.size() < kPreparedContexts) Add();
    }

    CActionContext* Take()
    {
        for (CActionContext* context : mContexts)
            if (context->GetRefCount() == 1) {
                context->Clear();
                return context;
            }
        return Add();
    }

private:
    CActionContext* Add()
    {
        auto* context = new CActionContext;
        context->AddRef();
        context->Reserve(kPreparedVariables);
        mContexts.push_back(context);
        return context;
    }

    std::vector<CActionContext*> mContexts;
};

CActionContextPool& ThreadActionContexts()
{
    thread_local CActionContextPool pool;
    return pool;
}

}  // namespace

void PrepareActionContexts()
{
    ThreadActionContexts().Prepare();
}

void HandActionContext(const std::vector<CMissionAction*>& actions,
                       std::initializer_list<std::pair<const char*, std::string_view>> values)
{
    CActionContext* context = ThreadActionContexts().Take();
    // The firing's own reference while it hands the context down.
    context->AddRef();
    for (const auto& [name, value] : values) context->SetText(name, value);
    for (CMissionAction* action : actions)
        if (action->SetContext(context) == 0) break;
    context->Release();
}
