// General particles: a node per particle, shown, moved, turned and faded,
// in world space under the holder, and an emitter with no model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParticleFixture.h"
#include "geometry/AbsMesh.h"
#include "particles/GeneralParticles.h"

namespace {

class GeneralParticles : public ParticleWorld {
protected:
    CGeneralParticles* General(std::initializer_list<SProperty> properties = {}, const std::string& name = "_general")
    {
        return Make<CGeneralParticles>("CGeneralParticles", name, properties);
    }
    static uint32_t Shown(CGeneralParticles* p)
    {
        uint32_t shown = 0;
        if (const auto* children = p->GetWorldHolder()->GetChildren())
            for (CSGNode* child : *children) shown += child->IsHidden() ? 0 : 1;
        return shown;
    }
};

TEST_F(GeneralParticles, NeverShowsMoreNodesThanParticlesAndHidesTheDeadAtOnce)
{
    CGeneralParticles* p = General({{"model", CValue("default.pmdl")},
                                    {"numparticles", CValue(5u)},
                                    {"particlelifetime", CValue(1.0f)},
                                    {"generatetime", CValue(0.1f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetWorldHolder(), nullptr);
    ASSERT_EQ(p->GetWorldHolder()->GetNumChildren(), 5u);
    EXPECT_EQ(p->GetNode()->GetNumChildren(), 0u);
    EXPECT_EQ(Shown(p), 0u);
    for (int frame = 0; frame < 40; ++frame) {
        ASSERT_TRUE(p->Update(50.0f));
        EXPECT_LE(Shown(p), 5u) << frame;
        EXPECT_EQ(Shown(p), p->GetLiveCount()) << frame;
        EXPECT_EQ(p->GetLive().size() + p->GetFree().size(), 5u) << frame;
        for (const CGeneralParticles::SRecord* r : p->GetFree()) EXPECT_TRUE(r->node->IsHidden()) << frame;
    }
}

TEST_F(GeneralParticles, WorldSpaceNodesStayWhenTheEmitterMoves)
{
    CGeneralParticles* p = General({{"model", CValue("default.pmdl")},
                                    {"initialspeed", CValue(0.0f)},
                                    {"generatetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    Node(p)->SetLocalPosition(10.0f, 20.0f, 30.0f);
    ASSERT_TRUE(p->Update(50.0f));
    ASSERT_EQ(p->GetLive().size(), 1u);
    CWorldNode* node = p->GetLive().front()->node;
    EXPECT_EQ(node->GetParent(), p->GetWorldHolder());
    Node(p)->SetLocalPosition(-50.0f, 0.0f, 0.0f);
    ASSERT_TRUE(p->Update(50.0f));
    const CVector3 at = node->LocalToWorld(CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.y, 20.0f);
    EXPECT_FLOAT_EQ(at.z, 30.0f);
}

TEST_F(GeneralParticles, SpinTurnsEachNodeAboutItsYAxis)
{
    CGeneralParticles* p = General({{"model", CValue("default.pmdl")},
                                    {"spinrate", CValue(90.0f)},
                                    {"particlelifetime", CValue(0.0f)},
                                    {"generatetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(50.0f));
    ASSERT_EQ(p->GetLive().size(), 1u);
    CWorldNode* node = p->GetLive().front()->node;
    // The first frame turned it by 4.5 degrees; 19 more make 90.
    ASSERT_TRUE(Run(p, 19, 50.0f));
    const CMatrix3& r = node->GetLocalRotation();
    const CVector3 x = r.GetRow(0), y = r.GetRow(1), z = r.GetRow(2);
    const float expected[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    const CVector3 rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rows[i].x, expected[i][0], 2e-3f) << i;
        EXPECT_NEAR(rows[i].y, expected[i][1], 2e-3f) << i;
        EXPECT_NEAR(rows[i].z, expected[i][2], 2e-3f) << i;
    }
}

TEST_F(GeneralParticles, FadeSetsTheAlphaOfEveryMeshOfTheNode)
{
    CGeneralParticles* p = General({{"model", CValue("default.pmdl")}, {"fadetime", CValue(1.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 1, 100.0f));  // emitted and aged 0.1 s
    ASSERT_EQ(p->GetLive().size(), 1u);
    ASSERT_TRUE(Run(p, 4, 100.0f));
    ASSERT_FLOAT_EQ(p->GetLive().front()->age, 0.5f);
    int meshes = 0;
    p->GetLive().front()->node->VisitAlphaMeshes(
        [&meshes](CAbsMesh& mesh) {
            ++meshes;
            EXPECT_EQ(mesh.GetAlpha(), 127);
        },
        true);
    EXPECT_GT(meshes, 0);
}

TEST_F(GeneralParticles, WithoutAModelNothingIsEmitted)
{
    for (const char* model : {"", "nosuch.pmdl"}) {
        CGeneralParticles* p = General({{"model", CValue(model)}, {"generatetime", CValue(0.0f)}},
                                       std::string("_none") + model);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Run(p, 3, 50.0f));
        EXPECT_EQ(p->GetLiveCount(), 0u) << model;
        EXPECT_TRUE(p->GetLive().empty()) << model;
    }
    // A count beyond what nodes can be made for makes none.
    CGeneralParticles* huge = General({{"model", CValue("default.pmdl")},
                                       {"numparticles", CValue(0xFFFFFFF0u)},
                                       {"generatetime", CValue(0.0f)}},
                                      "_huge");
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(Run(huge, 2, 50.0f));
    EXPECT_EQ(huge->GetLiveCount(), 0u);
    EXPECT_EQ(huge->GetWorldHolder()->GetNumChildren(), 0u);
}

}  // namespace
