// Pages and screen widgets on the engine's panels: hiding, scale, layout,
// widget membership, updates and the page's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/Viewport.h"
#include "hud/Page.h"
#include "hud/ScreenWidget.h"
#include "hud/HudFixture.h"
#include "support/LogRecorder.h"

namespace {

class PageTest : public HudFixture {
protected:
    static std::vector<float> Scale(const CSGNode* node) {
        const float* s = node->GetLocalScale();
        return {s[0], s[1], s[2]};
    }
    static std::vector<float> WorldScale(CSGNode* node) {
        GetNodeWorldPosition(node); // brings the world transform up to date
        const float* s = node->GetWorldScale();
        return {s[0], s[1], s[2]};
    }
    static CSGNode* Find(CSGNode* node, const std::string& name) { return node->FindNode(name); }
};

TEST_F(PageTest, NewPageIsHiddenUntilShownAndShowingAShownPageChangesNothing) {
    CPage* page = MakePage("page");
    EXPECT_EQ(page->GetHideCount(), 1);
    EXPECT_TRUE(page->GetNode()->IsHidden());
    EXPECT_EQ(page->ShowOnPanel(0), 0);
    EXPECT_EQ(page->GetHideCount(), 0);
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->GetNode()->GetParent(), engine->GetPanelOverlayRoot(0));
    EXPECT_EQ(page->HideFromPanel(0), 0);
    EXPECT_EQ(page->GetHideCount(), 1);
    EXPECT_EQ(page->GetNode()->GetParent(), nullptr);
    EXPECT_EQ(page->ShowOnPanel(0), 0);
    EXPECT_EQ(page->ShowOnPanel(1), 0); // shown already: stays where it is
    EXPECT_EQ(page->GetHideCount(), 0);
    EXPECT_EQ(page->GetPanel(), 0);
    EXPECT_EQ(page->GetNode()->GetParent(), engine->GetPanelOverlayRoot(0));
}

