#include "gameflow/Overseer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include <cstdlib>

#include "actorctrl/ForceFeedbackCtrl.h"
#include "core/ClassManager.h"
#include "core/TaskManager.h"
#include "gameflow/GameARC.h"
#include "motion/ViewManager.h"
#include "game/GameCommandFixture.h"
#include "input/ControllerMapper.h"
#include "input/InputEventRedirector.h"
#include "support/CountingMemoryHooks.h"
#include "weapons/Letterbox.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

// The overseer's per-frame driver and command table are not part of these
// tests; this stand-in supplies empty ones so the shared operations can run.
class TestOverseer : public COverseer {
public:
    int32_t Execute(float, float) override { return 0; }
    int32_t RegisterCommands(CCommandSource*) override { return 0; }
    int32_t UnregisterCommands(CCommandSource*) override { return 0; }
    void SetPlayers(uint8_t players) { SetNumPlayers(players); }
    void SetEndSequence(uint8_t state) { SetEndSequenceState(1, state); }
};

// Maps that print their name when they are applied, so a push is visible.
std::vector<std::pair<std::string, std::string>> Maps()
{
    std::vector<std::pair<std::string, std::string>> items;
    for (const char* name : {"default", "noinput", "trigger", "pilot2", "pilot"}) {
        const std::string n = name;
        items.emplace_back(n + ".ctrl", "btn_x, down, Print, " + n + "\ndefmapproc\nPrint apply " + n + "\nendproc\n");
    }
    return items;
}

class OverseerUtilities : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start(true, Maps());
        overseer.SetTaskManager(&game->GetTaskManager());
        ASSERT_EQ(overseer.GetControllerMapper(), game->GetMapper());
        // The sample start-up pushes a map of its own; these tests count from none.
        Mapper().PopAllControllerMaps(0);
    }
    void TearDown() override
    {
        overseer.DeleteInputRedirectors();
        GameCommandTest::TearDown();
    }
    CControllerMapper& Mapper() { return *game->GetMapper(); }

    TestOverseer overseer;
};

}  // namespace

TEST_F(OverseerUtilities, PushingForPlayerTwoWaitsForASecondPlayer)
{
    EXPECT_EQ(overseer.PushControllerMap("default", 1), 0);
    EXPECT_EQ(Mapper().GetMapStackDepth(1), 0u);
    EXPECT_EQ(overseer.PushControllerMap("default", 2), 1);

    overseer.SetPlayers(2);
    EXPECT_EQ(overseer.PushControllerMap("default", 1), 0);
    EXPECT_EQ(Mapper().GetMapStackDepth(1), 1u);
    EXPECT_EQ(overseer.PushControllerMap("default", 0), 0);
    EXPECT_EQ(overseer.PushControllerMap("trigger", 0), 0);
    EXPECT_EQ(overseer.PushControllerMap("trigger", 1), 0);

    // Back to the bottom map on both stacks; the trigger is blocked until pushed.
    EXPECT_EQ(overseer.PopToBaseMapsNoTrigger(), 0);
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 1u);
    EXPECT_EQ(Mapper().GetMapStackDepth(1), 1u);
    EXPECT_TRUE(overseer.IsTriggerBlocked());
    EXPECT_EQ(overseer.PushTriggerMap(), 0);
    EXPECT_FALSE(overseer.IsTriggerBlocked());
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 2u);
    EXPECT_EQ(Mapper().GetMapStackDepth(1), 2u);

    EXPECT_EQ(overseer.PopAllControllerMaps(), 0);
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 0u);
    EXPECT_EQ(Mapper().GetMapStackDepth(1), 0u);
}

TEST_F(OverseerUtilities, NoInputPushesOnceAndEndsOnlyAfterABegin)
{
    overseer.PushControllerMap("default", 0);
    overseer.EndNoInput();
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 1u);
    EXPECT_EQ(overseer.GetNoInputMode(), COverseer::kNoInputOff);

    overseer.BeginNoInput();
    overseer.BeginNoInput();
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 2u);
    EXPECT_EQ(overseer.GetNoInputMode(), COverseer::kNoInputMapPushed);
    EXPECT_TRUE(overseer.GetStepTimer().IsRunning());

    // The trigger map pushed meanwhile goes with the no-input map.
    overseer.PushControllerMap("trigger", 0);
    overseer.EndNoInput();
    EXPECT_EQ(Mapper().GetMapStackDepth(0), 1u);
    EXPECT_EQ(overseer.GetNoInputMode(), COverseer::kNoInputOff);
    EXPECT_FALSE(overseer.GetStepTimer().IsRunning());
}

TEST_F(OverseerUtilities, PlayerMapsLoadByTheirBareTitle)
{
    EXPECT_EQ(overseer.LoadPlayerControllerMap("dir/Pilot.ctrl", 1), 0);
    EXPECT_EQ(overseer.GetPlayerBaseMap(1), "pilot2");
    EXPECT_EQ(overseer.GetPlayerBaseMap(0), "default");
    EXPECT_EQ(overseer.LoadPlayerControllerMap(" other/PILOT ", 0), 0);
    EXPECT_EQ(overseer.GetPlayerBaseMap(0), "pilot");
    EXPECT_EQ(overseer.LoadPlayerControllerMap("pilot.ctrl", 2), 1);
}

