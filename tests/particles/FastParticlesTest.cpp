// Fast particles: the copies of the template in one sub-mesh, their fading,
// their space, camera-facing copies, bounds and the pool's limits.
#include <cmath>
#include <string>

#include "ParticleFixture.h"
#include "core/Utilities.h"
#include "engine3d/CameraView.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/Material.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"
#include "support/CountingMemoryHooks.h"

// This program's global allocation goes through the memory hooks, so that
// the allocation count below sees every `new` (once per program).
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {



class FastParticles : public ParticleWorld {
protected:
    void SetUp() override
    {
        ParticleWorld::SetUp();
        manager->AddResource(MakeQuadTemplate("plain.pmdl", SQuadTemplate{false, false, false}));
        manager->AddResource(MakeQuadTemplate("additive.pmdl", SQuadTemplate{true, true, false}));
        manager->AddResource(MakeQuadTemplate("sprite.pmdl", SQuadTemplate{true, false, true}));
    }
    // The vertex k of particle i.
    static CVector3 Vertex(CFastParticles* p, uint32_t i, uint32_t k)
    {
        const float* v = p->GetSubMesh()->GetPositions(4 * i + k);
        return CVector3(v[0], v[1], v[2]);
    }
};

void ExpectNear(const CVector3& a, const CVector3& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(FastParticles, PoolGeometryCopiesTheTemplateTrianglesForEveryParticle)
{
    CFastParticles* p = Fast({{"model", CValue("default.pmdl")}, {"numparticles", CValue(3u)}});
    ASSERT_NE(p, nullptr);
    CAbsSubMesh* sub = p->GetSubMesh();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetNumActiveVertices(), 12u);
    ASSERT_EQ(sub->GetNumActivePrimitives(), 6u);
    const uint16_t* indices = sub->GetIndices(0);
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
    // Dead particles sit at the origin until emitted.
    for (uint32_t v = 0; v < 12; ++v) ExpectNear(Vertex(p, v / 4, v % 4), CVector3(0, 0, 0), 0.0f, "dead");
    EXPECT_EQ(sub->GetTexCoords(0)[2 * 6], 1.0f);
}

TEST_F(FastParticles, TemplateWithoutColoursNeverFades)
{
    CFastParticles* p = Fast({{"model", CValue("plain.pmdl")}, {"fadetime", CValue(1.0f)},
                              {"usecolors", CValue(true)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 6, kEighth));
    EXPECT_FALSE(p->GetSubMesh()->HasVertexColors());
    EXPECT_FALSE(p->GetSubMesh()->HasVertexAlpha());
    EXPECT_EQ(p->GetSubMesh()->GetFlags() & kSubMeshDynamicColors, 0u);
}

TEST_F(FastParticles, FadeWritesTheAlphaAsTheMaterialBlends)
{
    // Age 1, fading from 0.25 over 1.003 s: alpha 64.
    struct SCase {
        const char* model;
        bool useColours;
        uint32_t colour;
    };
    const SCase cases[] = {
        {"additive.pmdl", false, 0xFF404040u},  // darkened, opaque
        {"default.pmdl", false, 0x40FFFFFFu},   // white under the alpha
        {"default.pmdl", true, 0x4000FF00u},    // colour 2 from the fade delay on
    };
    int n = 0;
    for (const SCase& c : cases) {
        CFastParticles* p = Fast({{"model", CValue(c.model)},
                                  {"initialspeed", CValue(0.0f)},
                                  {"fadedelay", CValue(0.25f)},
                                  {"fadetime", CValue(1.003f)},
                                  {"usecolors", CValue(c.useColours)},
                                  {"color2", CValue(0xFF00FF00u)}},
                                 "_fade" + std::to_string(n++));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Run(p, 8, kEighth));
        ASSERT_FLOAT_EQ(p->GetParticle(0).age, 1.0f);
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(p->GetSubMesh()->GetVertexColor(k), c.colour) << c.model << k;
        EXPECT_TRUE(p->GetSubMesh()->HasVertexAlpha()) << c.model;
    }
}

TEST_F(FastParticles, SelfIlluminationReachesOnlyTheParticlesMaterial)
{
    CFastParticles* p = Fast({{"model", CValue("additive.pmdl")}, {"selfilluminating", CValue(true)}});
    ASSERT_NE(p, nullptr);
    CMaterial* own = p->GetSubMesh()->GetMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->GetFlags() & kMaterialUnlit, 0u);
    EXPECT_TRUE(own->IsAdditive());
    ASSERT_EQ(p->SetProperty("selfilluminating", CValue(false)), 0);
    EXPECT_EQ(own->GetFlags() & kMaterialUnlit, 0u);
    // The template keeps its own flags for every other user.
    CModel* model = Get<CModel>("additive.pmdl");
    ASSERT_NE(model, nullptr);
    const CMaterial* shared = model->GetRoot()->GetMesh()->GetSubMesh(0)->GetMaterial();
    EXPECT_NE(shared, own);
    ASSERT_EQ(p->SetProperty("selfilluminating", CValue(true)), 0);
    EXPECT_EQ(shared->GetFlags() & kMaterialUnlit, 0u);
}

