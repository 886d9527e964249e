#include "collision/ScriptCollisionStrategy.h"

#include "collision/CollisionEvent.h"
#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "god/Actor.h"
#include "script/ScriptEngine.h"

namespace {

// Reads the variable as the answer when the script set it, and deletes it.
void TakeAnswer(CScriptEngine& engine, const char* name, bool& answer)
{
    CValue value;
    if (engine.GetGlobalVar(name, value) != 0) return;
    answer = value.AsBool();
    engine.RemoveGlobalVar(name);
}

}  // namespace

int32_t CScriptCollisionStrategy::HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn,
                                                  bool& notify)
{
    goOn = true;
    notify = true;
    if (event.IsWorldCollision()) return 0;

    CActor* other = event.GetCollider();
    if (other == holder) other = event.GetCollidee();
    if (!other || !holder) return 0;

    CClassManager* manager = GetClassManager();
    CFactory* factory = manager ? manager->FindFactory(other->GetClassID()) : nullptr;
    if (!factory) return 0;
    std::string className = factory->GetClassName();
    MakeLower(className);
    const auto found = mCommands.find(className);
    if (found == mCommands.end()) return 0;

    goOn = false;
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return kScriptFailed;
    const std::string line = found->second.ToString() + " " + holder->GetName() + "," + other->GetName();
    std::string errorText;
    int32_t errorArgument = 0;
    const int32_t result = engine->ExecuteLine(line, errorText, errorArgument, nullptr);
    if (result == 0) {
        TakeAnswer(*engine, "stratnotify", notify);
        TakeAnswer(*engine, "stratcontinue", goOn);
    }
    return result;
}

int32_t CScriptCollisionStrategy::ReadProperties(const std::string& name, const CValue& value)
{
    std::string key = name;
    MakeLower(key);
    mCommands[key] = value;
    return 0;
}
