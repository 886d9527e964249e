#include "weapons/Letterbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "engine3d/MeshNode.h"
#include "geometry/SubMesh.h"
#include "support/GameEngineFixture.h"
#include "weapons/LittleLerper.h"

namespace {

struct LetterboxEventLog : CLetterboxSink {
    std::vector<int> kinds;
    bool answer = true;
    bool HandleEvent(CLetterboxEvent& event, CLetterboxSource*) override
    {
        kinds.push_back(event.ucKind);
        return answer;
    }
};

// A letterbox on a 640 x 448 main viewport (so "size" is in screen pixels).
class Letterbox : public GameEngineFixture {
protected:
    void SetUp() override
    {
        GameEngineFixture::SetUp();
        engine->LayoutPanels(640, 448);
        CGOBCreateArgs args("_letterbox");
        box = dynamic_cast<CLetterbox*>(GetClassManager()->CreateObjectByName("CLetterbox", &args));
        ASSERT_NE(box, nullptr);
        Source()->AddSink(&events);
    }
    void TearDown() override
    {
        if (box) Source()->RemoveSink(&events);
        GameEngineFixture::TearDown();
    }
    int32_t Call(const char* method, std::initializer_list<CValue> values = {})
    {
        CValueList args;
        for (const CValue& value : values) args.Add(value);
        return box->InvokeMethod(method, args);
    }
    CLetterboxSource* Source() { return box; }
    // Shows fully at once and forgets the events this made.
    void MakeFull()
    {
        box->ShowFullNow();
        box->Update(0, 0);
        events.kinds.clear();
    }

    CLetterbox* box = nullptr;
    LetterboxEventLog events;
};

TEST_F(Letterbox, ActivateGrowsAtTheRateAndReportsFullOneUpdateLater)
{
    EXPECT_EQ(Call("Activate"), 0);
    EXPECT_EQ(events.kinds, (std::vector<int>{CLetterboxEvent::kShowBegun}));
    const float expected[] = {20, 40, 44};
    for (float size : expected) {
        box->Update(0, 1000);
        EXPECT_FLOAT_EQ(box->GetCurrentSize(), size);
    }
    EXPECT_EQ(box->GetState(), CLetterbox::kIdle);
    EXPECT_EQ(events.kinds.size(), 1u);
    box->Update(0, 1000);
    EXPECT_EQ(events.kinds, (std::vector<int>{CLetterboxEvent::kShowBegun, CLetterboxEvent::kFullyShown}));
    // The bars: the top one from row 0 down, the bottom one up from 448.
    CAbsSubMesh* sub = box->GetSubMesh();
    const float rows[8] = {0, 44, 0, 44, 404, 448, 404, 448};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(sub->GetVertexPosition(i)[1], rows[i]) << i;
    EXPECT_FLOAT_EQ(sub->GetVertexPosition(7)[0], 640.0f);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 4u);
    EXPECT_EQ(sub->GetFlags() & 0x9u, 0x9u);
    EXPECT_TRUE(box->GetMeshNode()->GetFlags() & kMeshNodeFlatPath);
    EXPECT_EQ(sub->GetVertexColor(0), 0xFF000000u);
    EXPECT_FALSE(sub->HasVertexAlpha());
}

TEST_F(Letterbox, OnFullSendsNothingWhileIdleAndEndsARunningHide)
{
    EXPECT_EQ(Call("OnFull"), 0);
    box->Update(0, 16);
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 44.0f);

    Call("Deactivate");
    box->Update(0, 500);
    Call("OnFull");
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 44.0f);
    EXPECT_EQ(box->GetState(), CLetterbox::kIdle);
    EXPECT_EQ(box->GetPendingEvent(), CLetterboxEvent::kFullyHidden);
}

TEST_F(Letterbox, DeactivateFromFullFallsAtTheRateOfGameTime)
{
    MakeFull();
    Call("Deactivate");
    EXPECT_EQ(events.kinds, (std::vector<int>{CLetterboxEvent::kHideBegun}));
    for (float size : {24.0f, 4.0f, 0.0f}) {
        box->Update(0, 1000);
        EXPECT_NEAR(box->GetCurrentSize(), size, 1e-4f);
    }
    EXPECT_EQ(box->GetPendingEvent(), CLetterboxEvent::kFullyHidden);
    box->Update(0, 1000);
    EXPECT_EQ(events.kinds.back(), CLetterboxEvent::kFullyHidden);
}

