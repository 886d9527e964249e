// The HUD page: binding its roles, the frame update with the fades, target
// changes, locks, selections, dialogue and powers, wingman orders and
// objectives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Wing.h"
#include "hud/AbsGauge.h"
#include "hud/CraftTracker.h"
#include "hud/DynamicReticle.h"
#include "hud/HudPageFixture.h"
#include "hud/ModelViewer.h"
#include "hud/ObjectiveTracker.h"
#include "hud/RadarTracker.h"
#include "hud/StateIcon.h"
#include "hud/TargetTracker.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "hud/TimerField.h"
#include "hud/WeaponSelectWidget.h"
#include "hud/WingmanCommands.h"
#include "powers/ZenthHost.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Weapon.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace hudpagetest {

const char* const kStates = "property deferredloading = true\n"
                            "property state1 = m.pmdl, unlocked\nproperty state2 = m.pmdl, nolock\n"
                            "property state3 = m.pmdl, acquiringlock\nproperty state4 = m.pmdl, losinglock\n"
                            "property state5 = m.pmdl, locked\nproperty state6 = m.pmdl, fired\n";

// Every role the page warns about, and the gauges it reads.
std::string FullPage(const std::string& pageProperties = "", const std::string& extraWidgets = "")
{
    return "page hud, CHUDPage, fighter\n" + pageProperties +
           "widget life, CLinearGauge, 16, 16, 160, 8\n"
           "widget shields, CLinearGauge, 16, 28, 160, 8\n"
           "widget targetlife, CLinearGauge, 464, 16, 160, 8\n"
           "widget targetshields, CLinearGauge, 464, 28, 160, 8\n"
           "widget maindistance, CLinearGauge, 464, 40, 160, 4\nproperty maxvalue = 2000\n"
           "widget missiontime, CTimerField, 560, 56, 64, 20\n"
           "widget messages, CTextList, 16, 320, 400, 60\nproperty numlines = 3\n"
           "widget missilewarn, CStateIcon, 610, 90, 20, 20\n" +
           kStates + "widget dynamicreticle, CDynamicReticle\n" + kStates +
           "widget targettrack, CTargetTracker\n"
           "widget currenttarget, CModelViewer, 560, 104, 64, 56\n"
           "widget dialogtrack, CTargetTracker\nwidget dialogtrack2, CTargetTracker\n"
           "widget directivetrack, CCraftTracker\nwidget wingmen, CWingmanCommands\n"
           "widget talkinghead, CStateIcon\nproperty state1 = m.pmdl, pilot\nproperty state2 = m.pmdl, boss\n" +
           extraWidgets;
}

CValueList Args(const std::vector<std::string>& values)
{
    CValueList list;
    for (const std::string& value : values) list.Add(CValue(value));
    return list;
}

class HudPageTest : public HudPageFixture {
protected:
    CAbsGauge* Gauge(CHUDPage* page, const std::string& name) { return Widget<CAbsGauge>(page, name); }
    std::string StateOf(CStateIcon* icon)
    {
        const CStateIcon::StateEntry* state = icon ? icon->GetCurrentState() : nullptr;
        return state ? state->name : "(none)";
    }
    void Frame(CHUDPage* page, float gameMs)
    {
        clock.time += gameMs;
        page->UpdateWidgets(gameMs, gameMs);
    }
    void Lock(uint8_t state, bool own)
    {
        CWeaponLockChangeEvent event;
        event.ucNewState = state;
        if (own) event.pHost = craft;
        else event.pTarget = craft;
        craft->GetLockChangeSource().SendEvent(event);
    }
    void Dialog(uint8_t kind, CActor* speaker, const std::string& text = "", const std::string& head = "")
    {
        CDialogEvent event;
        event.mucKind = kind;
        event.mpActor = speaker;
        event.mText = text;
        event.mTalkingHead = head;
        craft->GetDialogSource().SendEvent(event);
    }
    // The catalog plays items by their lower-cased IDs.
    size_t Played(const std::string& item) const
    {
        size_t n = 0;
        for (const std::string& name : world.Started()) n += name == NormalizedKey(item) + ".vbx";
        return n;
    }
    // The hide count of a widget of the page that nothing hid itself.
    uint8_t Shown(CHUDPage* page) { return page->FindWidget("life")->GetHideCount(); }
    // What the work allocates, counted through the memory hooks.
    template <class Work>
    static uint64_t AllocationsOf(Work&& work)
    {
        CCountingMemoryHooks counting;
        work();
        return counting.Allocations();
    }
    void Command(uint8_t direction, CHUDPage* page)
    {
        CWingmanCommandEvent event;
        event.mbDirection = direction;
        page->HandleWingmanCommandEvent(event);
    }
};

// --- Binding ---

