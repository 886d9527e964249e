// The catalog manager's console commands, run as script lines through a
// script engine over the catalog fixture, with a database holding the actor
// "pilot" and the scene object "crate", which is no actor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CatalogFixture.h"
#include "core/CommandSource.h"
#include "engine3d/SGGameObject.h"
#include "god/Actor.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"

namespace {

// Records the attached plays by name with the object and the distance.
class CAttachingSounds : public CNamedRecordingSounds {
public:
    struct SAttached {
        std::string name;
        CGameObject* object;
        float distance;
    };
    std::vector<SAttached> attached;
    int32_t PlaySample3DByName(const char* name, int32_t& playId, CGameObject* object, uint32_t, uint32_t, float,
                               float range, float, float, float) override
    {
        attached.push_back({name, object, range});
        playId = -16 - static_cast<int32_t>(attached.size());
        return 0;
    }
};

int32_t Owned(void*, CValueList&, std::string&, int32_t&) { return 55; }
const SCommandTableEntry kOtherOwner[] = {{"ShowItems", "", &Owned}, {nullptr, nullptr, nullptr}};

const char* const kCommandNames[] = {"LoadCatalog",
                                     "UnloadCatalog",
                                     "SetBaseline",
                                     "RollbackToBaseline",
                                     "ActivateTalkingHeadItem",
                                     "ActivateRandomTalkingHeadItem",
                                     "ActivateRandomTalkingHeadItemFrom",
                                     "ActivateItem",
                                     "ActivateRandomItem",
                                     "ActivateRandomItemFrom",
                                     "AttachItem",
                                     "StopItem",
                                     "ShowCatalogs",
                                     "ShowItems"};

class CatalogCommandsTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        GetClassManager()->UnregisterObject("3DSoundMgr");
        GetClassManager()->RegisterObject("3DSoundMgr", &attaching);
        database = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(database);
        pilot = new CActor;
        pilot->SetName("pilot");
        ASSERT_EQ(database->AddObject(pilot, nullptr), 0);
        auto* crate = new CSGGameObject;
        crate->SetName("crate");
        ASSERT_EQ(database->AddObject(crate, nullptr), 0);
        engine = std::make_unique<CScriptEngine>();
        ASSERT_EQ(catalogs->RegisterCommands(engine.get()), 0);
        WritePack("cats.pak", {{"one.catalog", std::string(kCompactCatalogHeader) +
                                                   "cue,,cue,0,5,1,100,2,0,0,0,0\n"
                                                   "line,Hello,line,0,6,2,50,0,0,0,1,1.5\n"},
                               {"two.catalog", std::string(kCompactCatalogHeader) + "tick,,tick,0,1,1,100,2,0,0,0,0\n"},
                               {"empty.catalog", ""}});
        std::string name;
        ASSERT_EQ(resources->LoadPackage("cats.pak", name, 0), 0);
    }
    void TearDown() override
    {
        if (engine) catalogs->UnregisterCommands(engine.get());
        engine.reset();
        CatalogFixture::TearDown();
        CAbsGameObjectDB::DeleteGOD();
    }

    struct SOutcome {
        int32_t result;
        std::vector<std::string> lines;  // "<level> <text>"
        std::vector<std::string> played;  // plain and attached plays by name
        bool operator==(const SOutcome&) const = default;
    };
    SOutcome Run(const std::string& line)
    {
        log.lines.clear();
        const size_t callsBefore = attaching.calls.size(), attachedBefore = attaching.attached.size();
        std::string errorText;
        int32_t errorArgument = 0;
        SOutcome outcome{engine->ExecuteLine(line, errorText, errorArgument, nullptr), {}, {}};
        for (const auto& [level, text] : log.lines) outcome.lines.push_back(std::to_string(level) + " " + text);
        for (size_t i = callsBefore; i < attaching.calls.size(); ++i)
            if (attaching.calls[i].op == "PlaySampleByName") outcome.played.push_back(attaching.calls[i].name);
        for (size_t i = attachedBefore; i < attaching.attached.size(); ++i)
            outcome.played.push_back("attached " + attaching.attached[i].name);
        return outcome;
    }

    CAttachingSounds attaching;
    CGameObjectDB* database = nullptr;
    CActor* pilot = nullptr;
    std::unique_ptr<CScriptEngine> engine;
};

