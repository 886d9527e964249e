#include "gameflow/GameARC.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/SourceTree.h"

namespace {

// The text in a memory store, read from its start.
struct STextStore {
    explicit STextStore(const std::string& text)
    {
        store.Open();
        store.Write(text.data(), static_cast<uint32_t>(text.size()));
        store.SeekToStart();
    }
    CMemoryStore store;
};

struct SLoaded {
    int32_t result = 0;
    CResource* resource = nullptr;
};

// Loads the text as a Game ARC named "flow.game" through the generator.
SLoaded Load(CGameARCGenerator& generator, const std::string& text, const std::string& name = "Flow.game")
{
    STextStore item(text);
    SLoaded loaded;
    loaded.result = generator.LoadResource(nullptr, loaded.resource, name, item.store, nullptr, nullptr, 0);
    return loaded;
}

std::string Value(CPropertySet* step, const char* key) { return step->GetProperty(key).AsString(); }

// Holds an ARC loaded from text and gives it back at the end.
class GameARC : public testing::Test {
protected:
    CGameARC& Read(const std::string& text)
    {
        SLoaded loaded = Load(generator, text);
        EXPECT_EQ(loaded.result, 0);
        resource = loaded.resource;
        return *dynamic_cast<CGameARC*>(resource);
    }
    void TearDown() override
    {
        if (resource) generator.DestroyResource(nullptr, resource);
    }

