// The world managers' share of a busy frame over the 20,000-triangle
// terrain of the collision benchmark: 50 crafts with shadows flying over it
// (each asks for the terrain below it first, as its flight model does, so
// the shadow pass meets the cache; that question and the moves are the
// crafts' share and are not timed), two active views, the shadow
// controller's pass, the out-of-world controller over two players moving
// through 8 constraint boxes, the hidden-object manager with 10 entries per
// player through phases 0 and 1 of both panels, two running pad
// vibrations and the running director's update (its cut time set beyond
// the run, so that the frame holds no cut); apart, the frame in which a
// player leaves the area and is bounced back, and the director's shot
// choice over the 50 crafts, in a dogfight (each aiming at its nearest
// other, most of them near enough to be watched) and scattered. The baselines are the bare work under it: the
// shadows' alpha, scale and orientation over plain arrays of caster
// positions, rotations and ground heights, and the inside tests of the same
// points against a plain array of boxes. The "allocations" counter is the heap
// allocations per frame (per choice for the shot choice). Goal: the frame
// within 25 us (0.15% of 16.7 ms) on one core without allocation, a shot
// choice within 20 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "BenchTerrain.h"
#include "actorctrl/Director.h"
#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "collision/CollisionTask.h"
#include "collision/ConstraintBox.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/TaskManager.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/AbsMesh.h"
#include "geometry/Model.h"
#include "god/Actor.h"
#include "motion/ViewManager.h"
#include "script/ScriptEngine.h"
#include "storage/ResourceManager.h"

namespace {

constexpr int kVolumes = 8;
constexpr int kHiddenPerPlayer = 10;
constexpr int kCrafts = 50;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kAltitude = 150.0f;
constexpr float kSpeed = 150.0f;
constexpr float kMargin = 100.0f;
// The shadow controller's default settings.
constexpr float kShadowHeight = 1.0f;
constexpr float kStartAlphaHeight = 2.0f;
constexpr float kEndAlphaHeight = 402.0f;
constexpr float kMinScale = 0.2f;

CGameObject* Make(const char* className, const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName(className, &args));
}

int32_t IgnoreCommand(void*, CValueList&, std::string&, int32_t&) { return 0; }