TEST_F(HudPageTest, MissingWarnRoleIsLoggedByTheNameUsedAndThePageStillWorks)
{
    CLogRecorder log;
    std::string text = FullPage();
    text.replace(text.find("widget targettrack, CTargetTracker\n"), 35, "");
    CHUDPage* page = Load(text);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(log.Count(kLogWarning, "Could not find HUD widget \"targettrack\"."), 1u);
    EXPECT_EQ(page->GetRoles().mpTargetTracker, nullptr);
    EXPECT_NE(page->GetRoles().mpLifeGauge, nullptr);
    EXPECT_EQ(log.Count(kLogWarning, "Could not find HUD widget"), 1u);
    Frame(page, 16.0f);

    // A role property renames the widget; a missing one is named in the line.
    CHUDPage* renamed = Load(FullPage("property targettrack = dialogtrack2\n"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(static_cast<CScreenWidget*>(renamed->GetRoles().mpTargetTracker), renamed->FindWidget("dialogtrack2"));
    Load(FullPage("property targettrack = nowhere\n"));
    EXPECT_EQ(log.Count(kLogWarning, "Could not find HUD widget \"nowhere\"."), 1u);
}

TEST_F(HudPageTest, WrongClassAndAmmunitionGaugesAndTrackerProperties)
{
    CLogRecorder log;
    std::string text = FullPage("property ons_tt_health_marker = 1\nproperty tt_ons_health_class = CLinearGauge\n"
                                "property tt_ons_health_width = 32\nproperty tt_ons_health_height = 4\n"
                                "property other = 5\n",
                                "widget ammo1, CLinearGauge\nwidget ammo2, CLinearGauge\nwidget ammo4, CLinearGauge\n");
    text.replace(text.find("widget targetlife, CLinearGauge"), 31, "widget targetlife, CTextField");
    CHUDPage* page = Load(text);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRoles().mpTargetLifeGauge, nullptr);
    EXPECT_FALSE(log.Has(kLogWarning, "\"targetlife\""));
    ASSERT_EQ(page->GetAmmoGauges().size(), 2u);
    EXPECT_FALSE(page->GetAmmoGauges()[0]->IsHidden() && page->GetAmmoGauges()[0]->GetHideCount() > 1);
    EXPECT_EQ(page->GetAmmoGauges()[1]->GetHideCount(), page->GetAmmoGauges()[0]->GetHideCount() + 1);
    for (CAbsGauge* gauge : page->GetAmmoGauges()) EXPECT_FLOAT_EQ(gauge->GetCurrentValue(), 1.0f);
    CTargetTracker* tracker = page->GetRoles().mpTargetTracker;
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->GetProperty("ons_tt_health_marker").ToString(), "1");
    EXPECT_TRUE(tracker->GetProperty("other").IsEmpty());
    EXPECT_NE(tracker->GetOnScreenHealthGauge(), nullptr);
}

