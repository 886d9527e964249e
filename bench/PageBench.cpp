// The page manager's per-frame update and the page-file reader.
//  - ManagerUpdate: CPageManager::Update over three shown pages of 40 test
//    widgets each, one widget per page asking for an update; baseline
//    WidgetVector: a plain vector of the same 120 widgets walked with the
//    same NeedsUpdate and Update calls.
//  - ReadPageFile: a 60-widget page file read through the page generator;
//    baseline BuildPageDirectly: the same 60 widgets created by class name,
//    named, given the same properties and rectangles and added to a page
//    directly. Both leave their page to a database clean-up outside the
//    timing, and count the heap allocations of the timed part ("allocs").
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "god/GameObjectDB.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "hud/PageManager.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/TestWidget.h"

namespace {

constexpr int kPages = 3;
constexpr int kWidgetsPerPage = 40;
constexpr int kFileWidgets = 60;

// A test widget that only counts its updates, so a long run keeps no record.
class CCountingWidget : public CTestWidget {
public:
    void Update(float, float) override { ++count; }
    uint64_t count = 0;
};

// The classes, a database and the engine as "3DEngine".
struct SWorld {
    std::unique_ptr<C3DEngine> engine;

    SWorld()
    {
        EnlistTestWidgetClass();
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
    }
    ~SWorld()
    {
        CAbsGameObjectDB::DeleteGOD();
        GetClassManager()->UnregisterObject("3DEngine");
        engine.reset();
    }
};

CPage* NewPage(const std::string& name)
{
    auto* page = static_cast<CPage*>(GetClassManager()->CreateObject(CPage::kClassID, nullptr));
    page->SetName(name);
    CAbsGameObjectDB::GetGOD()->AddObject(page, nullptr);
    return page;
}

// Three shown pages of counting widgets, loaded through the manager from
// page resources held here; every widget in the vector.
struct SShownPages : SWorld {
    CResourceManager resources{0};
    CPageManager* manager = nullptr;
    std::vector<CResource*> held;
    std::vector<CScreenWidget*> widgets;

    SShownPages()
    {
        GetClassManager()->RegisterObject("ResMgr", &resources);
        CGOBCreateArgs args("_pagemgr");
        manager = static_cast<CPageManager*>(GetClassManager()->CreateObject(CPageManager::kClassID, &args));
        manager->RaiseActivation();
        for (int p = 0; p < kPages; ++p) {
            CPage* page = NewPage("page" + std::to_string(p));
            for (int w = 0; w < kWidgetsPerPage; ++w) {
                auto* widget = new CCountingWidget;
                widget->SetName("w" + std::to_string(w));
                widget->needsUpdate = w == kWidgetsPerPage / 2;
                page->AddWidget(widget);
                widgets.push_back(widget);
            }
            auto* resource = new CPageRes;
            resource->SetName("page" + std::to_string(p) + ".page");
            resource->SetPage(page);
            resources.AddResource(resource);
            held.push_back(resource); // the reference AddResource took
            int32_t id = 0;
            manager->LoadPage(*resource->GetName(), id, nullptr, 0);
            manager->ShowPage(id, 1, 0);
        }
    }
    ~SShownPages()
    {
        for (CResource*& resource : held) resources.ReleaseResource(resource);
        GetClassManager()->UnregisterObject("ResMgr");
    }
};

void ManagerUpdate(benchmark::State& state)
{
    SShownPages world;
    for (auto _ : state) world.manager->Update(16.0f, 16.0f);
    state.SetItemsProcessed(state.iterations() * kPages * kWidgetsPerPage);
}

void WidgetVector(benchmark::State& state)
{
    SShownPages world;
    const std::vector<CScreenWidget*>& widgets = world.widgets;
    for (auto _ : state) {
        for (CScreenWidget* widget : widgets)
            if (widget->NeedsUpdate()) widget->Update(16.0f, 16.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPages * kWidgetsPerPage);
}

std::string PageFileText()
{
    std::string text = "page big\nproperty masterdepth = 10\n";
    for (int w = 0; w < kFileWidgets; ++w) {
        text += "widget w" + std::to_string(w) + ", CTestWidget, " + std::to_string(w * 10) + ", 20, 100, 16\n";
        text += "property relativedepth = 1\nproperty colour = 0xFF00FF00\n";
    }
    return text;
}

// The page file's bytes in a memory store, made outside the timed part of
// both benchmarks below: a store of this size makes the C library's
// allocator gather the small blocks the last round freed, which slows the
// allocations after it, so the direct build makes one too and the two are
// timed from the same state of the heap.
void FillStore(CMemoryStore& item, const std::string& text)
{
    item.Open();
    item.Write(text.data(), uint32_t(text.size()));
    item.SeekToStart();
}

void ReadPageFile(benchmark::State& state)
{
    SWorld world;
    CPageGenerator generator;
    const std::string text = PageFileText();
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CMemoryStore item;
        FillStore(item, text);
        state.ResumeTiming();
        const uint64_t before = gAllocations.load();
        CResource* resource = nullptr;
        if (generator.LoadResource(nullptr, resource, "big.page", item, nullptr, nullptr, 0) != 0 ||
            static_cast<CPageRes*>(resource)->GetPage()->GetWidgets().size() != kFileWidgets)
            state.SkipWithError("page not read whole");
        generator.DestroyResource(nullptr, resource);
        allocations += gAllocations.load() - before;
        state.PauseTiming();
        CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFileWidgets);
    state.counters["allocs"] = double(allocations) / double(state.iterations());
}

void BuildPageDirectly(benchmark::State& state)
{
    SWorld world;
    CClassManager* classes = GetClassManager();
    const std::string text = PageFileText();
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CMemoryStore item;
        FillStore(item, text);
        state.ResumeTiming();
        const uint64_t before = gAllocations.load();
        CPage* page = NewPage("big");
        page->SetProperty("depth", CValue(10.0f));
        for (int w = 0; w < kFileWidgets; ++w) {
            auto* widget = static_cast<CScreenWidget*>(classes->CreateObjectByName("CTestWidget", nullptr));
            widget->SetName("w" + std::to_string(w));
            widget->SetProperty("depth", CValue(11.0f));
            widget->SetProperty("colour", CValue(0xFF00FF00u));
            page->AddWidget(widget);
            widget->SetPosition(float(w * 10), 20.0f);
            widget->SetSize(16.0f, 100.0f);
        }
        page->LoadGeometry();
        if (page->GetWidgets().size() != kFileWidgets) state.SkipWithError("page not built whole");
        allocations += gAllocations.load() - before;
        state.PauseTiming();
        CAbsGameObjectDB::GetGOD()->DestroyVolatileObjects(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFileWidgets);
    state.counters["allocs"] = double(allocations) / double(state.iterations());
}

}  // namespace

BENCHMARK(WidgetVector)->ComputeStatistics("min", MinOf);
BENCHMARK(ManagerUpdate)->ComputeStatistics("min", MinOf);
BENCHMARK(BuildPageDirectly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
BENCHMARK(ReadPageFile)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);
