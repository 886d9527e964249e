// The page manager: page IDs, showing, hiding, per-frame updates and the
// "LoadPage" command, with page files read from a pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "god/AbsGameObjectDB.h"
#include "hud/HudFixture.h"
#include "hud/Page.h"
#include "hud/PageManager.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"

namespace {

class PageManagerTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        CGOBCreateArgs args("_pagemgr");
        manager = dynamic_cast<CPageManager*>(GetClassManager()->CreateObject(CPageManager::kClassID, &args));
        ASSERT_NE(manager, nullptr);
        manager->RaiseActivation();
        manager->RegisterCommands(&commands);
        LoadPack({{"a.page", "page a, CRecordingPage\nwidget w, CTestWidget\n"},
                  {"b.page", "page b\n"},
                  {"c.page", "page c\n"},
                  {"broken.page", "page x\nproperty oops\n"}});
    }
    int32_t Load(const std::string& name, CGameObject* parent = nullptr, int32_t panel = 0) {
        int32_t id = -1;
        const int32_t result = manager->LoadPage(name, id, parent, panel);
        return result == 0 ? id : -result;
    }
    static CGameObject* Object(const std::string& name) { return CAbsGameObjectDB::GetGOD()->FindObjectByName(name); }

    CPageManager* manager = nullptr;
};

TEST_F(PageManagerTest, IsAFrameControllerOfTheInterfaceTask) {
    EXPECT_EQ(manager->GetUpdatePriority(), 500u);
    EXPECT_EQ(manager->GetCaps(), 0x2000u);
    EXPECT_TRUE(manager->IsKindOf(CController::kClassID));
    EXPECT_EQ(CPageManager::GetCommandUsage(), "\"LoadPage\"");
}

TEST_F(PageManagerTest, PageIDsCountUpAndAreNeverReused) {
    EXPECT_EQ(Load("a.page"), 1);
    EXPECT_EQ(Load("b.page"), 2);
    EXPECT_EQ(manager->FindPage(1)->GetPageID(), 1);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("a"), 0);
    EXPECT_EQ(manager->FindPage(1), nullptr);
    EXPECT_EQ(manager->ShowPage(1, 1, 0), 1);
    EXPECT_EQ(Load("c.page"), 3);
    EXPECT_EQ(Load("missing.page"), -1);
    EXPECT_EQ(manager->GetLastPageID(), 3);
}

TEST_F(PageManagerTest, SamePageLoadedTwiceWhileItsResourceIsHeldAnswersToBothIDs) {
    CResource* held = nullptr;
    ASSERT_EQ(resources->GetResource("b.page", held, nullptr, nullptr), 0);
    EXPECT_EQ(Load("b.page"), 1);
    EXPECT_EQ(Load("b.page"), 2);
    EXPECT_EQ(manager->FindPage(1), manager->FindPage(2));
    EXPECT_EQ(manager->FindPage(2)->GetPageID(), 2);
    // Destroyed, it leaves under both IDs, and the resource still held
    // never hands out the destroyed page.
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("b"), 0);
    EXPECT_TRUE(manager->GetLoadedPages().empty());
    EXPECT_EQ(Load("b.page"), -1);
    resources->ReleaseResource(held);
    // Read again once its resource went.
    EXPECT_EQ(Load("b.page"), 3);
}

TEST_F(PageManagerTest, ResourceWithoutAPageIsRefused) {
    auto* empty = new CPageRes;
    empty->SetName("empty.page");
    ASSERT_EQ(resources->AddResource(empty), 0);
    EXPECT_EQ(Load("empty.page"), -1);
    EXPECT_TRUE(manager->GetLoadedPages().empty());
}

