// The shockwave power through a real host, crafts, components and the craft
// manager: its growth, who it hits and how often, its effect and its source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "craft/CraftManager.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "powers/ZenthShockwave.h"
#include "support/LogRecorder.h"
#include "support/TriangleModel.h"
#include "support/ZenthFixture.h"

namespace {

struct SWaveEvents : CZenthPowerSink {
    bool HandleEvent(CZenthPowerEvent& event, CZenthPowerSource*) override
    {
        if (event.ucPowerKind != CZenthPowerEvent::kShockwave) return true;
        kinds.push_back(event.ucEventKind);
        if (event.ucEventKind == CZenthPowerEvent::kReport) struck.push_back(event.pTarget);
        if (onEvent) onEvent(event);
        return true;
    }
    std::vector<int> kinds;
    std::vector<CGameObject*> struck;
    std::function<void(CZenthPowerEvent&)> onEvent;
};

class ZenthShockwaveTest : public ZenthFixture {
protected:
    void SetUp() override
    {
        ZenthFixture::SetUp();
        crafts = std::make_unique<CCraftManager>();
        GetClassManager()->RegisterObject("CraftMgr", crafts.get());
        ASSERT_EQ(db->AddLifecycleSink(CCraft::kClassID, crafts.get()), 0);
    }
    void TearDown() override
    {
        ZenthFixture::TearDown();
        GetClassManager()->UnregisterObject("CraftMgr");
        crafts.reset();
    }
    // The hero, friendly at the origin, holds a shockwave under "standard".
    void Arm(const std::vector<std::pair<std::string, std::string>>& parameters)
    {
        wave = new CZenthShockwave();
        hero = AddCraft("hero", kAffiliationFriendly);
        entry = GivePower(hero, wave, parameters);
        host = hero->GetZenthHost();
        hero->CZenthPowerSource::AddSink(&events);
    }
    CCraft* Craft(const std::string& name, uint8_t affiliation, const CVector3& at)
    {
        BeforeAdding([](CCraft& c) { c.SetAutoTarget(true); });
        CCraft* made = AddCraft(name, affiliation, at);
        made->SetHullMaxHitPoints(1000.0f);
        made->SetHullHitPoints(1000.0f);
        return made;
    }
    CTestComponent* Part(CCraft* craft, const std::string& name)
    {
        auto* part = dynamic_cast<CTestComponent*>(GetClassManager()->CreateObject(CTestComponent::kClassID, nullptr));
        part->SetName(name);
        part->SetHullMaxHitPoints(100.0f);
        part->SetHullHitPoints(100.0f);
        EXPECT_EQ(db->AddObject(part, craft), 0);
        return part;
    }
    bool Frame(float seconds) { return wave->Update(host, entry, seconds, seconds); }

    std::unique_ptr<CCraftManager> crafts;
    SWaveEvents events;
    CZenthShockwave* wave = nullptr;
    CCraft* hero = nullptr;
    CZenthHost* host = nullptr;
    ZenthPowerEntry* entry = nullptr;
};

}  // namespace

TEST_F(ZenthShockwaveTest, CreatedByClassIDAsAPower)
{
    std::unique_ptr<CZOVObject> made(GetClassManager()->CreateObject(CZenthShockwave::kClassID, nullptr));
    ASSERT_NE(dynamic_cast<CZenthShockwave*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsKindOf(CZenthPower::kClassID));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made.get()) % 16, 0u);
}

TEST_F(ZenthShockwaveTest, GrowsFortyUnitsASecondAndHitsAtOneHundredInTheFrameItGetsThere)
{
    Arm({{"playerissource", "true"}});
    CCraft* far = Craft("far", kAffiliationHostile, CVector3(100, 0, 0));
    CLogRecorder log;
    ASSERT_EQ(wave->Activate(host, entry), 0);
    std::vector<float> radii;
    int hitFrame = -1;
    for (int frame = 1; Frame(0.5f); ++frame) {
        radii.push_back(wave->GetCurrentRadius());
        if (hitFrame < 0 && far->GetHullHitPoints() < 1000.0f) hitFrame = frame;
        ASSERT_LT(frame, 100);
    }
    EXPECT_EQ(radii, (std::vector<float>{20, 40, 60, 80, 100, 120, 140, 160, 180}));
    EXPECT_EQ(hitFrame, 5);
    EXPECT_FLOAT_EQ(far->GetHullHitPoints(), 960.0f) << "hit once, for 40";
    EXPECT_EQ(events.kinds, (std::vector<int>{CZenthPowerEvent::kActivated, CZenthPowerEvent::kReport,
                                              CZenthPowerEvent::kFinished}));
    EXPECT_EQ(events.struck, std::vector<CGameObject*>{far});
    EXPECT_TRUE(log.Has(kLogInfo, "ZPShockwave (standard):  Activated."));
    EXPECT_TRUE(log.Has(kLogInfo, "ZPShockwave (standard):  Finished."));
}

