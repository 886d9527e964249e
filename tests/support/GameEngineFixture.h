#pragma once
// The game's 3D engine with its console commands, over a fresh game-object
// database: what every engine-level fixture of this folder starts from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/Voskar3DEngine.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
#include "support/EngineName.h"

class GameEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new CVoskar3DEngine;
        RegisterEngineName(engine);
        engine->RegisterCommands(&commands);
    }
    void TearDown() override {
        engine->UnregisterCommands(&commands);
        UnregisterEngineName();
        delete engine;
        CAbsGameObjectDB::DeleteGOD();
    }

    // Runs a console line through the engine's commands.
    int32_t Run(const std::string& line) {
        std::string errorText;
        int32_t errorArgument = 0;
        return commands.ExecuteLine(line, errorText, errorArgument, nullptr);
    }

    CVoskar3DEngine* engine = nullptr;
    CScriptEngine commands;
};