TEST_F(Letterbox, FollowsRealTimeOnlyWithUseCpuTime)
{
    const struct {
        bool useCpuTime;
        float realMs, gameMs, size;
    } cases[] = {
        {true, 1000, 0, 20},   // a paused clock does not stop the bars
        {false, 1000, 0, 0},   // ... unless they follow it
        {false, 0, 1000, 20},
        {true, 0, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "usecputime " << c.useCpuTime << " real " << c.realMs);
        box->HideNow();
        ASSERT_EQ(box->SetProperty("usecputime", CValue(c.useCpuTime)), 0);
        Call("Activate");
        box->Update(c.realMs, c.gameMs);
        EXPECT_FLOAT_EQ(box->GetCurrentSize(), c.size);
    }
}

TEST_F(Letterbox, NewRateKeepsTheSizeAndChangesTheSpeed)
{
    Call("Activate");
    box->Update(0, 1000);
    ASSERT_EQ(box->SetProperty("rate", CValue(10.0f)), 0);
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 20.0f);
    box->Update(0, 1000);
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 30.0f);
    EXPECT_FLOAT_EQ(box->GetProperty("rate").AsFloat(), 10.0f);
}

TEST_F(Letterbox, NewSizeWhileVisibleRestartsTheShow)
{
    MakeFull();
    ASSERT_EQ(box->SetProperty("size", CValue(22.0f)), 0);
    EXPECT_EQ(events.kinds, (std::vector<int>{CLetterboxEvent::kShowBegun}));
    EXPECT_EQ(box->GetState(), CLetterbox::kShowing);
    EXPECT_FLOAT_EQ(box->GetProperty("size").AsFloat(), 22.0f);
    box->Update(0, 500);
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 10.0f);
}

TEST_F(Letterbox, SyncTimerTurnsTheBarsBlackAfterItsTime)
{
    MakeFull();
    Call("SetColor", {CValue(255), CValue(255), CValue(255)});
    EXPECT_EQ(box->GetSubMesh()->GetVertexColor(3), 0xFFFFFFFFu);
    Call("SetSyncTimer", {CValue(0.5f)});
    box->Update(0, 400);
    EXPECT_EQ(box->GetColorWord(), 0xFFFFFFFFu);
    box->Update(0, 100);
    EXPECT_EQ(box->GetColorWord(), 0xFF000000u);
    EXPECT_EQ(box->GetSubMesh()->GetVertexColor(3), 0xFF000000u);
    EXPECT_FLOAT_EQ(box->GetSyncTimerDuration(), -1.0f);
}

TEST_F(Letterbox, MethodsWithTheWrongArgumentCountDoNothing)
{
    EXPECT_EQ(Call("SetColor", {CValue(255), CValue(255)}), 0);
    EXPECT_EQ(Call("SetSyncTimer", {CValue(1.0f), CValue(2.0f)}), 0);
    EXPECT_EQ(box->GetColorWord() & 0xFFFFFFu, 0u);
    EXPECT_FLOAT_EQ(box->GetSyncTimerDuration(), -1.0f);
}

TEST_F(Letterbox, FullscreenCoversTheScreenAndFadesIn)
{
    ASSERT_EQ(box->SetProperty("fullscreen", CValue(true)), 0);
    Call("Activate");
    box->Update(0, 1100);  // half way: 22 of 44
    CAbsSubMesh* sub = box->GetSubMesh();
    EXPECT_FLOAT_EQ(sub->GetVertexPosition(1)[1], 224.0f);
    EXPECT_FLOAT_EQ(sub->GetVertexPosition(4)[1], 224.0f);
    EXPECT_EQ(box->GetAlpha(), 127);
    EXPECT_EQ(sub->GetVertexColor(0) >> 24, 127u);
    EXPECT_TRUE(sub->HasVertexAlpha());
}

TEST_F(Letterbox, FullscreenHangsOverTheFullScreenPanelSoItsPagesStayBehind)
{
    CSGNode* node = box->GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), engine->GetPanelOverlayRoot(0));
    ASSERT_EQ(box->SetProperty("fullscreen", CValue(true)), 0);
    EXPECT_EQ(node->GetParent(), engine->GetPanelOverlayRoot(CAbs3DEngine::kFullScreenPanel));
    EXPECT_NE(engine->GetPanelOverlayRoot(CAbs3DEngine::kFullScreenPanel), engine->GetPanelOverlayRoot(0));
    ASSERT_EQ(box->SetProperty("fullscreen", CValue(false)), 0);
    EXPECT_EQ(node->GetParent(), engine->GetPanelOverlayRoot(0));
}

TEST_F(Letterbox, HiddenKeepsItsBarsWhileItsEventAndTimerRun)
{
    Call("Activate");
    box->Update(0, 1000);
    box->ShowFullNow();  // kind 2 pending
    Call("Deactivate");
    ASSERT_EQ(box->SetProperty("hidden", CValue(true)), 0);
    Call("SetSyncTimer", {CValue(0.1f)});
    Call("SetColor", {CValue(9), CValue(9), CValue(9)});
    box->Update(0, 1000);
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 44.0f);
    EXPECT_EQ(box->GetState(), CLetterbox::kHiding);
    EXPECT_EQ(events.kinds.back(), CLetterboxEvent::kFullyShown);
    EXPECT_EQ(box->GetColorWord() & 0xFFFFFFu, 0u);
}