    CGameARCGenerator generator;
    CResource* resource = nullptr;
};

struct SMalformed {
    const char* name;
    const char* text;
    std::vector<std::pair<uint8_t, std::string>> lines;
};

void PrintTo(const SMalformed& c, std::ostream* os) { *os << c.name; }

class GameARCMalformed : public testing::TestWithParam<SMalformed> {};

TEST_P(GameARCMalformed, LogsTheFaultWithItsLineAndLeavesNoResource)
{
    const SMalformed& c = GetParam();
    CGameARCGenerator generator;
    CLogRecorder log;
    SLoaded loaded = Load(generator, c.text);
    EXPECT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.resource, nullptr);
    EXPECT_EQ(log.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameARCMalformed,
    testing::Values(
        SMalformed{"StepInsideStep",
                   "step a\nType = script\nstep b\nendstep\n",
                   {{kLogError, "Encountered STEP definition inside STEP. Res = \"flow.game\", Line = 3"}}},
        SMalformed{"StepLineOfThreeWords",
                   "// flow\n\nstep a b\nendstep\n",
                   {{kLogError, "Syntax error in definition of new STEP. Res = \"flow.game\", Line = 3"}}},
        SMalformed{"StepNameAfterATabAlone",
                   "step\tA\nendstep\n",
                   {{kLogError, "Syntax error in definition of new STEP. Res = \"flow.game\", Line = 1"}}},
        SMalformed{"DuplicateStepDifferingInCase",
                   "step Intro\nendstep\nstep m01\nendstep\nSTEP INTRO\nendstep\n",
                   {{kLogError, "STEP \"intro\" has already been defined. Res = \"flow.game\", Line = 5"}}},
        SMalformed{"EndStepOutsideStep",
                   "step a\nendstep\nendstep now\n",
                   {{kLogError, "Encountered ENDSTEP definition outside of a STEP. Res = \"flow.game\", Line = 3"}}},
        SMalformed{"KeyLineOutsideStep",
                   "Type = script\n",
                   {{kLogError, "Syntax error. Not inside STEP definition. Res = \"flow.game\", Line = 1"}}},
        SMalformed{"KeyFollowedByTwoEquals",
                   "step a\n  Command = a = b  \nendstep\n",
                   {{kLogError, "Syntax error in STEP definition. Res = \"flow.game\", Line = 2"},
                    {kLogWarning, "     (\"Command = a = b\")"}}},
        SMalformed{"KeyWithNothingAfterTheEquals",
                   "step a\r\nScript =\r\nendstep\r\n",
                   {{kLogError, "Syntax error in STEP definition. Res = \"flow.game\", Line = 2"},
                    {kLogWarning, "     (\"Script =\")"}}},
        SMalformed{"CommentsAndBlankLinesOnly",
                   "// one\n\n   \n\t// two\n",
                   {{kLogError, "No STEP definitions encountered. Empty file. Res = \"flow.game\", Line = 4"}}},
        SMalformed{"OnlyStepUnfinished",
                   "step a\nType = video\n",
                   {{kLogError, "No STEP definitions encountered. Empty file. Res = \"flow.game\", Line = 2"}}},
        SMalformed{"NoBytesAtAll", "",
                   {{kLogError, "No STEP definitions encountered. Empty file. Res = \"flow.game\", Line = 0"}}}),
    [](const testing::TestParamInfo<SMalformed>& info) { return std::string(info.param.name); });

TEST_F(GameARC, ReadsStepsInFileOrderWithKeysCaseFreeAndValuesAsWritten)
{
    CGameARC& arc = Read("// game flow\n"
                         "step   \"The Intro\"\n"
                         "  TYPE  =  Video \n"
                         "Video = ZOVIntro.pss\n"
                         "Command = print http://here // not a comment\n"
                         "Script = \"a=b.con\"\n"
                         "endstep trailing words\n"
                         "steps m01\n"
                         "Type=mission\n"
                         "type = Mission\n"
                         "endstep\n"
                         "step dropped\n"
                         "Type = script\n");
    ASSERT_EQ(arc.GetStepCount(), 2u);
    CPropertySet* intro = arc.GetStep(0);
    EXPECT_EQ(Value(intro, "name"), "the intro");
    EXPECT_EQ(Value(intro, "type"), "Video");
    EXPECT_EQ(Value(intro, "VIDEO"), "ZOVIntro.pss");
    EXPECT_EQ(Value(intro, "command"), "print http://here // not a comment");
    EXPECT_EQ(Value(intro, "script"), "a=b.con");
    // "steps" opens a step named by its second word; a repeated key replaces.
    EXPECT_EQ(Value(arc.GetStep(1), "name"), "m01");
    EXPECT_EQ(Value(arc.GetStep(1), "type"), "Mission");
    EXPECT_EQ(arc.GetStep(2), nullptr);
    uint32_t index = 7;
    EXPECT_EQ(arc.FindStep("dropped", index), nullptr);
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(arc.FindStep("m01", index), arc.GetStep(1));
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(arc.FindStep("the intro", index), intro);
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(arc.IsPurgeable());
    EXPECT_EQ(arc.GetResTypeID(), 1538);
}

TEST_F(GameARC, NameKeyChangesThePropertyButNotTheTableKey)
{
    CGameARC& arc = Read("step first\nName = Other\nendstep\n");
    uint32_t index = 9;
    CPropertySet* step = arc.FindStep("first", index);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(Value(step, "name"), "Other");
    EXPECT_EQ(arc.FindStep("other", index), nullptr);
}

// A step that tells when it is deleted.
struct SWatchedStep : CPropertySet {
    explicit SWatchedStep(bool& gone) : gone(gone) {}
    ~SWatchedStep() override { gone = true; }
    bool& gone;
};

TEST_F(GameARC, SetStepReplacesInPlaceDeletingTheOldOneOrAppends)
{
    CGameARC& arc = Read("step a\nendstep\nstep b\nendstep\n");
    bool oldGone = false, newGone = false;
    auto* old = new SWatchedStep(oldGone);
    EXPECT_EQ(arc.SetStep("c", old), 0);
    ASSERT_EQ(arc.GetStepCount(), 3u);
    EXPECT_EQ(arc.GetStep(2), old);

    auto* replacement = new SWatchedStep(newGone);
    EXPECT_EQ(arc.SetStep("c", replacement), 0);
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(arc.GetStepCount(), 3u);
    EXPECT_EQ(arc.GetStep(2), replacement);
    uint32_t index = 0;
    EXPECT_EQ(arc.FindStep("c", index), replacement);
    EXPECT_EQ(index, 2u);

    arc.Unload();
    EXPECT_TRUE(newGone);
    EXPECT_EQ(arc.GetStepCount(), 0u);
    EXPECT_EQ(arc.FindStep("a", index), nullptr);
}

TEST_F(GameARC, ReloadReadsTheNewTextIntoTheSameResource)
{
    CGameARC& arc = Read("step a\nendstep\nstep b\nendstep\n");
    STextStore item("step C\nType = command\nendstep\n");
    ASSERT_EQ(generator.ReloadResource(nullptr, resource, "Again.game", item.store, nullptr, nullptr, 0), 0);
    ASSERT_EQ(arc.GetStepCount(), 1u);
    EXPECT_EQ(Value(arc.GetStep(0), "name"), "c");
    EXPECT_EQ(arc.GetNameText(), "again.game");

    // A failed reload leaves the resource, empty.
    CLogRecorder log;
    STextStore broken("endstep\n");
    EXPECT_EQ(generator.ReloadResource(nullptr, resource, "Again.game", broken.store, nullptr, nullptr, 0), 1);
    EXPECT_EQ(arc.GetStepCount(), 0u);
    EXPECT_TRUE(log.Has(kLogError, "Res = \"again.game\", Line = 1"));
}

TEST(GameARCGenerator, AnswersItsKindAndRefusesAnotherResource)
{
    CGameARCGenerator generator;
    EXPECT_STREQ(generator.GetTypeName(), "Game ARC");
    EXPECT_EQ(generator.GetResTypeID(), 1538);
    EXPECT_STREQ(generator.GetExtension(), "game");
    EXPECT_EQ(generator.GetClassID(), 22008u);

    struct SOther : CResource {
        uint16_t GetResTypeID() const override { return 1; }
        void Unload() override {}
    } other;
    STextStore item("step a\nendstep\n");
    EXPECT_EQ(generator.ReloadResource(nullptr, &other, "x", item.store, nullptr, nullptr, 0), 1);
}

TEST(GameflowClasses, RegisterTheGeneratorAndTheStatisticsWithTheirBases)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    struct SClass {
        uint32_t id;
        const char* name;
        const char* base;
        bool resource;
    };
    for (const SClass& c : {SClass{22008, "CGameARCGenerator", "CResourceGenerator", true},
                            SClass{22012, "CMissionStats", "CZOVObject", false}}) {
        CFactory* factory = GetClassManager()->FindFactory(c.id);
        ASSERT_NE(factory, nullptr) << c.name;
        EXPECT_STREQ(factory->GetClassName(), c.name);
        EXPECT_STREQ(factory->GetBaseClassName(), c.base);
        EXPECT_EQ(factory->HasCategory("Resource"), c.resource) << c.name;
    }
}

