#include "script/ConsoleScript.h"

#include <gtest/gtest.h>

#include "core/Configuration.h"
#include "core/StorageMedium.h"
#include "script/ConScriptGenerator.h"
#include "script/ScriptTestSupport.h"
#include "storage/ResourceManager.h"
#include "support/PackHostFixture.h"

namespace {

// Console scripts from a pack made by the pack writer, read through the
// configured resource manager ("ResMgr") and run by the engine.
class ConsoleScripts : public ScriptFixture, public PackHostFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        SetStorageMedium(kMediumHost);
        engine->RegisterCommand("b", "", nullptr, &RecordB);
        WritePack("scripts.pak", {{"AutoExec.con", "// start\n\nb 1\nb 2\n"},
                                  {"crlf.con", "b 1\r\n\r\n// note\r\nb 2\r\n"},
                                  {"broken.con", "b 1\nnope 2\nb 3\n"}});
        WriteRegistry("\"Packages\"=\"scripts.pak\"\r\n");
        config = std::make_unique<CConfiguration>(kConfigKey, kConfigKey);
        manager = std::make_unique<CResourceManager>(1);
        CaptureStdout quiet;
        ASSERT_EQ(manager->Configure(), 0);
    }
    void TearDown() override
    {
        manager.reset();
        config.reset();
        ScriptFixture::TearDown();
    }

    CConsoleScript* Get(const std::string& name)
    {
        CResource* resource = nullptr;
        EXPECT_EQ(FindNamedObject<CResourceManager>("ResMgr")->GetResource(name, resource, nullptr, nullptr), 0);
        held.push_back(resource);
        return dynamic_cast<CConsoleScript*>(resource);
    }
    void ReleaseAll()
    {
        for (CResource*& resource : held) manager->ReleaseResource(resource);
        held.clear();
    }

    std::unique_ptr<CConfiguration> config;
    std::unique_ptr<CResourceManager> manager;
    std::vector<CResource*> held;
};

TEST_F(ConsoleScripts, TheGeneratorIsTheProgramsForConFiles)
{
    CFactory* factory = GetClassManager()->FindFactory(CConScriptGenerator::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetClassName(), "CConScriptGenerator");
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
    EXPECT_TRUE(factory->HasCategory("Resource"));
    CResGeneratorRecord* record = manager->FindGeneratorByExtension("con");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, manager->FindGeneratorByType(1542));
    EXPECT_STREQ(record->pGenerator->GetTypeName(), "Console Command Scripts");
    EXPECT_TRUE(record->pGenerator->IsKindOf(16044));
    EXPECT_TRUE(record->pGenerator->IsKindOf(CResourceGenerator::kClassID));
}

TEST_F(ConsoleScripts, AScriptRunsTwiceFromItsStart)
{
    CConsoleScript* script = Get("autoexec.con");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetResTypeID(), 1542);
    EXPECT_FALSE(script->IsPurgeable());
    const uint32_t textSize = 18;
    EXPECT_EQ(script->GetSize(), sizeof(CConsoleScript) + textSize);
    EXPECT_EQ(script->Run(), 0);
    EXPECT_EQ(script->Run(), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"b(9:1)", "b(9:2)", "b(9:1)", "b(9:2)"}));
    EXPECT_EQ(script->GetLastErrorLine(), "");
    EXPECT_EQ(script->GetLastErrorLineNumber(), 0u);

    script->Unload();
    EXPECT_EQ(script->GetSize(), sizeof(CConsoleScript));
    EXPECT_EQ(script->Run(), 1);
    std::vector<std::string> lines{"untouched"};
    EXPECT_EQ(script->ReadLines(lines, true), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"untouched"});
    ReleaseAll();
}

TEST_F(ConsoleScripts, AStoppedRunKeepsItsLineAndNumberAndACleanRunClearsThem)
{
    CConsoleScript* script = Get("broken.con");
    ASSERT_NE(script, nullptr);
    CaptureStdout capture;
    EXPECT_EQ(script->Run(), 707);
    capture.Take();
    EXPECT_EQ(script->GetLastErrorLine(), "nope 2");
    EXPECT_EQ(script->GetLastErrorLineNumber(), 2u);
    EXPECT_EQ(engine->GetLastErrorLine(), "nope 2");
    EXPECT_EQ(g_commandCalls, std::vector<std::string>{"b(9:1)"});

    engine->RegisterCommand("nope", "", nullptr, &RecordA);
    EXPECT_EQ(script->Run(), 0);
    EXPECT_EQ(script->GetLastErrorLine(), "");
    EXPECT_EQ(script->GetLastErrorLineNumber(), 0u);
    ReleaseAll();
}

TEST_F(ConsoleScripts, EmptyScriptsAndMissingEnginesRunNothing)
{
    // Packs hold no items shorter than two bytes: an empty file comes
    // straight from a store.
    CConScriptGenerator generator;
    CMemoryStore emptyFile;
    emptyFile.Open();
    CResource* resource = nullptr;
    ASSERT_EQ(generator.LoadResource(manager.get(), resource, "Empty.con", emptyFile, nullptr, nullptr, 1), 0);
    auto* empty = dynamic_cast<CConsoleScript*>(resource);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetNameText(), "empty.con");
    EXPECT_EQ(empty->GetSize(), sizeof(CConsoleScript));
    EXPECT_EQ(empty->Run(), 1);
    std::vector<std::string> lines;
    EXPECT_EQ(empty->ReadLines(lines, false), 1);
    generator.DestroyResource(manager.get(), resource);

    CConsoleScript* script = Get("autoexec.con");
    GetClassManager()->UnregisterObject("ScriptEngine");
    EXPECT_EQ(script->Run(), 1);
    EXPECT_TRUE(g_commandCalls.empty());
    GetClassManager()->RegisterObject("ScriptEngine", engine.get());
    ReleaseAll();
}

TEST_F(ConsoleScripts, LinesAreReadWithAndWithoutCommentsAndWithoutCarriageReturns)
{
    CConsoleScript* script = Get("crlf.con");
    ASSERT_NE(script, nullptr);
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(script->ReadLines(lines, true), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"b 1", "b 2"}));
    EXPECT_EQ(script->ReadLines(lines, false), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"b 1", "", "// note", "b 2"}));
    EXPECT_EQ(script->Run(), 0);
    EXPECT_EQ(g_commandCalls, (std::vector<std::string>{"b(9:1)", "b(9:2)"}));
    ReleaseAll();
}

}  // namespace