TEST_F(ZenthShockwaveTest, ComponentsAreHitOnceEachWithoutReports)
{
    Arm({{"playerissource", "true"}});
    CCraft* carrier = Craft("carrier", kAffiliationHostile, CVector3(10, 0, 0));
    CTestComponent* left = Part(carrier, "left");
    CTestComponent* right = Part(carrier, "right");
    ASSERT_EQ(wave->Activate(host, entry), 0);
    while (Frame(0.25f)) {
    }
    EXPECT_FLOAT_EQ(left->GetHullHitPoints(), 60.0f);
    EXPECT_FLOAT_EQ(right->GetHullHitPoints(), 60.0f);
    EXPECT_EQ(events.struck, std::vector<CGameObject*>{carrier});
}

TEST_F(ZenthShockwaveTest, WhoIsHitBySideFlagsAndFactor)
{
    struct SCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> parameters;
        uint8_t affiliation;
        bool player;
        float factor;  // the object's medium shockwave factor
        float left;    // its hit points afterwards (1000 before)
    };
    const SCase cases[] = {
        {"hostile", {}, kAffiliationHostile, false, 1.0f, 960.0f},
        {"ally without affectallies", {}, kAffiliationFriendly, false, 1.0f, 1000.0f},
        {"ally with affectallies at a quarter", {{"affectallies", "true"}, {"friendlydamagefactor", "0.25"}},
         kAffiliationFriendly, false, 1.0f, 990.0f},
        {"neutral is never an ally", {}, kAffiliationNeutral, false, 1.0f, 960.0f},
        {"player without affectplayer", {{"affectallies", "true"}}, kAffiliationHostile, true, 1.0f, 1000.0f},
        {"player with affectplayer", {{"affectplayer", "true"}}, kAffiliationHostile, true, 1.0f, 960.0f},
        {"factor 0", {}, kAffiliationHostile, false, 0.0f, 1000.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto parameters = c.parameters;
        parameters.push_back({"playerissource", "true"});
        Arm(parameters);
        CCraft* other = Craft("other", c.affiliation, CVector3(0, 50, 0));
        for (const char* key : {"easy_zenthshockwavefactor", "medium_zenthshockwavefactor", "hard_zenthshockwavefactor"})
            other->SetProperty(key, CValue(c.factor));
        if (c.player) {
            ASSERT_EQ(db->SetPlayer(other, 1), 0);
        }
        ASSERT_EQ(wave->Activate(host, entry), 0);
        while (Frame(0.5f)) {
        }
        EXPECT_FLOAT_EQ(other->GetHullHitPoints(), c.left);
        EXPECT_TRUE(wave->GetHitObjects().empty()) << "the hit list goes with the run";
        if (c.player) db->SetPlayer(nullptr, 1);
        db->DestroyObjectByNetID(other->GetNetID());
        db->DestroyObjectByNetID(hero->GetNetID());
    }
}

TEST_F(ZenthShockwaveTest, AnAttachedShockwaveFollowsItsSourceAndStaysWhereADestroyedSourceLeftIt)
{
    Arm({{"attachtosource", "true"}});
    CCraft* target = Craft("target", kAffiliationHostile, CVector3(0, 300, 0));
    ASSERT_EQ(hero->SetTarget(target), target);
    ASSERT_TRUE(wave->CanActivate(host));
    ASSERT_EQ(wave->Activate(host, entry), 0);
    EXPECT_FALSE(wave->CanActivate(host)) << "while it runs";
    EXPECT_EQ(wave->Activate(host, entry), 1);
    target->SetPosition(CVector3(0, 400, 0));
    EXPECT_TRUE(Frame(0.1f));
    EXPECT_FLOAT_EQ(wave->GetCenter().y, 400.0f);
    db->DestroyObjectByNetID(target->GetNetID());
    EXPECT_TRUE(Frame(0.1f));
    EXPECT_FLOAT_EQ(wave->GetCenter().y, 400.0f);
}