TEST_F(PageTest, PageAndWidgetsAreScaledToTheirPanel) {
    struct Case {
        const char* name;
        uint32_t panels;
        int32_t panel;
        std::vector<float> scale;
    };
    const Case cases[] = {{"one panel", 1, 0, {1, 1, 1}},
                          {"lower half", 2, 1, {1, 0.5f, 1}},
                          {"full screen over a split", 2, 2, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(engine->SetNumPanels(c.panels), 0);
        CPage* page = MakePage(c.name);
        CTestWidget* widget = MakeWidget("w");
        ASSERT_EQ(page->AddWidget(widget), 0);
        page->ShowOnPanel(c.panel);
        EXPECT_EQ(Scale(page->GetNode()), c.scale);
        EXPECT_EQ(Scale(widget->GetNode()), c.scale);
        EXPECT_EQ(widget->GetNode()->GetParent(), engine->GetPanelOverlayRoot(uint32_t(c.panel)));
        page->HideFromPanel(c.panel);
    }
}

TEST_F(PageTest, NestedGeometryIsDrawnAtThePanelScaleOnce) {
    AddModel("band.pmdl");
    ASSERT_EQ(engine->SetNumPanels(2), 0);
    CPage* page = MakePage("page");
    page->SetProperty("geo", CValue("band.pmdl"));
    page->LoadGeometry();
    page->ShowOnPanel(1);
    CSGNode* inner = Find(page->GetNode(), "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(WorldScale(inner), (std::vector<float>{1, 0.5f, 1}));
}

TEST_F(PageTest, WidgetIsLaidOutAgainOnlyWhenItsPanelOrTheViewportCountChanged) {
    CTestWidget* widget = MakeWidget("w");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(widget, nullptr), 0);
    CWorldNode* node = static_cast<CWorldNode*>(widget->GetNode());
    EXPECT_EQ(widget->Show(0), 1);
    node->SetScale(CVector3(7, 7, 7)); // marks whether the next Show lays out
    widget->Show(0);
    EXPECT_EQ(Scale(node), (std::vector<float>{7, 7, 7}));
    ASSERT_EQ(engine->SetNumPanels(2), 0);
    EXPECT_EQ(widget->Show(0), 2);
    EXPECT_EQ(Scale(node), (std::vector<float>{1, 0.5f, 1}));
    node->SetScale(CVector3(7, 7, 7));
    widget->Show(2);
    EXPECT_EQ(Scale(node), (std::vector<float>{1, 1, 1}));
    // Shown anew, never moved to another panel's root by Show.
    EXPECT_EQ(node->GetParent(), engine->GetPanelOverlayRoot(0));
    widget->Hide(0);
    EXPECT_FALSE(widget->IsShown());
    EXPECT_EQ(node->GetParent(), nullptr);
}

TEST_F(PageTest, WithoutARootForThePanelNothingIsAttachedOrShown) {
    for (const int32_t panel : {3, -1}) {
        SCOPED_TRACE(panel);
        CPage* page = MakePage("page" + std::to_string(panel + 1));
        CTestWidget* widget = MakeWidget("w");
        ASSERT_EQ(page->AddWidget(widget), 0);
        EXPECT_EQ(page->ShowOnPanel(panel), 0);
        EXPECT_FALSE(page->IsShown());
        EXPECT_EQ(page->GetHideCount(), 1);
        EXPECT_EQ(page->GetNode()->GetParent(), nullptr);
        widget->Show(panel);
        EXPECT_FALSE(widget->IsShown());
        EXPECT_EQ(widget->GetNode()->GetParent(), nullptr);
    }
    // Nor without an engine.
    UnregisterEngineName();
    CPage* page = MakePage("noengine");
    EXPECT_EQ(page->ShowOnPanel(0), 0);
    EXPECT_FALSE(page->IsShown());
    RegisterEngineName(engine);
}

TEST_F(PageTest, WidgetsFollowThePageUnlessHiddenThemselvesAndJoinAShownPageAtOnce) {
    CPage* page = MakePage("page");
    CTestWidget* flagged = MakeWidget("flagged");
    flagged->SetHidden(true);
    CTestWidget* plain = MakeWidget("plain");
    ASSERT_EQ(page->AddWidget(flagged), 0);
    ASSERT_EQ(page->AddWidget(plain), 0);
    EXPECT_EQ(plain->GetFullName(), "page\\plain");
    EXPECT_EQ(plain->appliedProperties, 1);
    EXPECT_TRUE(plain->IsHidden()); // with its hidden page
    page->ShowOnPanel(0);
    EXPECT_TRUE(flagged->IsHidden());
    EXPECT_TRUE(flagged->GetNode()->IsHidden());
    EXPECT_FALSE(plain->IsHidden());
    EXPECT_FALSE(plain->GetNode()->IsHidden());
    EXPECT_TRUE(flagged->IsShown()); // on the panel, yet not drawn

    CTestWidget* late = MakeWidget("late");
    ASSERT_EQ(page->AddWidget(late), 0);
    EXPECT_TRUE(late->IsShown());
    EXPECT_FALSE(late->IsHidden());
    EXPECT_EQ(late->GetNode()->GetParent(), engine->GetPanelOverlayRoot(0));

    page->HideFromPanel(0);
    for (CTestWidget* widget : {flagged, plain, late}) {
        EXPECT_FALSE(widget->IsShown());
        EXPECT_EQ(widget->GetNode()->GetParent(), nullptr);
    }
}

TEST_F(PageTest, DestroyedWidgetsLeaveTheirPageAndEveryPageIsTold) {
    auto* first = static_cast<CRecordingPage*>(MakePage("first", CRecordingPage::kClassID));
    auto* second = static_cast<CRecordingPage*>(MakePage("second", CRecordingPage::kClassID));
    CTestWidget* member = MakeWidget("member");
    ASSERT_EQ(first->AddWidget(member), 0);
    CTestWidget* loose = MakeWidget("loose");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(loose, nullptr), 0);

    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("loose"), 0);
    EXPECT_EQ(first->removed, std::vector<CScreenWidget*>{loose});
    EXPECT_EQ(second->removed, std::vector<CScreenWidget*>{loose});
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("first\\member"), 0);
    EXPECT_TRUE(first->GetWidgets().empty());
    EXPECT_EQ(second->removed.size(), 2u);
}

