// Vapor trails: the ring's size, segments laid at the emitter, fading,
// drifting, deferred rebuilds and warps of the actor above.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "geometry/SubMesh.h"
#include "particles/VaporTrail.h"
#include "support/LogRecorder.h"

namespace {

class VaporTrail : public ParticleWorld {
protected:
    CVaporTrail* Trail(std::initializer_list<SProperty> properties = {}, const std::string& name = "_trail")
    {
        return Make<CVaporTrail>("CVaporTrail", name, properties);
    }
    static CVector3 Vertex(CVaporTrail* trail, uint32_t v)
    {
        const float* p = trail->GetSubMesh()->GetPositions(v);
        return CVector3(p[0], p[1], p[2]);
    }
    static uint32_t Colour(CVaporTrail* trail, uint32_t segment)
    {
        return trail->GetSubMesh()->GetVertexColor(4 * segment);
    }
    // The segment n places behind the head.
    static uint32_t Behind(CVaporTrail* trail, uint32_t places)
    {
        const uint32_t n = trail->GetNumSegments();
        return (trail->GetHead() + n - places % n) % n;
    }
    // The segment with the greatest age.
    static uint32_t Oldest(CVaporTrail* trail)
    {
        uint32_t oldest = 0;
        for (uint32_t i = 1; i < trail->GetNumSegments(); ++i)
            if (trail->GetSegmentAge(i) > trail->GetSegmentAge(oldest)) oldest = i;
        return oldest;
    }
};

TEST_F(VaporTrail, RingHoldsWhatTheFadeShowsPlusFourEvenAndCapped)
{
    struct SCase {
        float fadeDelay, fadeTime, generateTime;
        uint32_t segments;
    };
    const SCase cases[] = {
        {0.0f, 0.0f, 0.1f, 4},          {0.5f, 0.5f, 0.1f, 14},        {0.4f, 0.5f, 0.1f, 14},
        {0.0f, 1e30f, 0.1f, 16384},     {0.0f, 1e6f, 1e-30f, 16384},   {0.0f, 65530.0f, 1.0f, 16384},
        {-5.0f, 0.0f, 0.1f, 4},
    };
    int k = 0;
    for (const SCase& c : cases) {
        CLogRecorder log;
        const std::string name = "_ring" + std::to_string(k++);
        CVaporTrail* t = Trail({{"generatetime", CValue(c.generateTime)},
                                {"fadedelay", CValue(c.fadeDelay)},
                                {"fadetime", CValue(c.fadeTime)}},
                               name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetNumSegments(), c.segments) << name;
        EXPECT_EQ(t->GetSubMesh()->GetNumActiveVertices(), 4 * c.segments) << name;
        EXPECT_EQ(t->GetSubMesh()->GetNumActivePrimitives(), 4 * c.segments) << name;
        EXPECT_EQ(log.Has(kLogWarning, name), c.segments == 16384) << name;
    }
}

TEST_F(VaporTrail, LongFrameLaysSeveralSegmentsAtTheEmitterAnIntervalApart)
{
    CVaporTrail* t = Trail({{"fadetime", CValue(1.0f)}, {"generatetime", CValue(0.125f)}});
    ASSERT_NE(t, nullptr);
    Node(t)->SetLocalPosition(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(t->Update(10.0f));
    const uint32_t head = t->GetHead();
    // 0.01 + 0.49 s: three intervals have passed (at 0.125, 0.25, 0.375).
    ASSERT_TRUE(t->Update(490.0f));
    const uint32_t n = t->GetNumSegments();
    EXPECT_EQ(t->GetHead(), (head + 3) % n);
    // The newest is aged minus the part of the frame before it was due;
    // the older ones are walked once they are two places behind.
    EXPECT_FLOAT_EQ(t->GetSegmentAge(Behind(t, 0)), -(0.49f - 0.125f));
    EXPECT_FLOAT_EQ(t->GetSegmentAge(Behind(t, 1)), -(0.49f - 0.25f));
    for (uint32_t v = 0; v < 4 * n; v += 4) {
        const CVector3 centre = (Vertex(t, v) + Vertex(t, v + 1)) * 0.5f;
        EXPECT_NEAR(centre.x, 5.0f, 1e-5f) << v;
    }
    // A frame of 0 changes nothing, not even the clock.
    ASSERT_TRUE(t->Update(0.0f));
    EXPECT_EQ(t->GetHead(), (head + 3) % n);
}

TEST_F(VaporTrail, FadingScalesTheColourOrSetsTheAlpha)
{
    struct SCase {
        bool additive;
        uint32_t colour;
    };
    // Age 0.5 of a one-second fade: level 127.
    const SCase cases[] = {{true, 0x003F7E7Eu}, {false, 0x7F80FFFFu}};
    int k = 0;
    for (const SCase& c : cases) {
        CVaporTrail* t = Trail({{"fadetime", CValue(1.0f)},
                                {"generatetime", CValue(0.25f)},
                                {"additive", CValue(c.additive)},
                                {"color", CValue(0xFF80FFFFu)}},
                               "_fade" + std::to_string(k++));
        ASSERT_NE(t, nullptr);
        // Frames of 1/16 s: every age is a whole number of frames.
        uint32_t s = 0;
        for (int frame = 0; frame < 40 && t->GetSegmentAge(s) != 0.5f; ++frame) {
            ASSERT_TRUE(t->Update(62.5f));
            s = Oldest(t);
        }
        ASSERT_EQ(t->GetSegmentAge(s), 0.5f);
        EXPECT_EQ(Colour(t, s), c.colour) << c.additive;
        // The one behind the head keeps its emitted colour; the oldest is
        // transparent.
        EXPECT_EQ(Colour(t, Behind(t, 1)), 0xFF80FFFFu) << c.additive;
        EXPECT_EQ(Colour(t, (t->GetHead() + 1) % t->GetNumSegments()), 0u) << c.additive;
    }
}

TEST_F(VaporTrail, SegmentsDriftInLongAndShortMode)
{
    // The node's second row is +Y: the drift is along it. Short mode
    // keeps a segment at age x velocity behind the emitter; long mode moves
    // it less, slowing; with no velocity nothing moves in either mode.
    struct SCase {
        bool longTrail;
        float velocity;
    };
    const SCase cases[] = {{true, 10.0f}, {false, 10.0f}, {true, 0.0f}, {false, 0.0f}};
    int k = 0;
    for (const SCase& c : cases) {
        CVaporTrail* t = Trail({{"fadetime", CValue(2.0f)},
                                {"generatetime", CValue(0.2f)},
                                {"velocity", CValue(c.velocity)},
                                {"longtrail", CValue(c.longTrail)}},
                               "_drift" + std::to_string(k++));
        ASSERT_NE(t, nullptr);
        for (int frame = 0; frame < 20; ++frame) ASSERT_TRUE(t->Update(100.0f));
        // Five places behind the head: laid down, then walked for a while.
        const uint32_t s = Behind(t, 5);
        const float age = t->GetSegmentAge(s);
        ASSERT_GT(age, 0.3f);
        const CVector3 centre = (Vertex(t, 4 * s) + Vertex(t, 4 * s + 1)) * 0.5f;
        if (c.velocity == 0.0f) {
            EXPECT_EQ(centre.y, 0.0f) << k;
        } else if (!c.longTrail) {
            EXPECT_NEAR(centre.y, age * c.velocity, 1e-4f) << k;
        } else {
            EXPECT_GT(centre.y, 0.0f) << k;
            EXPECT_LT(centre.y, age * c.velocity) << k;
        }
    }
}

TEST_F(VaporTrail, LongModeSegmentsComeToRestAtTheThrustTime)
{
    CVaporTrail* t = Trail({{"fadetime", CValue(3.0f)},
                            {"generatetime", CValue(0.5f)},
                            {"velocity", CValue(10.0f)},
                            {"thrusttime", CValue(0.5f)}});
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Update(1.0f));
    for (int frame = 0; frame < 20; ++frame) ASSERT_TRUE(t->Update(100.0f));
    const uint32_t s = Behind(t, 3);
    ASSERT_GT(t->GetSegmentAge(s), 0.5f);
    const CVector3 before = Vertex(t, 4 * s);
    ASSERT_TRUE(t->Update(100.0f));
    EXPECT_EQ(Vertex(t, 4 * s), before);
}

// Runs the check in a process of its own that an alarm ends: an update that
// never returns fails the test instead of stalling the suite.
template <class Check>
void ExpectReturnsWithin(unsigned seconds, Check check)
{
    EXPECT_EXIT(
        {
            alarm(seconds);
            check();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(VaporTrail, AFrameLongerThanTheRingLaysTheLastRingsWorthAtTheirAges)
{
    // Twelve segments; 4.95 s after 0.01 s is 39.68 intervals, of which only
    // the last twelve can be seen, the newest due 0.085 s before the end.
    CVaporTrail* t = Trail({{"fadetime", CValue(1.0f)}, {"generatetime", CValue(0.125f)}});
    ASSERT_NE(t, nullptr);
    const uint32_t n = t->GetNumSegments();
    ASSERT_EQ(n, 12u);
    ASSERT_TRUE(t->Update(10.0f));
    Node(t)->SetLocalPosition(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(t->Update(4950.0f));
    // A whole ring laid, every segment where laying them one interval at a
    // time would have put it.
    const uint32_t head = t->GetHead();
    EXPECT_NEAR(t->GetSegmentAge(Behind(t, 0)), -(4.95f - 0.085f), 1e-4f);
    EXPECT_NEAR(t->GetSegmentAge(Behind(t, 1)), -(4.95f - 0.21f), 1e-4f);
    for (uint32_t k = 2; k + 1 < n; ++k)
        EXPECT_NEAR(t->GetSegmentAge(Behind(t, k)), 0.085f + 0.125f * float(k), 1e-4f) << k;
    for (uint32_t v = 0; v < 4 * n; v += 4)
        EXPECT_NEAR(((Vertex(t, v) + Vertex(t, v + 1)) * 0.5f).x, 5.0f, 1e-5f) << v;
    // The next frame goes on from the remainder: 0.085 + 0.375 s is three
    // more intervals.
    ASSERT_TRUE(t->Update(375.0f));
    EXPECT_EQ(t->GetHead(), (head + 3) % n);
}

TEST_F(VaporTrail, TinyGenerateTimeFillsTheRingOnceAFrameAndKeepsDrawing)
{
    // 1e-20 s no longer changes an accumulator of 0.016 s when subtracted;
    // 1e-9 s asks for sixteen million segments a frame.
    for (const float interval : {1e-20f, 1e-9f}) {
        ExpectReturnsWithin(30, [&] {
            CLogRecorder log;
            CVaporTrail* t = Trail({{"fadedelay", CValue(1.0f)},
                                    {"fadetime", CValue(1.0f)},
                                    {"generatetime", CValue(interval)},
                                    {"color", CValue(0xFF80FFFFu)}});
            ASSERT_NE(t, nullptr);
            const uint32_t n = t->GetNumSegments();
            ASSERT_EQ(n, CVaporTrail::kMaxSegments);
            for (const float x : {0.0f, 5.0f}) {
                Node(t)->SetLocalPosition(x, 0.0f, 0.0f);
                ASSERT_TRUE(t->Update(16.0f));
                // Every segment laid in this frame, at the emitter, in the
                // emitted colour but the two the head keeps clear.
                for (uint32_t k = 2; k + 1 < n; ++k) {
                    const uint32_t s = Behind(t, k);
                    ASSERT_GE(t->GetSegmentAge(s), 0.0f) << interval << " " << k;
                    ASSERT_LE(t->GetSegmentAge(s), 0.016f) << interval << " " << k;
                    ASSERT_EQ(Colour(t, s), 0xFF80FFFFu) << interval << " " << k;
                }
                for (uint32_t v = 0; v < 4 * n; v += 4)
                    ASSERT_NEAR(((Vertex(t, v) + Vertex(t, v + 1)) * 0.5f).x, x, 1e-5f) << interval << " " << v;
            }
        });
    }
}

TEST_F(VaporTrail, AnInfiniteFrameChangesNothingAndTheNextFrameDraws)
{
    ExpectReturnsWithin(30, [&] {
        CVaporTrail* t = Trail({{"fadetime", CValue(1.0f)}, {"generatetime", CValue(0.125f)}});
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->Update(10.0f));
        const uint32_t head = t->GetHead();
        std::vector<float> ages;
        for (uint32_t i = 0; i < t->GetNumSegments(); ++i) ages.push_back(t->GetSegmentAge(i));
        for (const float step : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()}) {
            ASSERT_TRUE(t->Update(step)) << step;
            EXPECT_EQ(t->GetHead(), head) << step;
            for (uint32_t i = 0; i < t->GetNumSegments(); ++i) EXPECT_EQ(t->GetSegmentAge(i), ages[i]) << step;
        }
        // 0.01 + 0.49 s: three intervals, as if the steps had not been.
        ASSERT_TRUE(t->Update(490.0f));
        EXPECT_EQ(t->GetHead(), (head + 3) % t->GetNumSegments());
        EXPECT_FLOAT_EQ(t->GetSegmentAge(Behind(t, 0)), -(0.49f - 0.125f));
    });
}

TEST_F(VaporTrail, RebuildWaitsForResumeAndGenerateTimeMustBePositive)
{
    CVaporTrail* t = Trail();
    ASSERT_NE(t, nullptr);
    for (float bad : {0.0f, -1.0f}) {
        EXPECT_EQ(t->SetBuiltinProperty("generatetime", CValue(bad)), kPropertyRefused) << bad;
        EXPECT_EQ(t->GetProperty("generatetime").AsFloat(), 0.1f) << bad;
    }
    t->SuspendUpdates();
    ASSERT_EQ(t->SetProperty("fadetime", CValue(1.0f)), 0);
    EXPECT_EQ(t->GetNumSegments(), 4u);
    t->ResumeUpdates();
    EXPECT_EQ(t->GetNumSegments(), 14u);
}

TEST_F(VaporTrail, AncestorWarpMovesEveryVertex)
{
    CVaporTrail* t = Trail({{"fadetime", CValue(1.0f)}});
    ASSERT_NE(t, nullptr);
    for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(t->Update(100.0f));
    const uint32_t count = t->GetSubMesh()->GetNumActiveVertices();
    std::vector<CVector3> before;
    std::vector<float> ages;
    for (uint32_t v = 0; v < count; ++v) before.push_back(Vertex(t, v));
    for (uint32_t i = 0; i < t->GetNumSegments(); ++i) ages.push_back(t->GetSegmentAge(i));
    t->OnAncestorTranslated(nullptr, CVector3(10.0f, 0.0f, 0.0f));
    for (uint32_t v = 0; v < count; ++v) EXPECT_EQ(Vertex(t, v), before[v] + CVector3(10.0f, 0.0f, 0.0f)) << v;
    for (uint32_t i = 0; i < t->GetNumSegments(); ++i) EXPECT_EQ(t->GetSegmentAge(i), ages[i]);
}

}  // namespace
