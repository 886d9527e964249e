// A craft's HUD page: loaded from the "hud" its class names when it is
// created, kept by ID, and the secondary selection it clears.
#include <gtest/gtest.h>

#include <string>

#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "hud/Page.h"
#include "support/CraftFixture.h"
#include "support/HudPageHost.h"
#include "support/LogRecorder.h"
#include "support/MissionTestObjects.h"

namespace {

class CraftHudTest : public CraftFixture {
protected:
    void SetUp() override
    {
        EnlistRecordingPageClass();
        CraftFixture::SetUp();
        hud.Start({{"hud.page", "page status, CRecordingPage\n"}, {"hud2.page", "page split, CRecordingPage\n"}});
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("MissionPlayerInfo");
        record->RemoveProperty("hud");
        CraftFixture::TearDown();
        hud.Stop();
    }

    // A craft created as the game creates crafts (outside the database)
    // while its class names that HUD (none: null), then named and added;
    // the property is set between.
    CCraft* MakeCraft(const std::string& name, const char* hudName, const char* maxSelectableSecondary = nullptr)
    {
        if (hudName) record->SetProperty("hud", CValue(hudName));
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        record->RemoveProperty("hud");
        EXPECT_NE(craft, nullptr);
        if (!craft) return nullptr;
        auto* node = new CWorldNode();
        craft->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        craft->SetName(name);
        if (maxSelectableSecondary) craft->SetProperty("maxselectablesecondary", CValue(maxSelectableSecondary));
        EXPECT_EQ(db->AddObject(craft, nullptr), 0) << name;
        return craft;
    }

    HudPageHost hud;
};

TEST_F(CraftHudTest, ACraftWithAHudLoadsItsPageAsItsChild)
{
    CCraft* craft = MakeCraft("alpha", "hud.page");
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(craft->GetHudPageID(), 0u);
    CPage* page = hud.pages->FindPage(static_cast<int32_t>(craft->GetHudPageID()));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetParent(), craft);
    EXPECT_EQ(page->GetFullName(), "alpha\\status");
    EXPECT_TRUE(page->IsInDatabase());
    EXPECT_FALSE(page->IsShown());
}

TEST_F(CraftHudTest, ACraftWithoutAHudOrWithAMissingOneHasNoPage)
{
    CCraft* plain = MakeCraft("plain", nullptr);
    CCraft* lost = MakeCraft("lost", "missing.page");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(plain->GetHudPageID(), 0u);
    EXPECT_EQ(lost->GetHudPageID(), 0u);
    EXPECT_TRUE(hud.pages->GetLoadedPages().empty());
    EXPECT_EQ(plain->LoadHud(), 0);
    lost->SetProperty("hud", CValue("missing.page"));
    EXPECT_NE(lost->LoadHud(), 0);
    // Without a page manager the load fails as well.
    GetClassManager()->UnregisterObject("PageMgr");
    EXPECT_EQ(lost->LoadHud(), 1);
    GetClassManager()->RegisterObject("PageMgr", hud.pages.get());
    EXPECT_EQ(lost->GetHudPageID(), 0u);
}

TEST_F(CraftHudTest, TwoPlayersNeedTheSplitScreenHud)
{
    CTestMissionPlayerInfo players;
    players.SetNumPlayers(2);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &players);
    CLogRecorder log;

    CCraft* single = MakeCraft("single", nullptr);
    ASSERT_NE(single, nullptr);
    single->SetProperty("hud", CValue("hud.page"));
    EXPECT_EQ(single->LoadHud(), 1);
    EXPECT_TRUE(log.Has(kLogError, "No 2 player HUD property for craft \"single\""));
    EXPECT_EQ(single->GetHudPageID(), 0u);
    EXPECT_TRUE(hud.pages->GetLoadedPages().empty());

    // A craft without any HUD has nothing to say.
    CCraft* plain = MakeCraft("plain", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->LoadHud(), 0);

    single->SetProperty("hud2player", CValue("hud2.page"));
    ASSERT_EQ(single->LoadHud(), 0);
    CPage* page = hud.pages->FindPage(static_cast<int32_t>(single->GetHudPageID()));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetFullName(), "single\\split");
}

TEST_F(CraftHudTest, NoSelectableSecondaryClearsTheSelectionOfAHudCraftOnly)
{
    struct SCase {
        const char* hud;  // null: none
        const char* maxSelectable;  // null: not set
        bool cleared;
    };
    const SCase cases[] = {
        {"hud.page", "0", true},
        {"hud.page", "2", false},
        {"hud.page", nullptr, false},
        {nullptr, "0", false},
    };
    int n = 0;
    for (const SCase& c : cases) {
        const std::string name = "craft" + std::to_string(n++);
        CCraft* craft = MakeCraft(name, c.hud, c.maxSelectable);
        ASSERT_NE(craft, nullptr);
        EXPECT_EQ(craft->GetSelectedSecondary() == CCraft::kNoSelection, c.cleared)
            << name << " limit " << (c.maxSelectable ? c.maxSelectable : "unset");
    }
}

}  // namespace
