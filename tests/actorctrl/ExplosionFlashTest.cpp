// The explosion controller's screen flash: a quad on each player craft's
// HUD page that rises and falls on game time and goes after its end, and
// the explosion manager handing a destroyed object's "explosionflash" to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actorctrl/ExplosionCtrl.h"
#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "geometry/Material.h"
#include "hud/Page.h"
#include "hud/PageManager.h"
#include "hud/QuadWidget.h"
#include "support/CraftFixture.h"
#include "support/ExplosionTestObjects.h"
#include "support/HudPageHost.h"

namespace explosionflashtest {

class ExplosionFlashTest : public CraftFixture {
protected:
    void SetUp() override
    {
        EnlistExplosionTestObjects();
        CraftFixture::SetUp();
        host.Start({{"hud.page", "page hud\n"}});
        ASSERT_EQ(host.resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
        CGOBCreateArgs args("_ExplosionCtrl");
        controller = dynamic_cast<CExplosionCtrl*>(GetClassManager()->CreateObjectByName("CExplosionCtrl", &args));
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        CraftFixture::TearDown();
        host.Stop();
    }
    // A player craft (at that index) whose HUD page is loaded under it.
    CCraft* AddPlayer(const std::string& name, uint32_t index, bool withPage = true)
    {
        CCraft* craft = AddCraft(name, kAffiliationFriendly);
        if (withPage) {
            int32_t pageID = 0;
            EXPECT_EQ(host.pages->LoadPage("hud.page", pageID, craft, 0), 0);
            craft->SetHudPageID(static_cast<uint32_t>(pageID));
        }
        EXPECT_EQ(db->SetPlayer(craft, index), 0);
        return craft;
    }
    CPage* PageOf(const CCraft& craft) { return host.pages->FindPage(static_cast<int32_t>(craft.GetHudPageID())); }
    // The flash quads on the page.
    std::vector<CQuadWidget*> Quads(CPage* page)
    {
        std::vector<CQuadWidget*> quads;
        if (const auto* children = page ? page->GetChildren() : nullptr)
            for (CGameObject* child : *children)
                if (auto* quad = dynamic_cast<CQuadWidget*>(child)) quads.push_back(quad);
        return quads;
    }
    static uint32_t Alpha(const CQuadWidget* quad) { return quad->GetColor() >> 24; }

    HudPageHost host;
    CExplosionCtrl* controller = nullptr;
};

TEST_F(ExplosionFlashTest, RisesToFullAtThePeakFallsToNothingAndGoesAfterTheEnd)
{
    CCraft* first = AddPlayer("first", 0);
    CCraft* second = AddPlayer("second", 1);
    controller->SetExplosionFlash(0xFF0000FFu, 0.0f, 0.1f, 0.5f);
    ASSERT_EQ(controller->GetFlashes().size(), 2u);
    for (CCraft* craft : {first, second}) {
        const std::vector<CQuadWidget*> quads = Quads(PageOf(*craft));
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0]->GetColor(), 0x000000FFu) << "starts without alpha";
        EXPECT_EQ(quads[0]->GetName(), std::to_string(quads[0]->GetNetID()));
    }
    CQuadWidget* quad = Quads(PageOf(*first))[0];
    controller->Update(16.0f, 100.0f);
    EXPECT_EQ(Alpha(quad), 255u);
    EXPECT_EQ(quad->GetColor() & 0xFFFFFFu, 0x0000FFu);
    controller->Update(16.0f, 0.0f);  // a paused clock holds it
    EXPECT_EQ(Alpha(quad), 255u);
    controller->Update(16.0f, 200.0f);
    EXPECT_EQ(Alpha(quad), 127u);
    controller->Update(16.0f, 200.0f);
    EXPECT_EQ(Alpha(quad), 0u);
    EXPECT_EQ(Quads(PageOf(*first)).size(), 1u) << "not past the end yet";
    controller->Update(16.0f, 16.0f);
    EXPECT_TRUE(Quads(PageOf(*first)).empty());
    EXPECT_TRUE(Quads(PageOf(*second)).empty());
    EXPECT_TRUE(controller->GetFlashes().empty());
}