TEST_F(ZenthShockwaveTest, CannotStartWithoutAUsableSource)
{
    Arm({{"attachtosource", "true"}});
    EXPECT_FALSE(wave->CanActivate(host)) << "no target";
    CCraft* friendly = Craft("wingman", kAffiliationFriendly, CVector3(0, 50, 0));
    ASSERT_EQ(hero->SetTarget(friendly), friendly);
    EXPECT_FALSE(wave->CanActivate(host)) << "a target of its own side";
    CCraft* immune = Craft("immune", kAffiliationHostile, CVector3(0, 60, 0));
    for (const char* key : {"easy_zenthshockwavefactor", "medium_zenthshockwavefactor", "hard_zenthshockwavefactor"})
        immune->SetProperty(key, CValue(0.0f));
    ASSERT_EQ(hero->SetTarget(immune), immune);
    EXPECT_FALSE(wave->CanActivate(host)) << "a target shockwaves cannot hurt";

    ASSERT_EQ(wave->ReadParameters("attachtosource", CValue(false)), 0);
    hero->SetTarget(nullptr);
    EXPECT_EQ(wave->Activate(host, entry), 1) << "neither flag and no target";
    uint8_t active = 1;
    wave->QueryActive(&active);
    EXPECT_EQ(active, 0);
}

TEST_F(ZenthShockwaveTest, DeactivateTakesTheEffectAwayAndTheSphereGrowsOn)
{
    Arm({{"playerissource", "true"}, {"vis_shockwavegeometry", "wave.pmdl"}});
    CCraft* far = Craft("far", kAffiliationHostile, CVector3(150, 0, 0));
    ASSERT_EQ(wave->Activate(host, entry), 0);
    ASSERT_NE(wave->GetEffect(), nullptr);
    EXPECT_EQ(wave->GetEffect()->GetOpacity(), 255);
    EXPECT_TRUE(Frame(1.0f));
    EXPECT_EQ(wave->GetEffect()->GetOpacity(), 204);
    EXPECT_EQ(wave->Deactivate(host, entry), 0);
    EXPECT_EQ(wave->GetEffect(), nullptr);
    while (Frame(1.0f)) {
    }
    EXPECT_FLOAT_EQ(far->GetHullHitPoints(), 960.0f);
    EXPECT_EQ(events.kinds.back(), CZenthPowerEvent::kFinished);
}

TEST_F(ZenthShockwaveTest, TheEffectKeepsTheWavesSizeWhenItsBoundIsRefreshedBetweenFrames)
{
    Arm({{"playerissource", "true"}, {"vis_shockwavegeometry", "wave.pmdl"}, {"vis_scaleeffect", "true"},
         {"vis_fadeeffect", "false"}});
    resources->AddResource(MakeTriangleModel("wave.pmdl", 5.0f));
    ASSERT_EQ(wave->Activate(host, entry), 0);
    CActor* effect = wave->GetEffect();
    ASSERT_NE(effect, nullptr);
    CSGNode* node = effect->GetNode();
    ASSERT_NE(node, nullptr);
    // Its bound computed as a draw would.
    ASSERT_GT(node->GetBoundingSphere().radius, 0.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(Frame(1.0f));
        // Anything may bring the bound up to date between frames (the
        // draw walk, collision): the effect then spans the wave.
        EXPECT_NEAR(node->GetBoundingSphere().radius, wave->GetCurrentRadius(), 1e-3f) << "frame " << frame;
    }
}

TEST_F(ZenthShockwaveTest, AReportSinkThatDestroysTheFiringCraftEndsTheFrameSafely)
{
    Arm({{"playerissource", "true"}});
    ASSERT_EQ(host->SetActivePower(0), 0);
    Craft("a", kAffiliationHostile, CVector3(10, 0, 0));
    Craft("b", kAffiliationHostile, CVector3(12, 0, 0));
    ASSERT_EQ(host->ActivatePower(0.5f), 0);
    events.onEvent = [&](CZenthPowerEvent& event) {
        if (event.ucEventKind == CZenthPowerEvent::kReport) db->DestroyObjectByNetID(hero->GetNetID());
    };
    hosts.Execute(500.0f, 500.0f);
    EXPECT_EQ(db->FindObjectByName("hero"), nullptr);
    hosts.Execute(500.0f, 500.0f);
}
