// The radar's pass on every frame of a busy mission: CRadarTracker::Update
// over a target manager of 200 entries (the player's craft, 49 other crafts
// and 150 other destructibles). 60 of them qualify for a tracker, half
// inside the fade band and half nearer; the rest are hidden, not
// AI-only targets, beyond the craft's "maxtargetdistance" or components
// beyond their root's boresight distance. The player's craft
// moves a little on every frame, so every distance is taken again.
//  - RadarSteady: the trackers made, no target; one iteration is one frame.
//  - RadarChurn: the craft's target moves to the next qualifying object
//    every 30 frames, so the radar destroys the new target's tracker and
//    makes one for the old target.
// Baselines RadarPlainSteady and RadarPlainChurn: a plain loop over the
// same target-manager entries making the same five tests with the same
// calls (the craft's targeter, the hidden flag, the target flags, the
// boresight distance of components, the squared distance after the same
// node refreshes), finding each object's widget in a hash table, the same
// SetNodeAlpha deliveries to the same kind of widgets, and in churn the
// same widgets made and destroyed through the same class-manager, page and
// database calls. Goal: each within 1.3x of its baseline, no allocation per
// steady frame ("allocs"). Run pinned to one core with the sides
// interleaved, and read the CPU column:
//   taskset -c 2 build/bench/bench_RadarBench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "weapons/Component.h"
#include "hud/Page.h"
#include "hud/RadarTracker.h"
#include "hud/TargetTracker.h"
#include "storage/ResourceManager.h"
#include "support/FakeInputDevice.h"
#include "support/GaugeResources.h"
#include "support/TriangleModel.h"
#include "weapons/Destructible.h"

namespace {

constexpr int kOthers = 199;  // besides the player's craft
constexpr int kCrafts = 49;   // the first of the others
constexpr int kChurnFrames = 30;
constexpr float kMaxDistance = 3000.0f;
constexpr float kNear = 250.0f, kFar = 2000.0f;
constexpr uint8_t kNearOpacity = 255, kFarOpacity = 26;
const char* const kWords[] = {"hostile", "friendly", "objective"};
const char* const kModels[] = {"fon.pmdl", "foff.pmdl", "hon.pmdl", "hoff.pmdl", "oon.pmdl", "ooff.pmdl"};

// What object i is: by i mod 10, 0 to 2 qualify (0 and the even tens of 2
// in the band, the rest near), 3, 4 and 9 are beyond the distance limit,
// 5 hidden, 6 and 7 AI-only, 8 a component of a craft whose boresight
// distance it is beyond (the crafts among them: beyond). An object that is
// no automatic target is not listed at all.
enum EKind { kInBand, kNearby, kBeyond, kHidden, kAIOnly, kComponent };
EKind KindOf(int i)
{
    switch (i % 10) {
    case 0: return kInBand;
    case 1: return kNearby;
    case 2: return (i / 10) % 2 ? kNearby : kInBand;
    case 5: return kHidden;
    case 6:
    case 7: return kAIOnly;
    case 8: return i >= kCrafts ? kComponent : kBeyond;
    default: return kBeyond;
    }
}
bool Qualifies(int i) { return KindOf(i) == kInBand || KindOf(i) == kNearby; }

float DistanceOf(int i)
{
    switch (KindOf(i)) {
    case kInBand: return 300.0f + float((i * 37) % 1600);
    case kBeyond: return 3500.0f + float(i);
    default: return 50.0f + float(i % 150);
    }
}

// The classes, the game's database, the engine, a resource manager with
// the trackers' models, the target manager wired to the destructibles'
// lifecycle, a HUD page with the radar's models, the player's craft and
// the 199 other objects.
struct SRadarWorld {
    std::unique_ptr<C3DEngine> engine;
    std::unique_ptr<CResourceManager> resources;
    CFakeGameClock clock;
    std::unique_ptr<CRandom> random;
    std::unique_ptr<CAbsTargetSetMgr> sets;
    std::unique_ptr<CTargetManager> manager;
    CPage* page = nullptr;
    CCraft* craft = nullptr;
    std::vector<CDestructible*> others;
    std::vector<CDestructible*> qualifying;
    int frame = 0;
    size_t nextTarget = 0;

    SRadarWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        AddGaugeResources(*resources);
        for (const char* model : kModels) resources->AddResource(MakeTriangleModel(model, 10));
        GetClassManager()->RegisterObject("GameClock", &clock);
        random = std::make_unique<CRandom>(7);
        GetClassManager()->RegisterObject("Random", random.get());
        sets = std::make_unique<CAbsTargetSetMgr>();
        GetClassManager()->RegisterObject("TargetSetMgr", sets.get());
        manager = std::make_unique<CTargetManager>();
        GetClassManager()->RegisterObject("TargetMgr", manager.get());
        database->AddLifecycleSink(CDestructible::kClassID, manager.get());