TEST_F(ExplosionFlashTest, FlashQuadsMadeAsTheMissionLoadsServeTheFlashesWithTheIdsNewOnesWouldHave)
{
    // One flashing big bang (the player's own craft) on one page; a big
    // bang without a flash asks for no quad.
    CCraft* player = AddPlayer("player", 0);
    player->SetProperty("bigbang", CValue(true));
    player->SetProperty("explosionflash", CValue("0, 0.1, 0.5"));
    AddCraft("quiet", kAffiliationHostile)->SetProperty("bigbang", CValue(true));
    controller->PrepareForPlay();
    ASSERT_EQ(host.pages->GetSpareFlashQuads(), 1u);

    const uint32_t next = CGameObject::PeekNextNetID();
    controller->SetExplosionFlash(0xFFFFFFFFu, 0.0f, 0.1f, 0.5f);
    EXPECT_EQ(host.pages->GetSpareFlashQuads(), 0u);
    const std::vector<CQuadWidget*> quads = Quads(PageOf(*player));
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(NetIDSerial(quads[0]->GetNetID()), next);
    EXPECT_EQ(quads[0]->GetName(), std::to_string(next));
    EXPECT_EQ(quads[0]->GetColor(), 0x00FFFFFFu);
    controller->Update(16.0f, 100.0f);
    EXPECT_EQ(Alpha(quads[0]), 255u);

    // A second flash finds none left and makes its quad; the mission's end
    // lets the spares go.
    controller->SetExplosionFlash(0xFFFFFFFFu, 0.0f, 0.1f, 0.5f);
    EXPECT_EQ(Quads(PageOf(*player)).size(), 2u);
    controller->PrepareForPlay();
    EXPECT_EQ(host.pages->GetSpareFlashQuads(), 1u);
    controller->ClearMissionState();
    EXPECT_EQ(host.pages->GetSpareFlashQuads(), 0u);
}

TEST_F(ExplosionFlashTest, PlayersWithoutACraftOrAPageGetNone)
{
    AddPlayer("pageless", 0, false);
    auto* walker = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CTestModelActor::kClassID, nullptr));
    walker->SetName("walker");
    ASSERT_EQ(db->AddObject(walker, nullptr), 0);
    ASSERT_EQ(db->SetPlayer(walker, 1), 0);
    controller->SetExplosionFlash(0xFFFFFFFFu, 0.0f, 0.1f, 0.5f);
    EXPECT_TRUE(controller->GetFlashes().empty());
}

TEST_F(ExplosionFlashTest, CraftDestroyedMidFlashTakesItsQuadAndTheRecordGoes)
{
    CCraft* craft = AddPlayer("doomed", 0);
    controller->SetExplosionFlash(0xFFFFFFFFu, 0.0f, 0.1f, 0.5f);
    controller->Update(16.0f, 50.0f);
    ASSERT_EQ(controller->GetFlashes().size(), 1u);
    db->DestroyObjectByNetID(craft->GetNetID());
    controller->Update(16.0f, 50.0f);  // the sanitizer reports a write to the freed quad
    EXPECT_TRUE(controller->GetFlashes().empty());
}

TEST_F(ExplosionFlashTest, ExplosionManagerHandsTheObjectsFlashToTheController)
{
    CCraft* craft = AddPlayer("player", 0);
    auto* wreck = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CTestModelActor::kClassID, nullptr));
    wreck->SetName("wreck");
    ASSERT_EQ(db->AddObject(wreck, nullptr), 0);
    CExplosionManager manager;
    manager.LookUpManagers();
    manager.AddBigBangFlash(wreck);
    EXPECT_TRUE(controller->GetFlashes().empty()) << "no \"explosionflash\": no flash";
    wreck->SetProperty("explosionflash", CValue("0.0, 0.1, 0.5"));
    wreck->SetProperty("explosionflashcolor", CValue("255, 0, 0"));
    manager.AddBigBangFlash(wreck);
    ASSERT_EQ(controller->GetFlashes().size(), 1u);
    EXPECT_EQ(controller->GetFlashes()[0].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(controller->GetFlashes()[0].fEnd, 0.5f);
    EXPECT_EQ(Quads(PageOf(*craft)).size(), 1u);
}

} // namespace explosionflashtest
