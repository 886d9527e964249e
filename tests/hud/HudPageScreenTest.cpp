// The sample HUD as the player sees it: the sample page, its models and
// the sample font read from the sample disc's sources, under a craft whose
// page the chase view shows on panel 0, drawn by the platform renderer at
// 640 x 448 and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/CameraView.h"
#include "engine3d/RenderEvents.h"
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "geometry/ModelGenerator.h"
#include "engine3d/Viewport.h"
#include "hud/FontManager.h"
#include "hud/TargetTracker.h"
#include "hud/WeaponSelectWidget.h"
#include "hud/FontResource.h"
#include "hud/HudPageFixture.h"
#include "hud/PageManager.h"
#include "hud/PanelRendererFixture.h"
#include "platform/graphics/FrameBuffer.h"
#include "support/ExplosionTestObjects.h"
#include "support/SourceTree.h"

namespace hudpagescreentest {

std::string ReadSource(const std::string& path)
{
    std::ifstream in(SourceDir() / path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class HudPageScreenTest : public PanelRendererFixture<HudPageFixture> {
protected:
    void SetUp() override
    {
        PanelRendererFixture<HudPageFixture>::SetUp();
        CResourceManager& res = *world.resources;
        // The material generator is there already, for the gauges.
        for (uint32_t generator : {CPackedModelGenerator::kClassID, CTexTextureGenerator::kClassID,
                                   CFontGenerator::kClassID})
            ASSERT_EQ(res.LoadGenerator(generator, nullptr), 0) << generator;
        res.AddExtensionAlternates(CResourceManager::kAllPlatforms, "tga", "tex;tga");
        res.AddExtensionAlternates(CResourceManager::kAllPlatforms, "tex", "tex;tga");
        std::vector<std::pair<std::string, std::string>> items = {
            {"samplehud.page", ReadSource("data/packs/base/samplehud.page")},
            {"arial-11.font", ReadSource("data/packs/base/fonts/arial-11.font")},
            {"arial-11.tex", ReadSource("data/packs/base/fonts/arial-11.tex")}};
        for (const char* name : {"hudwhite.tex", "reticle.pmdl", "reticleacq.pmdl", "reticlelock.pmdl",
                                 "trackmarker.pmdl", "trackarrow.pmdl", "warnoff.pmdl", "warnacq.pmdl", "warnon.pmdl",
                                 "iconbolt.pmdl", "iconmissile.pmdl", "iconreflex.pmdl", "iconshield.pmdl",
                                 "iconshockwave.pmdl", "radarfriend.pmdl", "radarfoe.pmdl", "radarfriendarrow.pmdl",
                                 "radarfoearrow.pmdl", "objectivemark.pmdl", "objectivearrow.pmdl", "wingpad.pmdl",
                                 "winghighlight.pmdl"})
            items.emplace_back(name, ReadSource(std::string("build/sample-geometry/") + name));
        for (const auto& [name, bytes] : items) ASSERT_FALSE(bytes.empty()) << name << " (make disc makes it)";
        world.WritePack("samplehud.pak", items);
        std::string packName;
        ASSERT_EQ(res.LoadPackage("samplehud.pak", packName, 0), 0);

        fonts = new CFontManager;
        GetClassManager()->RegisterObject("FontMgr", fonts);
        CRenderChangeEvent event;
        event.renderer = renderer;
        event.kind = kRenderChangeModeChanged;
        fonts->HandleEvent(event, nullptr);
        std::string key;
        ASSERT_EQ(fonts->RegisterFont("Arial", 40, key, 0), 0);
        fonts->SetDefaultFontKey(key);

        pageManager = std::make_unique<CPageManager>();
        GetClassManager()->RegisterObject("PageMgr", pageManager.get());
        camera = AimTestCamera(*engine, CVector3(0, -20, 0));
        CViewport* viewport = engine->GetViewport(0);
        viewport->height = 448;
        viewport->UpdateView();
    }
    void TearDown() override
    {
        if (pageID) pageManager->HidePage(pageID, 0);
        for (const CGameObjectHandle& each : {CGameObjectHandle(hudCraft), CGameObjectHandle(target)})
            if (CGameObject* object = each.Get()) Destroy(object);
        GetClassManager()->UnregisterObject("PageMgr");
        HudPageFixture::pages.clear();
        pageManager.reset();
        // The fonts give their textures back while the resources still hold them.
        GetClassManager()->UnregisterObject("FontMgr");
        delete fonts;
        fonts = nullptr;
        PanelRendererFixture<HudPageFixture>::TearDown();
    }

    // The craft with the sample HUD, its page shown as the chase view
    // shows it; hull 75 of 100, shields 50 of 100, the clock at 75 s.
    CHUDPage* Fly()
    {
        hudCraft = AddCraft("hero", kAffiliationFriendly);
        hudCraft->SetProperty("hud", CValue("samplehud.page"));
        EXPECT_EQ(hudCraft->LoadHud(), 0);
        pageID = static_cast<int32_t>(hudCraft->GetHudPageID());
        auto* page = dynamic_cast<CHUDPage*>(pageManager->FindPage(pageID));
        if (!page) return nullptr;
        pages.emplace_back(page);
        EXPECT_EQ(pageManager->ShowPage(pageID, 2, 0), 0);
        hudCraft->SetHullMaxHitPoints(100);
        hudCraft->SetHullHitPoints(75);
        hudCraft->SetShieldMaxHitPoints(100);
        hudCraft->SetShieldHitPoints(50);
        clock.time = 75000.0f;
        return page;
    }
    // A hostile destructible at depth d straight ahead whose radius shows
    // as 50 pixels, at half hull; the craft's target.
    void AddTargetAhead(float depth) { AddTargetAt(CVector3(0, depth, 0), 50.0f, 50.0f); }
    // The craft's hostile target at the point, its radius showing as that
    // many pixels, with that many of its 100 hit points.
    void AddTargetAt(const CVector3& at, float pixels, float hull)
    {
        const CCameraView& view = engine->GetViewport(0)->view;
        const float radius = pixels * 2.0f * (at.y + 20.0f) * view.tanHalfFov / float(view.width);
        target = AddTarget("bandit", kAffiliationHostile, at);
        target->GetNode()->SetBoundingSphere(0, 0, 0, radius);
        target->GetNode()->GetBoundingSphere();
        target->SetHullMaxHitPoints(100);
        target->SetHullHitPoints(hull);
        hudCraft->SetTarget(target);
    }
    void Frames(CHUDPage* page)
    {
        for (int i = 0; i < 2; ++i) {
            clock.time += 50.0f;
            page->UpdateWidgets(50.0f, 50.0f);
            engine->RenderFrame();
        }
    }
    static uint32_t Pixel(int x, int y) { return GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) | 0xFF000000u; }
    // Pixels of the rectangle light in all three channels (the glyphs are
    // filtered, so their strokes are light grey to white).
    static int LightPixels(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t p = Pixel(x, y);
                n += (p & 0xFF) >= 0xA0 && ((p >> 8) & 0xFF) >= 0xA0 && ((p >> 16) & 0xFF) >= 0xA0;
            }
        return n;
    }
    // Screen point of a world point on panel 0.
    CVector3 Screen(const CVector3& point)
    {
        const CCameraView& view = engine->GetViewport(0)->view;
        CVector3 v, s;
        CCameraView::WorldToView(v, view, point);
        CCameraView::ProjectToScreen(s, view, v);
        return s;
    }

    CFontManager* fonts = nullptr;
    std::unique_ptr<CPageManager> pageManager;
    CCameraNode* camera = nullptr;
    CCraft* hudCraft = nullptr;
    CTestTarget* target = nullptr;
    int32_t pageID = 0;
};

TEST_F(HudPageScreenTest, SampleHudShowsItsBarsTimerReticleMarkerWarningAndPowerIcons)
{
    CHUDPage* page = Fly();
    ASSERT_NE(page, nullptr);
    AddTargetAhead(200.0f);
    Frames(page);

    // The bars: green to 16 + 0.75 * 160, cyan to 16 + 0.5 * 160, red to
    // 464 + 0.5 * 160.
    EXPECT_TRUE(Near(20, 20, Rgb(0, 255, 0)));
    EXPECT_TRUE(Near(130, 20, Rgb(0, 255, 0)));
    EXPECT_FALSE(Near(150, 20, Rgb(0, 255, 0)));
    EXPECT_TRUE(Near(20, 32, Rgb(0, 255, 255)));
    EXPECT_FALSE(Near(100, 32, Rgb(0, 255, 255)));
    for (int x = 468; x <= 536; x += 4) EXPECT_TRUE(Near(x, 20, Rgb(255, 0, 0))) << x;
    EXPECT_FALSE(Near(548, 20, Rgb(255, 0, 0)));
    // The timer's white glyphs.
    EXPECT_GT(LightPixels(560, 56, 624, 76), 10);
    // The grey warning square.
    EXPECT_TRUE(Near(610, 90, Rgb(128, 128, 128)));
    // The weapon select widget's four icons low on the right: the first
    // selected (the lightning bolt's blue with the missile's white bar
    // across it), the others grey.
    EXPECT_TRUE(Near(520, 365, Rgb(64, 128, 255)));
    EXPECT_TRUE(Near(520, 372, Rgb(255, 255, 255)));
    for (int x : {546, 572, 598}) EXPECT_TRUE(Near(x, 372, Rgb(128, 128, 128))) << x;
    // Another power selected, the shield (the third icon), whose secondary
    // weapon group holds nothing: its cyan with an empty, black bar across
    // it, so the player sees that R2 fires nothing; the first icon grey.
    CWeaponSelectWidget* select = page->GetRoles().mpWeaponSelect;
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->SelectIcon(2), 0);
    Frames(page);
    EXPECT_TRUE(Near(572, 365, Rgb(0, 255, 255)));
    EXPECT_TRUE(Near(572, 372, Rgb(0, 0, 0)));
    for (int x : {520, 546, 598}) EXPECT_TRUE(Near(x, 372, Rgb(128, 128, 128))) << x;
    EXPECT_EQ(select->SelectIcon(0), 0);

