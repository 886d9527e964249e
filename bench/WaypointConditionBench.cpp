// The mission conditions on waypoints, planes and collisions, in a mission
// of fifty crafts registered in the database and moved through their scene
// nodes every frame (bench/CraftMission.h); nothing fires:
// - polled: 30 running "onwaypointreached" and "ononereacheswaypoint"
//   conditions (in turn; the latter with five crafts each) over ten
//   waypoints, and 10 "onbluetored" conditions with five targets each over
//   five planes, polled by the mission manager's frame
//   (CMissionMgrTask::Execute). The crafts circle at z = 0, the waypoints
//   sit 500 units up and the planes 200 units up facing +z. The baseline
//   walks the same pointers in plain arrays, reads the same world positions
//   through the same node refresh (CActor::GetPosition) and makes the same
//   ContainsPoint and CrossedToPositiveSide calls with the same inside flags
//   and previous positions.
// - hits: 200 hits a frame through CDamageable::TakeDamage on crafts
//   watched by 60 "oncraftcollision" (each naming a damager that never
//   hits), "onprojectilecollision" and "onterraincollision" conditions.
//   The baseline sends the same hits through the same sources to plain
//   sinks that make the same tests.
// Goal: each within 1.5x of its baseline, no allocation per frame
// ("allocs_per_frame"). One iteration is one frame; run pinned to one core
// with the sides interleaved, and read the CPU column:
//   taskset -c 2 build/bench/bench_WaypointConditionBench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "CraftMission.h"
#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "craft/Craft.h"
#include "god/GameObjectClass.h"
#include "mission/CollisionConditions.h"
#include "mission/MissionMgrTask.h"
#include "mission/WaypointConditions.h"

