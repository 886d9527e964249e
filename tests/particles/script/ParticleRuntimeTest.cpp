#include <cmath>
#include <cstring>

#include "ParticleScriptFixture.h"
#include "core/Task.h"
#include "core/TaskManager.h"
#include "engine3d/CameraView.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "particles/script/ParticlePlayer.h"
#include "support/CountingMemoryHooks.h"

// This program's `new` goes through the memory hooks, so that a test can
// count it.
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

constexpr float kUnit = 2.3283064e-10f;

class ParticleRuntime : public ParticleScripts {
protected:
    // A model of the system "s.ps" made of the given lines, with the model
    // script "s.pm"; other items may be given too.
    CParticleModel* Run(const std::string& model, const std::string& system,
                           std::vector<std::pair<std::string, std::string>> more = {},
                           uint32_t classID = CParticleModelSTD::kClassID)
    {
        more.push_back({"s.pm", model});
        more.push_back({"s.ps", "model s.pm\n" + system});
        LoadPack(more);
        CParticleSystemScript* s = Get<CParticleSystemScript>("s.ps");
        if (!s) return nullptr;
        CParticleModel* m = MakeModel(s, classID);
        if (m) m->Play();
        return m;
    }
    static const SParticleVector& Var(CParticleModel* m, uint32_t particle, const char* name)
    {
        const uint32_t vars = m->GetStorageVars();
        return m->GetParticleData()[particle * vars + uint32_t(m->GetScript()->FindParticleVariable(name))];
    }
};

TEST_F(ParticleRuntime, BurstsWhenTheDrawIsWithinFrequencyTimesFrame)
{
    const struct {
        float frequency;
        float frame;
    } cases[] = {{2, 0.25f}, {4, 0.25f}, {0.5f, 0.1f}};
    int n = 0;
    for (const auto& c : cases) {
        SeedRandom(3);
        CRandom reference(3);
        LoadPack({{"f.pm", "init:\nx = 1\n"},
                  {"f" + std::to_string(n) + ".ps", "model f.pm\ncount 1000\nmin 1\nmax 1\nlife 100\nfreq " +
                                                        std::to_string(c.frequency) + "\n"}});
        CParticleModel* m = MakeModel(Get<CParticleSystemScript>("f" + std::to_string(n++) + ".ps"));
        ASSERT_NE(m, nullptr);
        m->Play();
        uint32_t expected = 0;
        for (int frame = 0; frame < 40; ++frame) {
            const float u = float(reference.Next()) * kUnit;
            if (u <= c.frame * c.frequency) {
                reference.Next();
                ++expected;
            }
            ASSERT_TRUE(m->Update(c.frame));
            EXPECT_EQ(m->GetNextSlot(), expected) << c.frequency << " frame " << frame;
        }
        if (c.frequency * c.frame >= 1.0f) {
            EXPECT_EQ(expected, 40u);
        }
    }
}

// A model's particle storage comes with its system: a system made ahead
// of play (a power's effect) has it before its first update, which then
// takes nothing from the heap and runs as it did when it made the storage.
TEST_F(ParticleRuntime, AModelHasItsStorageFromItsSystemBeforeItsFirstUpdate)
{
    CParticleModel* m = Run("single k = 0\ninit:\nk += 1\nid = k\n", "count 3\nmin 5\nmax 5\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetParticleData().size(), 3u * m->GetStorageVars());
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        m->Update(0.1f);
        allocations = hooks.Allocations();
    }
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        EXPECT_EQ(allocations, 0u);
    }
    const float ids[] = {4, 5, 3};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Var(m, i, "id").v[0], ids[i]) << i;
    EXPECT_EQ(m->GetNextSlot(), 2u);
}