TEST_F(HudPageTest, MissingFirstSecondaryReticleLeavesANullEntry)
{
    CLogRecorder log;
    CHUDPage* page = Load(FullPage("property secondaryreticle1 = gone\nproperty secondaryreticle2 = second\n",
                                   "widget second, CStateIcon\n"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(log.Has(kLogWarning, "Could not find HUD secondary reticle widget \"gone\"."));
    ASSERT_EQ(page->GetSecondaryReticles().size(), 2u);
    EXPECT_EQ(page->GetSecondaryReticles()[0], nullptr);
    EXPECT_EQ(page->GetSecondaryReticles()[1], page->FindWidget("second"));
    // Weapon 1 then shows no reticle.
    craft->GetWeaponGroups();
    CZenthPowerSelectEvent select;
    select.ucNewSelection = 1;
    craft->GetZenthPowerSelectSource().SendEvent(select);
    EXPECT_EQ(page->GetCurrentReticle(), nullptr);
}

TEST_F(HudPageTest, PageWithoutACraftBindsNothingAndItsFrameDoesNothing)
{
    CLogRecorder log;
    CHUDPage* page = Load(FullPage(), nullptr, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetCraft(), nullptr);
    EXPECT_EQ(page->GetRoles().mpLifeGauge, nullptr);
    EXPECT_EQ(page->GetRadarTracker(), nullptr);
    EXPECT_FALSE(log.Has(kLogWarning, "Could not find HUD widget"));
    CTimerField* timer = Widget<CTimerField>(page, "missiontime");
    clock.time = 5000.0f;
    page->UpdateWidgets(16.0f, 16.0f);
    EXPECT_EQ(timer->GetCurrentValue(), 0u);
}

// --- Frame and fades ---

TEST_F(HudPageTest, FrameCopiesHullShieldsDistanceAndTime)
{
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetRadarTracker(), nullptr);
    EXPECT_NE(page->GetObjectiveTracker(), nullptr);
    craft->SetHullHitPoints(75.0f);
    craft->SetShieldHitPoints(50.0f);
    CTestTarget* target = AddTarget("enemy", kAffiliationHostile, CVector3(0, 300, 400));
    target->SetHullMaxHitPoints(200.0f);
    target->SetHullHitPoints(50.0f);
    target->SetShieldMaxHitPoints(0.0f);
    craft->SetTarget(target);
    clock.time = 75400.0f;
    page->UpdateWidgets(16.0f, 16.0f);
    EXPECT_FLOAT_EQ(Gauge(page, "life")->GetCurrentValue(), 0.75f);
    EXPECT_FLOAT_EQ(Gauge(page, "shields")->GetCurrentValue(), 0.5f);
    EXPECT_FLOAT_EQ(Gauge(page, "targetlife")->GetCurrentValue(), 0.25f);
    EXPECT_FLOAT_EQ(Gauge(page, "targetshields")->GetCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ(Gauge(page, "maindistance")->GetCurrentValue(), 500.0f);
    EXPECT_EQ(Widget<CTimerField>(page, "missiontime")->GetCurrentValue(), 75u);
    EXPECT_EQ(page->GetCurrentTarget(), target);

    // Losing the target zeroes the target gauges, their ranges kept.
    craft->SetTarget(nullptr);
    page->UpdateWidgets(16.0f, 16.0f);
    EXPECT_EQ(page->GetCurrentTarget(), nullptr);
    for (const char* name : {"targetlife", "targetshields", "maindistance"})
        EXPECT_FLOAT_EQ(Gauge(page, name)->GetCurrentValue(), 0.0f) << name;
    EXPECT_FLOAT_EQ(Gauge(page, "targetlife")->GetMaximum(), 1.0f);
    EXPECT_FLOAT_EQ(Gauge(page, "maindistance")->GetMaximum(), 2000.0f);
}

struct SFadeCase {
    const char* name;
    const char* fadeTime;  // "dialogfadetime", null: not set
    float firstFrameMs;    // the first tracker still shows after it...
    float endMs;           // ...and has ended after this much more
};
void PrintTo(const SFadeCase& c, std::ostream* out) { *out << c.name; }

class HudPageFadeTest : public HudPageTest, public testing::WithParamInterface<SFadeCase> {};

TEST_P(HudPageFadeTest, FirstDialogueTrackerFadesByTheSetTimeAndTheSecondInFourSeconds)
{
    const SFadeCase& c = GetParam();
    std::string props = c.fadeTime ? std::string("property dialogfadetime = ") + c.fadeTime + "\n" : "";
    CHUDPage* page = Load(FullPage(props));
    ASSERT_NE(page, nullptr);
    CTestTarget* first = AddTarget("first", kAffiliationFriendly, CVector3(0, 100, 0));
    CTestTarget* second = AddTarget("second", kAffiliationFriendly, CVector3(0, 120, 0));
    Dialog(2, first, "one");
    Dialog(2, second, "two");
    CTargetTracker* one = page->GetRoles().mpDialogTracker;
    CTargetTracker* two = page->GetRoles().mpDialogTracker2;
    EXPECT_EQ(one->GetTarget(), first);
    EXPECT_EQ(two->GetTarget(), second);
    Dialog(3, first);
    Dialog(3, second);
    // A paused clock holds the fades.
    Frame(page, 0.0f);
    EXPECT_FLOAT_EQ(page->GetDialogFade().level, 1.0f);
    if (c.firstFrameMs > 0.0f) {
        Frame(page, c.firstFrameMs);
        EXPECT_EQ(one->GetTarget(), first);
    }
    Frame(page, c.endMs);
    EXPECT_EQ(one->GetTarget(), nullptr);
    EXPECT_FALSE(page->GetDialogTrackerWatch(1).IsWatching());
    // The second always takes four seconds.
    EXPECT_EQ(two->GetTarget(), c.firstFrameMs + c.endMs < 4000.0f ? second : nullptr);
    Frame(page, 4000.0f - c.endMs - c.firstFrameMs + 1.0f);
    EXPECT_EQ(two->GetTarget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fades, HudPageFadeTest,
                         testing::Values(SFadeCase{"TwoSeconds", "2", 1900.0f, 101.0f},
                                         SFadeCase{"ZeroEndsOnTheNextFrame", "0", 0.0f, 1.0f},
                                         SFadeCase{"NegativeKeepsFour", "-1", 3900.0f, 101.0f},
                                         SFadeCase{"NotANumberKeepsFour", "nan", 3900.0f, 101.0f},
                                         SFadeCase{"UnsetKeepsFour", nullptr, 3900.0f, 101.0f}),
                         [](const testing::TestParamInfo<SFadeCase>& info) { return std::string(info.param.name); });

TEST_F(HudPageTest, DestroyedWidgetsLeaveEveryFieldThatHeldThem)
{
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetCurrentReticle(), static_cast<CScreenWidget*>(page->GetRoles().mpDynamicReticle));
    ASSERT_EQ(Destroy(page->FindWidget("life")), 0);
    ASSERT_EQ(Destroy(page->FindWidget("dynamicreticle")), 0);
    EXPECT_EQ(page->GetRoles().mpLifeGauge, nullptr);
    EXPECT_EQ(page->GetRoles().mpDynamicReticle, nullptr);
    EXPECT_EQ(page->GetCurrentReticle(), nullptr);
    EXPECT_EQ(page->GetCurrentDynamicReticle(), nullptr);
    craft->SetShieldHitPoints(25.0f);
    Frame(page, 16.0f);
    EXPECT_FLOAT_EQ(Gauge(page, "shields")->GetCurrentValue(), 0.25f);
    Lock(4, true);
}

// --- Targets, locks and dialogue ---

TEST_F(HudPageTest, TargetModelIsChosenByThePageTagAndBadEntriesAreSkipped)
{
    CLogRecorder log;
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    CModelViewer* viewer = page->GetRoles().mpTargetModelViewer;
    ASSERT_NE(viewer, nullptr);
    struct SCase {
        const char* entries;
        const char* model;
        bool logged;
    } cases[] = {
        {"fighter:a.pmdl|bomber:b.pmdl", "a.pmdl", false},
        {"bomber:b.pmdl| Fighter : c.pmdl", "c.pmdl", false},
        {"bomber:b.pmdl", "", false},
        {"nocolon|fighter:d.pmdl", "d.pmdl", true},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.entries);
        CTestTarget* target = AddTarget("t" + std::to_string(n++), kAffiliationHostile, CVector3(0, 100, 0));
        target->SetProperty("ModelViewer", CValue(c.entries));
        log.lines.clear();
        page->SetCurrentTarget(target);
        EXPECT_EQ(viewer->GetProperty("model").ToString(), c.model);
        EXPECT_EQ(log.Has(kLogError, "Badly formed \"ModelViewer\" property on object \"" + target->GetName() + "\"."),
                  c.logged);
    }
}

// The page's own reads allocate nothing; what is left is one copy per
// change, the class defaults' read normalising the already normal name of
// the change's catalog item again.
TEST_F(HudPageTest, ChangingTargetsAgainAllocatesOnlyTheClassDefaultsRead)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    CTestTarget* first = AddTarget("first", kAffiliationHostile, CVector3(0, 100, 0));
    CTestTarget* second = AddTarget("second", kAffiliationHostile, CVector3(0, 200, 0));
    page->SetCurrentTarget(first);
    page->SetCurrentTarget(nullptr);
    const uint64_t allocations = AllocationsOf([&] {
        page->SetCurrentTarget(second);
        page->SetCurrentTarget(first);
        page->SetCurrentTarget(nullptr);
    });
    if (counted) {
        EXPECT_LE(allocations, 3u);
    }
    EXPECT_EQ(page->GetCurrentTarget(), nullptr);
}

