// The tractor beam: how many crafts it catches and which, its cone, its
// sweep, holding and pulling, what its sinks hear, its reset, its
// properties, its emitter and its class record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "craft/TractorBeam.h"
#include "craft/Turret.h"
#include "engine3d/SGNode.h"
#include "support/CraftManagerFixture.h"
#include "support/LogRecorder.h"
#include "support/TestSimpleAIManager.h"
#include "weapons/Emitter.h"

namespace {

constexpr float kBeamFrameMs = 100.0f;

struct CBeamEventLog : CTractorBeamSink {
    bool HandleEvent(CTractorBeamEvent& event, CTractorBeamSource*) override
    {
        heard.push_back(event);
        return answer;
    }
    std::vector<CTractorBeamEvent> heard;
    bool answer = true;
};

class TractorBeamTest : public CraftManagerFixture {
protected:
    void SetUp() override
    {
        CraftManagerFixture::SetUp();
        GetClassManager()->RegisterObject("SimpleAIMgr", &aiManager);
    }
    void TearDown() override
    {
        for (CTractorBeam* beam : beams) beam->GetTractorBeamSource().RemoveAllSinks();
        CraftManagerFixture::TearDown();
        GetClassManager()->UnregisterObject("SimpleAIMgr");
    }

    // A beam at the origin looking along +Y, its emitter ("mouth") at its
    // origin unless told otherwise, with the properties set before it enters
    // the database.
    CTractorBeam* AddBeam(const std::string& name, std::vector<std::pair<std::string, CValue>> properties = {},
                          uint8_t affiliation = kAffiliationHostile, bool emitter = true)
    {
        auto* beam = dynamic_cast<CTractorBeam*>(GetClassManager()->CreateObject(CTractorBeam::kClassID, nullptr));
        EXPECT_NE(beam, nullptr);
        beam->SetNode(new CWorldNode());
        engine->GetDynamicRootNode()->AddChild(beam->GetNode());
        beam->SetName(name);
        beam->SetAffiliation(affiliation);
        for (auto& [key, value] : properties) EXPECT_EQ(beam->SetProperty(key, value), 0) << key;
        if (emitter) AddEmitter(beam, "mouth");
        EXPECT_EQ(db->AddObject(beam, nullptr), 0);
        beam->GetTractorBeamSource().AddSink(&events);
        beams.push_back(beam);
        return beam;
    }
    void Frames(int count, float ms = kBeamFrameMs)
    {
        for (int i = 0; i < count; ++i) aiManager.Step(ms);
    }
    static CVector3 Where(CCraft* craft) { return CVector3::FromArray(GetNodeWorldPosition(craft->GetNode())); }
    size_t Count(uint8_t kind) const
    {
        size_t n = 0;
        for (const CTractorBeamEvent& event : events.heard) n += event.ucKind == kind;
        return n;
    }