TEST_F(ParticleRuntime, BurstSizeTakesMinAndMaxAsIntegers)
{
    // 2.7 reads as 2; the burst is min + u (max - min) truncated.
    CParticleModel* m = Run("init:\nx = 1\n", "count 100\nmin 2.7\nmax 2.9\nfreq 100\nlife 10\n");
    ASSERT_NE(m, nullptr);
    for (int i = 1; i <= 3; ++i) {
        m->Update(0.1f);
        EXPECT_EQ(m->GetNextSlot(), uint32_t(2 * i));
    }
}

TEST_F(ParticleRuntime, ABurstBeyondTheCountOverwritesItsOwnParticles)
{
    CParticleModel* m = Run("single k = 0\ninit:\nk += 1\nid = k\n", "count 3\nmin 5\nmax 5\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    const float ids[] = {4, 5, 3};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Var(m, i, "id").v[0], ids[i]) << i;
    EXPECT_EQ(m->GetNextSlot(), 2u);
}

TEST_F(ParticleRuntime, BurstsOfDataThatAreNotCountsCreateNothingOrTheLargestCount)
{
    // The child's burst size comes from its parent particle's "emit".
    const struct {
        const char* emit;
        uint32_t slot;
    } cases[] = {{"(-3 -3 1000 9)", 0}, {"(1e30 1e30 1000 9)", 65536 % 5}, {"(2 2 1000 9)", 2}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = std::to_string(n++);
        LoadPack({{"c.pm", "init:\ncolor = 1\n"},
                  {"c.ps", "model c.pm\ncount 5\n"},
                  {"p" + id + ".pm", std::string("init:\ncolor = 1\nemit = ") + c.emit + "\n"},
                  {"p" + id + ".ps", "model p" + id + ".pm\ncount 1\nmin 1\nmax 1\nfreq 100\nlife 1\nchild c.ps\n"}});
        CParticleModel* m = MakeModel(Get<CParticleSystemScript>("p" + id + ".ps"));
        ASSERT_NE(m, nullptr);
        m->Play();
        m->Update(0.1f);
        ASSERT_NE(m->GetChild(), nullptr);
        EXPECT_EQ(m->GetChild()->GetNextSlot(), c.slot) << c.emit;
    }
}

TEST_F(ParticleRuntime, QuadsAreUnitSquaresFacingTheViewInTheColour)
{
    CParticleModel* m =
        Run("init:\npos = (1 2 3)\ncolor = (1 0.5 0 1)\n", "prim quads\ncount 2\nmin 1\nmax 1\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->Update(0.1f));
    CCameraView view;  // looking along +Y
    m->BuildViewGeometry(&view, 0);
    CAbsSubMesh* sub = m->GetSubMesh();
    EXPECT_EQ(sub->GetPrimitiveType(), kPrimTriangles);
    EXPECT_EQ(sub->GetNumActiveVertices(), 8u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 4u);
    const float* p = sub->GetPositions(0);
    const auto dist = [&](int a, int b) {
        return std::sqrt(std::pow(p[3 * a] - p[3 * b], 2.0f) + std::pow(p[3 * a + 1] - p[3 * b + 1], 2.0f) +
                         std::pow(p[3 * a + 2] - p[3 * b + 2], 2.0f));
    };
    EXPECT_NEAR(dist(0, 1), 1.0f, 1e-3f);
    EXPECT_NEAR(dist(1, 2), 1.0f, 1e-3f);
    EXPECT_NEAR(dist(0, 2), std::sqrt(2.0f), 1e-3f);
    // Unrotated: upright in the plane facing the camera, centred on pos.
    const float corners[4][3] = {{1.5f, 2, 2.5f}, {1.5f, 2, 3.5f}, {0.5f, 2, 3.5f}, {0.5f, 2, 2.5f}};
    for (int j = 0; j < 4; ++j)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[3 * j + a], corners[j][a], 2e-3f) << j << "," << a;
    for (int j = 0; j < 4; ++j) EXPECT_EQ(sub->GetColors(0)[j], 0xFF007FFFu) << j;
    // The second quad has no particle: its corners are zero.
    for (int f = 12; f < 24; ++f) EXPECT_EQ(p[f], 0.0f);
    const uint16_t indices[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sub->GetIndices(0)[i], indices[i]);
    EXPECT_EQ(sub->GetFlags(), 11u);
    ASSERT_NE(sub->GetMaterial(), nullptr);
    EXPECT_TRUE(sub->GetMaterial()->GetFlags() & kMaterialAlphaBlended);
}

TEST_F(ParticleRuntime, ScaleSpinAndLightShapeAndShadeTheQuad)
{
    CParticleModel* m = Run("init:\npos = 0\ncolor = 1\nscale = (2 4)\nspin = (90d)\nlight = (1 0.5 0 2)\n",
                               "prim quads\ncount 1\nmin 1\nmax 1\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    CCameraView view;
    m->BuildViewGeometry(&view, 0);
    const float* p = m->GetSubMesh()->GetPositions(0);
    // A 2 x 4 quad turned a quarter: 4 wide, 2 high.
    EXPECT_NEAR(std::fabs(p[0] - p[6]), 4.0f, 1e-2f);
    EXPECT_NEAR(std::fabs(p[2] - p[8]), 2.0f, 1e-2f);
    const uint32_t colours[] = {0xFFFFFFFF, 0x7F7F7F7F, 0x00000000, 0xFFFFFFFF};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m->GetSubMesh()->GetColors(0)[j], colours[j]) << j;
    // The light is clamped where it is kept.
    EXPECT_FLOAT_EQ(Var(m, 0, "light").v[3], 1.0f);
}

TEST_F(ParticleRuntime, SpriteColoursAreClampedAndWrittenBack)
{
    CParticleModel* m = Run("init:\npos = (1 2 3)\ncolor = (1.5 -1 0.5 1)\nscale = (3 4)\n",
                               "count 3\nmin 2\nmax 2\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    CAbsSubMesh* sub = m->GetSubMesh();
    EXPECT_EQ(sub->GetPrimitiveType(), kPrimSprites);
    EXPECT_EQ(sub->GetNumActiveVertices(), 2u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 2u);
    EXPECT_EQ(sub->GetColors(0)[0], 0xFF7F00FFu);
    EXPECT_FLOAT_EQ(sub->GetTexCoords(0)[1], 4.0f);
    EXPECT_FLOAT_EQ(sub->GetPositions(0)[5], 3.0f);
    const SParticleVector& c = Var(m, 0, "color");
    EXPECT_FLOAT_EQ(c.v[0], 1.0f);
    EXPECT_FLOAT_EQ(c.v[1], 0.0f);
    EXPECT_EQ(sub->GetFlags(), 41u);
}

// Lane by lane: the colour clamped to [0, 1] (not a number as 0), times
// 255, truncated; a particle of alpha 0 (or -0) left out.
TEST_F(ParticleRuntime, SpriteWordsAreEachParticlesClampedColourScaledAndTruncated)
{
    constexpr uint32_t kCount = 40;
    CParticleModel* m = Run("init:\npos = (1 2 3)\ncolor = 1\nscale = (3 4)\n", "count 40\nlife 0\n");
    ASSERT_NE(m, nullptr);
    m->CreateParticles(kCount);
    const float values[] = {-0.5f, -0.0f, 0.0f, 1.0f / 255.0f, 0.0039f, 0.25f, 0.5f,     0.999f,
                            0.9999999f, 1.0f, 1.5f, NAN,   INFINITY, -INFINITY, 2e-45f, 0.7f};
    constexpr uint32_t kValues = sizeof values / sizeof values[0];
    const uint32_t vars = m->GetStorageVars();
    const auto colourAt = [&](uint32_t i) -> SParticleVector& {
        return m->GetParticleData()[i * vars + uint32_t(m->GetScript()->FindParticleVariable("color"))];
    };
    for (uint32_t i = 0; i < kCount; ++i) {
        SParticleVector& c = colourAt(i);
        for (uint32_t lane = 0; lane < 4; ++lane) c.v[lane] = values[(i + 5 * lane) % kValues];
    }
    const auto clamp = [](float c) { return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f; };
    std::vector<uint32_t> words, drawn;
    std::vector<SParticleVector> clamped;
    for (uint32_t i = 0; i < kCount; ++i) {
        SParticleVector c = colourAt(i);
        if (c.v[3] == 0.0f) continue;
        uint32_t word = 0;
        for (uint32_t lane = 0; lane < 4; ++lane) {
            c.v[lane] = clamp(c.v[lane]);
            word |= uint32_t(c.v[lane] * 255.0f) << (8 * lane);
        }
        words.push_back(word);
        drawn.push_back(i);
        clamped.push_back(c);
    }
    ASSERT_LT(words.size(), kCount);
    m->Update(0.1f);
    CAbsSubMesh* sub = m->GetSubMesh();
    ASSERT_EQ(sub->GetNumActiveVertices(), words.size());
    for (size_t k = 0; k < words.size(); ++k) {
        EXPECT_EQ(sub->GetColors(0)[k], words[k]) << "sprite " << k;
        EXPECT_EQ(sub->GetPositions(0)[3 * k + 2], 3.0f) << "sprite " << k;
        EXPECT_EQ(sub->GetTexCoords(0)[2 * k + 1], 4.0f) << "sprite " << k;
    }
    // Written back clamped (a negative alpha becomes 0 there).
    for (size_t k = 0; k < drawn.size(); ++k)
        EXPECT_EQ(std::memcmp(&colourAt(drawn[k]), &clamped[k], sizeof(SParticleVector)), 0) << "particle " << drawn[k];
}

TEST_F(ParticleRuntime, SpriteColourSingleIsClampedAndSharedByEverySprite)
{
    CParticleModel* m = Run("single color = (1.5 0.5 -1 2)\ninit:\npos = (1 2 3)\n", "count 3\nlife 0\n");
    ASSERT_NE(m, nullptr);
    m->CreateParticles(3);
    m->Update(0.1f);
    CAbsSubMesh* sub = m->GetSubMesh();
    ASSERT_EQ(sub->GetNumActiveVertices(), 3u);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(sub->GetColors(0)[k], 0xFF007FFFu) << k;
    const SParticleVector& single = m->GetSingles()[uint32_t(m->GetScript()->FindSingle("color"))];
    EXPECT_EQ(single.v[0], 1.0f);
    EXPECT_EQ(single.v[2], 0.0f);
    EXPECT_EQ(single.v[3], 1.0f);
}

TEST_F(ParticleRuntime, ColourComponentThatIsNotANumberPacksAsZero)
{
    // 0 / 0 in red (division by zero is not guarded).
    CParticleModel* m = Run("init:\npos = 0\ncolor = (0 1 1 1)\ncolor.r /= (0)\n", "count 1\nmin 1\nmax 1\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    EXPECT_EQ(m->GetSubMesh()->GetNumActiveVertices(), 1u);
    EXPECT_EQ(m->GetSubMesh()->GetColors(0)[0], 0xFFFFFF00u);
}

TEST_F(ParticleRuntime, LinesRunFromPosToEndInTheirColours)
{
    CParticleModel* m = Run("init:\npos = (1 2 3)\nend = (4 5 6)\ncolor = (1 0 0 1)\nendclr = (0 0 1 1)\n",
                               "prim lines\ncount 3\nmin 1\nmax 1\nfreq 100\nlife 1\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    CAbsSubMesh* sub = m->GetSubMesh();
    EXPECT_EQ(sub->GetPrimitiveType(), kPrimLines);
    EXPECT_EQ(sub->GetNumActiveVertices(), 6u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 3u);
    const float expected[18] = {1, 2, 3, 4, 5, 6};
    for (int f = 0; f < 18; ++f) EXPECT_EQ(sub->GetPositions(0)[f], expected[f]) << f;
    EXPECT_EQ(sub->GetColors(0)[0], 0xFF0000FFu);
    EXPECT_EQ(sub->GetColors(0)[1], 0xFFFF0000u);
}

TEST_F(ParticleRuntime, FaintParticleIsDrawnButNeitherUpdatedNorEmitting)
{
    CParticleModel* m = Run("init:\npos = 0\ncolor = (1 1 1 0.005)\nemit = (1 1 1000 9)\nupdate:\nage += 1\n",
                               "count 1\nmin 1\nmax 1\nfreq 100\nlife 1\nchild c.ps\n",
                               {{"c.pm", "init:\ncolor = 1\n"}, {"c.ps", "model c.pm\ncount 4\n"}});
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i) m->Update(0.1f);
    EXPECT_FLOAT_EQ(Var(m, 0, "age").v[0], 0.0f);
    EXPECT_EQ(m->GetSubMesh()->GetNumActiveVertices(), 1u);
    EXPECT_EQ(m->GetChild()->GetNextSlot(), 0u);
}

// Each particle's update runs whole before the next one's.
TEST_F(ParticleRuntime, UpdateSeesTheSingleEarlierParticlesWrote)
{
    CParticleModel* m = Run("single tint = 0\ninit:\ncolor = 1\nupdate:\ntint += (1)\npos = tint\n", "count 3\n");
    ASSERT_NE(m, nullptr);
    m->CreateParticles(3);
    m->Update(0.1f);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Var(m, i, "pos").v[0], float(i + 1)) << i;
}

TEST_F(ParticleRuntime, UpdateSeesTheEmitSingleEarlierParticlesSpent)
{
    CParticleModel* m = Run("single emit = (0 0 0 0.3)\ninit:\ncolor = 1\nupdate:\npos = emit\n",
                            "count 3\nchild c.ps\n",
                            {{"c.pm", "init:\ncolor = 1\n"}, {"c.ps", "model c.pm\ncount 4\n"}});
    ASSERT_NE(m, nullptr);
    m->CreateParticles(3);
    m->Update(0.1f);
    const float left[3] = {0.3f, 0.2f, 0.1f};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(Var(m, i, "pos").v[3], left[i], 1e-6f) << i;
}

TEST_F(ParticleRuntime, RandomDrawsOfAnUpdateFollowParticleByParticle)
{
    CParticleModel* m = Run("init:\ncolor = 1\nupdate:\npos = variation 1\nvel = variation 1\n", "count 3\n");
    ASSERT_NE(m, nullptr);
    m->CreateParticles(3);
    Vu0InitRandom(0.5f);
    m->Update(0.1f);
    Vu0InitRandom(0.5f);
    for (uint32_t i = 0; i < 3; ++i)
        for (const char* name : {"pos", "vel"})
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(Var(m, i, name).v[k], 2.0f * Vu0NextRandom() - 3.0f) << i << " " << name << " " << k;
}

TEST_F(ParticleRuntime, ModelEndsByTimeoutOrByLifeWithNothingDrawn)
{
    const struct {
        const char* system;
        int updates;  // the update that answers false
    } cases[] = {
        {"count 1\nmin 1\nmax 1\nfreq 100\nlife 100\ntimeout 0.45\n", 5},
        {"count 1\nlife 0\n", 1},
        // Drawn until the last particle's colour has faded.
        {"count 1\nmin 1\nmax 1\nfreq 100\nlife 0.25\n", 4},
        {"prim lines\ncount 1\nlife 0.15\n", 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = std::to_string(n++);
        LoadPack({{"e.pm", "init:\npos = 0\ncolor = 1\nupdate:\ncolor.a -= 0.5\n"},
                  {"e" + id + ".ps", std::string("model e.pm\n") + c.system}});
        CParticleModel* m = MakeModel(Get<CParticleSystemScript>("e" + id + ".ps"));
        ASSERT_NE(m, nullptr);
        m->Play();
        int ended = 0;
        for (int i = 1; i <= 10 && !ended; ++i)
            if (!m->Update(0.1f)) ended = i;
        EXPECT_EQ(ended, c.updates) << c.system;
    }
}

TEST_F(ParticleRuntime, PlatformModelRunsNoOperation)
{
    CParticleModel* m = Run("single s = (1 2 3 4)\ns = 9\ninit:\npos = 5\ncolor = 1\nupdateonce:\ns += 1\n",
                               "count 2\nmin 2\nmax 2\nfreq 100\nlife 1\n", {}, CParticleModelPS2::kClassID);
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    m->Update(0.1f);
    EXPECT_EQ(m->GetNextSlot(), 0u);  // four particles made in a ring of two
    for (const SParticleVector& v : m->GetParticleData())
        for (float c : v.v) EXPECT_EQ(c, 0.0f);
    const float start[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->GetSingles()[0].v[i], start[i]);
}

TEST_F(ParticleRuntime, ChildParticlesInheritFromTheParticleThatEmittedThem)
{
    CParticleModel* m =
        Run("single tint = (0.5 0.5 0.5 1)\ninit:\npos = emitpos\npos += (1 2 3)\ncolor = 1\nemit = (1 1 1000 9)\n",
            "count 2\nmin 1\nmax 1\nfreq 100\nlife 1\nchild c.ps\n",
            {{"c.pm", "init:\ninherit pos\ninherit single tint.y\ncolor = 1\nother = 1\ninherit other\n"},
             {"c.ps", "model c.pm\ncount 4\n"}});
    ASSERT_NE(m, nullptr);
    const float emitter[3] = {10, 0, 0}, normal[3] = {0, 0, 1};
    m->SetEmitter(emitter, normal);
    m->Update(0.1f);
    CParticleModel* child = m->GetChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetNextSlot(), 1u);
    const float pos[] = {11, 2, 3, 1};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Var(child, 0, "pos").v[i], pos[i]);
    EXPECT_FLOAT_EQ(child->GetSingles()[0].v[1], 0.5f);
    EXPECT_FLOAT_EQ(child->GetSingles()[0].v[0], 0.0f);
    // A name the parent lacks is bound to nothing and changes nothing.
    EXPECT_FLOAT_EQ(Var(child, 0, "other").v[0], 1.0f);
    EXPECT_EQ(child->GetScript()->mInitOps[4].operand, -1);
}

TEST_F(ParticleRuntime, ModelsSharingAScriptStayWithinTheirOwnStorage)
{
    // Two systems of one model script, with different counts and parents;
    // the inherit records are last bound by the second parent, whose
    // script has more variables than the first.
    LoadPack({{"kid.pm", "init:\ninherit far\ncolor = 1\nx = 1\n"},
              {"kid1.ps", "model kid.pm\ncount 3\n"},
              {"kid2.ps", "model kid.pm\ncount 7\n"},
              {"p1.pm", "init:\ncolor = 1\nemit = (2 2 1000 9)\n"},
              {"p2.pm", "init:\na = 1\nb = 1\nc = 1\nfar = 4\ncolor = 1\nemit = (3 3 1000 9)\n"},
              {"p1.ps", "model p1.pm\ncount 5\nmin 5\nmax 5\nfreq 100\nlife 1\nchild kid1.ps\n"},
              {"p2.ps", "model p2.pm\ncount 2\nmin 2\nmax 2\nfreq 100\nlife 1\nchild kid2.ps\n"}});
    CParticleModel* a = MakeModel(Get<CParticleSystemScript>("p1.ps"));
    CParticleModel* b = MakeModel(Get<CParticleSystemScript>("p2.ps"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Play();
    b->Play();
    for (int i = 0; i < 5; ++i) {
        a->Update(0.1f);
        b->Update(0.1f);
    }
    EXPECT_EQ(a->GetChild()->GetStorageCount(), 3u);
    EXPECT_EQ(b->GetChild()->GetStorageCount(), 7u);
    EXPECT_EQ(b->GetChild()->GetParticleData()[0].v[0], 4.0f);
    // The first family's child found its parent's "far" beyond the
    // parent's variables: nothing written there.
    EXPECT_EQ(a->GetChild()->GetParticleData()[0].v[0], 0.0f);
}

TEST_F(ParticleRuntime, StorageFollowsAReloadedSystemCount)
{
    CParticleModel* m = Run("init:\npos = 0\ncolor = 1\n", "count 8\nmin 7\nmax 7\nfreq 100\nlife 9\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    EXPECT_EQ(m->GetNextSlot(), 7u);
    CParticleSystemScript* s = m->GetSystem();
    s->mulCount = 3;  // as a reload or another writer may leave it
    m->Update(0.1f);
    EXPECT_EQ(m->GetStorageCount(), 3u);
    EXPECT_EQ(m->GetParticleData().size(), 3u * 2);
    EXPECT_LT(m->GetNextSlot(), 3u);
}

TEST_F(ParticleRuntime, SystemsLeadingBackToThemselvesRunOnce)
{
    // b names a as its globals system; a's child becomes b as a reload of a
    // in place could make it: a's globals model runs a child model of b,
    // whose globals model is a's again.
    LoadPack({{"ok.pm", "single n = 0\nn += 1\ninit:\npos = 0\ncolor = 1\n"},
              {"a.ps", "model ok.pm\ncount 1\nmin 1\nmax 1\nfreq 100\nlife 1\nprim quads\n"},
              {"b.ps", "model ok.pm\ncount 1\nmin 1\nmax 1\nfreq 100\nlife 1\nprim quads\nglobal a.ps\n"}});
    CParticleSystemScript* b = Get<CParticleSystemScript>("b.ps");
    ASSERT_NE(b, nullptr);
    CParticleSystemScript* a = b->mpGlobals;
    b->AddRef();
    a->mpChild = b;
    a->mpGlobalsModel->SetSystem(a);
    a->mpGlobalsModel->Play();
    CParticleModel* m = MakeModel(b);
    m->Play();
    CCameraView view;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(m->Update(0.1f));
        m->BuildViewGeometry(&view, 0);
    }
    EXPECT_FLOAT_EQ(m->GetSingles()[0].v[0], 1.0f);
    a->mpChild = nullptr;
    a->mpGlobalsModel->SetSystem(a);
    CResource* again = b;
    manager->ReleaseResource(again);
}

// Calls each model's Update twice in every frame of the task manager's
// loop, and keeps the globals model's tick count after each frame.
struct GlobalsFrameTask : CTask {
    int32_t Execute(float, float) override
    {
        for (int twice = 0; twice < 2; ++twice)
            for (CParticleModel* m : models) m->Update(0.1f);
        ticks.push_back(globals->GetSingles()[0].v[0]);
        return ticks.size() >= 4 ? 1 : 0;
    }
    std::vector<CParticleModel*> models;
    CParticleModel* globals = nullptr;
    std::vector<float> ticks;
};

TEST_F(ParticleRuntime, GlobalsModelUpdatesOncePerFrame)
{
    LoadPack({{"g.pm", "single ticks = 0\nupdateonce:\nticks += 1\n"},
              {"g.ps", "model g.pm\ncount 1\n"},
              {"u.pm", "global ticks\ninit:\ncolor = 1\n"},
              {"u1.ps", "model u.pm\ncount 1\nglobal g.ps\n"},
              {"u2.ps", "model u.pm\ncount 1\nglobal g.ps\n"}});
    GlobalsFrameTask task;
    for (const char* name : {"u1.ps", "u2.ps"}) {
        CParticleModel* m = MakeModel(Get<CParticleSystemScript>(name));
        ASSERT_NE(m, nullptr);
        m->Play();
        task.models.push_back(m);
    }
    task.globals = task.models[0]->GetSystem()->mpGlobals->mpGlobalsModel;
    ASSERT_NE(task.globals, nullptr);
    // Without the task manager: every call.
    task.models[0]->Update(0.1f);
    task.models[1]->Update(0.1f);
    const float before = task.globals->GetSingles()[0].v[0];
    EXPECT_FLOAT_EQ(before, 2.0f);
    // The users' "global" reads it.
    EXPECT_FLOAT_EQ(task.models[1]->GetSingles()[0].v[0], 2.0f);

    CTaskManager tasks;
    GetClassManager()->RegisterObject("TaskMgr", &tasks);
    tasks.AddTask("particles", &task, 0, 2);
    tasks.Start();
    tasks.Run();
    GetClassManager()->UnregisterObject("TaskMgr");
    ASSERT_EQ(task.ticks.size(), 4u);
    // At most one update a frame (the first frame may share the counter of
    // an earlier loop), exactly one in each later frame.
    EXPECT_LE(task.ticks[0] - before, 1.0f);
    for (size_t i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(task.ticks[i] - task.ticks[i - 1], 1.0f) << i;
}

TEST_F(ParticleRuntime, PlayerInterpolatesKeysIntoProperties)
{
    const struct {
        const char* what;
        const char* animation;
        bool loop;
        std::vector<float> times;   // update lengths
        std::vector<float> values;  // "glow".x after each, -1 for the start value
    } cases[] = {
        {"between keys", "glow = 0\ntime = 2\nglow = 10\n", false, {1, 0.5f}, {5, 7.5f}},
        {"before the first key", "time = 1\nglow = 4\ntime = 3\nglow = 8\n", false, {0.5f, 1}, {-1, 5}},
        {"last value kept", "glow = 0\ntime = 2\nglow = 10\n", false, {3, 3}, {10, 10}},
        {"looped back", "glow = 0\ntime = 2\nglow = 10\n", true, {2.5f, 0.25f}, {10, 3.75f}},
        {"track of no property", "other = 3\nshade = 4\n", false, {1}, {-1}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = std::to_string(n++);
        LoadPack({{"a" + id + ".pa", c.animation},
                  {"pl.pm", "property glow = (-1 -1 -1 -1)\nsingle shade = 9\ninit:\ncolor = 1\n"},
                  {"pl" + id + ".ps", "model pl.pm\ncount 1\nanim a" + id + ".pa\n" + (c.loop ? "loop yes\n" : "")}});
        CParticleModel* m = MakeModel(Get<CParticleSystemScript>("pl" + id + ".ps"));
        ASSERT_NE(m, nullptr) << c.what;
        m->Play();
        for (size_t i = 0; i < c.times.size(); ++i) {
            m->Update(c.times[i]);
            EXPECT_FLOAT_EQ(m->GetSingles()[0].v[0], c.values[i]) << c.what << " update " << i;
        }
        EXPECT_FLOAT_EQ(m->GetSingles()[1].v[0], 9.0f) << c.what;
    }
}

TEST_F(ParticleRuntime, ResetRunsInitOnceAgainFromTheStartValues)
{
    CParticleModel* m = Run("single n = 0\nn += 1\ninit:\ncolor = 1\n", "count 1\n");
    ASSERT_NE(m, nullptr);
    m->Update(0.1f);
    m->Update(0.1f);
    EXPECT_FLOAT_EQ(m->GetSingles()[0].v[0], 1.0f);
    m->Reset();
    EXPECT_FALSE(m->GetFlags() & CParticleModel::kPlaying);
    EXPECT_TRUE(m->Update(0.1f));  // stopped: nothing runs
    EXPECT_FLOAT_EQ(m->GetSingles()[0].v[0], 0.0f);
    m->Play();
    m->Update(0.1f);
    EXPECT_FLOAT_EQ(m->GetSingles()[0].v[0], 1.0f);
}

}  // namespace