        page = static_cast<CPage*>(GetClassManager()->CreateObject(CPage::kClassID, nullptr));
        page->SetName("hud");
        database->AddObject(page, nullptr);
        const char* keys[] = {"friendlyonscreentrackmodel", "friendlyoffscreentrackmodel",
                              "hostileonscreentrackmodel",  "hostileoffscreentrackmodel",
                              "objectiveonscreentrackmodel", "objectiveoffscreentrackmodel"};
        for (int k = 0; k < 6; ++k) page->SetProperty(keys[k], CValue(kModels[k]));

        craft = MakeCraft("player");
        craft->SetAffiliation(kAffiliationFriendly);
        craft->SetAutoTarget(true);
        database->AddObject(craft, nullptr);
        craft->SetProperty("maxtargetdistance", CValue(kMaxDistance));
        for (int i = 0; i < kOthers; ++i) {
            const bool isCraft = i < kCrafts;
            CDestructible* object =
                isCraft ? MakeCraft("craft" + std::to_string(i)) : MakeDestructible(i, KindOf(i) == kComponent);
            object->SetAffiliation(uint8_t(1 + i % 4));
            object->SetProperty("radaraffiliation", CValue(kWords[i % 3]));
            const EKind kind = KindOf(i);
            object->SetAutoTarget(true);
            object->SetAIOnlyTarget(kind == kAIOnly);
            const float angle = float(i) * 0.7f, distance = DistanceOf(i);
            const CVector3 at(distance * std::cos(angle), distance * std::sin(angle), float(i % 7) * 10.0f);
            if (kind == kComponent) {
                CDestructible* root = others[size_t(i % kCrafts)];
                root->SetProperty("componentboresighttargetdistance", CValue(1.0f));
                database->AddObject(object, root);
                object->SetLocalPosition(CVector3(0, 5, 0));
            } else {
                engine->GetDynamicRootNode()->AddChild(object->GetNode());
                database->AddObject(object, nullptr);
                object->SetPosition(at);
            }
            if (kind == kHidden) object->SetHidden(true);
            others.push_back(object);
            if (Qualifies(i)) qualifying.push_back(object);
        }
        Move();
    }
    ~SRadarWorld()
    {
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("TargetMgr");
        manager.reset();
        GetClassManager()->UnregisterObject("TargetSetMgr");
        sets.reset();
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("GameClock");
        GetClassManager()->UnregisterObject("ResMgr");
        resources.reset();
        GetClassManager()->UnregisterObject("3DEngine");
        engine.reset();
    }

    CCraft* MakeCraft(const std::string& name)
    {
        auto* object = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        object->SetNode(new CWorldNode);
        object->SetName(name);
        engine->GetDynamicRootNode()->AddChild(object->GetNode());
        return object;
    }
    CDestructible* MakeDestructible(int i, bool component)
    {
        const uint32_t classID = component ? CComponent::kClassID : CDestructible::kClassID;
        auto* object = dynamic_cast<CDestructible*>(GetClassManager()->CreateObject(classID, nullptr));
        object->SetNode(new CWorldNode);
        object->SetName("object" + std::to_string(i));
        return object;
    }

    // The player's craft a little along its circle.
    void Move()
    {
        const float t = float(++frame) * 0.016f;
        craft->SetPosition(CVector3(5.0f * std::cos(t), 5.0f * std::sin(t), 0.0f));
    }
    // In churn, every 30 frames the craft's target moves on.
    void Retarget(bool churn)
    {
        if (churn && frame % kChurnFrames == 0) craft->SetTarget(qualifying[nextTarget++ % qualifying.size()]);
    }
};

void Report(benchmark::State& state, uint64_t before, size_t trackers)
{
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
    state.counters["trackers"] = double(trackers);
}

void RadarFrames(benchmark::State& state, bool churn)
{
    SRadarWorld world;
    if (world.manager->GetEntryCount() != 200) {
        state.SkipWithError(("the target manager holds " + std::to_string(world.manager->GetEntryCount()) + " entries, not 200").c_str());
        return;
    }
    CRadarTracker radar(world.craft, world.page);
    radar.Activate();
    radar.Update();
    if (radar.GetTrackerCount() != 60) {
        state.SkipWithError("the radar does not track the 60 qualifying objects");
        return;
    }
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        world.Retarget(churn);
        radar.Update();
    }
    Report(state, before, radar.GetTrackerCount());
}