// The base pack's game flow, found by name through the resource manager.
class SampleGameARC : public testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        GetClassManager()->RegisterObject("ResMgr", &manager);
    }
    void TearDown() override { GetClassManager()->UnregisterObject("ResMgr"); }

    CResourceManager manager{0};
};

TEST_F(SampleGameARC, LoadsThroughTheResourceManagerWithItsThreeSteps)
{
    std::ifstream in(SourceDir() / "data/packs/base/sample.game", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    WritePack("base.pak", {{"sample.game", text.str()}});
    std::string packName;
    ASSERT_EQ(manager.LoadPackage("base.pak", packName, 0), 0);
    ASSERT_EQ(manager.LoadGenerator(CGameARCGenerator::kClassID, nullptr), 0);

    CLogRecorder log;
    CResource* resource = nullptr;
    ASSERT_EQ(manager.GetResource("Sample.game", resource, nullptr, nullptr), 0);
    auto* arc = dynamic_cast<CGameARC*>(resource);
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(arc->GetStepCount(), 3u);
    std::vector<std::string> steps;
    for (uint32_t i = 0; i < arc->GetStepCount(); ++i)
        steps.push_back(Value(arc->GetStep(i), "name") + ":" + Value(arc->GetStep(i), "type"));
    EXPECT_EQ(steps, (std::vector<std::string>{"intro:script", "greeting:command", "m01_informant:mission"}));
    uint32_t index = 0;
    CPropertySet* mission = arc->FindStep("m01_informant", index);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(Value(mission, "Mission"), "m01_informant.wrl");
    EXPECT_EQ(Value(arc->GetStep(1), "command"), "ShowVersion");
    EXPECT_TRUE(log.lines.empty());
    manager.ReleaseResource(resource);
}

}  // namespace