TEST_F(FastParticles, NoFadeTimeLeavesTheTemplateColours)
{
    CFastParticles* p = Fast({{"usecolors", CValue(true)}, {"fadetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 6, kEighth));
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(p->GetSubMesh()->GetVertexColor(k), 0xFF102030u) << k;
}

TEST_F(FastParticles, DeadParticleCollapsesToTheNodeOrigin)
{
    CFastParticles* p = Fast({{"model", CValue("default.pmdl")}, {"particlelifetime", CValue(0.25f)},
                              {"generatetime", CValue(10.0f)}});
    ASSERT_NE(p, nullptr);
    p->SetGenerateTime(0.0f);
    ASSERT_TRUE(p->Update(kEighth));
    p->SetGenerateTime(10.0f);
    EXPECT_GT(CVector3::Length(Vertex(p, 0, 0)), 1.0f);
    ASSERT_TRUE(p->Update(kEighth));
    EXPECT_EQ(p->GetLiveCount(), 0u);
    for (uint32_t k = 0; k < 4; ++k) ExpectNear(Vertex(p, 0, k), CVector3(0, 0, 0), 0.0f, "dead");
}

TEST_F(FastParticles, WorldSpaceParticlesStayWhileTheEmitterMovesLocalOnesFollowIt)
{
    for (bool local : {false, true}) {
        CFastParticles* p = Fast({{"moveswithparent", CValue(local)},
                                  {"initialspeed", CValue(0.0f)},
                                  {"generatetime", CValue(0.0f)},
                                  {"model", CValue("default.pmdl")}},
                                 local ? "_local" : "_world");
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->Update(kEighth));
        p->SetGenerateTime(100.0f);
        Node(p)->SetLocalPosition(100.0f, 0.0f, 0.0f);
        ASSERT_TRUE(p->Update(kEighth));
        // Where the copy's first corner is in the world.
        CMeshNode* mesh = p->GetMeshNode();
        const CVector3 corner = mesh->LocalToWorld(Vertex(p, 0, 0));
        ExpectNear(corner, CVector3(local ? 99.5f : -0.5f, 0.0f, -0.5f), 1e-4f, local ? "local" : "world");
        EXPECT_EQ(mesh->GetParent(), local ? p->GetNode() : static_cast<CSGNode*>(p->GetWorldHolder()));
    }
}

TEST_F(FastParticles, BoundIsTheTravelPlusTheTemplateRadius)
{
    CFastParticles* p = Fast({{"model", CValue("default.pmdl")}});
    ASSERT_NE(p, nullptr);
    // Lifetime 2 at 100 units/s, plus the quad's corner distance.
    const float expected = 200.0f + std::sqrt(0.5f);
    EXPECT_NEAR(p->GetMeshNode()->GetOwnBound().radius, expected, 1e-3f);
    EXPECT_NEAR(p->GetNode()->GetOwnBound().radius, expected, 1e-3f);
    p->SetEmitterVolume(true, 3.0f, 4.0f, 0.0f);
    EXPECT_NEAR(p->GetNode()->GetOwnBound().radius, 5.0f + std::sqrt(0.5f), 1e-3f);
}

TEST_F(FastParticles, PoolBeyondSixteenBitIndicesIsNotBuilt)
{
    // 16384 quads are 65536 vertices; one more does not fit.
    CFastParticles* fits = Fast({{"model", CValue("default.pmdl")}, {"numparticles", CValue(16384u)}}, "_fits");
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->GetPoolSize(), 16384u);
    log.lines.clear();
    CFastParticles* big = Fast({{"model", CValue("default.pmdl")}, {"numparticles", CValue(16385u)},
                                {"generatetime", CValue(0.0f)}},
                               "_big");
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(big->HasPool());
    EXPECT_EQ(big->GetSubMesh()->GetNumActiveVertices(), 0u);
    EXPECT_EQ(big->GetSubMesh()->GetNumActivePrimitives(), 0u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, kLogWarning);
    EXPECT_NE(log.lines[0].second.find("_big"), std::string::npos);
    ASSERT_TRUE(big->Update(kEighth));
    EXPECT_EQ(big->GetLiveCount(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(FastParticles, BillboardsTurnAboutTheAxisToTheCameraBySpinTimesAge)
{
    CFastParticles* p = Fast({{"model", CValue("sprite.pmdl")},
                              {"initialspeed", CValue(0.0f)},
                              {"spinrate", CValue(90.0f)},
                              {"particlelifetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsBillboard());
    // The camera 10 units down -Y, looking along +Y at the emitter.
    CCameraView view;
    CMatrix3 rotation;
    view.Set(CVector3(0.0f, -10.0f, 0.0f), rotation, 1.5f, 0.1f, 1000.0f, 640, 480);
    CPanelDrawEvent before{0, &view, kPanelDrawBefore};
    struct SCase {
        int frames;  // age in eighths
        CVector3 corner2;  // where the template's (0.5, 0, 0.5) goes
    };
    // The copy's X goes to the camera's left (-X world), its Z up; a
    // quarter turn about the line of sight takes X down.
    const SCase cases[] = {{8, CVector3(0.0f, 0.0f, -0.5f) + CVector3(-0.5f, 0.0f, 0.0f)},
                           {8, CVector3(0.5f, 0.0f, 0.0f) + CVector3(0.0f, 0.0f, -0.5f)}};
    ASSERT_TRUE(Run(p, cases[0].frames, kEighth));  // age 1: a quarter turn
    ctrl->HandleEvent(before, engine);
    ExpectNear(Vertex(p, 0, 2), cases[0].corner2, 2e-3f, "quarter turn");
    ASSERT_TRUE(Run(p, cases[1].frames, kEighth));  // age 2: a half turn
    ctrl->HandleEvent(before, engine);
    ExpectNear(Vertex(p, 0, 2), cases[1].corner2, 2e-3f, "half turn");
    // After drawing nothing is written.
    p->GetSubMesh()->GetPositions(0)[0] = 42.0f;
    CPanelDrawEvent after{0, &view, kPanelDrawAfter};
    ctrl->HandleEvent(after, engine);
    EXPECT_EQ(p->GetSubMesh()->GetPositions(0)[0], 42.0f);
}

TEST_F(FastParticles, EachParticleOfAGroupAgesTurnsScalesAndFadesByItsOwnAge)
{
    // Seven particles (a whole group of four and part of one), one born
    // every frame and each dying after five: groups hold live particles of
    // different ages beside dead ones. Each must be written as the rules
    // for one particle write it, the dead ones collapsed.
    CFastParticles* p = Fast({{"model", CValue("additive.pmdl")},
                              {"numparticles", CValue(7u)},
                              {"generatetime", CValue(0.125f)},
                              {"particlelifetime", CValue(0.6f)},
                              {"initialspeed", CValue(4.0f)},
                              {"gravity", CValue(-9.8f)},
                              {"spinrate", CValue(30.0f)},
                              {"scalefactor", CValue(1.5f)},
                              {"fadedelay", CValue(0.1f)},
                              {"fadetime", CValue(1.0f)}});
    ASSERT_NE(p, nullptr);
    const float corners[4][3] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    for (int frame = 1; frame <= 11; ++frame) {
        ASSERT_TRUE(Run(p, 1, kEighth));
        uint32_t live = 0;
        for (uint32_t i = 0; i < 7; ++i) {
            const CFastParticles::SParticle particle = p->GetParticle(i);
            const std::string what = "frame " + std::to_string(frame) + " particle " + std::to_string(i);
            if (!particle.alive) {
                for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Vertex(p, i, k), CVector3(0, 0, 0)) << what;
                continue;
            }
            ++live;
            EXPECT_EQ(particle.scale, 1.0f * FastExp(std::log(1.5f) * (particle.age - 0.0f))) << what;
            const float angle = 30.0f * 0.017453292f * particle.age;
            const float c = angle != 0.0f ? FastCos(angle) : 1.0f, s = angle != 0.0f ? FastSin(angle) : 0.0f;
            for (uint32_t k = 0; k < 4; ++k) {
                const float x = particle.scale * corners[k][0], y = particle.scale * corners[k][1],
                            z = particle.scale * corners[k][2];
                const CVector3 expected(c * x + s * z + particle.position[0], y + particle.position[1],
                                        c * z - s * x + particle.position[2]);
                EXPECT_EQ(Vertex(p, i, k), expected) << what << " vertex " << k;
            }
            float a = 255.0f;
            if (particle.age > 0.1f) a *= 1.0f - (particle.age - 0.1f) / 1.0f;
            const uint32_t alpha = a > 0.0f ? uint32_t(a) : 0u;
            EXPECT_EQ(p->GetSubMesh()->GetVertexColor(4 * i + 3), 0xFF000000u | alpha << 16 | alpha << 8 | alpha)
                << what;
        }
        EXPECT_EQ(live, p->GetLiveCount());
    }
}

TEST_F(FastParticles, RunningEmitterAllocatesNothingPerFrame)
{
    CFastParticles* p = Fast({{"model", CValue("default.pmdl")},
                              {"numparticles", CValue(50u)},
                              {"generatetime", CValue(0.01f)},
                              {"particlelifetime", CValue(0.3f)},
                              {"fadetime", CValue(0.2f)},
                              {"spinrate", CValue(30.0f)},
                              {"gravity", CValue(-9.8f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 30, 16.0f));
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (int frame = 0; frame < 60; ++frame) ctrl->Update(16.0f, 16.0f);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_GT(p->GetLiveCount(), 0u);
}

}  // namespace

namespace {

// Room made ahead serves the systems that join, and a place a system leaves
// serves the next: the controller lists them in the order they came, and
// none of it takes from the heap.
TEST_F(FastParticles, SystemsJoinTheControllerIntoRoomMadeAheadWithoutTakingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    auto made = [](const char* className) {
        return dynamic_cast<CParticleSystem*>(GetClassManager()->CreateObjectByName(className, nullptr));
    };
    CParticleSystem* first = made("CFastParticles");
    CParticleSystem* second = made("CFastParticles");
    CParticleSystem* third = made("CFastParticles");
    ASSERT_TRUE(first && second && third);
    ctrl->ReserveSystems(2);
    EXPECT_EQ(ctrl->GetSpareCount(), 2u);
    auto tell = [&](CParticleSystem* system, uint8_t kind) {
        CGOBLifecycleEvent event;
        event.pObject = system;
        event.ucKind = kind;
        ctrl->HandleEvent(event, nullptr);
    };
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        tell(first, CGOBLifecycleEvent::kAdded);
        tell(second, CGOBLifecycleEvent::kAdded);
        tell(first, CGOBLifecycleEvent::kDestroyed);
        tell(third, CGOBLifecycleEvent::kAdded);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(ctrl->GetSystems(), (std::list<CParticleSystem*>{second, third}));
    EXPECT_EQ(ctrl->GetSpareCount(), 0u);
    tell(second, CGOBLifecycleEvent::kDestroyed);
    tell(third, CGOBLifecycleEvent::kDestroyed);
    EXPECT_TRUE(ctrl->GetSystems().empty());
    EXPECT_EQ(ctrl->GetSpareCount(), 2u);
    for (CParticleSystem* system : {first, second, third}) GetClassManager()->DestroyObject(system);
}

}  // namespace
