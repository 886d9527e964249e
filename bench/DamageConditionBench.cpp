// The mission conditions that follow named crafts, in a mission of fifty
// crafts registered in the database and moved through their scene nodes
// every frame:
// - distance: 20 running "oncloserthan" and "onfurtherthan" conditions of
//   five first actors each, polled by the mission manager's frame
//   (CMissionMgrTask::Execute). The baseline walks the same actor pointers
//   in plain arrays, reads the same world positions, keeps the same inside
//   flags and counts the same transitions.
// - damage: 200 hits a frame through CDestructible::TakeDamage on crafts
//   watched by 100 "onactordamaged" and "ondamagedby" conditions that do
//   not fire. The baseline sends the same hits through the same sources to
//   plain sinks that make the same comparisons.
// One iteration is one frame; the counting operator new reports the
// allocations per frame (none is expected: nothing fires).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "CraftMission.h"
#include "craft/Craft.h"
#include "mission/DamageConditions.h"
#include "mission/DistanceConditions.h"
#include "mission/MissionMgrTask.h"

namespace {

constexpr int kCrafts = CCraftMission::kCrafts;
constexpr int kDistanceConditions = 20;
constexpr int kFirstActors = 5;
constexpr int kDamageConditions = 100;
constexpr int kHits = 200;

std::string CraftName(int i) { return CCraftMission::CraftName(i); }

// Every craft a little along its own circle: the reference crafts (the
// first ten) stay near the origin, the others between 100 and 110 units
// out, so that no distance test changes its answer.
// Hull enough for every hit of a run.
void PrepareCraft(CCraft& craft)
{
    craft.SetHullMaxHitPoints(1.0e9f);
    craft.SetHullHitPoints(1.0e9f);
}

// Every craft a little along its own circle: the reference crafts (the
// first ten) stay near the origin, the others between 100 and 110 units
// out, so that no distance test changes its answer.
void MoveCrafts(std::vector<CCraft*>& crafts, float phase)
{
    for (int i = 0; i < kCrafts; ++i) {
        const float radius = i < 10 ? 1.0f : 100.0f + static_cast<float>(i % 10);
        const float angle = phase + static_cast<float>(i);
        crafts[i]->SetPosition(CVector3(radius * std::cos(angle), radius * std::sin(angle), 0.0f));
    }
}

// Condition c: first actors 10 + (5c .. 5c+4) mod 40, reference craft c mod 10.
int FirstActor(int c, int k) { return 10 + (kFirstActors * c + k) % (kCrafts - 10); }

void BM_DistanceConditionsFrame(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    for (int c = 0; c < kDistanceConditions; ++c) {
        CDistanceCondition* condition = c % 2 ? static_cast<CDistanceCondition*>(new COnFurtherThan)
                                              : static_cast<CDistanceCondition*>(new COnCloserThan);
        condition->SetName("distance" + std::to_string(c));
        condition->SetRepeats(0);
        for (int k = 0; k < kFirstActors; ++k) condition->AddActor1(CraftName(FirstActor(c, k)));
        condition->SetActor2(CraftName(c % 10));
        condition->SetSquaredDistance(50.0f * 50.0f);
        mission.Manager().ActivateCondition(condition, 1);
    }
    // The further-than conditions fire once for each actor already out.
    for (int i = 0; i < 10; ++i) mission.Frame();
    if (mission.Manager().GetPolled().size() != static_cast<size_t>(kDistanceConditions)) {
        state.SkipWithError("the distance conditions are not polled");
        return;
    }
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        mission.Frame();
        ++frames;
    }
    ReportAllocations(state, before, frames);
}
BENCHMARK(BM_DistanceConditionsFrame)->Unit(benchmark::kMicrosecond);