// The viewer's model is first named as play picks the first target: the
// room for it was made with the page, so that change costs what any other
// does.
TEST_F(HudPageTest, TheFirstTargetCostsWhatALaterChangeDoes)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    CModelViewer* viewer = page->GetRoles().mpTargetModelViewer;
    ASSERT_NE(viewer, nullptr);
    CTestTarget* first = AddTarget("first", kAffiliationHostile, CVector3(0, 100, 0));
    CTestTarget* second = AddTarget("second", kAffiliationHostile, CVector3(0, 200, 0));
    for (CTestTarget* target : {first, second}) target->SetProperty("ModelViewer", CValue("fighter:a.pmdl"));
    const uint64_t firstChange = AllocationsOf([&] { page->SetCurrentTarget(first); });
    EXPECT_EQ(viewer->GetProperty("model").ToString(), "a.pmdl");
    page->SetCurrentTarget(nullptr);
    const uint64_t laterChange = AllocationsOf([&] { page->SetCurrentTarget(second); });
    if (counted) {
        EXPECT_EQ(firstChange, laterChange);
    }
}

// As the mission's load ends the radar makes widgets for the objects then
// listed, and the page room for every tracker widget made ahead.
TEST_F(HudPageTest, PreparingForPlayMakesRoomForTheTrackersWidgetsMadeAhead)
{
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    CRadarTracker* radar = page->GetRadarTracker();
    ASSERT_NE(radar, nullptr);
    const size_t before = radar->GetReadyCount(CRadarTracker::kHostileModels);
    for (int i = 0; i < 3; ++i) {
        CTestTarget* target = AddTarget("t" + std::to_string(i), kAffiliationHostile, CVector3(0, 100, 0));
        target->SetProperty("radaraffiliation", CValue("hostile"));
    }
    page->PrepareForPlay();
    EXPECT_EQ(radar->GetReadyCount(CRadarTracker::kHostileModels), before + 3);
    const size_t ready = radar->GetReadyTotal() + page->GetObjectiveTracker()->GetReadyTotal();
    EXPECT_GE(page->GetWidgets().capacity(), page->GetWidgets().size() + ready);
}