    CTestSimpleAIManager aiManager;
    CBeamEventLog events;
    std::vector<CTractorBeam*> beams;
};

TEST_F(TractorBeamTest, CatchesUpToItsMaximumAndAnnouncesEachCatch)
{
    struct SCase {
        int32_t maximum;
        uint32_t caught;
    };
    for (const SCase& c : {SCase{0, 0}, SCase{1, 1}, SCase{7, 3}, SCase{-1, 3}}) {
        SCOPED_TRACE(c.maximum);
        events.heard.clear();
        CTractorBeam* beam = AddBeam("beam", {{"maxnumcaught", CValue(c.maximum)}});
        std::vector<CCraft*> crafts;
        for (int i = 0; i < 3; ++i) crafts.push_back(AddCraft("c" + std::to_string(i), kAffiliationNeutral, CVector3(float(i), 10.0f, 0.0f)));
        Frames(1);
        EXPECT_EQ(beam->GetCaughtCount(), c.caught);
        ASSERT_EQ(events.heard.size(), c.caught);
        for (const CTractorBeamEvent& event : events.heard) {
            EXPECT_EQ(event.pTractorBeam, beam);
            EXPECT_EQ(event.ucKind, CTractorBeamEvent::kCaught);
            EXPECT_TRUE(beam->IsCaught(event.pCraft));
        }
        beam->GetTractorBeamSource().RemoveSink(&events);
        for (CCraft* craft : crafts) Destroy(craft);
        Destroy(beam);
        beams.clear();
    }
}

// A beam whose model holds no emitter (a bare "GOB+ CTractorBeam") catches
// nothing, and says so once, on its first frame.
TEST_F(TractorBeamTest, WithoutAnEmitterItCatchesNothingAndSaysSoOnce)
{
    CLogRecorder log;
    CTractorBeam* beam = AddBeam("bare", {}, kAffiliationHostile, false);
    AddCraft("ahead", kAffiliationNeutral, CVector3(0.0f, 10.0f, 0.0f));
    Frames(3);
    EXPECT_EQ(beam->GetCaughtCount(), 0u);
    EXPECT_EQ(log.Count(kLogWarning, "Tractor beam bare has no emitter in its model; it catches nothing."), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(TractorBeamTest, AConeNeverSetCatchesWithinNinetyDegreesWhileReadingFortyFive)
{
    CTractorBeam* beam = AddBeam("beam");
    EXPECT_FLOAT_EQ(beam->GetProperty("coneangle").AsFloat(), 45.0f);
    // 80 degrees off the axis, then 100 degrees off it.
    CCraft* wide = AddCraft("wide", kAffiliationNeutral, CVector3(10.0f * std::sin(1.396f), 10.0f * std::cos(1.396f), 0.0f));
    CCraft* behind = AddCraft("behind", kAffiliationNeutral, CVector3(10.0f * std::sin(1.745f), 10.0f * std::cos(1.745f), 0.0f));
    CCraft* far = AddCraft("far", kAffiliationNeutral, CVector3(0.0f, 31.0f, 0.0f));
    Frames(1);
    EXPECT_TRUE(beam->IsCaught(wide));
    EXPECT_FALSE(beam->IsCaught(behind));
    EXPECT_FALSE(beam->IsCaught(far));

    CTractorBeam* narrow = AddBeam("narrow", {{"coneangle", CValue(45.0f)}, {"maxnumcaught", CValue(7)}});
    Frames(1);
    EXPECT_FALSE(narrow->IsCaught(wide));
}

TEST_F(TractorBeamTest, ABoundedSweepReversesAtItsEndsAndANegativeMaximumTurnsForEver)
{
    CTractorBeam* beam = AddBeam("beam", {{"maxrotation", CValue(30.0f)}, {"rotationspeed", CValue(0.5f)}});
    Frames(11);  // the eleventh step would pass 30 degrees: it stops there and reverses
    EXPECT_NEAR(beam->GetSweepAngle(), 30.0f * 0.017453292f, 1e-5f);
    EXPECT_FLOAT_EQ(beam->GetProperty("rotationspeed").AsFloat(), -0.5f);
    Frames(2);
    EXPECT_NEAR(beam->GetSweepAngle(), 30.0f * 0.017453292f - 0.1f, 1e-5f);
    // The beam's own +Y turned about Z by the sweep angle.
    const CVector3 forward = beam->GetNode()->GetLocalRotation().GetRow(1);
    EXPECT_NEAR(std::atan2(-forward.x, forward.y), beam->GetSweepAngle(), 2e-3f);

    CTractorBeam* endless = AddBeam("endless", {{"rotationspeed", CValue(1.0f)}});
    EXPECT_LT(endless->GetProperty("maxrotation").AsFloat(), 0.0f);
    Frames(20);  // two radians: past any bound
    EXPECT_FLOAT_EQ(endless->GetSweepAngle(), 0.0f);
    EXPECT_FLOAT_EQ(endless->GetProperty("rotationspeed").AsFloat(), 1.0f);
    const CVector3 turned = endless->GetNode()->GetLocalRotation().GetRow(1);
    EXPECT_NEAR(std::atan2(-turned.x, turned.y), 2.0f, 1e-2f);
    EXPECT_NEAR(turned.Length(), 1.0f, 1e-4f);
}

TEST_F(TractorBeamTest, HoldingStopsTheSweepWhichResumesFromItsAngleWhenTheCraftIsDestroyed)
{
    CTractorBeam* beam = AddBeam("beam", {{"maxrotation", CValue(90.0f)}, {"rotationspeed", CValue(0.5f)}, {"coneangle", CValue(170.0f)}});
    Frames(2);
    CCraft* held = AddCraft("held", kAffiliationNeutral, CVector3(0.0f, 20.0f, 0.0f));
    Frames(1);
    ASSERT_TRUE(beam->IsCaught(held));
    const float angle = beam->GetSweepAngle();
    Frames(3);
    EXPECT_FLOAT_EQ(beam->GetSweepAngle(), angle);

    Destroy(held);
    EXPECT_EQ(beam->GetCaughtCount(), 0u);
    EXPECT_EQ(Count(CTractorBeamEvent::kReleased), 0u);
    Frames(1);
    EXPECT_NEAR(beam->GetSweepAngle(), angle + 0.05f, 1e-5f);

    // The freed record serves the next catch.
    CCraft* next = AddCraft("next", kAffiliationNeutral, CVector3(0.0f, 20.0f, 0.0f));
    Frames(1);
    EXPECT_EQ(beam->GetRecordCount(), 1u);
    EXPECT_EQ(beam->GetCaughtCraft(0), next);
}

TEST_F(TractorBeamTest, PullingStopsWithinTheMinimumAndACraftCaughtInsideItStaysWhereCaught)
{
    CTractorBeam* beam = AddBeam("beam", {{"tractorinrate", CValue(40.0f)}, {"mintractorindistance", CValue(10.0f)}});
    CCraft* far = AddCraft("far", kAffiliationNeutral, CVector3(0.0f, 25.0f, 0.0f));
    CCraft* near = AddCraft("near", kAffiliationNeutral, CVector3(3.0f, 5.0f, 0.0f));
    Frames(1);  // caught and pulled 4 units
    EXPECT_NEAR(Where(far).y, 21.0f, 1e-4f);
    Frames(10);
    // 25 - 4 * 4 = 9: the first position within 10 units.
    EXPECT_NEAR(Where(far).y, 9.0f, 1e-4f);
    EXPECT_NEAR(Where(near).x, 3.0f, 1e-5f);
    EXPECT_NEAR(Where(near).y, 5.0f, 1e-5f);
    EXPECT_EQ(beam->GetCaughtCount(), 2u);
}

TEST_F(TractorBeamTest, WithoutTractorCraftInACaughtCraftIsPinned)
{
    AddBeam("beam", {{"tractorcraftin", CValue(false)}});
    CCraft* craft = AddCraft("craft", kAffiliationNeutral, CVector3(0.0f, 20.0f, 0.0f));
    Frames(1);
    craft->SetPosition(CVector3(5.0f, 50.0f, 5.0f));  // its own flight
    Frames(1);
    EXPECT_EQ(Where(craft), CVector3(0.0f, 20.0f, 0.0f));
}

TEST_F(TractorBeamTest, CatchesBySideFlagsAndPlayers)
{
    struct SCase {
        const char* name;
        uint8_t beamSide;
        uint8_t craftSide;
        std::vector<std::pair<std::string, CValue>> properties;
        bool smallCraft;
        bool player;
        bool caught;
    };
    const std::vector<SCase> cases = {
        {"friendly allies", kAffiliationFriendly, kAffiliationFriendly, {}, true, false, false},
        {"friendly allies caught", kAffiliationFriendly, kAffiliationFriendly, {{"catchallies", CValue(true)}}, true, false, true},
        {"hostile allies", kAffiliationHostile, kAffiliationHostile, {}, true, false, false},
        {"neutral is nobody's ally", kAffiliationNeutral, kAffiliationNeutral, {}, true, false, true},
        {"opponents", kAffiliationHostile, kAffiliationFriendly, {}, true, false, true},
        {"large craft", kAffiliationHostile, kAffiliationFriendly, {}, false, false, false},
        {"large craft caught", kAffiliationHostile, kAffiliationFriendly, {{"catchlargecraft", CValue(true)}}, false, false, true},
        {"players only", kAffiliationHostile, kAffiliationFriendly, {{"catchplayeronly", CValue(true)}}, true, false, false},
        {"player", kAffiliationHostile, kAffiliationFriendly, {{"catchplayeronly", CValue(true)}}, true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTractorBeam* beam = AddBeam("beam", c.properties, c.beamSide);
        CCraft* craft = AddCraft("craft", c.craftSide, CVector3(0.0f, 20.0f, 0.0f));
        craft->SetSmallCraft(c.smallCraft);
        if (c.player) {
            ASSERT_EQ(db->SetPlayer(craft, 0), 0);
        }
        Frames(1);
        EXPECT_EQ(beam->IsCaught(craft), c.caught);
        beam->GetTractorBeamSource().RemoveSink(&events);
        Destroy(craft);
        Destroy(beam);
        beams.clear();
    }
}

TEST_F(TractorBeamTest, ResetReleasesEachCraftOnceAndLeavesTheBeamInactive)
{
    CTractorBeam* beam = AddBeam("beam");
    CCraft* a = AddCraft("a", kAffiliationNeutral, CVector3(0.0f, 20.0f, 0.0f));
    CCraft* b = AddCraft("b", kAffiliationNeutral, CVector3(1.0f, 20.0f, 0.0f));
    Frames(1);
    events.heard.clear();
    beam->ResetState();
    ASSERT_EQ(events.heard.size(), 2u);
    for (const CTractorBeamEvent& event : events.heard) EXPECT_EQ(event.ucKind, CTractorBeamEvent::kReleased);
    EXPECT_NE(events.heard[0].pCraft, events.heard[1].pCraft);
    EXPECT_EQ(beam->GetCaughtCount(), 0u);
    EXPECT_FALSE(beam->IsAIEnabled());
    Frames(1);
    EXPECT_FALSE(beam->IsCaught(a) || beam->IsCaught(b));
    // Enabling the game object leaves the simple AI as it is.
    beam->Disable();
    beam->Enable();
    EXPECT_FALSE(beam->IsAIEnabled());
}

TEST_F(TractorBeamTest, ASinkAnsweringFalseStopsThatEventsDispatch)
{
    CBeamEventLog second;
    CBeamEventLog& first = &events < &second ? events : second;
    CBeamEventLog& later = &events < &second ? second : events;
    first.answer = false;
    CTractorBeam* beam = AddBeam("beam");
    beam->GetTractorBeamSource().AddSink(&second);
    AddCraft("craft", kAffiliationNeutral, CVector3(0.0f, 20.0f, 0.0f));
    Frames(1);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(later.heard.empty());
    beam->GetTractorBeamSource().RemoveSink(&second);
}

TEST_F(TractorBeamTest, PropertiesReadBackAndTheAxisTextIsComparedExactly)
{
    CTractorBeam* beam = AddBeam("beam");
    struct SCase {
        const char* written;
        const char* read;
    };
    for (const SCase& c : {SCase{"X", "X"}, SCase{"Y", "Y"}, SCase{"y", "Z"}, SCase{"x", "Z"}, SCase{"Z", "Z"}}) {
        ASSERT_EQ(beam->SetProperty("rotationaxis", CValue(c.written)), 0);
        EXPECT_EQ(beam->GetProperty("rotationaxis").ToString(), c.read) << c.written;
    }
    ASSERT_EQ(beam->SetProperty("maxrotation", CValue(30.0f)), 0);
    EXPECT_NEAR(beam->GetProperty("maxrotation").AsFloat(), 30.0f, 1e-4f);
    ASSERT_EQ(beam->SetProperty("maxnumcaught", CValue(-1)), 0);
    EXPECT_EQ(static_cast<uint32_t>(beam->GetProperty("maxnumcaught").AsLong()), 0xFFFFFFFFu);
    ASSERT_EQ(beam->SetProperty("range", CValue("nan")), 0);
    EXPECT_FLOAT_EQ(beam->GetProperty("range").AsFloat(), 30.0f);
    CPropertyMap all;
    beam->GetBuiltinProperties(all);
    for (const char* key : {"range", "coneangle", "rotationspeed", "maxnumcaught", "tractorcraftin", "tractorinrate",
                            "mintractorindistance", "catchallies", "catchplayeronly", "catchlargecraft", "rotationaxis",
                            "maxrotation"}) {
        EXPECT_EQ(all.count(key), 1u) << key;
        EXPECT_EQ(beam->GetBuiltinPropertyNames().count(key), 1u) << key;
    }
}

TEST_F(TractorBeamTest, TheEmitterIsTheFirstInDepthOrderOutsideOtherBeams)
{
    auto make = [&](uint32_t classID, const std::string& name, CGameObject* parent) {
        auto* object = dynamic_cast<CSGGameObject*>(GetClassManager()->CreateObject(classID, nullptr));
        EXPECT_NE(object, nullptr) << name;
        object->SetNode(new CWorldNode());
        object->SetName(name);
        if (!parent) engine->GetDynamicRootNode()->AddChild(object->GetNode());
        EXPECT_EQ(db->AddObject(object, parent), 0) << name;
        return object;
    };
    CSGGameObject* root = make(CTractorBeam::kClassID, "root", nullptr);
    CSGGameObject* inner = make(CTractorBeam::kClassID, "inner", root);
    make(CEmitter::kClassID, "innermouth", inner);
    EXPECT_EQ(CTractorBeam::FindEmitter(root), nullptr);
    CSGGameObject* outer = make(CEmitter::kClassID, "outer", root);
    CSGGameObject* tip = make(CEmitter::kClassID, "tip", outer);
    EXPECT_EQ(CTractorBeam::FindEmitter(root), tip);
    EXPECT_EQ(CTractorBeam::FindEmitter(tip), tip);
}

TEST_F(TractorBeamTest, TheClassIsMadeByNameInLowerCaseAndFiledUnderTheActor)
{
    CGOBCreateArgs args("BeamOne");
    auto* beam = dynamic_cast<CTractorBeam*>(GetClassManager()->CreateObjectByName("CTractorBeam", &args));
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(beam->IsInDatabase());
    EXPECT_EQ(db->FindObjectByName("beamone"), beam);
    EXPECT_EQ(beam->GetFullName(), "beamone");
    EXPECT_TRUE(beam->IsKindOf(CActor::kClassID));
    CFactory* factory = GetClassManager()->FindFactory(CTractorBeam::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetBaseClassName(), "CSimpleAI");
    EXPECT_TRUE(factory->HasCategory("gobclass"));
    for (uint32_t id : {CTractorBeam::kClassID, CTurret::kClassID})
        EXPECT_EQ(db->GetBaseClassID(id), CActor::kClassID) << id;
    // Made by its class, the beam is a simple AI listed on entry.
    EXPECT_EQ(aiManager.GetActors().size(), 1u);
}

}  // namespace
