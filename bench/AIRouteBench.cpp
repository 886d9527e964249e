// The AI of crafts flying routes among obstacles: 50 AI crafts on the AI
// pitch-yaw model, each brain a follow-route thinker over a loop of five
// waypoints of its own, with four meta-behaviours (a waypoint-avoid rule
// over ten spheres shared by all, a flight floor, the terrain climb over
// the benchmarks' terrain and the terrain-avoid rule against 20 avoid
// boxes, the crafts avoiding air boxes), and five more crafts on
// waypoint-plane routes of five planes; the stick, wings-level and
// throttle movers. One iteration is a 16.7 ms frame: the AI task's
// Execute. The crafts fly on towards their desired points outside the
// timing, as the flight models and the collision pass before the AI would.
// Beside it, the baseline writes the same route, sphere, floor, terrain and
// box arithmetic out directly over the same crafts and objects (the same
// node reads, GetTerrainBelow, the box test and the one-in-three schedule),
// writes the same desired points into the same brain states, then makes
// the same CBrain::ApplyMovers calls.
// Goal: within 2x the baseline, and no allocation in a steady frame (the
// detour search reuses its two arrays).
//
// As in AIMoverBench, a batch of kBatch frames runs between two clock
// reads, and the moves, timed alone right after, are taken off.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "BenchTerrain.h"
#include "FrameBatches.h"
#include "ai/AISupport.h"
#include "ai/AITask.h"
#include "ai/AvoidBox.h"
#include "ai/AvoidZMetabehavior.h"
#include "ai/Brain.h"
#include "ai/FollowRoute.h"
#include "ai/FollowWPPlanes.h"
#include "ai/StickMover.h"
#include "ai/TerrainAvoidMetaBehavior.h"
#include "ai/TerrainMetaBehavior2.h"
#include "ai/ThrottleMover.h"
#include "ai/Waypoint.h"
#include "ai/WaypointAvoidMetaBehavior.h"
#include "ai/WaypointPlane.h"
#include "ai/ZUpMover.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "script/scene/Scene.h"
#include "support/AIManagerWorld.h"
#include "support/AITestObjects.h"

namespace {

constexpr int kRouteCrafts = 50;
constexpr int kPlaneCrafts = 5;
constexpr int kCrafts = kRouteCrafts + kPlaneCrafts;
constexpr int kRouteLength = 5;
constexpr int kSpheres = 10;
constexpr int kBoxes = 20;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
constexpr float kSpeed = 120.0f;
constexpr float kAltitude = 150.0f;
constexpr float kClimbAltitude = 100.0f;
constexpr float kFloor = 60.0f;
constexpr float kRouteWeight = 15.0f;

// Craft i starts in a grid over the middle of the terrain; its route is a
// ring of waypoints round its start.
CVector3 StartOf(int i)
{
    return CVector3(2000.0f + float(i % 10) * 700.0f, 2000.0f + float(i / 10) * 700.0f, kAltitude);
}
CVector3 RoutePoint(int i, int k)
{
    const float a = 6.2831853f * float(k) / kRouteLength + float(i);
    return StartOf(i) + CVector3(300.0f * std::cos(a), 300.0f * std::sin(a), 20.0f * float(k % 2));
}
// The shared obstacles: spheres and boxes strewn over the crafts' grid.
CVector3 SphereAt(int k) { return CVector3(2300.0f + float(k) * 650.0f, 2100.0f + float(k % 5) * 900.0f, kAltitude); }
CVector3 BoxAt(int k) { return CVector3(2100.0f + float(k % 10) * 700.0f, 2350.0f + float(k / 10) * 2100.0f, kAltitude); }

class CRouteWorld {
public:
    CRouteWorld()
    {
        SetLogEcho(0);
        EnlistAITestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        managers = std::make_unique<CAIManagerWorld>(95);
        collision.SetWorldBounds(0.0f, 0.0f, -1000.0f, benchterrain::kExtent, benchterrain::kExtent, 1000.0f);
        GetClassManager()->RegisterObject("CollisionTask", &collision);
        terrain = benchterrain::MakeRegisteredTerrain(collision);
        scene.SetTerrainFlag(true);
        GetClassManager()->RegisterObject("Scene", &scene);

        std::vector<std::string> sphereNames;
        for (int k = 0; k < kSpheres; ++k) {
            sphereNames.push_back("obstacle" + std::to_string(k));
            spheres.push_back(Place<CWaypoint>("CWaypoint", sphereNames.back(), SphereAt(k)));
        }
        for (int k = 0; k < kBoxes; ++k) {
            auto* box = Place<CAvoidBox>("CAvoidBox", "box" + std::to_string(k), BoxAt(k));
            for (const char* bound : {"maxx", "maxy", "maxz"}) box->SetProperty(bound, CValue(60.0f));
            for (const char* bound : {"minx", "miny", "minz"}) box->SetProperty(bound, CValue(-60.0f));
            boxes.push_back(box);
        }
        for (int i = 0; i < kCrafts; ++i) AddCraft(i, sphereNames);
        for (CBrain* brain : brains) Task().RegisterBrain(brain->GetFullName(), true);
    }