TEST_F(Letterbox, AFilterThatRefusesLosesThePendingEvent)
{
    LetterboxEventLog filter;
    filter.answer = false;
    Source()->SetFilter(&filter);
    Call("Activate");
    box->ShowFullNow();
    box->Update(0, 16);
    EXPECT_EQ(filter.kinds, (std::vector<int>{CLetterboxEvent::kShowBegun, CLetterboxEvent::kFullyShown}));
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_EQ(box->GetPendingEvent(), 0);
    Source()->ClearFilter();
}

TEST_F(Letterbox, ZeroTargetShowsFullyAndZeroRateStandsStill)
{
    ASSERT_EQ(box->SetProperty("size", CValue(0.0f)), 0);
    EXPECT_EQ(box->GetAlpha(), 255);
    box->ShowFullNow();
    EXPECT_EQ(box->GetAlpha(), 255);

    box->SetProperty("size", CValue(44.0f));
    Call("Activate");
    box->Update(0, 1000);
    ASSERT_EQ(box->SetProperty("rate", CValue(0.0f)), 0);
    box->Update(0, 1000);
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 20.0f);
    ASSERT_EQ(box->SetProperty("rate", CValue(20.0f)), 0);
    box->Update(0, 500);
    EXPECT_FLOAT_EQ(box->GetCurrentSize(), 30.0f);
}

TEST_F(Letterbox, ZeroHeightViewportReadsSizeZeroAndShowsFully)
{
    engine->LayoutPanels(0, 0);
    CLetterbox flat;
    EXPECT_FLOAT_EQ(flat.GetProperty("size").AsFloat(), 0.0f);
    EXPECT_FLOAT_EQ(flat.GetTargetSize(), 0.0f);
    EXPECT_EQ(flat.GetAlpha(), 255);
}

TEST_F(Letterbox, RefusesRatesAndSizesThatAreNegativeOrNotFinite)
{
    const float bad[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (const char* name : {"rate", "size"}) {
        for (float value : bad) {
            SCOPED_TRACE(testing::Message() << name << " " << value);
            EXPECT_EQ(box->SetBuiltinProperty(name, CValue(value)), kPropertyRefused);
        }
    }
    EXPECT_FLOAT_EQ(box->GetRate(), 20.0f);
    EXPECT_FLOAT_EQ(box->GetTargetSize(), 44.0f);
}

TEST_F(Letterbox, AlphaStaysInRangeWhateverTheFrameTimes)
{
    Call("Activate");
    for (float ms : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        box->Update(ms, ms);
        const uint8_t alpha = box->GetAlpha();
        EXPECT_LE(alpha, 255);
    }
}

TEST_F(Letterbox, EffectClassesAreCreatedByNameAndByIDButNotTheActiveObjectBase)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    const struct {
        const char* name;
        uint32_t classID, baseID;
        bool sceneObject;
    } cases[] = {
        {"CLetterbox", CLetterbox::kClassID, CActiveObject::kClassID, true},
        {"CLittleLerper", CLittleLerper::kClassID, CGameObject::kClassID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db->GetBaseClassID(c.classID), c.baseID);
        EXPECT_TRUE(GetClassManager()->FindFactory(c.classID)->HasCategory("GOBClass"));
        CGOBCreateArgs args(std::string(c.name) + "1");
        auto* byName = dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName(c.name, &args));
        std::unique_ptr<CZOVObject> byID(GetClassManager()->CreateObject(c.classID, nullptr));
        for (CZOVObject* object : {static_cast<CZOVObject*>(byName), byID.get()}) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), c.classID);
            EXPECT_TRUE(object->IsKindOf(c.baseID));
            EXPECT_EQ(object->IsKindOf(CActiveObject::kClassID), c.sceneObject);
            EXPECT_EQ(object->IsKindOf(CSGGameObject::kClassID), c.sceneObject);
        }
        EXPECT_TRUE(byName->IsInDatabase());
    }
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CActiveObject", nullptr), nullptr);
    EXPECT_EQ(db->GetBaseClassID(CActiveObject::kClassID), CSGGameObject::kClassID);
    CPropertyMap properties;
    box->GetBuiltinProperties(properties);
    for (const char* name : {"rate", "size", "depth", "fullscreen"}) EXPECT_EQ(properties.count(name), 1u) << name;
    EXPECT_EQ(properties.count("usecputime"), 0u);
}

}  // namespace
