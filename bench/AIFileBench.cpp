// A mission's AI load: 50 AI crafts set up from one cached AI file of about
// 60 nodes (a brain with two agents, ten thinkers, fifteen transitions and
// five movers), each through the actor set-up (the filters' walk, the
// flight model, registration and activation). Baselines in the same run:
// the same brain built by constructor and database calls in code, and the
// first read of the file by the AI generator against the plain VRML
// generator reading the same bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/AIVrmlGenerator.h"
#include "ai/AIVrmlParseTree.h"
#include "ai/Agent.h"
#include "ai/Brain.h"
#include "ai/DoNothingThinker.h"
#include "ai/RandomTimeTransition.h"
#include "ai/StickMover.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/WithinRangeCondition.h"
#include "ai/YawMover2D.h"
#include "ai/ZUpMover.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "motion/FlightModelInfo.h"
#include "storage/FilterManager.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "storage/VRMLGenerator.h"

namespace {

constexpr int kCrafts = 50;

// Two agents of five thinkers each; fifteen transitions; five movers.
std::string MakeFile()
{
    std::string text = "brain {\n  firingRange 800\n  thinkers [\n";
    for (const char* agent : {"attack", "patrol"}) {
        text += std::string("    agent { name \"") + agent + "\" thinkers [\n";
        for (int i = 0; i < 5; ++i) text += "      donothing { name \"t" + std::to_string(i) + "\" }\n";
        text += "    ] transitions [\n";
        for (int i = 0; i < 5; ++i)
            text += "      randomtimetransition { fromNode \"t" + std::to_string(i) + "\" toNode \"t" +
                    std::to_string((i + 1) % 5) + "\" centerTime 4 diffTime 1 }\n";
        text += "      simpletransition { fromNode \"any\" toNode \"t0\" }\n    ] }\n";
    }
    text += "  ]\n  transitions [\n"
            "    withinrangecondition { fromNode \"patrol\" toNode \"attack\" farRange 500 }\n"
            "    withoutrangecondition { fromNode \"attack\" toNode \"patrol\" nearRange 800 farRange 900 }\n"
            "    randomtimetransition { fromNode \"attack\" toNode \"patrol\" stackTransition TRUE }\n  ]\n"
            "  movers [ stickmover { rollRate 1047 } zupmover { } yawmover2d { } throttlemover { distance 50 } "
            "triggermover { } ]\n}\n";
    return text;
}

template <class TGenerator>
int32_t ReadInto(TGenerator& generator, CResource& resource, const std::string& text)
{
    CMemoryStore store;
    store.Open();
    store.Write(text.data(), static_cast<uint32_t>(text.size()));
    store.SeekToStart();
    return generator.ReadResource(nullptr, &resource, store, nullptr, 0);
}

// The AI world of a mission: the database, the controllers, the AI task,
// the filter manager and the resource manager holding the AI file and the
// flight-model information.
struct SWorld {
    SWorld()
    {
        static const bool ready = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
        (void)ready;
        CVoskarGOD::CreateGOD();
        db = CAbsGameObjectDB::GetGOD();
        GetClassManager()->RegisterObject("Random", &random);
        controllers.Attach();
        GetClassManager()->RegisterObject("CtrlMgr", &controllers);
        task.Init(nullptr);
        GetClassManager()->RegisterObject("AITask", &task);
        filters.AddRegisteredFilters();
        GetClassManager()->RegisterObject("FilterMgr", &filters);
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        auto* file = new CAIVrmlParseTree(&generator);
        ReadInto(generator, *file, MakeFile());
        file->SetName("mission.ai");
        resources->AddResource(file);
        auto* info = new CFlightModelInfo();
        info->SetName("default.flt");
        resources->AddResource(info);
        // The manager's own reference keeps both live for the run.
        heldFile = file;
    }
    ~SWorld()
    {
        Clear();
        task.Shutdown();
        GetClassManager()->UnregisterObject("AITask");
        controllers.DeactivateAll();
        controllers.Detach();
        GetClassManager()->UnregisterObject("CtrlMgr");
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("ResMgr");
        GetClassManager()->UnregisterObject("FilterMgr");
        GetClassManager()->UnregisterObject("Random");
    }
    std::vector<CCraft*> MakeCrafts(bool withAI)
    {
        std::vector<CCraft*> crafts;
        for (int i = 0; i < kCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(new CWorldNode());
            craft->SetName("craft" + std::to_string(i));
            if (withAI) {
                CValue ai;
                ai.SetString("mission.ai");
                craft->SetProperty("ai", ai);
            }
            db->AddObject(craft, nullptr);
            crafts.push_back(craft);
        }
        return crafts;
    }
    void Clear()
    {
        for (auto [netID, brain] : std::map<uint32_t, CBrain*>(task.GetBrains())) task.ReleaseBrain(brain, true);
        db->DestroyVolatileObjects(true);
    }