namespace {

constexpr int kCrafts = CCraftMission::kCrafts;
constexpr int kWaypointConditions = 30;
constexpr int kPlaneConditions = 10;
constexpr int kPerCondition = 5;
constexpr int kWaypoints = 10;
constexpr int kPlanes = 5;
constexpr int kCollisionConditions = 60;
constexpr int kHits = 200;

std::string CraftName(int i) { return CCraftMission::CraftName(i); }
std::string WaypointName(int i) { return "wp" + std::to_string(i); }
std::string PlaneName(int i) { return "gate" + std::to_string(i); }

// Hull enough for every hit of a run.
void PrepareCraft(CCraft& craft)
{
    craft.SetHullMaxHitPoints(1.0e9f);
    craft.SetHullHitPoints(1.0e9f);
}

// Every craft along its own circle round the origin, between 100 and 150
// units out, at z = 0: below every waypoint and plane.
void MoveCrafts(std::vector<CCraft*>& crafts, float phase)
{
    for (int i = 0; i < kCrafts; ++i) {
        const float radius = 100.0f + float(i);
        const float angle = phase + float(i);
        crafts[i]->SetPosition(CVector3(radius * std::cos(angle), radius * std::sin(angle), 0.0f));
    }
}

// Ten waypoints of radius 20, 500 units up; five planes of 100 by 100,
// 200 units up, facing +z.
struct SMarkers {
    std::vector<CWaypoint*> waypoints;
    std::vector<CWaypointPlane*> planes;
    SMarkers()
    {
        for (int i = 0; i < kWaypoints; ++i) {
            CGOBCreateArgs args(WaypointName(i));
            auto* waypoint = dynamic_cast<CWaypoint*>(GetClassManager()->CreateObjectByName("CWaypoint", &args));
            waypoint->SetPosition(CVector3(float(i) * 30.0f, 0.0f, 500.0f));
            waypoint->SetProperty("radius", CValue(20.0f));
            waypoints.push_back(waypoint);
        }
        for (int i = 0; i < kPlanes; ++i) {
            CGOBCreateArgs args(PlaneName(i));
            auto* plane = dynamic_cast<CWaypointPlane*>(GetClassManager()->CreateObjectByName("CWaypointPlane", &args));
            plane->SetPosition(CVector3(float(i) * 30.0f, 0.0f, 200.0f));
            planes.push_back(plane);
        }
    }
};

// The crafts of condition c's entries.
int Member(int c, int k) { return (kPerCondition * c + k) % kCrafts; }

bool Ready(benchmark::State& state, bool ok, const char* error)
{
    if (!ok) state.SkipWithError(error);
    return ok;
}

void BM_WaypointConditionsFrame(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    SMarkers markers;
    if (!Ready(state, markers.waypoints[0] && markers.planes[0], "no waypoint or plane was made")) return;
    size_t bound = 0;  // entries of the one-reaches and plane conditions
    std::vector<COnOneReachesWaypoint*> ones;
    std::vector<COnPlaneTraversed*> planes;
    for (int c = 0; c < kWaypointConditions; ++c) {
        if (c % 2) {
            auto* condition = new COnOneReachesWaypoint;
            ones.push_back(condition);
            condition->SetName("one" + std::to_string(c));
            condition->SetWaypoint(WaypointName(c % kWaypoints));
            for (int k = 0; k < kPerCondition; ++k) condition->AddCraft(CraftName(Member(c, k)));
            mission.Manager().ActivateCondition(condition, 1);
        } else {
            auto* condition = new COnWaypointReached;
            condition->SetName("reached" + std::to_string(c));
            condition->SetWaypoint(WaypointName(c % kWaypoints));
            condition->SetTarget(CraftName(c % kCrafts));
            mission.Manager().ActivateCondition(condition, 1);
        }
    }
    for (int c = 0; c < kPlaneConditions; ++c) {
        auto* condition = new COnPlaneTraversed;
        planes.push_back(condition);
        condition->SetName("plane" + std::to_string(c));
        condition->SetPlane(PlaneName(c % kPlanes));
        for (int k = 0; k < kPerCondition; ++k) condition->AddTarget(CraftName(Member(c, k)));
        condition->SetDirection(COnPlaneTraversed::kBlueToRed);
        mission.Manager().ActivateCondition(condition, 1);
    }
    for (int i = 0; i < 10; ++i) mission.Frame();
    if (!Ready(state, mission.Manager().GetPolled().size() == size_t(kWaypointConditions + kPlaneConditions),
               "the conditions are not polled"))
        return;
    for (COnOneReachesWaypoint* condition : ones)
        for (const SReachingCraft& entry : condition->GetCrafts()) bound += entry.pBound != nullptr;
    for (COnPlaneTraversed* condition : planes)
        for (const STraversingTarget& entry : condition->GetTargets()) bound += entry.pBound != nullptr;
    if (!Ready(state, bound == size_t(kPerCondition * (kWaypointConditions / 2 + kPlaneConditions)),
               "not every craft entry is bound"))
        return;
    TimeFrames(state, [&] { mission.Frame(); });
}

void BM_WaypointPlainBaseline(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    SMarkers markers;
    struct SReached {
        CActor* target;
        CWaypoint* waypoint;
        bool inside;
    };
    struct SOneReaches {
        CWaypoint* waypoint;
        CActor* crafts[kPerCondition];
        bool inside[kPerCondition];
    };
    struct SPlane {
        CWaypointPlane* plane;
        CActor* targets[kPerCondition];
        CVector3 previous[kPerCondition];
    };
    std::vector<SReached> reached;
    std::vector<SOneReaches> ones;
    std::vector<SPlane> planes;
    std::vector<CCraft*>& crafts = mission.Crafts();
    for (int c = 0; c < kWaypointConditions; ++c) {
        CWaypoint* waypoint = markers.waypoints[size_t(c % kWaypoints)];
        if (c % 2) {
            SOneReaches one{waypoint, {}, {}};
            for (int k = 0; k < kPerCondition; ++k) one.crafts[k] = crafts[size_t(Member(c, k))];
            ones.push_back(one);
        } else {
            reached.push_back(SReached{crafts[size_t(c % kCrafts)], waypoint, false});
        }
    }
    for (int c = 0; c < kPlaneConditions; ++c) {
        SPlane plane{markers.planes[size_t(c % kPlanes)], {}, {}};
        for (int k = 0; k < kPerCondition; ++k) {
            plane.targets[k] = crafts[size_t(Member(c, k))];
            plane.targets[k]->GetPosition(plane.previous[k]);
        }
        planes.push_back(plane);
    }
    // In the manager's order: the waypoint conditions, then the planes.
    int fired = 0;
    auto frame = [&] {
        mission.Frame();
        size_t r = 0, o = 0;
        for (int c = 0; c < kWaypointConditions; ++c) {
            if (c % 2) {
                SOneReaches& one = ones[o++];
                for (int k = 0; k < kPerCondition; ++k) {
                    CVector3 position;
                    one.crafts[k]->GetPosition(position);
                    if (!one.waypoint->ContainsPoint(position)) {
                        one.inside[k] = false;
                    } else if (!one.inside[k]) {
                        one.inside[k] = true;
                        ++fired;
                        break;
                    }
                }
            } else {
                SReached& each = reached[r++];
                CVector3 position;
                each.target->GetPosition(position);
                if (!each.waypoint->ContainsPoint(position)) {
                    each.inside = false;
                } else if (!each.inside) {
                    each.inside = true;
                    ++fired;
                }
            }
        }
        for (SPlane& plane : planes) {
            if (!plane.plane->IsEnabled()) continue;
            for (int k = 0; k < kPerCondition; ++k) {
                CVector3 current;
                plane.targets[k]->GetPosition(current);
                const bool crossed = plane.plane->CrossedToPositiveSide(plane.previous[k], current);
                plane.previous[k] = current;
                if (crossed) {
                    ++fired;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(fired);
    };
    for (int i = 0; i < 10; ++i) frame();
    TimeFrames(state, frame);
    if (fired) state.SkipWithError("a plain condition fired");
}

// The hits of a frame: 200 small craft collisions, each craft of the
// second to fifth ten hit by one of the first ten.
void Hits(CCraftMission& mission)
{
    std::vector<CCraft*>& crafts = mission.Crafts();
    const CVector3 point, direction;
    for (int h = 0; h < kHits; ++h) {
        CCraft* target = crafts[size_t(10 + h % (kCrafts - 10))];
        CCraft* source = crafts[size_t(h % 10)];
        target->TakeDamage(point, kDamageCraft, source, nullptr, direction, 0.001f);
    }
}

// Condition c watches craft 10 + c mod 40: in turn a craft collision
// naming a damager among the last ten (none of which hits), a projectile
// collision and a terrain collision.
int Watched(int c) { return 10 + c % (kCrafts - 10); }
int Damager(int c) { return kCrafts - 10 + c % 10; }

void BM_CollisionConditionsFrame(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    std::vector<CCollisionWatchCondition*> conditions;
    for (int c = 0; c < kCollisionConditions; ++c) {
        CCollisionWatchCondition* made = nullptr;
        if (c % 3 == 0) {
            auto* condition = new COnCraftCollision;
            condition->SetCraft(CraftName(Watched(c)));
            condition->SetDamager(CraftName(Damager(c)));
            made = condition;
        } else if (c % 3 == 1) {
            auto* condition = new COnProjectileCollision;
            condition->SetCraft(CraftName(Watched(c)));
            made = condition;
        } else {
            auto* condition = new COnTerrainCollision;
            condition->SetCraft(CraftName(Watched(c)));
            made = condition;
        }
        made->SetName("collision" + std::to_string(c));
        mission.Manager().ActivateCondition(made, 1);
        conditions.push_back(made);
    }
    for (CCollisionWatchCondition* condition : conditions)
        if (!Ready(state, condition->GetBoundCraft() != nullptr, "a collision condition has no craft")) return;
    TimeFrames(state, [&] { Hits(mission); });
}

// The same tests in plain sinks on the same crafts.
class CPlainCollisionSink : public CDamageEventSink {
public:
    CPlainCollisionSink(int kind, uint32_t damagerNetID) : mKind(kind), mDamagerNetID(damagerNetID) {}
    bool HandleEvent(CDamageEvent& event, CDamageEventSource*) override
    {
        const bool enough = event.fDamage >= 0.0f;
        if (mKind == 0) {
            if (!event.pProjectile && event.pSource && enough && event.pSource->GetNetID() == mDamagerNetID) ++fired;
        } else if (mKind == 1) {
            if (event.pProjectile && event.pSource && enough) ++fired;
        } else if (!event.pProjectile && !event.pSource && enough) {
            ++fired;
        }
        return true;
    }
    int fired = 0;

private:
    int mKind;
    uint32_t mDamagerNetID;
};

void BM_CollisionPlainBaseline(benchmark::State& state)
{
    CCraftMission mission(PrepareCraft, MoveCrafts);
    std::vector<std::unique_ptr<CPlainCollisionSink>> sinks;
    std::vector<CCraft*>& crafts = mission.Crafts();
    for (int c = 0; c < kCollisionConditions; ++c) {
        sinks.push_back(std::make_unique<CPlainCollisionSink>(c % 3, crafts[size_t(Damager(c))]->GetNetID()));
        crafts[size_t(Watched(c))]->GetDamageEventSource().AddSink(sinks.back().get());
    }
    TimeFrames(state, [&] { Hits(mission); });
    for (int c = 0; c < kCollisionConditions; ++c)
        crafts[size_t(Watched(c))]->GetDamageEventSource().RemoveSink(sinks[size_t(c)].get());
}

}  // namespace

// A fifth of a second a repetition (thousands of frames), the least of five.
BENCHMARK(BM_WaypointPlainBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_WaypointConditionsFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_CollisionPlainBaseline)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_CollisionConditionsFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
