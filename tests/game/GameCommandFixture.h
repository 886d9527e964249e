#pragma once
// The initialised application over the sample base package (packed from
// data/packs/base under a temporary host root, with a "zov.reg" naming it),
// for the suites that drive the game's commands through the script engine.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "support/PackHostFixture.h"
#include "support/RecordingRenderer.h"
#include "support/SourceTree.h"

// The text holds the part.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class GameCommandTest : public testing::Test, public PackHostFixture {
protected:
    struct Outcome {
        int32_t result;
        std::string log;
    };

    void SetUp() override
    {
        EnlistProgramClasses();
        EnlistRecordingRendererClass();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
    }
    void TearDown() override
    {
        CaptureStdout quiet;
        game.reset();
        SetStorageMedium(kMediumHost);
    }

    // The sample base package's scenes, scripts and geometry (as `make disc`
    // makes it) in one pack "base.pak", all at its top as on the sample
    // disc, and any further items given, the registry naming it and the
    // recording renderer (or the registry text given), then the application,
    // initialised unless asked.
    void Start(bool initialize = true, std::vector<std::pair<std::string, std::string>> items = {},
               const std::string& registry = "")
    {
        for (const char* name : {"AutoExec.con", "common.scene", "sample.scene", "sample_start.con", "sample.ctrl",
                                 "dualshock.con"})
            items.emplace_back(name, SampleFile(name));
        for (const char* name : {"default.pmdl", "crate.tex", "default.mdl", "default.msh", "default.mtl", "tiles.tex",
                                 "default.tex", "samplescene.pmdl", "ground.tex"})
            items.emplace_back(name, SampleGeometryFile(name));
        WritePack("base.pak", items);
        if (registry.empty())
            WriteRegistry("\"Packages\"=\"base.pak\"\r\n\"LogToCout\"=1\r\n" + RecordingRendererKeys(kConfigKey));
        else
            host.WriteFile("zov.reg", registry);
        CaptureStdout quiet;
        game = std::make_unique<CVoskarGame>();
        // The suites read the log's echo; the game's console would repeat it.
        GetConsole()->Close();
        if (initialize) {
            ASSERT_EQ(game->Initialize(0, 0), 0);
        }
    }

    static std::string SampleFile(const std::string& name)
    {
        std::ifstream in(SourceDir() / "data/packs/base" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string SampleGeometryFile(const std::string& name)
    {
        std::ifstream in(SourceDir() / "build/sample-geometry" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // One line through the script engine: its answer and what it logged.
    Outcome Run(const std::string& line)
    {
        CaptureStdout capture;
        std::string errorText;
        int32_t errorArgument = 0;
        const int32_t result = game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
        return {result, capture.Take()};
    }

    CResourceManager& Resources() { return game->GetResourceManager(); }
    static CGameObject* Object(const std::string& name)
    {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        return database ? database->FindObjectByName(name) : nullptr;
    }

    std::unique_ptr<CVoskarGame> game;
};