    CAbsGameObjectDB* db = nullptr;
    CRandom random{7};
    CControllerManager controllers{nullptr};
    CAITask task;
    CFilterManager filters;
    CAIVrmlGenerator generator;
    std::unique_ptr<CResourceManager> resources;
    CResource* heldFile = nullptr;
};

void BM_SetUpFiftyCraftsFromTheCachedFile(benchmark::State& state)
{
    SWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<CCraft*> crafts = world.MakeCrafts(true);
        state.ResumeTiming();
        for (CCraft* craft : crafts) benchmark::DoNotOptimize(world.task.SetUpActorAI(craft));
        state.PauseTiming();
        if (world.task.GetBrains().size() != kCrafts) state.SkipWithError("a set-up failed");
        world.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetUpFiftyCraftsFromTheCachedFile)->Unit(benchmark::kMillisecond);

// The filters' walk alone, 50 times, against the same brains in code.
void BM_WalkTheFileFiftyTimes(benchmark::State& state)
{
    SWorld world;
    auto* tree = dynamic_cast<CAbsVrmlParseTree*>(world.heldFile);
    for (auto _ : state) {
        for (int i = 0; i < kCrafts; ++i)
            world.filters.ProcessParseTreeWithContext(*tree, "brain" + std::to_string(i), nullptr, true);
        state.PauseTiming();
        world.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WalkTheFileFiftyTimes)->Unit(benchmark::kMillisecond);

template <class T>
T* Named(CAbsGameObjectDB& db, const std::string& name, CGameObject* parent)
{
    auto* object = new T();
    object->SetName(name);
    db.AddObject(object, parent);
    return object;
}

void BuildInCode(CAbsGameObjectDB& db, CAITask& task, const std::string& name)
{
    auto* brain = Named<CBrain>(db, name, nullptr);
    task.AddBrain(brain);
    brain->GetBrainState().mFiringRange = 800.0f;
    brain->GetBrainState().mFiringRangeSquared = 640000.0f;
    brain->SetWeaponGroupText("TOP|0");
    CAgent* agents[2];
    int a = 0;
    for (const char* agentName : {"attack", "patrol"}) {
        CAgent* agent = Named<CAgent>(db, agentName, brain);
        brain->AddThinker(agent);
        agents[a++] = agent;
        CThinker* thinkers[5];
        for (int i = 0; i < 5; ++i) {
            thinkers[i] = Named<CDoNothingThinker>(db, "t" + std::to_string(i), agent);
            agent->AddThinker(thinkers[i]);
        }
        for (int i = 0; i < 5; ++i) {
            auto* transition = new CRandomTimeTransition();
            transition->SetCentreTime(4.0f);
            transition->SetTimeSpread(1.0f);
            transition->SetTargetThinker(agent->GetFullName() + "\\t" + std::to_string((i + 1) % 5));
            thinkers[i]->AddExitTransition(transition);
        }
        auto* any = new CSimpleCondition();
        any->SetTargetThinker(agent->GetFullName() + "\\t0");
        agent->AddTransition(any);
    }
    auto* within = new CWithinRangeCondition();
    within->SetFarRangeSquared(250000.0f);
    within->SetTargetThinker(brain->GetFullName() + "\\attack");
    agents[1]->AddExitTransition(within);
    auto* without = new CWithoutRangeCondition();
    without->SetNearRangeSquared(640000.0f);
    without->SetFarRangeSquared(810000.0f);
    without->SetTargetThinker(brain->GetFullName() + "\\patrol");
    agents[0]->AddExitTransition(without);
    auto* stack = new CRandomTimeTransition();
    stack->SetTargetThinker(brain->GetFullName() + "\\patrol");
    agents[0]->AddStackExitTransition(stack);
    auto* stick = new CStickMover();
    stick->SetRollRate(1047.0f);
    brain->AddMover(stick);
    brain->AddMover(new CZUpMover());
    brain->AddMover(new CYawMover2D());
    auto* throttle = new CThrottleMover();
    throttle->SetDistanceSquared(2500.0f);
    brain->AddMover(throttle);
    brain->AddMover(new CTriggerMover());
}

void BM_BuildTheSameBrainInCodeFiftyTimes(benchmark::State& state)
{
    SWorld world;
    for (auto _ : state) {
        for (int i = 0; i < kCrafts; ++i) BuildInCode(*world.db, world.task, "brain" + std::to_string(i));
        state.PauseTiming();
        world.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildTheSameBrainInCodeFiftyTimes)->Unit(benchmark::kMillisecond);

template <class TTree, class TGenerator>
void ReadFirstTime(benchmark::State& state)
{
    static const bool ready = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    const std::string text = MakeFile();
    TGenerator generator;
    for (auto _ : state) {
        TTree tree(&generator);
        benchmark::DoNotOptimize(ReadInto(generator, tree, text));
    }
}

void BM_FirstReadByTheAIGenerator(benchmark::State& state) { ReadFirstTime<CAIVrmlParseTree, CAIVrmlGenerator>(state); }
BENCHMARK(BM_FirstReadByTheAIGenerator)->Unit(benchmark::kMicrosecond);

void BM_FirstReadByThePlainGenerator(benchmark::State& state) { ReadFirstTime<CVrmlParseTree, CVRMLGenerator>(state); }
BENCHMARK(BM_FirstReadByThePlainGenerator)->Unit(benchmark::kMicrosecond);

}  // namespace
