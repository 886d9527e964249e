// The world managers' share of a busy frame, as far as they are built: the
// out-of-world controller over two players moving through 8 constraint
// boxes, the hidden-object manager with 10 entries per player through
// phases 0 and 1 of both panels, and two running pad vibrations; apart, the
// frame in which a player leaves the area and is bounced back. The
// baseline is the bare work under it: the inside tests of the same points
// against a plain array of boxes. The "allocs" counter is the heap
// allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "collision/ConstraintBox.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/Actor.h"

namespace {

constexpr int kVolumes = 8;
constexpr int kHiddenPerPlayer = 10;

CGameObject* Make(const char* className, const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName(className, &args));
}

struct SWorld {
    C3DEngine* engine = nullptr;
    COutOfWorldCtrl* bounds = nullptr;
    CHiddenObjectManager* hidden = nullptr;
    CForceFeedbackCtrl* pads[2] = {nullptr, nullptr};
    CActor* players[2] = {nullptr, nullptr};

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        engine = new C3DEngine;
        GetClassManager()->RegisterObject("3DEngine", static_cast<CAbs3DEngine*>(engine));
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
    }
    CActor* MakeActor(const std::string& name)
    {
        auto* actor = dynamic_cast<CActor*>(Make("CActor", name));
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        return actor;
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
    uint64_t frames = 0;
    const uint64_t allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        // Player 0 roams inside the boxes; player 1 stays in the last one,
        // or steps out of it and is bounced back.
        const float t = static_cast<float>(frames % 1400);
        world.players[0]->SetPosition(CVector3(t, 10, 0));
        world.players[0]->SetVelocity(CVector3(60, 0, 0));
        world.players[1]->SetPosition(CVector3(bounce ? 1550.0f : 1450.0f, 0, 0));
        world.players[1]->SetVelocity(CVector3(60, 0, 0));
        world.bounds->Update(16.7f, 16.7f);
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
            pad->Update(16.7f, 16.7f);
        }
        ++frames;
    }
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - allocationsBefore) / static_cast<double>(frames ? frames : 1));
}
void BM_ManagersFrame(benchmark::State& state) { ManagersFrame(state, false); }
BENCHMARK(BM_ManagersFrame)->Repetitions(3)->ComputeStatistics("min", MinOf);
void BM_ManagersFrameWithABounce(benchmark::State& state) { ManagersFrame(state, true); }
BENCHMARK(BM_ManagersFrameWithABounce)->Repetitions(3)->ComputeStatistics("min", MinOf);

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
BENCHMARK(BM_BaselineInsideTests)->Repetitions(3)->ComputeStatistics("min", MinOf);

}  // namespace