TEST_F(OverseerUtilities, PadStatusReachesTheOverseerThroughItsRedirectors)
{
    overseer.CreateInputRedirectors();
    CInputEventRedirector* first = overseer.GetInputRedirector(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(overseer.GetInputRedirector(1), nullptr);
    overseer.CreateInputRedirectors();
    EXPECT_EQ(overseer.GetInputRedirector(0), first);

    CJoystickStatusEvent status;
    status.mStatus = CJoystickStatusEvent::kPadReadable;
    status.mJoystickIndex = 1;
    overseer.GetInputRedirector(1)->OnJoystickStatusEvent(status, nullptr);
    EXPECT_TRUE(overseer.IsPadPresent(1));
    EXPECT_FALSE(overseer.IsPadPresent(0));
    status.mStatus = CJoystickStatusEvent::kPadLost;
    overseer.GetInputRedirector(1)->OnJoystickStatusEvent(status, nullptr);
    EXPECT_FALSE(overseer.IsPadPresent(1));
}

namespace {

struct RemovalCase {
    const char* name;
    bool arcRunning;
    uint8_t phase;
    uint8_t menuRequest;
    uint8_t endSequence;
    uint8_t players;
    bool pad1;
    bool pad2;
    bool pauses;
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

class ControllerRemoved : public OverseerUtilities, public testing::WithParamInterface<RemovalCase> {};

void SetPad(COverseer& overseer, uint32_t pad, bool present)
{
    CJoystickStatusEvent status;
    status.mStatus = present ? CJoystickStatusEvent::kPadReadable : CJoystickStatusEvent::kPadLost;
    status.mJoystickIndex = pad;
    overseer.HandleJoystickStatusEvent(status);
}

}  // namespace

TEST_P(ControllerRemoved, PausesOnlyDuringPlayWithAPadMissing)
{
    const RemovalCase& c = GetParam();
    overseer.SetARCRunning(c.arcRunning);
    overseer.SetStepPhase(c.phase);
    overseer.SetMenuRequest(c.menuRequest);
    overseer.SetEndSequence(c.endSequence);
    overseer.SetPlayers(c.players);
    SetPad(overseer, 0, c.pad1);
    SetPad(overseer, 1, c.pad2);

    // The stopped clock with a resume pending: the overseer's pause cancels
    // the resume, so a second pause finds nothing left to do.
    game->GetTaskManager().ResumeGameClock();
    overseer.CheckControllerRemoved();
    EXPECT_EQ(overseer.IsPauseRequested(), c.pauses);
    EXPECT_EQ(game->GetTaskManager().PauseGameClock(), c.pauses ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerRemoved,
    testing::Values(RemovalCase{"PadOneLostInPlay", true, 9, 0, 0, 1, false, true, true},
                    RemovalCase{"PadsPresent", true, 9, 0, 0, 2, true, true, false},
                    RemovalCase{"PadTwoLostAlone", true, 9, 0, 0, 1, true, false, false},
                    RemovalCase{"PadTwoLostWithTwoPlayers", true, 9, 0, 0, 2, true, false, true},
                    RemovalCase{"NoARC", false, 9, 0, 0, 1, false, false, false},
                    RemovalCase{"NotPlaying", true, 8, 0, 0, 1, false, false, false},
                    RemovalCase{"MenuRequested", true, 9, 5, 0, 1, false, false, false},
                    RemovalCase{"EndSequenceRunning", true, 9, 0, 3, 1, false, false, false}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(OverseerUtilities, TheCurtainClosesOpensAndHides)
{
    CGOBCreateArgs args("_letterboxoverseer");
    auto* curtain = dynamic_cast<CLetterbox*>(GetClassManager()->CreateObjectByName("CLetterbox", &args));
    ASSERT_NE(curtain, nullptr);
    curtain->SetBuiltinProperty("fullscreen", CValue(true));
    overseer.SetCurtain(curtain);

    overseer.HideCurtain();
    EXPECT_TRUE(curtain->IsHidden());
    EXPECT_EQ(curtain->GetCurrentSize(), 0.0f);

    overseer.CloseCurtain();
    EXPECT_FALSE(curtain->IsHidden());
    EXPECT_EQ(curtain->GetCurrentSize(), 0.0f);
    EXPECT_EQ(curtain->GetState(), CLetterbox::kShowing);

    overseer.OpenCurtain();
    EXPECT_EQ(curtain->GetCurrentSize(), curtain->GetTargetSize());
    EXPECT_GT(curtain->GetTargetSize(), 0.0f);
    EXPECT_EQ(curtain->GetState(), CLetterbox::kHiding);

    overseer.HideCurtain();
    overseer.CoverScreen();
    EXPECT_FALSE(curtain->IsHidden());
    EXPECT_EQ(curtain->GetCurrentSize(), curtain->GetTargetSize());
    EXPECT_EQ(curtain->GetState(), CLetterbox::kIdle);
    overseer.SetCurtain(nullptr);
}

namespace {

// The orbit camera's angles as the overseer set them.
struct OrbitAngles {
    float elevation;
    float rate;
};

OrbitAngles ReadOrbit(CGameObject* orbit)
{
    return {orbit->GetProperty("elevationangle").AsFloat(), orbit->GetProperty("rotationrate").AsFloat()};
}

}  // namespace

TEST_F(OverseerUtilities, SafeActorOrbitCirclesANamedActorOfTheStep)
{
    for (const char* line : {"GOB+ CMovingOrbitCtrl, _orbitspin", "GOB+ CTrackCtrl, _track"})
        ASSERT_EQ(Run(line).result, 0) << line;
    CGameObject* orbit = Object("_orbitspin");
    ASSERT_NE(orbit, nullptr);
    orbit->SetProperty("elevationangle", CValue(77.0f));

    // No ARC, then a step without the list: the camera is left alone.
    overseer.StartSafeActorOrbit();
    CGameARC arc;
    auto* step = new CPropertySet;
    arc.SetStep("m01", step);
    overseer.SetARC(&arc, 0);
    overseer.SetARCRunning(true);
    overseer.StartSafeActorOrbit();
    step->SetProperty("safe_actors", CValue(" , nobody ,"));
    overseer.StartSafeActorOrbit();
    EXPECT_EQ(ReadOrbit(orbit).elevation, 77.0f);

    step->SetProperty("safe_actors", CValue(" , _track ,"));
    Object("_track")->SetHidden(true);
    overseer.StartSafeActorOrbit();
    const OrbitAngles angles = ReadOrbit(orbit);
    EXPECT_GE(angles.elevation, 5.0f);
    EXPECT_LT(angles.elevation, 30.0f);
    const int rate = static_cast<int>(angles.rate);
    EXPECT_GE(std::abs(rate), 15);
    EXPECT_LT(std::abs(rate), 30);
    EXPECT_EQ(rate < 0, std::abs(rate) % 2 == 1);
    EXPECT_EQ(orbit->GetProperty("radius").AsFloat(), 100.0f);
    overseer.SetARC(nullptr, 0);
}

TEST_F(OverseerUtilities, PauseSpinTurnsTheOrbitOfAPlayerWithAView)
{
    ASSERT_EQ(Run("GOB+ CMovingOrbitCtrl, _orbitspin").result, 0);
    ASSERT_EQ(Run("GOB+ CTrackCtrl, _track").result, 0);
    CGameObject* orbit = Object("_orbitspin");
    orbit->SetProperty("elevationangle", CValue(77.0f));
    CViewManager* views = FindNamedObject<CViewManager>("ViewMgr");
    ASSERT_NE(views, nullptr);

    // Without a view of player 1 the camera is left alone.
    if (!views->GetViewItem(0, false)) {
        overseer.StartPauseSpinViews();
        EXPECT_EQ(ReadOrbit(orbit).elevation, 77.0f);
    }
    ASSERT_EQ(views->SetViewFocus(Object("_track"), 0), 0);
    overseer.StartPauseSpinViews();
    const OrbitAngles angles = ReadOrbit(orbit);
    EXPECT_GE(angles.elevation, -5.0f);
    EXPECT_LT(angles.elevation, 30.0f);
    EXPECT_GE(std::abs(angles.rate), 15.0f);
    overseer.RestorePauseViews();
}

// The end sequences stop both pads' vibration several times in play: the
// amplitudes and multipliers go to 0, and the stop allocates nothing.
TEST_F(OverseerUtilities, StopRumbleZeroesBothPadsWithoutAllocating)
{
    CForceFeedbackCtrl* pads[2] = {};
    const char* names[2] = {"_ffeedbackctrl", "_ffeedbackctrl2"};
    for (int i = 0; i < 2; ++i) {
        pads[i] = dynamic_cast<CForceFeedbackCtrl*>(GetClassManager()->CreateObject(CForceFeedbackCtrl::kClassID, nullptr));
        ASSERT_NE(pads[i], nullptr);
        pads[i]->SetName(names[i]);
        ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(pads[i], nullptr), 0);
    }
    CValueList strong;
    strong.Add(CValue(0.75f));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (CForceFeedbackCtrl* pad : pads) {
            ASSERT_EQ(pad->SetAmplitude(strong), 0);
            ASSERT_EQ(pad->SetAmplitudeMultiplier(strong), 0);
        }
        uint64_t allocations = 0;
        {
            CCountingMemoryHooks count;
            overseer.StopRumble();
            allocations = count.Allocations();
        }
        for (CForceFeedbackCtrl* pad : pads) {
            EXPECT_EQ(pad->GetAmplitude(), 0.0f) << pad->GetName();
            EXPECT_EQ(pad->GetAmplitudeMultiplier(), 0.0f) << pad->GetName();
        }
        // The first call registers the class's script methods, as a
        // mission's load does for its world.
        if (round == 1 && CCountingMemoryHooks::SeesGlobalAllocation()) {
            EXPECT_EQ(allocations, 0u);
        }
    }
}
