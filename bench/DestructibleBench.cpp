// A busy frame of hits on shields: 50 destructibles, 20 shield effects live
// on them, animated and carried along by the shield controller, and four
// hits a frame (about 240 a second), each heard by two damage sinks and an
// attribute sink. An effect that finishes is replaced outside the timing,
// as the explosion manager would make a new one on a later hit. Beside it,
// the baseline writes the same ring colours and effect placements into
// plain arrays. A counting global operator new reports the allocations per
// frame of the shield controller's update alone and of the whole frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "actorctrl/ShieldCtrl.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "weapons/Destructible.h"
#include "weapons/Shield.h"

#include "BenchStatistics.h"


namespace {

constexpr int kCrafts = 50;
constexpr int kEffects = 20;
constexpr int kHitsPerFrame = 4;
constexpr float kFrameMs = 1000.0f / 60.0f;

struct SDamageSink : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
    {
        total += event.fDamage;
        return true;
    }
    float total = 0.0f;
};
struct SAttributeSink : CAttributeChangeSink {
    bool HandleEvent(CAttributeChangeEvent&, CAttributeChangeSink::SourceType*) override
    {
        ++changes;
        return true;
    }
    uint64_t changes = 0;
};

class CShieldWorld {
public:
    CShieldWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CGOBCreateArgs ctrlArgs("_ShieldCtrl");
        mShields = dynamic_cast<CShieldCtrl*>(GetClassManager()->CreateObjectByName("CShieldCtrl", &ctrlArgs));
        db->AddLifecycleSink(CDestructible::kClassID, mShields);
        for (int c = 0; c < kCrafts; ++c) {
            CGOBCreateArgs args("craft" + std::to_string(c));
            auto* craft = dynamic_cast<CDestructible*>(GetClassManager()->CreateObject(CDestructible::kClassID, &args));
            craft->SetNode(new CWorldNode);
            craft->SetPosition(CVector3(static_cast<float>(c) * 100.0f, 0, 0));
            craft->SetProperty("shieldmaxhitpoints", CValue(1e9f));
            craft->SetProperty("shieldhitpoints", CValue(1e9f));
            craft->AddSink(static_cast<CDamageEventSink*>(&mDamageA));
            craft->AddSink(static_cast<CDamageEventSink*>(&mDamageB));
            craft->AddSink(static_cast<CAttributeChangeSink*>(&mAttributes));
            mCrafts.push_back(craft);
        }
        // Staggered ages, so that effects finish in different frames.
        for (int e = 0; e < kEffects; ++e) {
            AddEffect();
            for (int f = 0; f < 4; ++f) mShields->Update(kFrameMs, kFrameMs);
        }
    }
    ~CShieldWorld() { CVoskarGOD::DeleteGOD(); }

    // The timed part: the hits, then the controller's pass.
    void Frame()
    {
        for (int h = 0; h < kHitsPerFrame; ++h) {
            CDestructible* craft = mCrafts[mNextHit++ % kCrafts];
            craft->TakeDamage(CVector3(1, 2, 3), 0, nullptr, nullptr, CVector3(0, 0, 1), 10.0f);
        }
        const uint64_t before = gAllocations.load();
        mShields->Update(kFrameMs, kFrameMs);
        mControllerAllocations += gAllocations.load() - before;
    }
    bool NeedsEffects() const { return mShields->GetNumShields() < kEffects; }
    void TopUp()
    {
        while (NeedsEffects()) AddEffect();
    }
    size_t Live() const { return mShields->GetNumShields(); }
    uint64_t ControllerAllocations() const { return mControllerAllocations; }

private:
    void AddEffect()
    {
        CDestructible* craft = mCrafts[(mNextCraft += 7) % kCrafts];
        CGOBCreateArgs args("fx" + std::to_string(mMade++));
        auto* effect = dynamic_cast<CShield*>(GetClassManager()->CreateObject(CShield::kClassID, &args));
        effect->SetPosition(CVector3::FromArray(GetNodeWorldPosition(craft->GetNode())));
        effect->AimAt(CVector3(0, 50, 0), CMatrix3(), CAbsBox(CVector3(-3, -4, -5), CVector3(3, 4, 5)));
        mShields->AttachShield(effect, craft);
    }

    CShieldCtrl* mShields = nullptr;
    std::vector<CDestructible*> mCrafts;
    SDamageSink mDamageA, mDamageB;
    SAttributeSink mAttributes;
    uint32_t mNextHit = 0;
    uint32_t mNextCraft = 0;
    uint32_t mMade = 0;
    uint64_t mControllerAllocations = 0;
};

void BM_ShieldFrame(benchmark::State& state)
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CShieldWorld& world = *new CShieldWorld();
    const uint64_t before = gAllocations.load();
    const uint64_t controllerBefore = world.ControllerAllocations();
    uint64_t frames = 0, live = 0;
    for (auto _ : state) {
        world.Frame();
        live += world.Live();
        ++frames;
        if (world.NeedsEffects()) {
            state.PauseTiming();
            const uint64_t made = gAllocations.load();
            world.TopUp();
            // What the replacements cost is the maker's, not the frame's.
            gAllocations -= gAllocations.load() - made;
            state.ResumeTiming();
        }
    }
    const double n = static_cast<double>(frames ? frames : 1);
    state.counters["live_effects"] = static_cast<double>(live) / n;
    state.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - before) / n;
    state.counters["ctrl_allocs_per_frame"] = static_cast<double>(world.ControllerAllocations() - controllerBefore) / n;
}
BENCHMARK(BM_ShieldFrame)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

// The baseline: the same 20 domes of 81 vertices coloured ring by ring with
// the same wave, and each effect's place and turn copied from its craft, in
// plain arrays.
void BM_PlainShieldArraysBaseline(benchmark::State& state)
{
    constexpr int kRings = 5, kSlices = 20, kVertices = 81, kSegments = 10;
    std::vector<uint32_t> colours(kEffects * kVertices);
    std::vector<float> crafts(kCrafts * 12), placements(kEffects * 12);
    for (size_t i = 0; i < crafts.size(); ++i) crafts[i] = static_cast<float>(i);
    std::vector<float> ages(kEffects);
    for (int e = 0; e < kEffects; ++e) ages[e] = 0.07f * static_cast<float>(e);
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        for (int e = 0; e < kEffects; ++e) {
            float& time = ages[e];
            time += 0.001f * kFrameMs;
            if (time > 1.5708f) time = 0.0f;
            const float fade = 1.0f - time / 1.5708f;
            uint32_t* out = &colours[e * kVertices];
            for (int j = 0; j < kRings; ++j) {
                const float w = std::fabs(std::sin(1.5708f + time - 6.2831853f * j / (kSegments - 1)));
                const float k = w * w * w * (static_cast<float>(kRings - 1 - j) / (kRings - 1)) * fade;
                const uint32_t c = static_cast<uint32_t>(100.0f * k) << 16 | 100u << 24;
                const int first = j == 0 ? 0 : (j - 1) * kSlices + 1;
                const int end = j == 0 ? 1 : j * kSlices + 1;
                for (int v = first; v < end; ++v) out[v] = c;
            }
            const float* from = &crafts[((e * 7) % kCrafts) * 12];
            for (int k = 0; k < 12; ++k) placements[e * 12 + k] = from[k];
        }
        benchmark::DoNotOptimize(colours.data());
        benchmark::DoNotOptimize(placements.data());
        benchmark::ClobberMemory();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_PlainShieldArraysBaseline)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

}  // namespace
