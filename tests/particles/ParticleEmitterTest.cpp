// The emitter rules every particle kind shares, seen through fast particles
// over the quad template with a seeded "Random".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "core/Log.h"

namespace {

using Emitter = ParticleWorld;




TEST_F(Emitter, DefaultsKeepOneParticleAliveAndReplaceItOneIntervalAfterItDies)
{
    // One particle, an emission every 1/8 s, a life of 2 s.
    CFastParticles* p = Fast({{"generatetime", CValue(0.125f)}});
    ASSERT_NE(p, nullptr);
    std::vector<uint32_t> live;
    for (int frame = 1; frame <= 18; ++frame) {
        ASSERT_TRUE(p->Update(kEighth));
        live.push_back(p->GetLiveCount());
    }
    // Born in frame 1, dead at age 2 in frame 16, the next one in frame 17.
    std::vector<uint32_t> expected(18, 1);
    expected[15] = 0;
    EXPECT_EQ(live, expected);
    EXPECT_FLOAT_EQ(p->GetParticle(0).age, 0.25f);
}

TEST_F(Emitter, GenerateTimeZeroFillsThePoolInOneFrameAndLifetimeZeroKeepsIt)
{
    CFastParticles* p = Fast({{"numparticles", CValue(10u)},
                              {"generatetime", CValue(0.0f)},
                              {"particlelifetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(16.0f));
    EXPECT_EQ(p->GetLiveCount(), 10u);
    ASSERT_TRUE(Run(p, 500, 16.0f));
    EXPECT_EQ(p->GetLiveCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_NEAR(p->GetParticle(i).age, 501 * 0.016f, 1e-2f) << i;
}

TEST_F(Emitter, DurationEndsOnTheFrameTheElapsedTimeFirstReachesIt)
{
    // The model named first: the rebuild it brings resets the elapsed time.
    CFastParticles* p = Fast({{"model", CValue("default.pmdl")}, {"duration", CValue(2.0f)}});
    ASSERT_NE(p, nullptr);
    // The elapsed time as the system sums it, frame by frame.
    float elapsed = 0.0f;
    int last = 0;
    while (elapsed < 2.0f) {
        elapsed += 16.0f / 1000.0f;
        ++last;
    }
    ASSERT_GE(last, 125);
    for (int frame = 1; frame < last; ++frame) ASSERT_TRUE(p->Update(16.0f)) << frame;
    EXPECT_FALSE(p->Update(16.0f));
}

TEST_F(Emitter, HiddenDisabledOrZeroFramesDoNotAge)
{
    CFastParticles* p = Fast({{"generatetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    p->SetHidden(true);
    ASSERT_TRUE(p->Update(kEighth));
    p->SetHidden(false);
    p->Disable();
    ASSERT_TRUE(p->Update(kEighth));
    p->Enable();
    ASSERT_TRUE(p->Update(0.0f));
    EXPECT_EQ(p->GetElapsed(), 0.0f);
    EXPECT_EQ(p->GetLiveCount(), 0u);
}

struct SReadBack {
    const char* name;
    CValue written;
    float read;
};

TEST_F(Emitter, PropertiesReadBackInTheirUnits)
{
    const SReadBack cases[] = {
        {"coneangle", CValue(90.0f), 90.0f},    {"spinrate", CValue(45.0f), 45.0f},
        {"gravity", CValue(-9.8f), -9.8f},      {"initialspeed", CValue("12.5"), 12.5f},
        {"scalefactor", CValue(2u), 2.0f},      {"duration", CValue(3), 3.0f},
    };
    CFastParticles* p = Fast();
    ASSERT_NE(p, nullptr);
    for (const SReadBack& c : cases) {
        ASSERT_EQ(p->SetProperty(c.name, c.written), 0) << c.name;
        EXPECT_NEAR(p->GetProperty(c.name).AsFloat(), c.read, 1e-4f) << c.name;
    }
    const CVector3 g = p->GetGravity();
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_EQ(g.y, 0.0f);
    EXPECT_FLOAT_EQ(g.z, -9.8f);
}

TEST_F(Emitter, MovesWithParentStoresLocalSpaceAndRebuilds)
{
    CFastParticles* p = Fast({{"numparticles", CValue(4u)}, {"generatetime", CValue(0.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(kEighth));
    ASSERT_EQ(p->GetLiveCount(), 4u);
    ASSERT_EQ(p->SetProperty("moveswithparent", CValue("TRUE")), 0);
    EXPECT_FALSE(p->IsWorldSpace());
    EXPECT_TRUE(p->GetProperty("moveswithparent").AsBool());
    // The rebuild killed every particle and reset the clocks.
    EXPECT_EQ(p->GetLiveCount(), 0u);
    EXPECT_EQ(p->GetElapsed(), 0.0f);
}

TEST_F(Emitter, ScalingStartsAfterTheDelayAndNeedsALifetime)
{
    struct SCase {
        float lifetime;
        float scale;
    };
    for (const SCase c : {SCase{5.0f, 4.0f}, SCase{0.0f, 1.0f}}) {
        CFastParticles* p = Fast({{"scalefactor", CValue(2.0f)},
                                  {"scaledelay", CValue(1.0f)},
                                  {"particlelifetime", CValue(c.lifetime)},
                                  {"initialspeed", CValue(0.0f)},
                                  {"generatetime", CValue(0.0f)}},
                                 "_scaled" + std::to_string(int(c.lifetime)));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Run(p, 24, kEighth));  // age 3
        EXPECT_NEAR(p->GetParticle(0).scale, c.scale, 1e-3f) << c.lifetime;
        // The copy's corner (0.5, 0, 0.5) grows with it.
        EXPECT_NEAR(p->GetSubMesh()->GetPositions(0)[0], -0.5f * c.scale, 1e-3f) << c.lifetime;
    }
}

TEST_F(Emitter, EllipsoidOnOneAxisSpreadsOverTheOpenHalfExtent)
{
    CFastParticles* p = Fast({{"numparticles", CValue(300u)},
                              {"generatetime", CValue(0.0f)},
                              {"initialspeed", CValue(0.0f)},
                              {"width", CValue(10.0f)},
                              {"ellipsoid", CValue(true)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(kEighth));
    ASSERT_EQ(p->GetLiveCount(), 300u);
    float low = 0.0f, high = 0.0f;
    for (uint32_t i = 0; i < 300; ++i) {
        const CFastParticles::SParticle particle = p->GetParticle(i);
        const float* at = particle.position;
        EXPECT_GT(at[0], -5.0f);
        EXPECT_LT(at[0], 5.0f);
        EXPECT_EQ(at[1], 0.0f);
        EXPECT_EQ(at[2], 0.0f);
        low = std::min(low, at[0]);
        high = std::max(high, at[0]);
    }
    EXPECT_LT(low, -4.5f);
    EXPECT_GT(high, 4.5f);
}

TEST_F(Emitter, EllipsoidWhoseExtentSquaresToZeroStillSpreads)
{
    // 1e-30 squared is 0 in floats: compared relative to the half extent
    // the draws still fall inside, instead of never.
    CFastParticles* p = Fast({{"numparticles", CValue(20u)},
                              {"generatetime", CValue(0.0f)},
                              {"initialspeed", CValue(0.0f)},
                              {"depth", CValue(1e-30f)},
                              {"ellipsoid", CValue(true)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(kEighth));
    int off = 0;
    for (uint32_t i = 0; i < 20; ++i) {
        const float z = p->GetParticle(i).position[2];
        EXPECT_LT(std::fabs(z), 5e-31f);
        off += z != 0.0f;
    }
    EXPECT_GT(off, 10);
}

TEST_F(Emitter, NewParticleIsBackDatedByTheEmissionClock)
{
    // Straight up at 100 units/s; an emission every 1/8 s in frames of 1/5 s:
    // the first comes 0.075 s before the frame's end.
    CFastParticles* p = Fast({{"coneangle", CValue(0.0f)}, {"generatetime", CValue(0.125f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(200.0f));
    ASSERT_EQ(p->GetLiveCount(), 1u);
    const CFastParticles::SParticle& particle = p->GetParticle(0);
    EXPECT_NEAR(particle.position[0], 0.0f, 1e-5f);
    EXPECT_NEAR(particle.position[1], 0.0f, 1e-5f);
    EXPECT_NEAR(particle.position[2], 7.5f, 1e-3f);
    EXPECT_FLOAT_EQ(particle.age, 0.2f);
}

TEST_F(Emitter, GravityAcceleratesAfterEachStep)
{
    CFastParticles* p = Fast({{"coneangle", CValue(0.0f)},
                              {"initialspeed", CValue(0.0f)},
                              {"generatetime", CValue(0.0f)},
                              {"gravity", CValue(-8.0f)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Run(p, 3, 500.0f));
    // Position first, then velocity: 0, then -4 x 0.5, then -8 x 0.5.
    EXPECT_FLOAT_EQ(p->GetParticle(0).position[2], -6.0f);
    EXPECT_FLOAT_EQ(p->GetParticle(0).velocity[2], -12.0f);
}

TEST_F(Emitter, PropertyMapAndNameSetHoldEveryEmitterProperty)
{
    CFastParticles* p = Fast();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(kEighth));  // the first emission asks for the default template
    CPropertyMap map;
    p->GetBuiltinProperties(map);
    const char* const names[] = {"model", "numparticles", "duration", "selfilluminating", "gravity",
                                 "particlelifetime", "generatetime", "coneangle", "doublecone", "initialspeed",
                                 "spinrate", "width", "height", "depth", "scaledelay", "scalefactor",
                                 "initialscale", "fadedelay", "fadetime", "moveswithparent", "generatefade",
                                 "usecolors", "color1", "color2", "ellipsoid"};
    CPropertyNameSet& set = p->GetBuiltinPropertyNames();
    for (const char* name : names) {
        ASSERT_EQ(map.count(name), 1u) << name;
        EXPECT_EQ(set.count(name), 1u) << name;
    }
    for (const char* name : {"collision", "collidergroup", "collideegroup", "terraincollide", "velocitymag"})
        EXPECT_EQ(set.count(name), 1u) << name;
    EXPECT_EQ(map["model"].AsString(), "default.pmdl");
    EXPECT_EQ(map["numparticles"].AsULong(), 1u);
    EXPECT_NEAR(map["coneangle"].AsFloat(), 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(map["particlelifetime"].AsFloat(), 2.0f);
    EXPECT_FLOAT_EQ(map["initialspeed"].AsFloat(), 100.0f);
    EXPECT_FALSE(map["moveswithparent"].AsBool());
    EXPECT_EQ(map["color1"].AsULong(), 0xFFFFFFFFu);
    EXPECT_EQ(map["color2"].AsULong(), 0xFF000000u);
    // Names that are not the emitter's go on to the actor.
    EXPECT_EQ(p->SetProperty("somethingelse", CValue(3)), 0);
    EXPECT_EQ(p->GetProperty("somethingelse").AsLong(), 3);
}

TEST_F(Emitter, ValuesThatAreNotFiniteNumbersChangeNothing)
{
    CFastParticles* p = Fast();
    ASSERT_NE(p, nullptr);
    for (const char* name : {"gravity", "coneangle", "scalefactor", "particlelifetime", "width", "fadetime"}) {
        const float before = p->GetProperty(name).AsFloat();
        for (const char* text : {"nan", "inf", "-inf"}) {
            EXPECT_EQ(p->SetBuiltinProperty(name, CValue(text)), kPropertyHandled) << name << " " << text;
            EXPECT_EQ(p->GetProperty(name).AsFloat(), before) << name << " " << text;
        }
    }
}

TEST_F(Emitter, ScaleFactorOfZeroOrLessScalesToZero)
{
    for (float factor : {0.0f, -2.0f}) {
        CFastParticles* p = Fast({{"scalefactor", CValue(factor)},
                                  {"initialspeed", CValue(0.0f)},
                                  {"generatetime", CValue(0.0f)}},
                                 "_flat" + std::to_string(int(factor)));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Run(p, 4, kEighth));
        EXPECT_EQ(p->GetParticle(0).scale, 0.0f) << factor;
        for (int k = 0; k < 12; ++k) EXPECT_EQ(p->GetSubMesh()->GetPositions(0)[k], 0.0f) << factor;
    }
}

class EmitterWithoutTemplates : public ParticleWorld {
protected:
    bool WithDefaultTemplate() const override { return false; }
};

TEST_F(EmitterWithoutTemplates, MissingModelWithGenerateTimeZeroEndsTheFrame)
{
    // Neither the named model nor the default exists: no pool, and the
    // emission loop stops at the first emission that makes nothing.
    CFastParticles* p = Fast({{"model", CValue("missing.pmdl")}, {"generatetime", CValue(0.0f)},
                              {"numparticles", CValue(5u)}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Update(kEighth));
    EXPECT_EQ(p->GetLiveCount(), 0u);
    EXPECT_FALSE(p->HasPool());
}

}  // namespace