struct SWorld {
    C3DEngine* engine = nullptr;
    COutOfWorldCtrl* bounds = nullptr;
    CHiddenObjectManager* hidden = nullptr;
    CForceFeedbackCtrl* pads[2] = {nullptr, nullptr};
    CActor* players[2] = {nullptr, nullptr};
    CShadowCtrl* shadows = nullptr;
    CDirector* director = nullptr;
    std::vector<CCraft*> crafts;
    benchterrain::SFlight flight{kCrafts, kAltitude, kSpeed, kMargin};
    CCollisionTask collision;
    CResourceManager resources{0};
    CTaskManager tasks;
    CScriptEngine script;
    CViewManager views;
    CRandom random{7};

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CClassManager* classes = GetClassManager();
        engine = new C3DEngine;
        classes->RegisterObject("3DEngine", static_cast<CAbs3DEngine*>(engine));
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        for (int i = 0; i < kVolumes; ++i) {
            auto* box = dynamic_cast<CActor*>(Make("CConstraintBox", "zone" + std::to_string(i)));
            box->SetPosition(CVector3(200.0f * static_cast<float>(i), 0, 0));
            for (const char* bound : {"minx", "miny", "minz"}) box->SetProperty(bound, CValue(-100.0f));
            for (const char* bound : {"maxx", "maxy", "maxz"}) box->SetProperty(bound, CValue(100.0f));
        }
        for (uint32_t p = 0; p < 2; ++p) {
            players[p] = MakeActor("pilot" + std::to_string(p));
            database->SetPlayer(players[p], p);
        }
        hidden = dynamic_cast<CHiddenObjectManager*>(Make("CHiddenObjectManager", "_hiddenobjectmgr"));
        for (int i = 0; i < 2 * kHiddenPerPlayer; ++i) {
            CActor* actor = MakeActor("effect" + std::to_string(i));
            if (i % 2) hidden->HideObjectFromPlayer2(actor);
            else hidden->HideObjectFromPlayer1(actor);
        }
        bounds = dynamic_cast<COutOfWorldCtrl*>(Make("COutOfWorldCtrl", "_oow"));
        for (uint32_t p = 0; p < 2; ++p) {
            pads[p] = dynamic_cast<CForceFeedbackCtrl*>(Make("CForceFeedbackCtrl", "_ffeedbackctrl" + std::to_string(p)));
            pads[p]->SetControllerNum(p);
        }
        MakeTerrain(database);
        MakeShadowedCrafts(database);
        MakeDirector();
    }
    CActor* MakeActor(const std::string& name)
    {
        auto* actor = dynamic_cast<CActor*>(Make("CActor", name));
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        return actor;
    }
    void MakeTerrain(CAbsGameObjectDB* database)
    {
        collision.SetWorldBounds(0.0f, 0.0f, -1000.0f, benchterrain::kExtent, benchterrain::kExtent, 1000.0f);
        GetClassManager()->RegisterObject("CollisionTask", &collision);
        database->AddLifecycleSink(CActor::kClassID, &collision);
        // The terrain stays for the whole run.
        benchterrain::MakeRegisteredTerrain(collision);
        // Two active views over the terrain, looking along it.
        for (uint32_t panel = 0; panel < 2; ++panel) {
            auto* camera = new CCameraNode;
            camera->SetLocalPosition(2500.0f + 5000.0f * static_cast<float>(panel), 0.0f, 400.0f);
            engine->SetViewportCamera(camera, panel);
        }
    }
    // The shadow model, and the crafts that cast it.
    void MakeShadowedCrafts(CAbsGameObjectDB* database)
    {
        GetClassManager()->RegisterObject("ResMgr", &resources);
        auto* model = new CModel(CModel::kResTypePackedModel);
        model->SetName("blob.pmdl");
        model->SetRoot(benchterrain::MakeBox(5.0f));
        resources.AddResource(model);
        shadows = dynamic_cast<CShadowCtrl*>(Make("CShadowCtrl", "_ShadowCtrl"));
        shadows->RaiseActivation();
        database->AddLifecycleSink(CCraft::kClassID, shadows);
        for (int i = 0; i < kCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(benchterrain::MakeBox(5.0f));
            craft->SetName("craft" + std::to_string(i));
            craft->SetAffiliation(i % 2 ? kAffiliationFriendly : kAffiliationHostile);
            craft->SetProperty("shadowmodel", CValue("blob.pmdl"));
            database->AddObject(craft, nullptr);
            craft->SetPosition(flight.positions[i]);
            craft->SetVelocity(flight.velocities[i]);
            crafts.push_back(craft);
        }
        AimCrafts(true);
        collision.Execute(kFrameMs, kFrameMs);
    }
    // The director running, with what its shots need.
    void MakeDirector()
    {
        CClassManager* classes = GetClassManager();
        for (const char* command : {"ctrl+", "ctrl-", "cam"}) script.RegisterCommand(command, "", nullptr, &IgnoreCommand);
        classes->RegisterObject("ScriptEngine", &script);
        classes->RegisterObject("TaskMgr", &tasks);
        classes->RegisterObject("ViewMgr", &views);
        classes->RegisterObject("Random", &random);
        Make("CMovingOrbitCtrl", "_orbitspin");
        MakeActor("_fbmark");
        director = dynamic_cast<CDirector*>(Make("CDirector", "_director"));
        director->RaiseActivation();
        director->Activate(CValueList());
    }
    // In a dogfight each craft aims at its nearest other, so that most are
    // close enough to their targets for the director to watch; scattered,
    // each aims at the next of the list, mostly too far away.
    void AimCrafts(bool dogfight)
    {
        for (int i = 0; i < kCrafts; ++i) {
            int chosen = (i + 1) % kCrafts;
            if (dogfight)
                for (int j = 0; j < kCrafts; ++j)
                    if (j != i && (flight.positions[j] - flight.positions[i]).LengthSquared() <
                                      (flight.positions[chosen] - flight.positions[i]).LengthSquared())
                        chosen = j;
            crafts[i]->SetTarget(crafts[chosen]);
        }
    }
    // The crafts' own share of a frame: the moves and the terrain below.
    void FlyCrafts()
    {
        flight.Move(kFrameMs / 1000.0f);
        float height = 0.0f;
        CVector3 normal;
        for (int i = 0; i < kCrafts; ++i) {
            crafts[i]->SetPosition(flight.positions[i]);
            crafts[i]->GetTerrainBelow(height, normal);
        }
    }
};

SWorld& World()
{
    static SWorld* world = new SWorld();
    return *world;
}