void BM_DistancePlainBaseline(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    struct SPlain {
        CActor* second;
        CActor* first[kFirstActors];
        bool inside[kFirstActors];
        bool further;
        float squared;
    };
    std::vector<SPlain> plain(kDistanceConditions);
    for (int c = 0; c < kDistanceConditions; ++c) {
        plain[c].second = mission.Crafts()[c % 10];
        for (int k = 0; k < kFirstActors; ++k) {
            plain[c].first[k] = mission.Crafts()[FirstActor(c, k)];
            plain[c].inside[k] = false;
        }
        plain[c].further = c % 2 != 0;
        plain[c].squared = 50.0f * 50.0f;
    }
    int transitions = 0;
    auto frame = [&] {
        mission.Frame();
        for (SPlain& p : plain) {
            CVector3 second;
            p.second->GetPosition(second);
            for (int k = 0; k < kFirstActors; ++k) {
                CVector3 first;
                p.first[k]->GetPosition(first);
                const float dx = first.x - second.x, dy = first.y - second.y, dz = first.z - second.z;
                const float squared = dx * dx + dy * dy + dz * dz;
                const bool inside = p.further ? !(squared < p.squared) : squared < p.squared;
                if (!inside) {
                    p.inside[k] = false;
                } else if (!p.inside[k]) {
                    p.inside[k] = true;
                    ++transitions;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(transitions);
    };
    for (int i = 0; i < 10; ++i) frame();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    ReportAllocations(state, before, frames);
}
BENCHMARK(BM_DistancePlainBaseline)->Unit(benchmark::kMicrosecond);

// The hits of a frame: 200 small ones, each craft of the second to fifth
// ten hit by the next craft.
void Hits(CCraftMission& mission)
{
    std::vector<CCraft*>& crafts = mission.Crafts();
    const CVector3 point, direction;
    for (int h = 0; h < kHits; ++h) {
        CCraft* target = crafts[10 + h % (kCrafts - 10)];
        CCraft* source = crafts[h % 10];
        target->TakeDamage(point, kDamageCraft, source, nullptr, direction, 0.001f);
    }
}

// Condition c watches craft 10 + c mod 40 (and, for "ondamagedby", the
// next one as well), none of them within its band or hit by its damager.
void BM_DamageConditionsFrame(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    for (int c = 0; c < kDamageConditions; ++c) {
        const std::string watched = CraftName(10 + c % (kCrafts - 10));
        if (c % 2) {
            auto* condition = new COnDamagedBy;
            condition->SetName("by" + std::to_string(c));
            condition->AddDamagee(watched);
            condition->AddDamager(CraftName(10 + (c + 1) % (kCrafts - 10)));
            condition->SetPercentageThreshold(10.0f);
            mission.Manager().ActivateCondition(condition, 1);
        } else {
            auto* condition = new COnActorDamaged;
            condition->SetName("damaged" + std::to_string(c));
            condition->AddActor(watched);
            condition->SetPercentageThreshold(10.0f, 0.0f);
            mission.Manager().ActivateCondition(condition, 1);
        }
    }
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        Hits(mission);
        ++frames;
    }
    ReportAllocations(state, before, frames);
}
BENCHMARK(BM_DamageConditionsFrame)->Unit(benchmark::kMicrosecond);

// The same comparisons in plain sinks on the same crafts.
class CPlainDamageSink : public CDamageEventSink {
public:
    CPlainDamageSink(bool byDamager, CGameObject* damager) : mByDamager(byDamager), mpDamager(damager) {}
    bool HandleEvent(CDamageEvent& event, CDamageEventSource*) override
    {
        if (mByDamager) {
            if (event.pSource && event.pSource == mpDamager && event.fHealthPercent <= 10.0f) ++fired;
        } else if (0.0f <= event.fHealthPercent && event.fHealthPercent <= 10.0f) {
            ++fired;
        }
        return true;
    }
    int fired = 0;

private:
    bool mByDamager;
    CGameObject* mpDamager;
};

void BM_DamagePlainBaseline(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    std::vector<std::unique_ptr<CPlainDamageSink>> sinks;
    std::vector<CCraft*>& crafts = mission.Crafts();
    for (int c = 0; c < kDamageConditions; ++c) {
        CCraft* watched = crafts[10 + c % (kCrafts - 10)];
        sinks.push_back(std::make_unique<CPlainDamageSink>(c % 2 != 0, crafts[10 + (c + 1) % (kCrafts - 10)]));
        watched->GetDamageEventSource().AddSink(sinks.back().get());
    }
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        Hits(mission);
        ++frames;
    }
    ReportAllocations(state, before, frames);
    for (int c = 0; c < kDamageConditions; ++c)
        crafts[10 + c % (kCrafts - 10)]->GetDamageEventSource().RemoveSink(sinks[c].get());
}
BENCHMARK(BM_DamagePlainBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

