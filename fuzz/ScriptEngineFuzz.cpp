// Script text comes from files on the disc and the host: any bytes must run
// as a script without a crash, a leak, undefined behaviour or a hang. Each
// input runs on a fresh engine that has native commands (one that records,
// one that runs its argument as a nested script, one that runs a line, one
// that rolls the engine back), a procedure, and a game object with a script
// method in the game-object database.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"

namespace scriptenginefuzz {

namespace {

CScriptEngine* g_engine = nullptr;
uint32_t g_sink = 0;

class CFuzzShip : public CGameObject {
public:
    static constexpr uint32_t kClassID = 16991;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CGameObject::IsKindOf(id); }
    int32_t RegisterDispatchMethods() override
    {
        RegisterMethod("fire", &Fire);
        return CGameObject::RegisterDispatchMethods();
    }
    static int32_t Fire(CImplementsDispatchMethods*, const CValueList& args)
    {
        g_sink += args.GetCount();
        return static_cast<int32_t>(args.GetAt(0).AsULong() % 3);
    }
};
using CFuzzShipClass = CStdGameObjectClass<CFuzzShip, CFuzzShip::kClassID, CGameObject>;

int32_t Record(void*, CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    for (uint32_t i = 0; i < args.GetCount(); ++i) g_sink += static_cast<uint32_t>(args.GetAt(i).ToString().size());
    if (args.GetCount() > 3) {
        errorText = "too many";
        errorArgument = 4;
        return kCommandWrongArgumentCount;
    }
    return 0;
}

int32_t RunNested(void*, CValueList& args, std::string&, int32_t&)
{
    const std::string text = args.GetAt(0).ToString();
    CMemoryStore store;
    store.Open();
    store.Write(text.data(), static_cast<uint32_t>(text.size()));
    store.SeekToStart();
    std::string line;
    uint32_t number = 0;
    return g_engine->RunScriptText(store, line, number, "nested");
}

// A line may run a line that runs it again ("line \"line $1\""): the engine
// bounds only its own procedure calls and script runs, so this command
// bounds its own nesting the same way.
uint32_t g_lineDepth = 0;

int32_t RunLine(void*, CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    if (g_lineDepth >= CScriptEngine::kMaxNestingDepth) {
        errorText = "lines nested too deep";
        return kCommandBadValue;
    }
    ++g_lineDepth;
    const int32_t result = g_engine->ExecuteLine(args.GetAt(0).ToString(), errorText, errorArgument, &args);
    --g_lineDepth;
    return result;
}

int32_t Rollback(void*, CValueList&, std::string&, int32_t&) { return g_engine->RevertToBookmark("fuzz"); }

int32_t Mark(void*, CValueList&, std::string&, int32_t&)
{
    uint32_t mark = 0;
    return g_engine->SetBookmark("fuzz", mark);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzShipClass* shipClass = [] {
        SetLogEcho(0);
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB());
        auto* created = new CFuzzShipClass("CFuzzShip", "CGameObject");
        CAbsGameObjectDB::GetGOD()->RegisterClassID(CGameObject::kClassID, CFuzzShip::kClassID, nullptr);
        auto* ship = static_cast<CGameObject*>(created->CreateObject(nullptr));
        ship->SetName("ship");
        ship->SetProperty("health", CValue(uint32_t{75}));
        CAbsGameObjectDB::GetGOD()->AddObject(ship, nullptr);
        return created;
    }();
    (void)shipClass;
    if (size > (1u << 16)) return 0;

    auto engine = std::make_unique<CScriptEngine>();
    g_engine = engine.get();
    GetClassManager()->RegisterObject("ScriptEngine", engine.get());
    engine->RegisterCommand("a", "aa", nullptr, &Record);
    engine->RegisterCommandWithHelp("run", "r", "runs a script", nullptr, &RunNested);
    engine->RegisterCommand("line", "l", nullptr, &RunLine);
    engine->RegisterCommand("rollback", "", nullptr, &Rollback);
    engine->RegisterCommand("mark", "", nullptr, &Mark);
    engine->DefineProcedure("p", "pp", "a procedure", {"a $1, $2", "set $last = $1", "ship.fire $2"});

    CMemoryStore store;
    store.Open();
    store.Write(data, static_cast<uint32_t>(size));
    store.SeekToStart();
    std::string errorLine;
    uint32_t lineNumber = 0;
    engine->RunScriptText(store, errorLine, lineNumber);

    std::list<std::string> commands;
    engine->ListCommands(commands);
    std::map<std::string, CValue> variables;
    engine->GetGlobalVars(variables);
    g_sink += static_cast<uint32_t>(commands.size() + variables.size() + errorLine.size()) + lineNumber;

    GetClassManager()->UnregisterObject("ScriptEngine");
    g_engine = nullptr;
    return 0;
}

}  // namespace scriptenginefuzz
