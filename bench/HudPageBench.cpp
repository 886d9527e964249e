// The HUD page's work on every frame and on bursts of weapon events.
//  - HudPageFrame: CHUDPage::UpdateWidgets of a page with the sample
//    page's roles, every role bound, a current target, the radar active
//    over 50 tracked objects, the objective tracker holding 5, a dialogue
//    fade running, 16 ms of game time a frame. Baseline HudPagePlainFrame:
//    a plain function that reads the same craft, target and clock values
//    and makes the same calls in the same order on the same widgets (the
//    gauges' values, the node refreshes for the distance, the timer, the
//    two trackers' updates, the fade's opacity and the widgets' updates).
//  - HudPageEventBurst: 100 lock and ammunition events through the craft's
//    sources; baseline HudPagePlainBurst makes the same state changes on
//    the same widgets directly.
// Goals: the frame within 1.2x of its baseline with no allocation per
// frame ("allocs"); the burst within 1.5x. Run pinned to one core with the
// two sides interleaved:
//   taskset -c 2 build/bench/bench_HudPageBench --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/GameClock.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "hud/AbsGauge.h"
#include "hud/DynamicReticle.h"
#include "hud/HUDPage.h"
#include "hud/ObjectiveTracker.h"
#include "hud/PageGenerator.h"
#include "hud/RadarTracker.h"
#include "hud/StateIcon.h"
#include "hud/TargetTracker.h"
#include "hud/TimerField.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/GaugeResources.h"
#include "support/HandClock.h"
#include "support/TriangleModel.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Destructible.h"
#include "weapons/Weapon.h"

namespace {

constexpr int kTracked = 50;
constexpr int kObjectives = 5;
constexpr float kFrameMs = 16.0f;

const char* const kStates = "property deferredloading = true\n"
                            "property state1 = m.pmdl, unlocked\nproperty state2 = m.pmdl, nolock\n"
                            "property state3 = m.pmdl, acquiringlock\nproperty state4 = m.pmdl, losinglock\n"
                            "property state5 = m.pmdl, locked\nproperty state6 = m.pmdl, fired\n";

std::string SamplePage()
{
    return std::string("page hud, CHUDPage, bench\nproperty radarfadeneardistance = 100\n"
                       "property radarfadefardistance = 2000\nproperty radarfadenearopacity = 255\n"
                       "property radarfadefaropacity = 64\nproperty dialogfadetime = 100000\n"
                       "property friendlyonscreentrackmodel = m.pmdl\nproperty hostileonscreentrackmodel = m.pmdl\n"
                       "property objectivetrackertargetmodel = m.pmdl\nproperty tt_ons_health_class = CLinearGauge\n"
                       "property tt_ons_health_width = 32\nproperty tt_ons_health_height = 4\n"
                       "widget life, CLinearGauge, 16, 16, 160, 8\nwidget shields, CLinearGauge, 16, 28, 160, 8\n"
                       "widget targetlife, CLinearGauge, 464, 16, 160, 8\n"
                       "widget targetshields, CLinearGauge, 464, 28, 160, 8\n"
                       "widget maindistance, CLinearGauge, 464, 40, 160, 4\nproperty maxvalue = 2000\n"
                       "widget missiontime, CTimerField, 560, 56, 64, 20\n"
                       "widget messages, CTextList, 16, 320, 400, 60\n"
                       "widget ammo1, CLinearGauge, 16, 40, 160, 8\n"
                       "widget missilewarn, CStateIcon, 610, 90, 20, 20\n") +
           kStates + "widget dynamicreticle, CDynamicReticle\nproperty apparentdistance = 40\n" + kStates +
           "widget targettrack, CTargetTracker\nproperty TargetModel = m.pmdl\nproperty ArrowModel = m.pmdl\n"
           "widget currenttarget, CModelViewer, 560, 104, 64, 56\n"
           "widget dialogtrack, CTargetTracker\nproperty TargetModel = m.pmdl\n"
           "widget dialogtrack2, CTargetTracker\nwidget directivetrack, CCraftTracker\n"
           "widget wingmen, CWingmanCommands\nwidget talkinghead, CStateIcon\n";
}

struct SPageWorld {
    std::unique_ptr<C3DEngine> engine;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<CCollisionTask> task;
    std::unique_ptr<CTargetManager> targetManager;
    std::unique_ptr<CAbsTargetSetMgr> sets;
    std::unique_ptr<CRandom> random;
    CHandClock clock;
    CCraft* craft = nullptr;
    CHUDPage* page = nullptr;
    std::vector<CDestructible*> targets;
    CWeapon* weapon = nullptr;
    int frame = 0;

    SPageWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        engine = std::make_unique<C3DEngine>();
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        task = std::make_unique<CCollisionTask>();
        GetClassManager()->RegisterObject("CollisionTask", task.get());
        database->AddLifecycleSink(CActor::kClassID, task.get());
        random = std::make_unique<CRandom>(1234);
        GetClassManager()->RegisterObject("Random", random.get());
        sets = std::make_unique<CAbsTargetSetMgr>();
        GetClassManager()->RegisterObject("TargetSetMgr", sets.get());
        targetManager = std::make_unique<CTargetManager>();
        GetClassManager()->RegisterObject("TargetMgr", targetManager.get());
        database->AddLifecycleSink(CDestructible::kClassID, targetManager.get());
        GetClassManager()->RegisterObject("GameClock", &clock);
        resources = std::make_unique<CResourceManager>(0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        resources->LoadGenerator(CPageGenerator::kClassID, nullptr);
        AddGaugeResources(*resources);
        resources->AddResource(MakeTriangleModel("m.pmdl", 8));

        craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        craft->SetNode(new CWorldNode);
        engine->GetDynamicRootNode()->AddChild(craft->GetNode());
        craft->SetName("player");
        craft->SetAffiliation(kAffiliationFriendly);
        database->AddObject(craft, nullptr);
        craft->SetHullMaxHitPoints(100);
        craft->SetHullHitPoints(75);
        craft->SetShieldMaxHitPoints(100);
        craft->SetShieldHitPoints(50);
        for (int i = 0; i < kTracked; ++i) {
            auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObject(CDestructible::kClassID, nullptr));
            target->SetNode(new CWorldNode);
            target->GetNode()->SetBoundingSphere(0, 0, 0, 4);
            engine->GetDynamicRootNode()->AddChild(target->GetNode());
            target->SetName("target" + std::to_string(i));
            target->SetAffiliation(i % 2 ? kAffiliationHostile : kAffiliationFriendly);
            target->SetAutoTarget(true);
            target->SetProperty("radaraffiliation", CValue(i % 2 ? "hostile" : "friendly"));
            target->SetHullMaxHitPoints(100);
            target->SetHullHitPoints(float(100 - i));
            database->AddObject(target, nullptr);
            target->SetPosition(CVector3(20.0f * float(i % 10) - 100.0f, 100.0f + 30.0f * float(i), 10.0f));
            targets.push_back(target);
        }

        CPageGenerator generator;
        CMemoryStore item;
        item.Open();
        const std::string text = SamplePage();
        item.Write(text.data(), static_cast<uint32_t>(text.size()));
        item.SeekToStart();
        CPageCreateArgs args(craft, 0);
        CResource* resource = nullptr;
        generator.LoadResource(resources.get(), resource, "hud.page", item, &args, nullptr, 0);
        page = dynamic_cast<CHUDPage*>(static_cast<CPageRes*>(resource)->GetPage());
        generator.DestroyResource(resources.get(), resource);
        page->ShowOnPanel(0);
        craft->SetTarget(targets[3]);
        page->GetRadarTracker()->Activate();
        for (int i = 0; i < kObjectives; ++i) page->GetObjectiveTracker()->AddObjective(targets[10 + i]);
        CDialogEvent start;
        start.mucKind = CDialogEvent::kStarted;
        start.mpActor = targets[7];
        craft->GetDialogSource().SendEvent(start);
        CDialogEvent end = start;
        end.mucKind = CDialogEvent::kEnded;
        craft->GetDialogSource().SendEvent(end);

        weapon = AllocatePooledWeapon();
        WeaponDetailsBuilder counts;
        counts.Set("maxammo", CValue(40u));
        weapon->ReadProperties(counts.Details());
        for (int warm = 0; warm < 3; ++warm) Step();
    }
    ~SPageWorld()
    {
        ReturnPooledWeapon(weapon);
        page->HideFromPanel(0);
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("ResMgr");
        GetClassManager()->UnregisterObject("GameClock");
        GetClassManager()->UnregisterObject("TargetMgr");
        GetClassManager()->UnregisterObject("TargetSetMgr");
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("CollisionTask");
        GetClassManager()->UnregisterObject("3DEngine");
        resources.reset();
        targetManager.reset();
        sets.reset();
        task.reset();
        engine.reset();
    }
    // The craft and its target move; the clock runs on.
    void Step()
    {
        const float t = float(++frame) * kFrameMs / 1000.0f;
        clock.gameMs += kFrameMs;
        craft->SetPosition(CVector3(std::sin(t), 0.0f, 0.0f));
        targets[3]->SetPosition(CVector3(10.0f * std::cos(t), 300.0f, 5.0f));
    }
};

