#include "weapons/StarSphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/ClassManager.h"
#include "core/Random.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "storage/ResourceManager.h"
#include "support/GameEngineFixture.h"
#include "support/LogRecorder.h"
#include "support/RecordingRenderer.h"

namespace {

constexpr uint32_t kSeed = 77;

class StarSphereTest : public GameEngineFixture {
protected:
    void SetUp() override
    {
        GameEngineFixture::SetUp();
        db = CAbsGameObjectDB::GetGOD();
        db->RegisterClassID(CGameObject::kClassID, CSGGameObject::kClassID, "CSGGameObject");
        db->RegisterClassID(CSGGameObject::kClassID, CActor::kClassID, nullptr);
        db->RegisterClassID(CActor::kClassID, CStarSphere::kClassID, nullptr);
        manager = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", manager.get());
        ASSERT_EQ(manager->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
        ReseedRandom();
    }
    void TearDown() override
    {
        engine->SetRenderer(nullptr);
        // The objects give their materials back through the manager.
        GameEngineFixture::TearDown();
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("ResMgr");
    }
    // "Random" and the reference both start afresh from the seed.
    void ReseedRandom()
    {
        if (random) GetClassManager()->UnregisterObject("Random");
        random = std::make_unique<CRandom>(kSeed);
        reference = std::make_unique<CRandom>(kSeed);
        GetClassManager()->RegisterObject("Random", random.get());
    }
    // The numbers "Random" gave since it was reseeded (up to a bound).
    uint32_t NumbersDrawn()
    {
        const uint32_t next = random->Next();
        for (uint32_t n = 0; n < 100000; ++n)
            if (reference->Next() == next) return n;
        return ~0u;
    }
    CStarSphere* Make(const std::string& name = "stars")
    {
        CGOBCreateArgs args(name);
        auto* stars = dynamic_cast<CStarSphere*>(GetClassManager()->CreateObjectByName("CStarSphere", &args));
        EXPECT_NE(stars, nullptr);
        return stars;
    }
    static CAbsSubMesh* Sub(CStarSphere* stars) { return stars->GetMesh()->GetSubMesh(0); }
    static float StarDistance(CStarSphere* stars, uint32_t i)
    {
        return CVector3::FromArray(Sub(stars)->GetVertexPosition(i)).Length();
    }

    CAbsGameObjectDB* db = nullptr;
    std::unique_ptr<CResourceManager> manager;
    std::unique_ptr<CRandom> random;
    std::unique_ptr<CRandom> reference;
    CRecordingRenderer renderer;
};

TEST_F(StarSphereTest, ThicknessZeroPutsEveryStarOnTheShellFromThreeNumbersEach)
{
    CStarSphere* stars = Make();
    ASSERT_NE(stars, nullptr);
    // The model hangs in the environment graph with its one default star.
    EXPECT_EQ(stars->GetNode()->GetParent(), engine->GetEnvironmentRoot());
    EXPECT_EQ(Sub(stars)->GetNumActiveVertices(), 1u);
    ReseedRandom();
    ASSERT_EQ(stars->SetProperty("numstars", CValue(200u)), 0);
    EXPECT_EQ(NumbersDrawn(), 600u);
    CAbsSubMesh* sub = Sub(stars);
    ASSERT_EQ(sub->GetNumActiveVertices(), 200u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 200u);
    EXPECT_EQ(sub->GetPrimitiveType(), kPrimPoints);
    CVector3 mean;
    for (uint32_t i = 0; i < 200; ++i) {
        ASSERT_NEAR(StarDistance(stars, i), 100.0f, 0.01f) << i;
        mean += CVector3::FromArray(sub->GetVertexPosition(i)) * (1.0f / 200.0f);
    }
    // Spread over the whole sphere, not bunched on one side.
    EXPECT_LT(mean.Length(), 20.0f);
    EXPECT_NEAR(stars->GetBoundingRadius(), 100.0f, 0.05f);
    ASSERT_NE(sub->GetMaterial(), nullptr);
    EXPECT_EQ(sub->GetMaterial()->GetFlags(), kMaterialUnlit | kMaterialAlphaBlended);
}

TEST_F(StarSphereTest, AThicknessSpreadsTheStarsThroughTheShellFromFourNumbersEach)
{
    CStarSphere* stars = Make();
    ASSERT_EQ(stars->SetProperty("numstars", CValue(100u)), 0);
    ReseedRandom();
    ASSERT_EQ(stars->SetProperty("thickness", CValue(20.0f)), 0);
    EXPECT_EQ(NumbersDrawn(), 400u);
    // The first number of each star moves it in or out.
    CRandom first(kSeed);
    const float offset = 20.0f * (static_cast<float>(first.Next()) / 4294967296.0f - 0.5f);
    EXPECT_NEAR(StarDistance(stars, 0), 100.0f + offset, 0.01f);
    float lowest = 200.0f, highest = 0.0f;
    for (uint32_t i = 0; i < 100; ++i) {
        lowest = std::min(lowest, StarDistance(stars, i));
        highest = std::max(highest, StarDistance(stars, i));
    }
    EXPECT_GE(lowest, 90.0f - 0.01f);
    EXPECT_LE(highest, 110.0f + 0.01f);
    EXPECT_GT(highest - lowest, 10.0f);
}

TEST_F(StarSphereTest, APropertySetCopyRebuildsOnceAtItsEnd)
{
    CStarSphere* stars = Make();
    CPropertySet source;
    source.SetProperty("numstars", CValue(5u));
    source.SetProperty("radius", CValue(50.0f));
    source.SetProperty("width", CValue(3.0f));
    source.SetProperty("color", CValue(0xFF0000FFu));
    ReseedRandom();
    ASSERT_EQ(stars->CopyProperties(source, 1), 0);
    // One field of five stars: a rebuild per property would have drawn more.
    EXPECT_EQ(NumbersDrawn(), 15u);
    EXPECT_NEAR(StarDistance(stars, 4), 50.0f, 0.01f);
    EXPECT_EQ(stars->GetSprite().width, 3.0f);
    EXPECT_EQ(stars->GetSprite().colour, 0xFF0000FFu);
    EXPECT_EQ(stars->GetProperty("color").AsULong(), 0xFF0000FFu);
    // Later writes rebuild at once again.
    ReseedRandom();
    ASSERT_EQ(stars->SetProperty("height", CValue(2.0f)), 0);
    EXPECT_EQ(NumbersDrawn(), 15u);
}

TEST_F(StarSphereTest, TooManyStarsAreHeldAtTheIndexLimitWithAWarning)
{
    CStarSphere* stars = Make("skybox");
    CLogRecorder log;
    ASSERT_EQ(stars->SetProperty("numstars", CValue(4000000000u)), 0);
    EXPECT_EQ(stars->GetNumStars(), CStarSphere::kMaxStars);
    EXPECT_EQ(Sub(stars)->GetNumActiveVertices(), CStarSphere::kMaxStars);
    EXPECT_TRUE(log.Has(kLogWarning, "skybox"));
    // None is an empty field.
    ASSERT_EQ(stars->SetProperty("numstars", CValue(0u)), 0);
    EXPECT_EQ(Sub(stars)->GetNumActivePrimitives(), 0u);
}

TEST_F(StarSphereTest, ThePointsReachTheRenderersFrameWithTheSpriteRecord)
{
    engine->SetRenderer(&renderer);
    ASSERT_EQ(engine->SetNumPanels(1), 0);
    auto* camera = new CCameraNode;
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 0);
    CStarSphere* stars = Make();
    ASSERT_EQ(stars->SetProperty("numstars", CValue(300u)), 0);
    ASSERT_EQ(engine->Execute(16, 16), 0);
    ASSERT_FALSE(renderer.panels.empty());
    const CPanelDrawList& list = renderer.panels.back();
    const auto item = std::find_if(list.items.begin(), list.items.end(),
                                   [&](const SDrawItem& i) { return i.subMesh == Sub(stars); });
    ASSERT_NE(item, list.items.end());
    EXPECT_EQ(item->subMesh->GetNumActivePrimitives(), 300u);
    EXPECT_EQ(item->subMesh->GetPointSprite(), &stars->GetSprite());
}

}  // namespace
