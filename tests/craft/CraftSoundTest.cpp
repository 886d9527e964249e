// A craft's engine loop and its relay of dialogue lines, with the catalog
// manager playing for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft/Craft.h"
#include "support/CatalogSoundWorld.h"
#include "support/CraftFixture.h"

namespace {

class CraftSounds : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        world.Start(db, engine->GetDynamicRootNode(), {"hum", "line"}, CVector3(0, -50, 0));
    }
    void TearDown() override
    {
        world.Stop();
        CraftFixture::TearDown();
    }
    // A craft whose data asks for the engine item.
    CCraft* AddHummingCraft(const std::string& name)
    {
        BeforeAdding([](CCraft& craft) { craft.SetProperty("engineitem", CValue("Hum")); });
        return AddCraft(name);
    }

    CatalogSoundWorld world;
};

struct SDialogLog : CDialogEventSink {
    bool HandleEvent(CDialogEvent& event, SourceType*) override
    {
        lines.push_back(event);
        return true;
    }
    std::vector<CDialogEvent> lines;
};

TEST_F(CraftSounds, TheEngineLoopStartsWithTheCraftPausesWhileHiddenOrDisabledAndStopsWithIt)
{
    BeforeAdding([](CCraft& craft) {
        craft.SetProperty("engineitem", CValue("Hum"));
        craft.SetProperty("enginesoundradius", CValue(800.0f));
    });
    CCraft* craft = AddCraft("ship");
    const int32_t engine = craft->GetEngineSoundHandle();
    ASSERT_LT(engine, 0);  // attached: it follows the craft
    EXPECT_FLOAT_EQ(craft->GetEngineSoundRadius(), 800.0f);
    EXPECT_EQ(world.notices.Count("hum", kSoundEventPlaying), 1u);

    struct Step {
        const char* what;
        void (*apply)(CCraft&);
        uint8_t status;
    };
    const Step steps[] = {
        {"hidden", [](CCraft& c) { c.SetHidden(true); }, kSoundEventPaused},
        {"shown", [](CCraft& c) { c.SetHidden(false); }, kSoundEventPlaying},
        {"disabled", [](CCraft& c) { c.Disable(); }, kSoundEventPaused},
        {"hidden while disabled", [](CCraft& c) { c.SetHidden(true); }, kSoundEventPaused},
        {"enabled while hidden", [](CCraft& c) { c.Enable(); }, kSoundEventPaused},
        {"shown while enabled", [](CCraft& c) { c.SetHidden(false); }, kSoundEventPlaying},
    };
    for (const Step& step : steps) {
        step.apply(*craft);
        EXPECT_EQ(world.Status(engine), step.status) << step.what;
    }

    db->DestroyObjectByName("ship");
    EXPECT_EQ(world.Status(engine), 2);
    EXPECT_EQ(world.notices.Count("hum", kSoundEventStopped), 1u);
}

TEST_F(CraftSounds, OnlyCraftsNamedUclAndMoreGoWithoutAnEngineSound)
{
    struct Case {
        const char* name;
        bool hums;
    };
    for (const Case c : {Case{"ucl_a", false}, Case{"ucl_", true}, Case{"hauler", true}}) {
        CCraft* craft = AddHummingCraft(c.name);
        EXPECT_EQ(craft->GetEngineSoundHandle() != 0, c.hums) << c.name;
        EXPECT_FLOAT_EQ(craft->GetEngineSoundRadius(), 500.0f) << c.name;
    }
}

TEST_F(CraftSounds, APlayerCraftRelaysADialogueLineOfTheCatalogToItsOwnSinks)
{
    CCraft* craft = AddCraft("player");
    ASSERT_EQ(db->SetPlayer(craft, 0), 0);
    SDialogLog log;
    craft->GetDialogSource().AddSink(&log);

    int32_t playId = 0;
    ASSERT_EQ(world.catalog->ActivateItemByID("line", playId, craft, "Pilot"), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].mucKind, CDialogEvent::kStarted);
    EXPECT_EQ(log.lines[0].mpActor, craft);
    EXPECT_EQ(log.lines[0].mText, "Line line");
    EXPECT_EQ(log.lines[0].mTalkingHead, "Pilot");

    craft->GetDialogSource().RemoveSink(&log);
    db->SetPlayer(nullptr, 0);
}

// A craft that outlives the application's catalog manager stops its loop
// through nothing that is gone.
TEST_F(CraftSounds, ACraftOutlivingTheCatalogManagerReachesItNoMore)
{
    CCraft* craft = AddHummingCraft("ship");
    const int32_t engine = craft->GetEngineSoundHandle();
    ASSERT_NE(engine, 0);
    world.DeleteCatalog();
    world.wrapped.calls.clear();
    db->DestroyObjectByName("ship");
    EXPECT_TRUE(world.wrapped.calls.empty());
    EXPECT_EQ(world.Status(engine), kSoundEventPlaying);  // the deleted manager stopped nothing
}

}  // namespace