TEST_F(PageTest, UpdateWidgetsUpdatesOnlyTheWidgetsThatAsk) {
    CPage* page = MakePage("page");
    page->UpdateWidgets(16, 8); // no widgets: nothing
    CTestWidget* asking = MakeWidget("asking");
    asking->needsUpdate = true;
    CTestWidget* idle = MakeWidget("idle");
    page->AddWidget(asking);
    page->AddWidget(idle);
    page->UpdateWidgets(16, 8);
    EXPECT_EQ(asking->updates, (std::vector<std::pair<float, float>>{{16, 8}}));
    EXPECT_TRUE(idle->updates.empty());
}

TEST_F(PageTest, WidgetsDestroyedDuringTheWalkAreSkippedAndTheRestUpdatedOnce) {
    CPage* page = MakePage("page");
    std::vector<CTestWidget*> widgets;
    for (int i = 0; i < 6; ++i) {
        widgets.push_back(MakeWidget("w" + std::to_string(i)));
        widgets.back()->needsUpdate = true;
        ASSERT_EQ(page->AddWidget(widgets.back()), 0);
    }
    // The first widget walked destroys the others but the last, which is
    // still updated, once.
    CTestWidget* first = static_cast<CTestWidget*>(page->GetWidgets().front());
    CTestWidget* kept = static_cast<CTestWidget*>(page->GetWidgets().back());
    bool destroyed = false;
    first->onUpdate = [&] {
        if (std::exchange(destroyed, true)) return;
        for (CTestWidget* widget : widgets)
            if (widget != first && widget != kept)
                CAbsGameObjectDB::GetGOD()->DestroyObjectByName(widget->GetFullName());
    };
    page->UpdateWidgets(16, 8);
    EXPECT_EQ(page->GetWidgets().size(), 2u);
    EXPECT_EQ(first->updates.size(), 1u);
    EXPECT_EQ(kept->updates.size(), 1u);
}

TEST_F(PageTest, GeoWithAMissingSecondModelKeepsTheFirstAndLogsTheWholeText) {
    AddModel("first.pmdl");
    CPage* page = MakePage("page");
    page->SetProperty("geo", CValue("first.pmdl | missing.pmdl"));
    CLogRecorder log;
    page->LoadGeometry();
    ASSERT_EQ(page->GetNode()->GetNumChildren(), 1u);
    EXPECT_NE(Find(page->GetNode(), "inner"), nullptr);
    EXPECT_TRUE(log.Has(kLogError, "Could not retrieve geometry resource with ID \"first.pmdl | missing.pmdl\". (Err = "))
        << (log.lines.empty() ? "" : log.lines[0].second);
}

TEST_F(PageTest, GeometryIsUsedWhenGeoIsEmptyPlacedAtTheDepthWithItsZScaled) {
    AddModel("band.pmdl", 10.0f, 20.0f);
    CPage* page = MakePage("page");
    page->SetProperty("geo", CValue(""));
    page->SetProperty("geometry", CValue("band.pmdl"));
    page->SetProperty("depth", CValue(5.0f));
    page->LoadGeometry();
    ASSERT_EQ(page->GetNode()->GetNumChildren(), 1u);
    const CSGNode* instance = (*page->GetNode()->GetChildren())[0];
    EXPECT_FLOAT_EQ(instance->GetLocalPosition()[2], 5.0f);
    EXPECT_FLOAT_EQ(Find(page->GetNode(), "inner")->GetLocalPosition()[2], 20.0f * 0.0254f);

    CPage* bare = MakePage("bare");
    bare->LoadGeometry();
    EXPECT_EQ(bare->GetNode()->GetNumChildren(), 0u);
}

} // namespace
