// The AI of a busy mission: 50 AI crafts, each flown by a brain whose one
// agent holds four test thinkers with three scripted transitions each and
// whose one scripted mover writes the stick; each brain is bound to the AI
// pitch-yaw flight model. Beside them 20 simple AIs whose update only
// counts (the turrets' own cost is the turret benchmark's). One iteration
// is the AI task's Execute for a 16.7 ms frame: the release queue, the
// brains in Net ID order (think, transitions, movers, the joystick
// hand-over to the flight model) and the simple AIs.
// The baseline makes the same thinker, condition and mover calls and the
// same joystick hand-over directly over a plain array of 50 records, and
// the same 20 simple-AI updates. Goal: the spine's own work (the step less
// the baseline) at most 5 us (0.03% of the frame) on one core, the whole
// step within 2x the baseline, and no allocation in a steady frame.
//
// Reading the thread's processor clock is a system call here costing about
// as much as the spine's whole frame, so no frame is timed alone: one
// iteration is a batch of kBatch frames between two clock reads, for the
// subject and the baseline alike, and its time is reported per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "ai/AITask.h"
#include "ai/Agent.h"
#include "ai/Brain.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "motion/FlightModelPYCtrl.h"
#include "support/AITestObjects.h"
#include "support/FakeInputDevice.h"

