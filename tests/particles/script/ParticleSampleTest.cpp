#include <cmath>
#include <filesystem>

#include "ParticleScriptFixture.h"
#include "engine3d/CameraView.h"
#include "geometry/SubMesh.h"
#include "support/SkipPolicy.h"
#include "support/SourceTree.h"

namespace {

// The smoke effect of the sample disc's base pack as `make disc` builds it,
// found by name through the packs' particle paths.
TEST_F(ParticleScripts, SampleSmokeRunsFromTheSampleDisc)
{
    const std::filesystem::path pack = SourceDir() / "data/disc/ZOVRNM/BASE.PAK";
    if (!std::filesystem::exists(pack)) ZOV_SKIP_OR_FAIL_IN_CI() << "make disc has not made " << pack;
    std::filesystem::copy_file(pack, host / "disc.pak");
    std::string name;
    ASSERT_EQ(manager->LoadPackage("disc.pak", name, 0), 0);
    // (The pack's other resource paths name kinds this test has no
    // generator for.)
    const size_t loaded = log.lines.size();
    SeedRandom(1234);
    Vu0InitRandom(0.75f);
    CParticleSystemScript* smoke = Get<CParticleSystemScript>("smoke.ps");
    ASSERT_NE(smoke, nullptr);
    EXPECT_NE(smoke->mpTexture, nullptr);
    EXPECT_NE(smoke->mpAnimation, nullptr);
    CParticleModel* model = MakeModel(smoke);
    ASSERT_NE(model, nullptr);
    model->Play();

    // The bursts the emission draws make: u <= frame x 10, then 1 + u2 x 2.
    CRandom reference(1234);
    const float frame = 1.0f / 30.0f;
    uint32_t made = 0;
    CCameraView view;
    for (int i = 0; i < 30; ++i) {
        if (float(reference.Next()) * 2.3283064e-10f <= frame * 10.0f)
            made += uint32_t(1.0f + float(reference.Next()) * 2.3283064e-10f * 2.0f);
        ASSERT_TRUE(model->Update(frame));
        model->BuildViewGeometry(&view, 0);
    }
    ASSERT_GT(made, 0u);
    ASSERT_LE(made, 40u);
    EXPECT_EQ(model->GetNextSlot(), made);

    CAbsSubMesh* sub = model->GetSubMesh();
    EXPECT_EQ(sub->GetNumActiveVertices(), 160u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 80u);
    const float* p = sub->GetPositions(0);
    const uint32_t* c = sub->GetColors(0);
    for (uint32_t q = 0; q < made; ++q) {
        // Risen above the emitter, no larger than the script lets it grow,
        // one colour on every corner: red from the animation at 1 s.
        float centre[3] = {0, 0, 0};
        for (int j = 0; j < 4; ++j)
            for (int a = 0; a < 3; ++a) centre[a] += p[12 * q + 3 * j + a] / 4;
        EXPECT_GT(centre[2], 0.0f) << q;
        for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(p[12 * q + a] - centre[a]), std::sqrt(2.0f)) << q;
        for (int j = 1; j < 4; ++j) EXPECT_EQ(c[4 * q + j], c[4 * q]) << q;
        EXPECT_EQ(c[4 * q] & 0xFF, 127u) << q;
        // Green from the animation when the particle was made.
        EXPECT_GE((c[4 * q] >> 8) & 0xFF, 127u) << q;
        EXPECT_LE((c[4 * q] >> 8) & 0xFF, 178u) << q;
        EXPECT_GT(c[4 * q] >> 24, 0u) << q;
    }
    // Older particles have faded further.
    for (uint32_t q = 1; q < made; ++q) EXPECT_GE(c[4 * q] >> 24, c[4 * (q - 1)] >> 24) << q;
    for (uint32_t v = 4 * made; v < 160; ++v)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(p[3 * v + a], 0.0f);
    for (size_t i = loaded; i < log.lines.size(); ++i) EXPECT_LT(log.lines[i].first, kLogWarning) << log.lines[i].second;
}

}  // namespace