void ManagersFrame(benchmark::State& state, bool bounce)
{
    SWorld& world = World();
    CValueList amplitude;
    amplitude.Add(CValue(1.0f));
    world.director->SetProperty("cuttime", CValue(1e12f));
    uint64_t frames = 0;
    const auto frame = [&] {
        // Player 0 roams inside the boxes; player 1 stays in the last one,
        // or steps out of it and is bounced back.
        const float t = static_cast<float>(frames % 1400);
        world.players[0]->SetPosition(CVector3(t, 10, 0));
        world.players[0]->SetVelocity(CVector3(60, 0, 0));
        world.players[1]->SetPosition(CVector3(bounce ? 1550.0f : 1450.0f, 0, 0));
        world.players[1]->SetVelocity(CVector3(60, 0, 0));
        world.bounds->Update(kFrameMs, kFrameMs);
        world.shadows->Update(kFrameMs, kFrameMs);
        for (uint32_t panel = 0; panel < 2; ++panel) {
            CPanelDrawEvent event;
            event.panel = panel;
            event.phase = kPanelDrawBefore;
            world.hidden->HandleEvent(event, nullptr);
            event.phase = kPanelDrawAfter;
            world.hidden->HandleEvent(event, nullptr);
        }
        for (CForceFeedbackCtrl* pad : world.pads) {
            if (!pad->IsVibrating()) pad->SetAmplitude(amplitude);
            pad->Update(kFrameMs, kFrameMs);
        }
        world.director->Update(kFrameMs, kFrameMs);
        ++frames;
    };
    world.FlyCrafts();
    TimeFrameBatches(state, kFramesPerBatch, gAllocations, frame, [&] { world.FlyCrafts(); });
    int shown = 0;
    for (const auto& shadow : world.shadows->GetShadows()) shown += !shadow->mpNode->IsHidden();
    state.counters["shadows shown"] = shown;
}
void BM_ManagersFrame(benchmark::State& state) { ManagersFrame(state, false); }
BENCHMARK(BM_ManagersFrame)->UseManualTime()->MinTime(kBatchMinSeconds)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);
void BM_ManagersFrameWithABounce(benchmark::State& state) { ManagersFrame(state, true); }
BENCHMARK(BM_ManagersFrameWithABounce)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// Arg 1: the crafts in a dogfight; arg 0: scattered.
void BM_DirectorShotChoice(benchmark::State& state)
{
    SWorld& world = World();
    world.AimCrafts(state.range(0) != 0);
    TimeFrameBatches(state, kFramesPerBatch, gAllocations, [&] { world.director->ChooseShot(); }, [] {});
}
BENCHMARK(BM_DirectorShotChoice)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The bare shadow work of a frame over plain arrays: place, alpha, scale
// and orientation of every caster's shadow (which casters a view sees is
// left out: every one is laid down).
struct SCaster {
    CVector3 position;
    CVector3 rows[2];
    float ground;
    CVector3 normal;
};
struct SLaidShadow {
    CVector3 place;
    uint8_t alpha;
    float scale[2];
    CVector3 turn[3];
};

float ProjectedLength(const CVector3& v, const CVector3& n) { return (v - n * CVector3::Dot(v, n)).Length(); }

void BM_BaselineShadows(benchmark::State& state)
{
    SWorld& world = World();
    std::vector<SCaster> casters(kCrafts);
    std::vector<SLaidShadow> laid(kCrafts);
    for (int i = 0; i < kCrafts; ++i) {
        CVector3 normal;
        float ground = 0.0f;
        world.crafts[i]->GetTerrainBelow(ground, normal);
        const CMatrix3 rotation = *GetNodeWorldOrientation(world.crafts[i]->GetNode());
        casters[i] = {CVector3::FromArray(GetNodeWorldPosition(world.crafts[i]->GetNode())),
                      {rotation.GetRow(0), rotation.GetRow(1)}, ground, normal};
    }
    const float slope = 1.0f / (kEndAlphaHeight - kStartAlphaHeight);
    const auto frame = [&] {
        for (int i = 0; i < kCrafts; ++i) {
            const SCaster& c = casters[i];
            SLaidShadow& out = laid[i];
            const float h = c.position.z - c.ground;
            const int alpha = h > kStartAlphaHeight ? static_cast<int>(255.0f * (1.0f - slope * (h - kStartAlphaHeight))) : 255;
            out.alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
            out.scale[0] = std::max(ProjectedLength(c.rows[0], c.normal), kMinScale);
            out.scale[1] = std::max(ProjectedLength(c.rows[1], c.normal), kMinScale);
            CVector3 along = c.rows[1] - c.normal * CVector3::Dot(c.rows[1], c.normal);
            along.Normalize();
            out.turn[0] = CVector3::Cross(along, c.normal);
            out.turn[1] = along;
            out.turn[2] = c.normal;
            out.place = CVector3(c.position.x, c.position.y, c.ground + kShadowHeight);
        }
        benchmark::DoNotOptimize(laid.data());
    };
    TimeFrameBatches(state, kFramesPerBatch, nullptr, frame, [] {});
}
BENCHMARK(BM_BaselineShadows)->UseManualTime()->MinTime(kBatchMinSeconds)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

struct SBox {
    float min[3];
    float max[3];
};

void BM_BaselineInsideTests(benchmark::State& state)
{
    std::vector<SBox> boxes;
    for (int i = 0; i < kVolumes; ++i)
        boxes.push_back({{200.0f * static_cast<float>(i) - 100.0f, -100, -100},
                         {200.0f * static_cast<float>(i) + 100.0f, 100, 100}});
    uint64_t frames = 0;
    for (auto _ : state) {
        const float points[2][3] = {{static_cast<float>(frames % 1400), 10, 0}, {1450.0f, 0, 0}};
        int inside = 0;
        for (const auto& p : points)
            for (const SBox& box : boxes)
                if (p[0] > box.min[0] && p[0] <= box.max[0] && p[1] > box.min[1] && p[1] <= box.max[1] &&
                    p[2] > box.min[2] && p[2] <= box.max[2]) {
                    ++inside;
                    break;
                }
        benchmark::DoNotOptimize(inside);
        ++frames;
    }
}
BENCHMARK(BM_BaselineInsideTests)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

}  // namespace