TEST_F(HudPageTest, LockStatesReachTheReticleAndTheMissileWarning)
{
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    CStateIcon* warning = page->GetRoles().mpMissileWarnIcon;
    CStateIcon& reticle = page->GetRoles().mpDynamicReticle->GetIcon();
    EXPECT_EQ(StateOf(warning), "unlocked");
    Lock(3, true);
    Lock(3, false);
    EXPECT_EQ(StateOf(&reticle), "losinglock");
    EXPECT_EQ(StateOf(warning), "nolock");
    Lock(5, false);
    EXPECT_EQ(StateOf(warning), "fired");
    EXPECT_FLOAT_EQ(warning->GetBlinkTime(), 0.25f);
    Lock(4, false);
    EXPECT_EQ(StateOf(warning), "locked");
    EXPECT_FLOAT_EQ(warning->GetBlinkTime(), 0.0f);
    // A lock between other crafts changes nothing.
    CWeaponLockChangeEvent other;
    other.ucNewState = 2;
    craft->GetLockChangeSource().SendEvent(other);
    EXPECT_EQ(StateOf(warning), "locked");
    EXPECT_EQ(StateOf(&reticle), "losinglock");
}

TEST_F(HudPageTest, PowerupKindsSetPoweringUpAndBoresightDrivesTheRadar)
{
    CHUDPage* page = Load(FullPage("", "widget ammo1, CLinearGauge\n"));
    ASSERT_NE(page, nullptr);
    CAbsGauge* first = page->GetAmmoGauges().at(0);
    CWeaponPowerupEvent powerup;
    powerup.pCraft = craft;
    struct {
        uint8_t kind;
        const char* value;
    } cases[] = {{0, "true"}, {1, "false"}, {0, "true"}, {2, "false"}, {0, "true"}, {7, "true"}};
    for (const auto& c : cases) {
        powerup.ucKind = c.kind;
        page->HandleWeaponPowerupEvent(powerup);
        EXPECT_EQ(first->GetProperty("poweringup").AsBool(), std::string(c.value) == "true") << int(c.kind);
    }
    CAutoTargetEvent boresight;
    boresight.pTargeter = craft;
    boresight.ucKind = CAutoTargetEvent::kBoresightBegun;
    page->HandleAutoTargetEvent(boresight);
    EXPECT_TRUE(page->GetRadarTracker()->IsActive());
    boresight.ucKind = CAutoTargetEvent::kBoresightEnded;
    page->HandleAutoTargetEvent(boresight);
    EXPECT_FALSE(page->GetRadarTracker()->IsActive());
}

TEST_F(HudPageTest, SpeakersShareTheTwoDialogueTrackersAndThePlayerGetsNoMarker)
{
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    CTestTarget* a = AddTarget("a", kAffiliationFriendly, CVector3(0, 100, 0));
    CTestTarget* b = AddTarget("b", kAffiliationFriendly, CVector3(0, 100, 0));
    CTestTarget* c = AddTarget("c", kAffiliationFriendly, CVector3(0, 100, 0));
    Dialog(2, a, "from a");
    Dialog(2, b, "from b");
    EXPECT_EQ(page->GetRoles().mpDialogTracker->GetTarget(), a);
    EXPECT_EQ(page->GetRoles().mpDialogTracker2->GetTarget(), b);
    Dialog(2, c, "from c");
    EXPECT_EQ(page->GetRoles().mpDialogTracker->GetTarget(), c);
    EXPECT_EQ(page->GetRoles().mpDialogTracker2->GetTarget(), b);
    // A destroyed speaker frees its tracker at once.
    ASSERT_EQ(Destroy(b), 0);
    EXPECT_EQ(page->GetRoles().mpDialogTracker2->GetTarget(), nullptr);
    EXPECT_FALSE(page->GetDialogTrackerWatch(2).IsWatching());

    CStateIcon* head = page->GetRoles().mpTalkingHeadIcon;
    EXPECT_TRUE(head->IsHidden());
    Dialog(2, craft, "mine", "pilot");
    ASSERT_FALSE(page->GetRoles().mpMessageList->GetLines().empty());
    EXPECT_EQ(page->GetRoles().mpMessageList->GetLines().back().text, "mine");
    EXPECT_EQ(page->GetRoles().mpDialogTracker->GetTarget(), c);
    EXPECT_EQ(page->GetRoles().mpDialogTracker2->GetTarget(), nullptr);
    EXPECT_EQ(page->GetTalkingHeadState(), "pilot");
    EXPECT_EQ(head->GetHideCount(), Shown(page));
    // An unknown head changes nothing; the end of another head's line neither.
    Dialog(2, nullptr, "", "stranger");
    EXPECT_EQ(page->GetTalkingHeadState(), "pilot");
    Dialog(3, nullptr, "", "boss");
    EXPECT_FALSE(page->GetTalkingHeadFade().active);
    Dialog(3, craft, "", "pilot");
    EXPECT_TRUE(page->GetTalkingHeadFade().active);
    Frame(page, 4001.0f);
    EXPECT_EQ(head->GetHideCount(), Shown(page) + 1);
}