// The plain radar: the same entries, tests, calls and widgets.
class CPlainRadar {
public:
    explicit CPlainRadar(SRadarWorld& world) : mWorld(world)
    {
        mSlots.reserve(256);
        for (size_t i = 0; i < world.others.size(); ++i) mSlots[world.others[i]] = i;
        mWidgets.assign(world.others.size(), SWidget{});
    }
    ~CPlainRadar()
    {
        for (const SWidget& widget : mWidgets)
            if (widget.netID) CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(widget.netID);
    }

    void Frame()
    {
        CCraft* craft = mWorld.craft;
        const float* craftPosition = GetNodeWorldPosition(craft->GetNode());
        const float range = craft->GetMaxTargetDistance();
        const float maxDistanceSq = range * range;
        CTargetManager* manager = mWorld.manager.get();
        CTargeter* targeter = craft;
        for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation) {
            for (STargetEntry* entry = manager->GetListHead(affiliation); entry; entry = entry->pNext) {
                CDestructible* object = entry->pObject;
                if (object == craft) continue;
                SWidget& widget = mWidgets[mSlots.find(object)->second];
                bool trackable = object != targeter->GetTarget() && !object->IsHidden();
                const uint8_t flags = object->GetTargetFlags();
                trackable = trackable && (flags & CDestructible::kTargetAuto) && !(flags & CDestructible::kTargetAIOnly);
                trackable = trackable && (!object->GetParent() || manager->IsWithinBoresightDistance(targeter, object));
                const float* position = trackable ? GetNodeWorldPosition(object->GetNode()) : nullptr;
                float distanceSq = 0.0f;
                if (position) {
                    const float dx = position[0] - craftPosition[0], dy = position[1] - craftPosition[1],
                                dz = position[2] - craftPosition[2];
                    distanceSq = dx * dx + dy * dy + dz * dz;
                    trackable = distanceSq <= maxDistanceSq;
                }
                if (!trackable) {
                    if (widget.netID) {
                        CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(widget.netID);
                        widget = SWidget{};
                    }
                } else if (!widget.pWidget) {
                    Make(object, widget);
                } else {
                    widget.pWidget->SetNodeAlpha(Opacity(distanceSq), 1, true);
                }
            }
        }
    }

private:
    struct SWidget {
        CTargetTracker* pWidget = nullptr;
        uint32_t netID = 0;
    };

    static uint8_t Opacity(float distanceSq)
    {
        if (distanceSq < kNear * kNear) return kNearOpacity;
        if (distanceSq > kFar * kFar) return kFarOpacity;
        const float t = (std::sqrt(distanceSq) - kNear) / (kFar - kNear);
        return uint8_t(kNearOpacity + int(t * float(int(kFarOpacity) - int(kNearOpacity))));
    }

    void Make(CDestructible* object, SWidget& widget)
    {
        auto* tracker = dynamic_cast<CTargetTracker*>(GetClassManager()->CreateObject(CTargetTracker::kClassID, nullptr));
        tracker->SetName("ptrack" + std::to_string(mCounter++));
        const std::string word = object->GetProperty("radaraffiliation").ToString();
        const int side = word == "hostile" ? 2 : word == "friendly" ? 0 : 4;
        tracker->SetProperty("targetmodel", CValue(kModels[side]));
        tracker->SetProperty("arrowmodel", CValue(kModels[side + 1]));
        mWorld.page->AddWidget(tracker);
        widget = SWidget{tracker, tracker->GetNetID()};
        tracker->SetTarget(object);
    }

    SRadarWorld& mWorld;
    std::unordered_map<const CGameObject*, size_t> mSlots;
    std::vector<SWidget> mWidgets;
    uint32_t mCounter = 0;
};

void PlainFrames(benchmark::State& state, bool churn)
{
    SRadarWorld world;
    CPlainRadar plain(world);
    plain.Frame();
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Move();
        world.Retarget(churn);
        plain.Frame();
    }
    size_t trackers = 0;
    for (CGameObject* child : *world.page->GetChildren()) trackers += child->IsKindOf(CTargetTracker::kClassID);
    Report(state, before, trackers);
}

void RadarSteady(benchmark::State& state) { RadarFrames(state, false); }
void RadarPlainSteady(benchmark::State& state) { PlainFrames(state, false); }
void RadarChurn(benchmark::State& state) { RadarFrames(state, true); }
void RadarPlainChurn(benchmark::State& state) { PlainFrames(state, true); }

} // namespace

// A fifth of a second a repetition (thousands of frames), the least of five.
BENCHMARK(RadarPlainSteady)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(RadarSteady)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(RadarPlainChurn)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(RadarChurn)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
