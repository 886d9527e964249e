#pragma once
// Shared set-up of the script-engine suites: the static classes registered,
// an engine registered as "ScriptEngine", a game-object database with one
// game-object class whose objects answer the script method "fire", and
// native commands that record their calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"
#include "support/CaptureStdout.h"

// A game object with the script method "fire", which records the text of
// its arguments and answers the object's "fireResult" property.
class CScriptShip : public CGameObject {
public:
    static constexpr uint32_t kClassID = 16951;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CGameObject::IsKindOf(id); }
    int32_t RegisterDispatchMethods() override
    {
        RegisterMethod("fire", &Fire);
        return CGameObject::RegisterDispatchMethods();
    }
    static int32_t Fire(CImplementsDispatchMethods* object, const CValueList& args)
    {
        auto* ship = static_cast<CScriptShip*>(object);
        std::string text;
        for (uint32_t i = 0; i < args.GetCount(); ++i) {
            if (i) text += '|';
            text += args.GetAt(i).ToString();
        }
        ship->calls.push_back(text);
        return ship->GetProperty("fireResult").AsLong();
    }
    std::vector<std::string> calls;
};

using CScriptShipClass = CStdGameObjectClass<CScriptShip, CScriptShip::kClassID, CGameObject>;

// Calls of the recording commands: "<command>(<arg>|<arg>...)", each
// argument as "<kind>:<text>".
inline std::vector<std::string> g_commandCalls;

inline std::string DescribeCall(const char* command, const CValueList& args)
{
    std::string text = std::string(command) + "(";
    for (uint32_t i = 0; i < args.GetCount(); ++i) {
        if (i) text += '|';
        text += std::to_string(args.GetAt(i).GetType()) + ":" + args.GetAt(i).ToString();
    }
    return text + ")";
}

inline int32_t RecordA(void*, CValueList& args, std::string&, int32_t&)
{
    g_commandCalls.push_back(DescribeCall("a", args));
    return 0;
}
inline int32_t RecordB(void*, CValueList& args, std::string&, int32_t&)
{
    g_commandCalls.push_back(DescribeCall("b", args));
    return 0;
}
// Fails with 706 and the error text "bad value".
inline int32_t FailCommand(void*, CValueList& args, std::string& errorText, int32_t&)
{
    g_commandCalls.push_back(DescribeCall("fail", args));
    errorText = "bad value";
    return kCommandBadValue;
}

class ScriptFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(1);
        g_commandCalls.clear();
        engine = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", engine.get());
        db = new CGameObjectDB();
        CAbsGameObjectDB::SetGOD(db);
        shipClass = std::make_unique<CScriptShipClass>("CScriptShip", "CGameObject");
        db->RegisterClassID(CGameObject::kClassID, CScriptShip::kClassID, nullptr);
    }
    void TearDown() override
    {
        CAbsGameObjectDB::DeleteGOD();
        shipClass.reset();
        GetClassManager()->UnregisterObject("ScriptEngine");
        // The engine's report of leftover variables is not what a test checks.
        CaptureStdout quiet;
        engine.reset();
    }

    CScriptShip* AddShip(const std::string& name)
    {
        auto* ship = static_cast<CScriptShip*>(shipClass->CreateObject(nullptr));
        ship->SetName(name);
        EXPECT_EQ(db->AddObject(ship, nullptr), 0);
        return ship;
    }

    int32_t Line(const std::string& line, const CValueList* procedureArguments = nullptr)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        return engine->ExecuteLine(line, errorText, errorArgument, procedureArguments);
    }

    // Runs the text as a script from a memory store.
    int32_t Run(const std::string& text, std::string* errorLine = nullptr, uint32_t* lineNumber = nullptr)
    {
        CMemoryStore store;
        store.Open();
        store.Write(text.data(), static_cast<uint32_t>(text.size()));
        store.SeekToStart();
        std::string line;
        uint32_t number = 0;
        const int32_t result = engine->RunScriptText(store, line, number);
        if (errorLine) *errorLine = line;
        if (lineNumber) *lineNumber = number;
        return result;
    }

    std::string Var(const std::string& name)
    {
        CValue value;
        if (engine->GetGlobalVar(name, value) != 0) return "<none>";
        return std::to_string(value.GetType()) + ":" + value.ToString();
    }

    std::unique_ptr<CScriptEngine> engine;
    CGameObjectDB* db = nullptr;
    std::unique_ptr<CScriptShipClass> shipClass;
};