TEST_F(HudPageTest, SelectionSwitchesAmmunitionGaugesAndReticles)
{
    // Secondary number 1: four rockets; number 2: a weapon without
    // ammunition to count.
    AddWeaponClass("CGun", {{"projectileclass", CValue("CTestProjectile")}, {"maxammo", CValue(4u)}});
    AddWeaponClass("CDud", {{"projectileclass", CValue("CTestProjectile")}, {"maxammo", CValue(0u)}});
    ClassDetailsBuilder details{"CTestFighter"};
    details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"primary", {WeaponEntry("CGun", "a")}});
    details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"rockets", {WeaponEntry("CGun", "b")}});
    details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"duds", {WeaponEntry("CDud", "c")}});
    SetCraftClassInfo(&details.info);
    WithEmitters({{"a", CVector3()}, {"b", CVector3()}, {"c", CVector3()}});
    CCraft* armed = AddCraft("armed", kAffiliationFriendly);
    ASSERT_EQ(armed->GetWeaponGroups().size(), 3u);
    CWeapon* rocket = armed->GetWeaponGroups()[1]->GetWeapons().front();
    CWeapon* dud = armed->GetWeaponGroups()[2]->GetWeapons().front();
    ASSERT_EQ(dud->GetMaxAmmo(), 0u);
    CHUDPage* page = Load(FullPage("property secondaryreticle1 = dynamicreticle\n"
                                   "property secondaryreticle2 = bombsight\n",
                                   "widget ammo1, CLinearGauge\nwidget ammo2, CLinearGauge\n"
                                   "widget bombsight, CStateIcon\n"),
                          armed);
    ASSERT_NE(page, nullptr);
    // Shown as a view shows it, so hide counts are the widgets' own.
    ASSERT_EQ(page->ShowOnPanel(0), 0);
    ASSERT_TRUE(page->IsShown());
    CScreenWidget* bombsight = page->FindWidget("bombsight");
    CAbsGauge* ammo1 = page->GetAmmoGauges().at(0);
    CAbsGauge* ammo2 = page->GetAmmoGauges().at(1);
    const uint8_t shown = 0, hidden = 1;
    EXPECT_EQ(bombsight->GetHideCount(), hidden);
    EXPECT_EQ(ammo2->GetHideCount(), hidden);

    ASSERT_EQ(armed->SelectWeaponGroup(1), 0);  // number 2
    EXPECT_EQ(ammo1->GetHideCount(), hidden);
    EXPECT_EQ(ammo2->GetHideCount(), shown);
    EXPECT_FLOAT_EQ(ammo2->GetCurrentValue(), 1.0f);
    EXPECT_EQ(page->GetCurrentReticle(), bombsight);
    EXPECT_EQ(bombsight->GetHideCount(), shown);
    // The dud's change leaves its gauge as it was.
    CWeaponAmmoChangeEvent change;
    change.pWeapon = dud;
    change.ucGroupIndex = 2;
    page->HandleWeaponAmmoChangeEvent(change);
    EXPECT_FLOAT_EQ(ammo2->GetCurrentValue(), 1.0f);

    rocket->ConsumeAmmo(1);
    ASSERT_EQ(armed->SelectWeaponGroup(0), 0);  // number 1
    EXPECT_EQ(ammo2->GetHideCount(), hidden);
    EXPECT_EQ(ammo1->GetHideCount(), shown);
    EXPECT_FLOAT_EQ(ammo1->GetCurrentValue(), 0.75f);
    EXPECT_EQ(bombsight->GetHideCount(), hidden);
    EXPECT_EQ(page->GetCurrentReticle(), static_cast<CScreenWidget*>(page->GetRoles().mpDynamicReticle));
    rocket->ConsumeAmmo(2);
    change.pWeapon = rocket;
    change.ucGroupIndex = 1;
    page->HandleWeaponAmmoChangeEvent(change);
    EXPECT_FLOAT_EQ(ammo1->GetCurrentValue(), 0.25f);
    // A gauge already ignores a value that is no number.
    ammo1->SetCurrentValue(std::nanf(""));
    EXPECT_FLOAT_EQ(ammo1->GetCurrentValue(), 0.25f);

    // "None" hides the old gauge and reticle but never the dynamic reticle.
    armed->ClearWeaponSelection();
    EXPECT_EQ(ammo1->GetHideCount(), hidden);
    EXPECT_EQ(page->GetCurrentReticle(), nullptr);
    EXPECT_EQ(page->GetRoles().mpDynamicReticle->GetHideCount(), shown);
    SetCraftClassInfo(savedInfo);
}