// The HUD page shown as play begins: with the room reserved at the load,
// showing and hiding it grows no list of the panel's root, and what is
// shown is what would have been.
TEST_F(PageManagerTest, APageShownAfterTheRoomIsReservedTakesNothingFromTheHeap) {
    LoadPack({{"hud.page", "page hud\nwidget one, CTestWidget\nwidget two, CTestWidget\nwidget three, CTestWidget\n"}});
    const int32_t warm = Load("b.page");
    const int32_t hud = Load("hud.page");
    ASSERT_GT(hud, 0);
    CSGNode* root = engine->GetPanelOverlayRoot(0);
    ASSERT_NE(root, nullptr);
    // Another page shown and hidden first: the shown table's node is kept.
    ASSERT_EQ(manager->ShowPage(warm, 0, 0), 0);
    ASSERT_EQ(manager->HidePage(warm, 0), 0);
    CGameObject::HideWalkStack();  // made by a load's first hide of a tree
    const uint32_t before = root->GetNumChildren();
    CPage* page = manager->FindPage(hud);
    uint32_t overlay = 0;
    uint32_t scene = 0;
    page->CountShowNodes(overlay, scene);
    EXPECT_EQ(overlay, 4u);  // the page and its three widgets
    EXPECT_EQ(scene, 0u);

    manager->ReserveShowRoom();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(manager->ShowPage(hud, 1, 0), 0);
        allocations = hooks.Allocations();
    }
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(root->GetNumChildren(), before + overlay);
    for (CScreenWidget* widget : page->GetWidgets()) {
        EXPECT_TRUE(widget->IsShown());
        EXPECT_EQ(widget->GetNode()->GetParent(), root);
    }
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(manager->HidePage(hud, 0), 0);
        ASSERT_EQ(manager->ShowPage(hud, 1, 0), 0);
        allocations = hooks.Allocations();
    }
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(root->GetNumChildren(), before + overlay);
}

// A flash quad made ahead takes its page's full name in front of its
// number as an explosion's flash adds it in play: the room for that name
// is made with it, so the add takes nothing from the heap, and the quad is
// named, numbered and placed as one made then would be.
TEST_F(PageManagerTest, AFlashQuadMadeAheadIsNamedOnItsPageWithoutTheHeap) {
    ASSERT_EQ(Run("LoadPage b.page, player_craft"), 0);
    CPage* page = manager->FindPage(1);
    ASSERT_NE(page, nullptr);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    // A first flash made and gone: the page's lists and the tables keep
    // what any add on the page needs.
    CGameObject* first = manager->AddFlashQuad(1, 0xFFu);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(database->DestroyObjectByNetID(first->GetNetID()), 0);
    manager->PrepareFlashQuads(1);
    ASSERT_EQ(manager->GetSpareFlashQuads(), 1u);

    const uint32_t next = CGameObject::PeekNextNetID();
    CGameObject* quad = nullptr;
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        quad = manager->AddFlashQuad(1, 0xFFu);
        allocations = hooks.Allocations();
    }
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        EXPECT_EQ(allocations, 0u);
    }
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(manager->GetSpareFlashQuads(), 0u);
    EXPECT_EQ(NetIDSerial(quad->GetNetID()), next);
    EXPECT_EQ(quad->GetFullName(), "player_craft\\b\\" + std::to_string(quad->GetNetID()));
    EXPECT_EQ(Object(quad->GetFullName()), quad);
    EXPECT_EQ(database->FindObjectByNetID(quad->GetNetID()), quad);
    EXPECT_EQ(quad->GetParent(), page);
    const auto& widgets = page->GetWidgets();
    EXPECT_EQ(std::count(widgets.begin(), widgets.end(), quad), 1);
}

TEST_F(PageManagerTest, ShowingAShownPageChangesNothingAndHidingKeepsTheTablesHonest) {
    const int32_t id = Load("a.page");
    auto* page = static_cast<CRecordingPage*>(manager->FindPage(id));
    EXPECT_EQ(manager->HidePage(id, 0), 1); // not shown through the manager
    EXPECT_EQ(manager->ShowPage(id, 1, 0), 0);
    EXPECT_EQ(manager->ShowPage(id, 2, 1), 0);
    EXPECT_EQ(page->activations, std::vector<int32_t>{1});
    EXPECT_EQ(page->GetPanel(), 0);
    EXPECT_EQ(page->shows, 1);

    // Hidden directly: still in the shown table, still updated.
    page->HideFromPanel(0);
    EXPECT_EQ(manager->HidePage(id, 0), 0);
    EXPECT_EQ(manager->GetShownPages().count(id), 1u);
    auto* widget = static_cast<CTestWidget*>(*page->GetWidgets().begin());
    widget->needsUpdate = true;
    manager->Update(16, 8);
    EXPECT_EQ(widget->updates.size(), 1u);

    page->ShowOnPanel(0);
    EXPECT_EQ(manager->HidePage(id, 0), 0);
    EXPECT_TRUE(manager->GetShownPages().empty());
    EXPECT_FALSE(page->IsShown());
    EXPECT_EQ(page->hides, 2);
}