namespace {

constexpr int kBrains = 50;
constexpr int kThinkers = 4;
constexpr int kTransitions = 3;
constexpr int kSimpleAIs = 20;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr int kBatch = kFramesPerBatch;

class CAIWorld {
public:
    CAIWorld()
    {
        EnlistAITestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CClassManager* classes = GetClassManager();
        classes->RegisterObject("GameClock", &mClock);
        mRandom = std::make_unique<CRandom>(7);
        classes->RegisterObject("Random", mRandom.get());
        classes->RegisterObject("TargetSetMgr", &mSets);
        classes->RegisterObject("TargetMgr", &mTargets);
        db->AddLifecycleSink(CDestructible::kClassID, &mTargets);
        mControllers = std::make_unique<CControllerManager>(nullptr);
        mControllers->Attach();
        classes->RegisterObject("CtrlMgr", mControllers.get());
        classes->RegisterObject("AITask", &mTask);
        classes->RegisterObject("SimpleAIMgr", static_cast<CTask*>(&mTask));
        mTask.Init(nullptr);

        for (int i = 0; i < kBrains; ++i) {
            const std::string name = "craft" + std::to_string(i);
            auto* craft = dynamic_cast<CCraft*>(classes->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(new CWorldNode());
            craft->SetName(name);
            craft->SetAffiliation(kAffiliationHostile);
            db->AddObject(craft, nullptr);
            CGOBCreateArgs modelArgs(name + "fm");
            classes->CreateObject(CFlightModelPYAICtrl::kClassID, &modelArgs);
            CBrain* brain = MakeAIObject<CBrain>(name + "brain", nullptr);
            mTask.AddBrain(brain);
            brain->SetCraft(craft);
            brain->SetFlightModel(name + "fm");
            CAgent* agent = MakeAIObject<CAgent>("agent", brain);
            brain->AddThinker(agent);
            std::vector<CTestThinker*> thinkers;
            for (int t = 0; t < kThinkers; ++t) {
                auto* thinker = MakeAIObject<CTestThinker>("t" + std::to_string(t), agent);
                thinker->writesPoint = true;
                thinker->point = CVector3(float(i), float(t), 100.0f);
                agent->AddThinker(thinker);
                thinkers.push_back(thinker);
            }
            for (int t = 0; t < kThinkers; ++t) {
                for (int c = 0; c < kTransitions; ++c)
                    thinkers[t]->AddExitTransition(new CScriptedCondition(false, thinkers[(t + c + 1) % kThinkers]));
            }
            brain->AddMover(new CScriptedMover(CScriptedMover::kAxisX, 0.25f));
            mTask.RegisterBrain(brain->GetFullName(), true);
        }
        for (int i = 0; i < kSimpleAIs; ++i) mTask.AddSimpleAI(&mSimpleAIs[i]);
        for (int i = 0; i < 60; ++i) Frame();
    }

    void Frame() { mTask.Execute(kFrameMs, kFrameMs); }
    size_t Brains() const { return mTask.GetBrains().size(); }
    uint32_t Updates() const { return mSimpleAIs[0].updates; }

private:
    CFakeGameClock mClock;
    std::unique_ptr<CRandom> mRandom;
    CAbsTargetSetMgr mSets;
    CTargetManager mTargets;
    std::unique_ptr<CControllerManager> mControllers;
    CAITask mTask;
    CCountingSimpleAI mSimpleAIs[kSimpleAIs];
};

CAIWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CAIWorld& world = *new CAIWorld();
    return world;
}

void BM_AITaskFrame(benchmark::State& state)
{
    CAIWorld& world = World();
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) world.Frame();
        const double end = ThreadSeconds();
        allocations += gAllocations - before;
        state.SetIterationTime((end - start) / kBatch);
    }
    state.counters["allocations"] =
        benchmark::Counter(double(allocations) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["brains"] = double(world.Brains());
}
BENCHMARK(BM_AITaskFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// One brain's worth of calls without the spine: the current thinker's
// think, its three transitions' tests, the mover and the hand-over.
struct SRecord {
    CBrainState state;
    CTestThinker* thinker = nullptr;
    CScriptedCondition* conditions[kTransitions] = {};
    CScriptedMover* mover = nullptr;
    CAIJoystickEvent event;
    CFlightModelPYAICtrl* model = nullptr;
};

void BM_AITaskFrameBaseline(benchmark::State& state)
{
    World();  // the classes are registered
    std::vector<SRecord> records(kBrains);
    std::vector<std::unique_ptr<CTestThinker>> thinkers;
    std::vector<std::unique_ptr<CScriptedCondition>> conditions;
    std::vector<std::unique_ptr<CScriptedMover>> movers;
    std::vector<std::unique_ptr<CFlightModelPYAICtrl>> models;
    for (int i = 0; i < kBrains; ++i) {
        SRecord& record = records[i];
        thinkers.push_back(std::make_unique<CTestThinker>());
        record.thinker = thinkers.back().get();
        record.thinker->writesPoint = true;
        record.thinker->point = CVector3(float(i), 0.0f, 100.0f);
        for (int c = 0; c < kTransitions; ++c) {
            conditions.push_back(std::make_unique<CScriptedCondition>(false, record.thinker));
            record.conditions[c] = conditions.back().get();
        }
        movers.push_back(std::make_unique<CScriptedMover>(CScriptedMover::kAxisX, 0.25f));
        record.mover = movers.back().get();
        models.push_back(std::make_unique<CFlightModelPYAICtrl>());
        record.model = models.back().get();
    }
    std::vector<CCountingSimpleAI> simpleAIs(kSimpleAIs);
    std::vector<CSimpleAI*> simpleList;
    for (CCountingSimpleAI& ai : simpleAIs) simpleList.push_back(&ai);
    const float seconds = kFrameMs * 0.001f;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) {
            for (SRecord& record : records) {
                record.state.mFrameTime = seconds;
                record.thinker->Think(&record.state);
                CThinker* next = nullptr;
                for (CScriptedCondition* condition : record.conditions) {
                    if (condition->Test(&record.state)) {
                        next = condition->GetTargetThinker();
                        break;
                    }
                }
                benchmark::DoNotOptimize(next);
                record.mover->Apply(&record.state);
                record.event.mX = record.mover->value;
                record.model->OnJoystickEvent(record.event, nullptr);
            }
            for (CSimpleAI* ai : simpleList) {
                if (ai->IsAIEnabled() && ai->IsEnabled() && ai->GetHideCount() == 0) ai->Update(seconds);
            }
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
    }
}
BENCHMARK(BM_AITaskFrameBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(kBatchMinSeconds)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