TEST_F(CatalogCommandsTest, ACatalogThatCannotLoadIsNamedWithWhy)
{
    const SOutcome outcome = Run("LoadCatalog Empty.Catalog");
    ASSERT_EQ(outcome.lines.size(), 1u);
    EXPECT_EQ(outcome.lines[0].rfind("5 Catalog \"Empty.Catalog\" could not be loaded: it is empty (in ", 0), 0u)
        << outcome.lines[0];
    EXPECT_NE(outcome.lines[0].find("cats.pak"), std::string::npos) << outcome.lines[0];
}

TEST_F(CatalogCommandsTest, ScriptLinesAnswerLogAndPlayAsTheirCommandsSay)
{
    const std::string noActor = "6 Could not find Actor \"ghost\".";
    const struct {
        const char* line;
        SOutcome outcome;
    } rows[] = {
        // Nothing loaded yet.
        {"ShowCatalogs", {0, {"4 Currently loaded catalogs - ", "4      None"}, {}}},
        {"ShowItems", {0, {"4 All loaded items - ", "4      None"}, {}}},
        {"ShowItems one.catalog", {0, {"5 Could not find loaded catalog \"one.catalog\""}, {}}},
        {"RollbackToBaseline", {0, {"4 All non-baseline catalogs successfully unloaded."}, {}}},
        {"DoItem cue", {1, {}, {}}},
        // Loading and the listings.
        {"LoadCatalog", {kCommandWrongArgumentCount, {}, {}}},
        {"LoadCatalog missing.catalog",
         {0, {"5 Catalog \"missing.catalog\" could not be loaded: no loaded pack holds it."}, {}}},
        {"Cat+ One.Catalog", {0, {"4 Catalog successfully loaded."}, {}}},
        {"SetBaseline", {0, {"4 Catalog baseline successfully set."}, {}}},
        {"LoadCatalog two.catalog", {0, {"4 Catalog successfully loaded."}, {}}},
        {"ShowCatalogs",
         {0,
          {"4 Currently loaded catalogs - ", "4      Catalog \"one.catalog\"", "4            # Items: 2",
           "4            Bookmark ID: 1", "4      Catalog \"two.catalog\"", "4            # Items: 1",
           "4            Bookmark ID: 2", "4 "},
          {}}},
        {"ShowItems  Two.Catalog ",
         {0,
          {"4 Loaded items for catalog \"Two.Catalog\" - ",
           "4      Catalog \"two.catalog\", # Items = 1, Bookmark ID = 2",
           "4           \"tick\", tick.vbx, In-Mem, Immediate, 1, 1, 1.000000, 0.000000", "4 "},
          {}}},
        {"ShowItems nothing.catalog", {0, {"5 Could not find loaded catalog \"nothing.catalog\""}, {}}},
        {"ShowItems",
         {0,
          {"4 All loaded items - ", "4 ", "4      Catalog \"one.catalog\", # Items = 2, Bookmark ID = 1",
           "4           \"cue\", cue.vbx, In-Mem, Immediate, 5, 1, 1.000000, 0.000000",
           "4           \"line\", line.vbx, In-Mem, Queueable, 6, 2, 0.500000, 1500.000000", "4 ",
           "4      Catalog \"two.catalog\", # Items = 1, Bookmark ID = 2",
           "4           \"tick\", tick.vbx, In-Mem, Immediate, 1, 1, 1.000000, 0.000000", "4 "},
          {}}},
        {"ShowItems one.catalog, two.catalog", {kCommandWrongArgumentCount, {}, {}}},
        // Activating.
        {"ActivateItem cue, pilot, extra", {kCommandWrongArgumentCount, {}, {}}},
        {"DoItem", {kCommandWrongArgumentCount, {}, {}}},
        {"DoItem cue", {0, {}, {"cue.vbx"}}},
        {"DoItem cue, pilot", {0, {}, {"cue.vbx"}}},
        {"DoItem nothing", {1, {}, {}}},
        {"DoItem cue, ghost", {0, {noActor}, {}}},
        {"DoItem cue, crate", {0, {"6 Could not find Actor \"crate\"."}, {}}},
        {"DoRand", {kCommandWrongArgumentCount, {}, {}}},
        {"DoRand tick", {0, {}, {"tick.vbx"}}},
        {"DoRand tick", {0, {}, {"tick.vbx"}}},
        {"DoRandFrom pilot", {kCommandWrongArgumentCount, {}, {}}},
        {"DoRandFrom ghost, tick", {0, {noActor}, {}}},
        {"DoRandFrom pilot, tick", {0, {}, {"tick.vbx"}}},
        {"DoTalkingHeadItem line", {kCommandWrongArgumentCount, {}, {}}},
        {"DoTalkingHeadItem line, Bob, pilot, more", {kCommandWrongArgumentCount, {}, {}}},
        {"DoTalkingHeadItem line, Bob, ghost", {0, {noActor}, {}}},
        {"DoTalkingHeadItem line, Bob, pilot", {0, {}, {"line.vbx"}}},
        {"DoRandTalkingHeadItem", {kCommandWrongArgumentCount, {}, {}}},
        {"DoRandTalkingHeadItem Bob", {1, {}, {}}},
        {"DoRandTalkingHeadItem Bob, cue", {0, {}, {"cue.vbx"}}},
        {"DoRandTalkingHeadItemFrom Bob, pilot", {kCommandWrongArgumentCount, {}, {}}},
        {"DoRandTalkingHeadItemFrom Bob, ghost, cue", {0, {noActor}, {}}},
        {"DoRandTalkingHeadItemFrom Bob, pilot, cue", {0, {}, {"cue.vbx"}}},
        // Attaching, and the command that does nothing.
        {"AttachItem cue", {kCommandWrongArgumentCount, {}, {}}},
        {"AttachItem cue, pilot, 10, 20", {kCommandWrongArgumentCount, {}, {}}},
        {"AttachItem cue, ghost", {0, {noActor}, {}}},
        {"AttachItem nothing, pilot",
         {1, {"5 CatalogMgr: No loaded catalog holds the item \"nothing\"; it plays nothing."}, {}}},
        {"AttachItem cue, pilot", {0, {}, {"attached cue.vbx"}}},
        {"AttachItem tick, pilot, 75", {0, {}, {"attached tick.vbx"}}},
        {"StopItem cue", {0, {"6 StopItem command not currently implemented."}, {}}},
        // Unloading and rolling back.
        {"UnloadCatalog", {kCommandWrongArgumentCount, {}, {}}},
        {"Cat- nothing.catalog", {0, {"4 Catalog successfully unloaded."}, {}}},
        {"RollbackToBaseline", {0, {"4 All non-baseline catalogs successfully unloaded."}, {}}},
        {"DoItem tick", {1, {}, {}}},
        {"DoItem cue", {0, {}, {"cue.vbx"}}},
        {"UnloadCatalog one.catalog", {0, {"4 Catalog successfully unloaded."}, {}}},
        {"ShowCatalogs", {0, {"4 Currently loaded catalogs - ", "4      None"}, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const SOutcome outcome = Run(row.line);
        EXPECT_EQ(outcome.result, row.outcome.result);
        EXPECT_EQ(outcome.lines, row.outcome.lines);
        EXPECT_EQ(outcome.played, row.outcome.played);
    }
    ASSERT_EQ(attaching.attached.size(), 2u);
    EXPECT_EQ(attaching.attached[0].object, pilot);
    EXPECT_EQ(attaching.attached[0].distance, 500.0f);
    EXPECT_EQ(attaching.attached[1].distance, 75.0f);
}

TEST_F(CatalogCommandsTest, UnregisteringWithdrawsTheFourteenAndLeavesAnotherOwnersCommand)
{
    CCommandSource* source = engine.get();
    std::string help;
    for (const char* name : kCommandNames) EXPECT_EQ(engine->FindCommand(name, help), 0) << name;
    // Another owner offers a command of one of the names; it takes the name
    // once the catalog manager lets it go.
    int owner = 0;
    source->RegisterCommandTable(kOtherOwner, &owner);
    EXPECT_EQ(catalogs->UnregisterCommands(source), 0);
    for (const char* name : kCommandNames) {
        if (std::string(name) == "ShowItems") continue;
        EXPECT_NE(engine->FindCommand(name, help), 0) << name;
    }
    EXPECT_EQ(Run("ShowItems").result, 55);
    EXPECT_EQ(Run("DoItem cue").result, kCommandUnrecognized);
    source->UnregisterCommandTable(kOtherOwner, &owner);
    EXPECT_NE(engine->FindCommand("ShowItems", help), 0);
    engine.reset();
}

}  // namespace