    // The crafts fly on towards their desired points, level at their
    // speed, with their nodes brought up to date as the collision pass
    // would.
    void Move()
    {
        for (CBrain* brain : brains) {
            CCraft* craft = brain->GetBrainState().mpCraft;
            const CVector3 position = GetWorldPosition(craft);
            CVector3 d = brain->GetBrainState().mDesiredPoint - position;
            const float length = d.Length();
            if (!(length > 1e-3f)) continue;
            d = d * (kSpeed / length);
            craft->SetVelocity(d);
            craft->SetPosition(position + d * kFrameSeconds);
            GetNodeWorldPosition(craft->GetNode());
        }
    }
    void Frame() { Task().Execute(kFrameMs, kFrameMs); }
    CAITask& Task() { return *managers->task; }

    // What the baseline keeps per craft: the route as sphere pointers or
    // planes, its place, the craft's previous position, its detour slot.
    struct SRecord {
        CBrain* brain = nullptr;
        CCraft* craft = nullptr;
        std::vector<CProceduralSphere*> route;
        std::vector<CProceduralPlane*> planes;
        size_t next = 0;
        CProceduralSphere* current = nullptr;
        CProceduralPlane* plane = nullptr;
        CVector3 previous;
        uint8_t slot = 0;
        uint8_t counter = 0;
        CVector3 detour, detourStart;
        bool detouring = false;
    };
    std::vector<SRecord> records;
    std::vector<CBrain*> brains;
    std::vector<CProceduralSphere*> spheres;
    std::vector<CAvoidBox*> boxes;

private:
    template <class T>
    T* Place(const char* className, const std::string& name, const CVector3& at)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        object->SetPosition(at);
        GetNodeWorldPosition(object->GetNode());
        return object;
    }

    void AddCraft(int i, const std::vector<std::string>& sphereNames)
    {
        const std::string name = "ai" + std::to_string(i);
        CCraft* craft = managers->Craft(name, kAffiliationHostile, StartOf(i));
        craft->GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, 5.0f);
        craft->SetProperty("airavoider", CValue(true));
        craft->SetVelocity(CVector3(0.0f, kSpeed, 0.0f));
        CBrain* brain = managers->Brain(craft, "CFlightModelPYAICtrl");
        SRecord record;
        record.brain = brain;
        record.craft = craft;
        std::vector<std::string> route;
        for (int k = 0; k < kRouteLength; ++k) {
            route.push_back(name + "wp" + std::to_string(k));
            if (i < kRouteCrafts) {
                record.route.push_back(Place<CWaypoint>("CWaypoint", route.back(), RoutePoint(i, k)));
            } else {
                auto* plane = Place<CWaypointPlane>("CWaypointPlane", route.back(), RoutePoint(i, k));
                plane->SetProperty("infinite", CValue(true));
                record.planes.push_back(plane);
            }
        }
        if (i < kRouteCrafts) {
            auto* follow = MakeAIObject<CFollowRoute>("route", brain);
            follow->SetRoute(route);
            follow->SetLoop(true);
            brain->AddThinker(follow);
        } else {
            auto* follow = MakeAIObject<CFollowWPPlanes>("planes", brain);
            follow->SetRoute(route);
            brain->AddThinker(follow);
        }
        auto* avoid = new CWaypointAvoidMetaBehavior();
        for (const std::string& sphere : sphereNames) avoid->AddWaypoint(sphere);
        brain->AddMetaBehavior(avoid);
        brain->AddMetaBehavior(new CAvoidZMetabehavior(kFloor, true));
        auto* climb = new CTerrainMetaBehavior2();
        climb->SetMinAltitude(kClimbAltitude);
        brain->AddMetaBehavior(climb);
        auto* boxRule = new CTerrainAvoidMetaBehavior();
        record.slot = boxRule->GetFrameSlot();
        brain->AddMetaBehavior(boxRule);
        brain->AddMover(new CStickMover());
        brain->AddMover(new CZUpMover());
        brain->AddMover(new CThrottleMover());
        record.previous = StartOf(i);
        brains.push_back(brain);
        records.push_back(std::move(record));
    }

    std::unique_ptr<CAIManagerWorld> managers;
    CCollisionTask collision;
    CWorldNode* terrain = nullptr;
    CScene scene;
};