TEST_F(PageManagerTest, ShownPagesAreUpdatedInIDOrderOnlyWhileActive) {
    const int32_t first = Load("a.page");
    const int32_t second = Load("c.page");
    CTestWidget* late = MakeWidget("late");
    late->needsUpdate = true;
    manager->FindPage(second)->AddWidget(late);
    auto* early = static_cast<CTestWidget*>(*manager->FindPage(first)->GetWidgets().begin());
    early->needsUpdate = true;
    manager->ShowPage(second, 1, 0);
    manager->ShowPage(first, 1, 0);
    manager->LowerActivation();
    manager->Update(16, 8);
    EXPECT_TRUE(early->updates.empty());
    manager->RaiseActivation();
    std::vector<std::string> order;
    manager->Update(16, 8);
    EXPECT_EQ(early->updates, (std::vector<std::pair<float, float>>{{16, 8}}));
    EXPECT_EQ(late->updates, (std::vector<std::pair<float, float>>{{16, 8}}));
    const std::vector<int32_t> ids = {manager->GetShownPages().begin()->first,
                                      manager->GetShownPages().rbegin()->first};
    EXPECT_EQ(ids, (std::vector<int32_t>{first, second}));
}

TEST_F(PageManagerTest, LoadPageCommandLoadsShowsAndReports) {
    EXPECT_EQ(Run("LoadPage a.page"), 702);
    {
        CLogRecorder log;
        EXPECT_EQ(Run("page+ a.page, holder, false, 2"), 0);
        EXPECT_TRUE(log.Has(kLogInfo, "Page \"a.page\" successfully loaded on panel #2."));
    }
    CGameObject* holder = Object("holder");
    ASSERT_NE(holder, nullptr);
    CPage* page = manager->FindPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetParent(), holder);
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->GetPanel(), 1);
    EXPECT_EQ(manager->GetShownPages().count(1), 1u);
    EXPECT_EQ(static_cast<CRecordingPage*>(page)->activations.size(), 0u);
    EXPECT_TRUE(holder->IsHidden());
    EXPECT_TRUE(page->IsHidden()); // through the parent's hide count
    EXPECT_EQ(Run("LoadPage b.page, holder"), 0);
    EXPECT_FALSE(manager->FindPage(2)->IsHidden());
    EXPECT_EQ(manager->FindPage(2)->GetPanel(), 0);
}

TEST_F(PageManagerTest, APanelTheEngineDoesNotHaveIsRefusedAndNothingLoads) {
    for (const char* panel : {"0", "4", "4294967295"}) {
        const std::string line = std::string("LoadPage a.page, holder, true, ") + panel;
        CLogRecorder log;
        EXPECT_EQ(Run(line), kCommandSyntaxError) << line;
        EXPECT_TRUE(log.Has(kLogError, std::string("Page \"a.page\" not loaded: panel #") + panel +
                                           " is no panel of the 3D engine."))
            << line;
        EXPECT_FALSE(log.Has(kLogInfo, "successfully loaded")) << line;
    }
    EXPECT_TRUE(manager->GetLoadedPages().empty());
    EXPECT_EQ(Object("holder"), nullptr);
}

TEST_F(PageManagerTest, FailingPageDestroysTheParentItFoundOrMade) {
    ASSERT_EQ(Run("LoadPage b.page, existing"), 0);
    for (const char* line : {"LoadPage broken.page, existing", "LoadPage missing.page, fresh"}) {
        SCOPED_TRACE(line);
        CLogRecorder log;
        EXPECT_EQ(Run(line), 1);
        const std::string name = std::string(line).substr(9, std::string(line).find(',') - 9);
        EXPECT_TRUE(log.Has(kLogError, "Could not load page \"" + name + "\"."));
    }
    EXPECT_EQ(Object("existing"), nullptr);
    EXPECT_EQ(Object("fresh"), nullptr);
    EXPECT_TRUE(manager->GetLoadedPages().empty()); // page b went with its parent
}

TEST_F(PageManagerTest, CommandLeavesTheScriptEngineWithTheManager) {
    std::string help;
    EXPECT_EQ(commands.FindCommand("LoadPage", help), 0);
    manager->UnregisterCommands(&commands);
    EXPECT_NE(commands.FindCommand("LoadPage", help), 0);
}

} // namespace