TEST_F(HudPageTest, MeditationGaugesTakeTheWaitAndFillOverIt)
{
    CHUDPage* page = Load(FullPage("", "widget meditationgauge, CLinearGauge\nwidget meditationgauge2, CLinearGauge\n"
                                       "widget meditationready, CStateIcon\n"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(craft->CreateZenthPowerHost(), 0);
    CZenthHost* host = craft->GetZenthHost();
    CAbsGauge* gauge = page->GetRoles().mpMeditationGauge;
    CScreenWidget* ready = page->GetRoles().mpMeditationReady;
    CZenthPowerEvent event;
    event.ucEventKind = CZenthPowerEvent::kActivated;
    host->SetMeditationTime(0.0f);
    craft->GetZenthPowerSource().SendEvent(event);
    EXPECT_FLOAT_EQ(gauge->GetMinimum(), 0.0f);
    EXPECT_FLOAT_EQ(gauge->GetMaximum(), 100.0f);
    host->SetMeditationTime(5.0f);
    craft->GetZenthPowerSource().SendEvent(event);
    for (CAbsGauge* g : {gauge, page->GetRoles().mpMeditationGauge2}) {
        EXPECT_FLOAT_EQ(g->GetMinimum(), 0.0f);
        EXPECT_FLOAT_EQ(g->GetMaximum(), 5.0f);
        EXPECT_FLOAT_EQ(g->GetCurrentValue(), 0.0f);
    }
    EXPECT_TRUE(ready->IsHidden());
    const uint8_t readyHidden = ready->GetHideCount();
    host->SetMeditationTime(2.0f);
    Frame(page, 16.0f);
    EXPECT_FLOAT_EQ(gauge->GetCurrentValue(), 3.0f);
    EXPECT_EQ(ready->GetHideCount(), readyHidden);
    host->SetMeditationTime(0.0f);
    Frame(page, 16.0f);
    EXPECT_FLOAT_EQ(gauge->GetCurrentValue(), 5.0f);
    EXPECT_EQ(ready->GetHideCount(), readyHidden - 1);
}

// --- Orders and objectives ---

TEST_F(HudPageTest, AttackOrderNeedsATargetNotOnTheCraftsSide)
{
    CRecordingWing* wing = AddRecordingWing();
    CHUDPage* page = Load(FullPage("property attacktargetitems = attack1|attack2\n"));
    ASSERT_NE(page, nullptr);
    craft->SetProperty("attacktargetvoitems", CValue("vo1"));
    craft->SetProperty("playervobeforewingmen", CValue(true));
    EXPECT_EQ(page->ActivateWingComms(), 0);
    CTestTarget* friendOf = AddTarget("buddy", kAffiliationFriendly, CVector3(0, 100, 0));
    page->SetCurrentTarget(friendOf);
    Command(CWingmanCommands::kUp, page);
    EXPECT_TRUE(wing->calls.empty());
    EXPECT_EQ(Played("CMN_UI_ERR"), 1u);

    CTestTarget* neutral = AddTarget("bystander", 4, CVector3(0, 100, 0));
    page->SetCurrentTarget(neutral);
    world.wrapped.calls.clear();
    Command(CWingmanCommands::kUp, page);
    ASSERT_EQ(wing->calls.size(), 2u);
    EXPECT_EQ(wing->calls[0], "AttackTargetPush bystander");
    EXPECT_EQ(wing->calls[1], "Acknowledge acknowledgeattackitems");
    EXPECT_EQ(page->GetCommandedTarget(), neutral);
    EXPECT_EQ(page->GetRoles().mpDirectiveTracker->GetTarget(), neutral);
    const std::vector<std::string> started = world.Started();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_TRUE(started[0] == "attack1.vbx" || started[0] == "attack2.vbx") << started[0];
    EXPECT_EQ(started[1], "cmn_ui_beep.vbx");
    EXPECT_EQ(started[2], "vo1.vbx");

    // Destroying the commanded target turns the highlight to "down".
    ASSERT_EQ(Destroy(neutral), 0);
    EXPECT_EQ(page->GetCommandedTarget(), nullptr);
    EXPECT_FALSE(page->GetCommandedTargetWatch().IsWatching());
    EXPECT_EQ(page->GetRoles().mpWingmanCommands->GetDirection(), CWingmanCommands::kDown);
}

TEST_F(HudPageTest, PlayingAnOrdersItemsAgainAllocatesNothing)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    // Items that no catalog holds play nothing, so only the page's own work
    // (the property read, the list split, the IDs handed over) is counted;
    // a longer list after a shorter one finds its IDs' storage again.
    CHUDPage* page = Load(FullPage("property protectowneritems = Missing_Order_Item_One|Missing_Order_Item_Two|"
                                   "Missing_Order_Item_Three\n"
                                   "property protecttargetitems = Missing_Order_Item_Alone\n"));
    ASSERT_NE(page, nullptr);
    const std::string three = "protectowneritems", one = "protecttargetitems";
    page->PlayPageItem(three);
    page->PlayPageItem(one);
    const uint64_t allocations = AllocationsOf([&] {
        page->PlayPageItem(three);
        page->PlayPageItem(one);
        page->PlayPageItem(three);
    });
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_TRUE(world.Started().empty());
}

TEST_F(HudPageTest, GuardOrderRefusesAWingmanOfTheRealWing)
{
    CGOBCreateArgs args("_wingmen");
    auto* wing = dynamic_cast<CWing*>(GetClassManager()->CreateObjectByName("CWing", &args));
    ASSERT_NE(wing, nullptr);
    CCraft* mate = AddCraft("mate", kAffiliationFriendly, CVector3(0, 50, 0));
    wing->AddMember(mate);
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    page->ActivateWingComms();
    page->SetCurrentTarget(mate);
    Command(CWingmanCommands::kLeft, page);
    EXPECT_EQ(Played("CMN_UI_ERR"), 1u);
    EXPECT_EQ(page->GetCommandedTarget(), nullptr);
    // The wing takes the guard-me line (its member has no brain to send),
    // and the page goes on.
    std::string error;
    int32_t argument = 0;
    EXPECT_EQ(script->ExecuteLine("_wingmen.setcurrentnode guardplayer1", error, argument, nullptr), 0) << error;
    Command(CWingmanCommands::kDown, page);
    EXPECT_EQ(Played("CMN_UI_BEEP"), 1u);
}

TEST_F(HudPageTest, GuardMeUsesTheNodeAndWingOfThePanel)
{
    CRecordingWing* first = AddRecordingWing();
    CRecordingWing* second = AddRecordingWing("_wingmen2");
    CHUDPage* page = Load(FullPage());
    ASSERT_NE(page, nullptr);
    page->ActivateWingComms();
    Command(CWingmanCommands::kDown, page);
    ASSERT_FALSE(first->calls.empty());
    EXPECT_EQ(first->calls[0], "setcurrentnode guardplayer1");
    ASSERT_EQ(page->ShowOnPanel(1), 0);
    ASSERT_EQ(page->GetPanel(), 1);
    EXPECT_EQ(page->GetWingName(), "_wingmen2");
    Command(CWingmanCommands::kDown, page);
    ASSERT_FALSE(second->calls.empty());
    EXPECT_EQ(second->calls[0], "setcurrentnode guardplayer");
}

TEST_F(HudPageTest, ShowWingCommsAndObjectivesAnswerByTheirArguments)
{
    CRecordingWing* wing = AddRecordingWing();
    wing->members = 0;
    CHUDPage* page = Load(FullPage("", "widget selectweapon, CWeaponSelectWidget\n"));
    ASSERT_NE(page, nullptr);
    CScreenWidget* select = page->FindWidget("selectweapon");
    page->ActivateWingComms();
    const uint8_t selectShown = select->GetHideCount();
    EXPECT_EQ(page->InvokeMethod("ShowWingComms", Args({"true", "false"})), 1);
    EXPECT_EQ(page->InvokeMethod("ShowWingComms", Args({"true"})), 0);
    EXPECT_EQ(select->GetHideCount(), selectShown);
    wing->members = 2;
    EXPECT_EQ(page->InvokeMethod("ShowWingComms", Args({"true"})), 0);
    EXPECT_EQ(select->GetHideCount(), selectShown + 1);

    CTestTarget* goal = AddTarget("goal", kAffiliationHostile, CVector3(0, 100, 0));
    EXPECT_EQ(page->InvokeMethod("AddObjective", CValueList()), 0);
    EXPECT_EQ(page->GetObjectiveTracker()->GetObjectiveCount(), 0u);
    EXPECT_EQ(page->InvokeMethod("AddObjective", Args({"goal", "x"})), 1);
    CLogRecorder log;
    EXPECT_EQ(page->InvokeMethod("AddObjective", Args({"nobody"})), 1);
    EXPECT_TRUE(log.Has(kLogError, "Could not add objective \"nobody\""));
    EXPECT_EQ(page->InvokeMethod("AddObjective", Args({" GOAL "})), 0);
    EXPECT_EQ(page->GetObjectiveTracker()->GetObjectiveCount(), 1u);
    EXPECT_TRUE(page->GetObjectiveWatch().IsWatching());
    EXPECT_EQ(page->InvokeMethod("RemoveObjective", Args({"goal"})), 0);
    EXPECT_FALSE(page->GetObjectiveWatch().IsWatching());
    (void)goal;
}

TEST_F(HudPageTest, DestroyingThePageBeforeOrAfterItsPadLeavesNothingBehind)
{
    for (bool padFirst : {false, true}) {
        CHUDPage* page = Load(FullPage());
        ASSERT_NE(page, nullptr);
        page->ActivateWingComms();
        CWingmanCommands* pad = page->GetRoles().mpWingmanCommands;
        if (padFirst) {
            ASSERT_EQ(Destroy(pad), 0);
            EXPECT_FALSE(page->AreWingCommsActive());
        }
        ASSERT_EQ(Destroy(page), 0);
        // Events of the craft no longer reach a page.
        Lock(4, true);
        Dialog(2, nullptr, "after");
    }
}

}  // namespace hudpagetest