CRouteWorld& World()
{
    // Built once and kept: the benchmark program ends without tearing down.
    static CRouteWorld& world = *new CRouteWorld();
    return world;
}

void BM_AIRouteFrame(benchmark::State& state)
{
    CRouteWorld& world = World();
    world.Frame();  // the first frame enters and binds what it needs
    world.Move();
    TimeFrameBatches(state, kBatch, gAllocations, [&world] { world.Frame(); }, [&world] { world.Move(); });
}
BENCHMARK(BM_AIRouteFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// --- The baseline ---

// The point the route steers through: the centre, or straight on while
// the nose already passes within the radius.
CVector3 SteerPoint(const CVector3& position, const CVector3& forward, const CVector3& centre, float radius)
{
    const CVector3 d = centre - position;
    const float along = CVector3::Dot(forward, d);
    if (along < 0.0f) return centre;
    return d.LengthSquared() - along * along < radius * radius ? position + forward * 100.0f : centre;
}

bool SphereRoot(const CVector3& a, const CVector3& d, const CVector3& centre, float radius, float& t)
{
    const CVector3 m = a - centre;
    const float qa = d.LengthSquared();
    const float qb = 2.0f * CVector3::Dot(d, m);
    const float qc = m.LengthSquared() - radius * radius;
    const float discriminant = qb * qb - 4.0f * qa * qc;
    if (discriminant < 0.0f || qa == 0.0f) return false;
    const float root = std::sqrt(discriminant);
    const float smaller = (-qb - root) / (2.0f * qa);
    const float larger = (-qb + root) / (2.0f * qa);
    t = smaller >= 0.0f && smaller <= 1.0f ? smaller : larger;
    return t >= 0.0f && t <= 1.0f;
}

CVector3 Climb(const CVector3& position, const CMatrix3& axes)
{
    return position + axes.GetRow(1) + CAvoidZMetabehavior::ClimbOffset(axes.GetRow(2));
}

void BaselineCraft(CRouteWorld& world, CRouteWorld::SRecord& r)
{
    CCraft* craft = r.craft;
    CBrainState& state = r.brain->GetBrainState();
    const CVector3 position = GetWorldPosition(craft);
    const CMatrix3& axes = GetWorldAxes(craft);
    const CVector3 forward = axes.GetRow(1);
    CVector3 goal = state.mDesiredPoint;
    // The route.
    if (r.planes.empty()) {
        if (r.current) {
            const CVector3 d = position - GetWorldPosition(r.current);
            const float radius = r.current->GetRadius();
            if (d.LengthSquared() <= radius * radius) r.current = nullptr;
        }
        if (!r.current) {
            if (r.next >= r.route.size()) r.next = 0;
            r.current = r.route[r.next++];
        }
        const CVector3 point = SteerPoint(position, forward, GetWorldPosition(r.current), 0.5f * r.current->GetRadius());
        CVector3 d = point - position;
        const float lengthSquared = d.LengthSquared();
        if (!(lengthSquared < 1e-6f)) d = d * (1.0f / std::sqrt(lengthSquared));
        goal = position + d * kRouteWeight;
    } else {
        if (r.plane && r.plane->IsCrossedBySegment(r.previous, position)) r.plane = nullptr;
        r.previous = position;
        if (!r.plane && r.next < r.planes.size()) r.plane = r.planes[r.next++];
        if (r.plane) {
            const CVector3 point = SteerPoint(position, forward, GetWorldPosition(r.plane),
                                              std::min(r.plane->GetWidth(), r.plane->GetHeight()));
            CVector3 d = point - position;
            const float lengthSquared = d.LengthSquared();
            if (!(lengthSquared < 1e-6f)) d = d * (1.0f / std::sqrt(lengthSquared));
            goal = position + d * kRouteWeight;
        }
    }
    // The spheres: the nearest by clearance, the path over a second.
    const CVector3& velocity = craft->GetVelocity();
    if (velocity.LengthSquared() > 1e-6f) {
        CProceduralSphere* nearest = nullptr;
        CVector3 centre;
        float best = 0.0f;
        for (CProceduralSphere* sphere : world.spheres) {
            const CVector3 c = GetWorldPosition(sphere);
            const float clearance = (c - position).LengthSquared() - sphere->GetRadius() * sphere->GetRadius();
            if (!nearest || clearance < best) {
                nearest = sphere;
                centre = c;
                best = clearance;
            }
        }
        const float radius = nearest->GetRadius();
        const CVector3 f = position + velocity;
        float t = 0.0f;
        if (best <= 0.0f) {
            goal = position * 2.0f - centre;
        } else if (SphereRoot(position, f - position, centre, radius, t)) {
            const CVector3 entry = position + (f - position) * t;
            float s = 0.0f;
            const CVector3 exit = SphereRoot(f, position - f, centre, radius, s) ? f + (position - f) * s : entry;
            const CVector3 middle = (entry + exit) * 0.5f;
            CVector3 direction = (centre - middle).LengthSquared() < radius * radius / 64.0f ? axes.GetRow(2) : f - centre;
            const float length = direction.Length();
            if (length > 0.0f) direction = direction * (1.0f / length);
            goal = centre + direction * (1.5f * radius);
        }
    }
    // The floor.
    if (goal.z <= kFloor) {
        goal = Climb(position, axes);
        if (goal.z < position.z) goal.z = position.z + 1.0f;
    }
    // The terrain.
    float height = 0.0f;
    CVector3 normal;
    if (craft->GetTerrainBelow(height, normal) != 0 && position.z - height < kClimbAltitude) goal = Climb(position, axes);
    // The boxes, one frame in three.
    if (++r.counter >= CTerrainAvoidMetaBehavior::kSlots) r.counter = 0;
    bool detoured = false;
    if (r.detouring) {
        const float reach = craft->GetBoundingRadius();
        if ((position - r.detour).LengthSquared() > reach * reach &&
            CVector3::Dot(r.detour - r.detourStart, r.detour - position) >= 0.0f) {
            goal = r.detour;
            detoured = true;
        } else {
            r.detouring = false;
        }
    }
    if (!detoured && r.counter == r.slot) {
        CVector3 heading = velocity;
        const CVector3 toGoal = goal - position;
        const float length = toGoal.Length();
        if (length > 0.0f) heading = toGoal * (velocity.Length() / length);
        const CVector3 end = position + heading * craft->GetAvoidLookAheadTime();
        const float clearance = 2.0f * craft->GetBoundingRadius();
        float nearestSquared = 0.0f;
        for (CAvoidBox* box : world.boxes) {
            CVector3 hit, detour;
            if (!box->IsAirAvoid() || !world.Task().TestAvoidBox(box, position, end, hit, false, detour, clearance))
                continue;
            const float squared = (hit - position).LengthSquared();
            if (!r.detouring || squared < nearestSquared) {
                nearestSquared = squared;
                r.detour = detour;
                r.detouring = true;
            }
        }
        if (r.detouring) {
            goal = r.detour;
            r.detourStart = position;
        }
    }
    state.mDesiredPoint = goal;
}

void BM_AIRouteFrameBaseline(benchmark::State& state)
{
    CRouteWorld& world = World();
    const auto frame = [&world] {
        for (CRouteWorld::SRecord& record : world.records) BaselineCraft(world, record);
        for (CBrain* brain : world.brains) brain->ApplyMovers(kFrameSeconds);
    };
    frame();
    world.Move();
    TimeFrameBatches(state, kBatch, gAllocations, frame, [&world] { world.Move(); });
}
BENCHMARK(BM_AIRouteFrameBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