    // The reticle's white ring 11 pixels round the aim point, not at it;
    // the marker's yellow ring round the target, diagonally.
    const CVector3 aim = Screen(CVector3(0, 40, 0));
    const int ax = int(std::lround(aim.x)), ay = int(std::lround(aim.y));
    int ring = 0;
    for (const auto& [dx, dy] : {std::pair{11, 0}, {-11, 0}, {0, 11}, {0, -11}}) ring += Near(ax + dx, ay + dy, Rgb(255, 255, 255));
    EXPECT_EQ(ring, 4) << ax << "," << ay;
    EXPECT_FALSE(Near(ax, ay, Rgb(255, 255, 255)));
    const CVector3 centre = Screen(CVector3(0, 200, 0));
    const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));
    int marker = 0;
    for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        bool yellow = false;
        for (float r = 2.5f; r <= 16.5f; r += 0.5f) {
            const int x = cx + int(std::lround(sx * r / std::sqrt(2.0f))), y = cy + int(std::lround(sy * r / std::sqrt(2.0f)));
            yellow = yellow || Near(x, y, Rgb(255, 255, 0));
        }
        marker += yellow;
    }
    EXPECT_EQ(marker, 4) << cx << "," << cy;

    // A missile locked on the player turns the square red.
    CWeaponLockChangeEvent lock;
    lock.pTarget = hudCraft;
    lock.ucNewState = 4;
    hudCraft->GetLockChangeSource().SendEvent(lock);
    Frames(page);
    EXPECT_TRUE(Near(610, 90, Rgb(255, 0, 0)));

    // A spoken line shows in the message list.
    CDialogEvent line;
    line.mucKind = CDialogEvent::kStarted;
    line.mText = "Bandit ahead";
    hudCraft->GetDialogSource().SendEvent(line);
    Frames(page);
    EXPECT_EQ(page->GetRoles().mpMessageList->GetLines().size(), 1u);
    EXPECT_GT(LightPixels(16, 320, 416, 380), 10);

    // The target behind on the camera's axis: the arrow at the middle of
    // the bottom edge, no ring.
    target->SetPosition(CVector3(0, -200, 0));
    Frames(page);
    bool arrow = false;
    for (int y = 420; y < 448 && !arrow; ++y)
        for (int x = 310; x < 330 && !arrow; ++x) arrow = Near(x, y, Rgb(255, 255, 0));
    EXPECT_TRUE(arrow);
    int yellowRing = 0;
    for (const auto& [sx, sy] : {std::pair{10, 10}, {10, -10}, {-10, 10}, {-10, -10}})
        yellowRing += Near(cx + sx, cy + sy, Rgb(255, 255, 0));
    EXPECT_EQ(yellowRing, 0);
}

