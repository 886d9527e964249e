// A large mission's load: a generated file of 5,000 condition nodes (1,000
// top-level "onorevent" nodes, each with four "oneventproxy" sub-conditions
// standing for the OR before it, and a two-line "scriptaction"), read and
// filtered into a fresh mission manager. Baselines: the plain VRML
// generator reading the same bytes, and the same conditions and actions
// constructed and registered in code. The filters' walk alone is timed on a
// tree read once. Last, the manager's frame with the mission loaded against
// the frame of an empty manager: every one of these conditions is
// message-driven, so the frame should cost the same.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "mission/ConditionProxy.h"
#include "mission/MissionAction.h"
#include "mission/MissionMgrTask.h"
#include "mission/OrCondition.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "support/FakeInputDevice.h"
#include "support/MissionTestObjects.h"
#include "support/VrmlText.h"

namespace {

constexpr int kTopLevel = 1000;
constexpr int kProxies = 4;

std::string TargetOf(int i)
{
    return "o" + std::to_string((i + kTopLevel - 1) % kTopLevel);
}

const std::string& MissionText()
{
    static const std::string text = [] {
        std::string t = "#VRML V2.0 utf8\n";
        for (int i = 0; i < kTopLevel; ++i) {
            t += "OnOrEvent {\n  name \"o" + std::to_string(i) + "\"\n  repeats 0\n  events [\n";
            for (int k = 0; k < kProxies; ++k) t += "    OnEventProxy { event \"" + TargetOf(i) + "\" }\n";
            t += "  ]\n  actions [ ScriptAction { script [ \"Print fired\" \"Print again\" ] } ]\n}\n";
        }
        return t;
    }();
    return text;
}

// A fresh manager as a started task, with the filters the game would have.
class CMission {
public:
    CMission()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        GetClassManager()->RegisterObject("GameClock", &mClock);
        filters.AddRegisteredFilters();
        manager = std::make_unique<CMissionMgrTask>();
        mTasks.AddTask("MissionMgr", manager.get(), 0, CTaskManager::kTaskAtEnd);
        mTasks.Start();
        manager->OnPause(false);
    }
    ~CMission()
    {
        Clear();
        mTasks.RemoveAllTasks();
        manager.reset();
        GetClassManager()->UnregisterObject("GameClock");
    }
    void Clear()
    {
        manager->ClearConditions();
        manager->ClearMissionData();
    }
    void Frame()
    {
        mClock.time += 16.7f;
        manager->Execute(16.7f, 16.7f);
    }

    CFilterManager filters;
    std::unique_ptr<CMissionMgrTask> manager;

private:
    CFakeGameClock mClock;
    CTaskManager mTasks;
};

void BM_ReadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        CVrmlParseTree tree;
        benchmark::DoNotOptimize(ReadVrmlText(MissionText(), tree));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MissionText().size()));
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

void BM_ReadAndFilter(benchmark::State& state)
{
    CMission mission;
    for (auto _ : state) {
        CVrmlParseTree tree;
        ReadVrmlText(MissionText(), tree);
        mission.filters.ProcessParseTree(tree, nullptr, false);
        state.PauseTiming();
        if (mission.manager->GetConditionCount() != kTopLevel * (1 + kProxies)) state.SkipWithError("not all built");
        mission.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadAndFilter)->Unit(benchmark::kMillisecond);

void BM_FilterWalk(benchmark::State& state)
{
    CMission mission;
    CVrmlParseTree tree;
    ReadVrmlText(MissionText(), tree);
    for (auto _ : state) {
        mission.filters.ProcessParseTree(tree, nullptr, false);
        state.PauseTiming();
        mission.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterWalk)->Unit(benchmark::kMillisecond);

void BM_BuildInCode(benchmark::State& state)
{
    CMission mission;
    for (auto _ : state) {
        for (int i = 0; i < kTopLevel; ++i) {
            auto* either = new COrCondition;
            either->SetName("o" + std::to_string(i));
            either->SetRepeats(0);
            mission.manager->ActivateCondition(either, 1);
            for (int k = 0; k < kProxies; ++k) {
                auto* proxy = new CConditionProxy;
                proxy->SetName(either->GetName() + "\\");
                proxy->SetEventName(TargetOf(i));
                if (mission.manager->AddCondition(proxy) == 0) either->AddChild(proxy);
            }
            auto* script = new CScriptAction;
            script->AddCommandLine("Print fired");
            script->AddCommandLine("Print again");
            either->AddAction(script);
        }
        state.PauseTiming();
        mission.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildInCode)->Unit(benchmark::kMillisecond);

void BM_FrameEmpty(benchmark::State& state)
{
    CMission mission;
    for (auto _ : state) mission.Frame();
}
BENCHMARK(BM_FrameEmpty);

void BM_FrameLoaded(benchmark::State& state)
{
    CMission mission;
    CVrmlParseTree tree;
    ReadVrmlText(MissionText(), tree);
    mission.filters.ProcessParseTree(tree, nullptr, false);
    for (auto _ : state) mission.Frame();
}
BENCHMARK(BM_FrameLoaded);

}  // namespace