float Ratio(float value, float maximum) { return maximum == 0.0f ? 0.0f : value / maximum; }

// What the page's frame does, written out over the same widgets.
void PlainFrame(SPageWorld& world, float realMs, float gameMs, CHUDPage::Fade& fade)
{
    const CHUDPage::Roles& r = world.page->GetRoles();
    CCraft* craft = world.craft;
    auto* target = dynamic_cast<CDestructible*>(static_cast<CTargeter*>(craft)->GetTarget());
    if (target) {
        r.mpTargetShieldGauge->SetCurrentValue(Ratio(target->GetShieldHitPoints(), target->GetShieldMaxHitPoints()));
        const float hull = Ratio(target->GetHullHitPoints(), target->GetHullMaxHitPoints());
        r.mpTargetLifeGauge->SetCurrentValue(hull);
        const float* a = GetNodeWorldPosition(target->GetNode());
        const float* b = GetNodeWorldPosition(craft->GetNode());
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        r.mpMainDistanceGauge->SetCurrentValue(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    r.mpShieldGauge->SetCurrentValue(Ratio(craft->GetShieldHitPoints(), craft->GetShieldMaxHitPoints()));
    r.mpLifeGauge->SetCurrentValue(Ratio(craft->GetHullHitPoints(), craft->GetHullMaxHitPoints()));
    r.mpMissionTimeField->SetCurrentValue(static_cast<uint32_t>(world.clock.GetGameTime() * 0.001f));
    world.page->GetRadarTracker()->Update();
    world.page->GetObjectiveTracker()->Update();
    fade.level -= fade.rate * 0.001f * gameMs;
    r.mpDialogTracker->SetNodeAlpha(static_cast<uint8_t>(static_cast<int32_t>(255.0f * fade.level) & 0xFF), 1, true);
    for (CScreenWidget* widget : world.page->GetWidgets())
        if (widget->NeedsUpdate()) widget->Update(realMs, gameMs);
}

void Report(benchmark::State& state, uint64_t before)
{
    state.counters["allocs"] = double(gAllocations.load() - before) / double(state.iterations());
}

void HudPageFrame(benchmark::State& state)
{
    SPageWorld world;
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Step();
        world.page->UpdateWidgets(kFrameMs, kFrameMs);
    }
    Report(state, before);
    state.counters["tracked"] = double(world.page->GetRadarTracker()->GetTrackerCount());
}

void HudPagePlainFrame(benchmark::State& state)
{
    SPageWorld world;
    CHUDPage::Fade fade = world.page->GetDialogFade();
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        world.Step();
        PlainFrame(world, kFrameMs, kFrameMs, fade);
    }
    Report(state, before);
}

const uint8_t kLockStates[] = {1, 2, 3, 4, 5};

void HudPageEventBurst(benchmark::State& state)
{
    SPageWorld world;
    CWeaponLockChangeEvent lock;
    CWeaponAmmoChangeEvent ammo;
    ammo.pWeapon = world.weapon;
    ammo.ucGroupIndex = world.craft->GetSelectedSecondary();
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            lock.ucNewState = kLockStates[i % 5];
            lock.pHost = i % 2 ? world.craft : nullptr;
            lock.pTarget = i % 2 ? nullptr : world.craft;
            world.craft->GetLockChangeSource().SendEvent(lock);
            world.craft->GetAmmoChangeSource().SendEvent(ammo);
        }
    }
    Report(state, before);
}

void HudPagePlainBurst(benchmark::State& state)
{
    SPageWorld world;
    const CHUDPage::Roles& r = world.page->GetRoles();
    CAbsGauge* gauge = world.page->GetAmmoGauges().front();
    const char* const own[] = {"NoLock", "AcquiringLock", "LosingLock", "Locked", "NoLock"};
    const char* const warning[] = {"NoLock", "AcquiringLock", "NoLock", "Locked", "Fired"};
    const std::string blinkTime = "BlinkTime";
    const uint64_t before = gAllocations.load();
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const int s = i % 5;
            if (i % 2) {
                world.page->GetCurrentDynamicReticle()->SetStateByName(own[s]);
            } else {
                r.mpMissileWarnIcon->SetStateByName(warning[s]);
                r.mpMissileWarnIcon->SetProperty(blinkTime, CValue(s == 4 ? 0.25f : 0.0f));
            }
            gauge->SetCurrentValue(float(world.weapon->GetAmmo()) / float(world.weapon->GetMaxAmmo()));
        }
    }
    Report(state, before);
}

}  // namespace

// A fifth of a second a repetition (thousands of frames), the least of five.
BENCHMARK(HudPagePlainFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(HudPageFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(HudPagePlainBurst)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(HudPageEventBurst)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);