TEST_F(HudPageScreenTest, TheSampleHudsTextItemsAreMadeReadyAsItLoads)
{
    // The timer, the objective field and the three message lines.
    const std::string key = fonts->GetDefaultFontKey();
    CHUDPage* page = Fly();
    ASSERT_NE(page, nullptr);
    // Shown: the timer's item was one of them; the objective has no text yet.
    EXPECT_EQ(fonts->GetNumItems(), 1u);
    EXPECT_EQ(fonts->GetNumSpareItems(key), 4u);
    CDialogEvent line;
    line.mucKind = CDialogEvent::kStarted;
    line.mText = "Bandit ahead";
    // Past the list's three lines the fourth takes the item the first gave back.
    for (int i = 0; i < 4; ++i) hudCraft->GetDialogSource().SendEvent(line);
    EXPECT_EQ(fonts->GetNumItems(), 4u);
    EXPECT_EQ(fonts->GetNumSpareItems(key), 1u);
}

// The marker is drawn at the scale its target's apparent size gives (the
// radius in pixels over 50, within 0.5 and 2.5): the sample ring (radius 13
// to 16) and the health bar (32 by 4, from the target's centre rightwards,
// as long as the hull is whole) at that size, the ring whole round the
// target and the bar no longer than the hull's share. Off the aim point, so
// the reticle's ring stays clear of both.
struct SMarkerCase {
    const char* what;
    float pixels, hull, scale;
};
void PrintTo(const SMarkerCase& c, std::ostream* out) { *out << c.what; }

