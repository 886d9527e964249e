// A mission load places its objects through "createinstance" nodes: a
// mission file of 50 of them (20 AI crafts of the sample AI class with
// "default.flt", 30 plain actors with "position", "orientation" and five
// properties each), read and filtered by the headless game's own filter
// manager, then rolled back to "ucl_bookmark". The baseline, in the same
// run, makes the same objects in code with the same calls: the class
// manager's CreateObjectByName, SetName, the same property values and
// transforms, AddObject, the same "bindai" lines through the script engine
// and the flight information handed to each AI craft's flight model, then
// the same rollback. A third case loads the file with its crafts unbound
// ("ai" and "fm" "none"): the difference to the full load is what the AI
// files and the flight information take.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchStatistics.h"
#include "SampleGame.h"
#include "core/ClassManager.h"
#include "core/Value.h"
#include "geometry/math/Matrix3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "script/ScriptEngine.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlParseTree.h"
#include "support/VrmlText.h"

namespace {

constexpr int kCrafts = 20;
constexpr int kActors = 30;
constexpr const char* kMark = "ucl_bookmark";
constexpr const char* kProperties[5] = {"health", "affiliation", "label", "armed", "weight"};

std::string MissionText(bool bound)
{
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < kCrafts; ++i) {
        text += "CreateInstance { class \"CSampleAIFighter\" name \"craft" + std::to_string(i) + "\"";
        text += bound ? " fm \"default.flt\" }\n" : " ai \"none\" fm \"none\" }\n";
    }
    for (int i = 0; i < kActors; ++i)
        text += "CreateInstance { class \"CActor\" name \"actor" + std::to_string(i) +
                "\" position [ 1 2 3 ] orientation [ 1 0 0 0 1 0 0 0 1 ]\n"
                "  health 100 affiliation \"hostile\" label \"beacon\" armed TRUE weight 2.5 }\n";
    return text;
}

// The headless game with its filter manager and database, booted once.
struct SGame : SSampleGame {
    CFilterManager* filters = nullptr;
    CAbsGameObjectDB* database = nullptr;

    SGame() : SSampleGame("bench-create", "ShowVersion\n", true)
    {
        if (!error.empty()) return;
        filters = FindNamedObject<CFilterManager>("FilterMgr");
        database = CAbsGameObjectDB::GetGOD();
        if (!filters || !database) error = "no filter manager or database";
    }
};

SGame& Game()
{
    static SGame game;
    return game;
}

void LoadFile(benchmark::State& state, bool bound)
{
    SGame& world = Game();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    const std::string text = MissionText(bound);
    for (auto _ : state) {
        CVrmlParseTree tree;
        ReadVrmlText(text, tree);
        if (world.filters->ProcessParseTree(tree, nullptr, true) != 0) state.SkipWithError("the load failed");
        world.database->RevertToBookmark(kMark);
    }
}

void BM_CreateInstanceFile(benchmark::State& state) { LoadFile(state, true); }
void BM_CreateInstanceFileUnbound(benchmark::State& state) { LoadFile(state, false); }

// The same objects made in code, the plainest way.
void BM_CreateInstanceInCode(benchmark::State& state)
{
    SGame& world = Game();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
    CClassManager* classes = GetClassManager();
    CScriptEngine* script = world.game->GetScriptEngine();
    CResourceManager& resources = world.game->GetResourceManager();
    CMatrix3 rotation;
    rotation.Set(1, 0, 0, 0, 1, 0, 0, 0, 1);
    const CValue values[5] = {CValue(100.0f), CValue("hostile"), CValue("beacon"), CValue(true), CValue(2.5f)};
    for (auto _ : state) {
        uint32_t mark = 0;
        world.database->SetBookmark(kMark, mark);
        for (int i = 0; i < kCrafts; ++i) {
            const std::string name = "craft" + std::to_string(i);
            auto* craft = dynamic_cast<CGameObject*>(classes->CreateObjectByName("CSampleAIFighter", nullptr));
            craft->SetName(name);
            craft->SetProperty("fm", CValue("default.flt"));
            world.database->AddObject(craft, nullptr);
            CResource* info = nullptr;
            resources.GetResource("default.flt", info, nullptr, nullptr);
            std::string errorText;
            int32_t errorArgument = 0;
            script->ExecuteLine("bindai " + name + ", default.ai, CFlightModelPYAICtrl", errorText, errorArgument,
                                nullptr);
            if (auto* model = dynamic_cast<CFlightModel*>(world.database->FindObjectByName(name + "fm")))
                model->SetFlightInfo(static_cast<CFlightModelInfo*>(info));
            resources.ReleaseResource(info);
        }
        for (int i = 0; i < kActors; ++i) {
            auto* actor = dynamic_cast<CActor*>(classes->CreateObjectByName("CActor", nullptr));
            actor->SetName("actor" + std::to_string(i));
            actor->SetLocalPosition(CVector3(1, 2, 3));
            actor->SetRotation(rotation);
            for (int p = 0; p < 5; ++p) actor->SetProperty(kProperties[p], values[p]);
            world.database->AddObject(actor, nullptr);
        }
        world.database->RevertToBookmark(kMark);
    }
}

BENCHMARK(BM_CreateInstanceFile)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_CreateInstanceInCode)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_CreateInstanceFileUnbound)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf);

}  // namespace