class HudPageMarkerTest : public HudPageScreenTest, public testing::WithParamInterface<SMarkerCase> {};

TEST_P(HudPageMarkerTest, RingAndHealthBarTakeTheScaleOfTheTargetsApparentSize)
{
    const SMarkerCase& c = GetParam();
    CHUDPage* page = Fly();
    ASSERT_NE(page, nullptr);
    const CVector3 at(60, 200, 0);
    AddTargetAt(at, c.pixels, c.hull);
    Frames(page);
    const CVector3 centre = Screen(at);
    const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));

    // Along each diagonal the yellow lies between the ring's two radii, and
    // nowhere else within twice the outer one.
    for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        float nearest = 1e9f, farthest = 0.0f;
        for (float r = 0.5f; r <= 32.0f * c.scale; r += 0.5f) {
            const int x = cx + int(std::lround(sx * r / std::sqrt(2.0f)));
            const int y = cy + int(std::lround(sy * r / std::sqrt(2.0f)));
            if (!Near(x, y, Rgb(255, 255, 0))) continue;
            nearest = std::min(nearest, r);
            farthest = std::max(farthest, r);
        }
        EXPECT_GT(farthest, 0.0f) << "no ring on the diagonal " << sx << "," << sy;
        EXPECT_GE(nearest, 13.0f * c.scale - 1.5f) << sx << "," << sy;
        EXPECT_LE(farthest, 16.0f * c.scale + 1.5f) << sx << "," << sy;
    }

    // The red bar from the centre rightwards, 32 x scale long for a whole
    // hull and 4 x scale high; looked at only inside the ring.
    const float length = 32.0f * c.scale * c.hull / 100.0f;
    const int height = int(4.0f * c.scale);
    const float inner = 13.0f * c.scale - 1.5f;
    const int row = cy + height / 2;
    for (int x = 1; x < int(std::min(length, inner)) - 1; ++x) EXPECT_TRUE(Near(cx + x, row, Rgb(255, 0, 0))) << x;
    for (int x = int(length) + 2; x < int(inner); ++x) EXPECT_FALSE(Near(cx + x, row, Rgb(255, 0, 0))) << x;
    EXPECT_TRUE(Near(cx + 2, cy + height - 1, Rgb(255, 0, 0)));
    EXPECT_FALSE(Near(cx + 2, cy + height + 2, Rgb(255, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudPageMarkerTest,
                         testing::Values(SMarkerCase{"TenPixelsAtMinimumScaleWholeHull", 10.0f, 100.0f, 0.5f},
                                         SMarkerCase{"HundredPixelsAtScaleTwoQuarterHull", 100.0f, 25.0f, 2.0f}),
                         [](const testing::TestParamInfo<SMarkerCase>& info) { return std::string(info.param.what); });

}  // namespace hudpagescreentest
