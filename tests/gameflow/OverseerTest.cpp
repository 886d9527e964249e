#include "gameflow/Overseer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/TickCounter.h"
#include "core/Utilities.h"
#include "game/GameCommandFixture.h"
#include "input/ControllerMapper.h"
#include "input/InputEventRedirector.h"
#include "input/InputManager.h"
#include "platform/pad/Pad.h"
#include "platform/kernel/Timer.h"
#include "script/ScriptEngine.h"
#include "core/ValueList.h"
#include "support/LogRecorder.h"
#include "support/VirtualInput.h"
#include "weapons/Letterbox.h"

namespace {

// The game's overseer over the sample disc's pages and controller maps, its
// stopwatches on a clock the test moves by hand.
class OverseerStates : public GameCommandTest {
protected:
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        GameCommandTest::SetUp();
    }
    void TearDown() override
    {
        // The demo-disc parser keeps the launch vector it was given.
        ParseDemoDiscArguments(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        SetExitCode(0);
        GameCommandTest::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
    }

    // The application with the disc's overseer files (the splash page only
    // when asked), the overseer set up as the start-up does it.
    void Boot(bool splash, const std::string& registry = "", bool startPage = true)
    {
        std::vector<std::pair<std::string, std::string>> items;
        if (startPage) items.emplace_back("OSStart.page", SampleFile("OSStart.page"));
        for (const char* name : {"OSDemoEndSplash.page", "sample.game", "noinput.ctrl", "trigger.ctrl", "menu.ctrl",
                                 "confirm.ctrl", "unlock.ctrl", "credits.ctrl", "default.ctrl", "start.ctrl"})
            items.emplace_back(name, SampleFile(name));
        if (splash) items.emplace_back("OSDemoSplash.page", SampleFile("OSDemoSplash.page"));
        Start(true, items, registry);
        overseer = game->GetOverseer();
        ASSERT_NE(overseer, nullptr);
        overseer->Init(&game->GetTaskManager());
        CaptureStdout quiet;
        overseer->InitPresentation(1);
        ASSERT_NE(overseer->GetCurtain(), nullptr);
        // "Quit" counted instead of asking a loop that does not run to stop.
        CScriptEngine* script = game->GetScriptEngine();
        script->RemoveCommands("Quit");
        script->RegisterCommand("Quit", "", this, [](void* owner, CValueList&, std::string&, int32_t&) {
            ++static_cast<OverseerStates*>(owner)->quits;
            return 0;
        });
    }
    void Configure(CProgramArgs* args = nullptr)
    {
        CaptureStdout quiet;
        overseer->Configure("game", args, nullptr);
    }
    // Pulses of the overseer, the log of them kept.
    void Pulse(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            CaptureStdout capture;
            overseer->Execute(16.0f, 16.0f);
            log += capture.Take();
        }
    }
    void Advance(float ms) { now += static_cast<uint64_t>(MsToTicks(ms)); }
    // Runs the curtain's transition to its end and the notice after it.
    void FinishCurtain()
    {
        CaptureStdout quiet;
        for (int i = 0; i < 3; ++i) overseer->GetCurtain()->Update(1000.0f, 1000.0f);
    }
    // Through the states to the start page.
    void ReachStartPage()
    {
        Boot(false);
        Configure();
        Pulse(2);
        ASSERT_EQ(overseer->GetOverseerState(), 5);
    }

    uint64_t now = 1;
    int quits = 0;
    COverseer* overseer = nullptr;
    std::string log;
};

}  // namespace

TEST_F(OverseerStates, WithoutASplashTheIntroStartsAndThePreStartScreenFollowsInTheNextPulse)
{
    Boot(false);
    EXPECT_EQ(overseer->GetSplashPage(), nullptr);
    EXPECT_TRUE(overseer->GetLoadingPageFlag());
    Configure();
    EXPECT_EQ(overseer->GetOverseerState(), 1);
    EXPECT_EQ(overseer->GetGameDirectory(), "game/");
    // The maps are in place, "default" on player 1's stack only.
    EXPECT_EQ(game->GetMapper()->GetMapStackDepth(0), 1u);
    EXPECT_EQ(game->GetMapper()->GetMapStackDepth(1), 0u);
    Pulse();
    EXPECT_EQ(overseer->GetOverseerState(), 4);
    Pulse();
    EXPECT_EQ(overseer->GetOverseerState(), 5);
    EXPECT_NE(overseer->GetStartPage(), nullptr);
    EXPECT_EQ(overseer->GetStartPage(), Object("_start"));
    EXPECT_TRUE(overseer->IsInactivityWatchOn());
    EXPECT_TRUE(Has(log, "In pre-start screen"));
    EXPECT_TRUE(Has(log, "Loading start page"));
    // The start page's own map replaced every other.
    EXPECT_EQ(game->GetMapper()->GetMapStackDepth(0), 1u);
    EXPECT_FALSE(overseer->IsTriggerBlocked());
}

TEST_F(OverseerStates, TheSplashHoldsTheStartUpUntilOpenAndItsClosedCurtainStartsTheIntro)
{
    Boot(true);
    ASSERT_NE(overseer->GetSplashPage(), nullptr);
    EXPECT_FALSE(overseer->GetLoadingPageFlag());
    CGameObject* gauge = Object("_splash\\splash\\progress");
    ASSERT_NE(gauge, nullptr);
    overseer->SetLoadingGaugeValue(0.5f);
    EXPECT_FLOAT_EQ(gauge->GetProperty("currentvalue").AsFloat(), 0.5f);
    FinishCurtain();
    EXPECT_TRUE(overseer->GetLoadingPageFlag());

    Configure();
    EXPECT_EQ(overseer->GetOverseerState(), 0);
    Pulse(3);
    EXPECT_EQ(overseer->GetOverseerState(), 0);
    FinishCurtain();
    EXPECT_EQ(overseer->GetOverseerState(), 1);
    EXPECT_EQ(overseer->GetSplashPage(), nullptr);
    EXPECT_EQ(Object("_splash"), nullptr);
    EXPECT_TRUE(overseer->GetCurtain()->IsHidden());
    Pulse();
    EXPECT_EQ(overseer->GetOverseerState(), 4);
}

TEST_F(OverseerStates, AttractModeNeverShowsTheStartPageNorWatchesForInactivity)
{
    Boot(false);
    // A launcher's ten arguments: play mode 1, inactivity 20 s, total 90 s.
    ASSERT_EQ(CProgramArgs::GetInstanceCount(), 0u);
    const char* argv[] = {"flightgame", "0", "0", "1", "20", "90", "0", "0", "0", "0"};
    CProgramArgs args(10, argv);
    Configure(&args);
    EXPECT_TRUE(overseer->IsAttractMode());
    EXPECT_FLOAT_EQ(overseer->GetInactivityTimeoutMs(), 20000.0f);
    EXPECT_FLOAT_EQ(overseer->GetTotalTimeoutMs(), 90000.0f);
    Pulse(3);
    EXPECT_EQ(overseer->GetOverseerState(), 7);
    EXPECT_EQ(Object("_start"), nullptr);
    EXPECT_FALSE(overseer->IsInactivityWatchOn());
    EXPECT_FALSE(overseer->IsInactivityWatchRunning());
    EXPECT_FALSE(Has(log, "Loading start page"));
}

// The program's own switches and the "--" that ends them are not the
// launcher's: the numbers after them keep their places.
TEST_F(OverseerStates, TheLaunchersNumbersAfterTheProgramsSwitchesKeepTheirPlaces)
{
    Boot(false);
    ASSERT_EQ(CProgramArgs::GetInstanceCount(), 0u);
    const char* argv[] = {"flightgame", "-render:opengl", "--", "0", "0", "0", "65535", "65535", "0", "0", "0"};
    CProgramArgs args(11, argv);
    Configure(&args);
    EXPECT_FALSE(overseer->IsAttractMode());
    EXPECT_FLOAT_EQ(overseer->GetInactivityTimeoutMs(), 65535000.0f);
    EXPECT_FLOAT_EQ(overseer->GetTotalTimeoutMs(), 65535000.0f);
    Pulse(2);
    ASSERT_EQ(overseer->GetOverseerState(), 5);
    // An hour on the start page without a button, and the game goes on.
    Advance(3600000.0f);
    Pulse();
    EXPECT_FALSE(overseer->IsQuitting());
    EXPECT_EQ(GetExitCode(), 0);
}

TEST_F(OverseerStates, ThirtySecondsWithoutAButtonOnTheStartPageEndWithTwoAndTheEndSplash)
{
    ReachStartPage();
    Advance(29000.0f);
    Pulse();
    EXPECT_FALSE(overseer->IsQuitting());
    // A button restarts the watch.
    CStdButtonEvent press(CButtonEvent::kDeviceJoystick, 0, 6, 1);
    overseer->HandleButtonEvent(press);
    Advance(29000.0f);
    Pulse();
    EXPECT_FALSE(overseer->IsQuitting());
    Advance(1500.0f);
    Pulse();
    EXPECT_TRUE(overseer->IsQuitting());
    EXPECT_EQ(GetExitCode(), 2);
    EXPECT_FALSE(overseer->IsDemoEndShown());

    // Once the curtain has covered the start page the end splash shows,
    // and the game ends ten seconds later.
    FinishCurtain();
    EXPECT_TRUE(overseer->IsDemoEndShown());
    EXPECT_EQ(Object("_start"), nullptr);
    EXPECT_NE(Object("endsplash"), nullptr);
    EXPECT_EQ(overseer->GetStepPhase(), 19);
    // A second quit stores no other code.
    overseer->QuitGame(5);
    EXPECT_EQ(GetExitCode(), 2);
    Advance(9900.0f);
    Pulse();
    EXPECT_EQ(quits, 0);
    Advance(200.0f);
    Pulse();
    EXPECT_EQ(quits, 1);
}

TEST_F(OverseerStates, TheDemoButtonEndsTheGameWithFiveAndAgainOnTheEndSplashQuitsAtOnce)
{
    ReachStartPage();
    CStdButtonEvent release(CButtonEvent::kDeviceJoystick, 0, 8, 0);
    overseer->HandleButtonEvent(release);
    EXPECT_FALSE(overseer->IsQuitting());
    CStdButtonEvent press(CButtonEvent::kDeviceJoystick, 0, 8, 1);
    overseer->HandleButtonEvent(press);
    EXPECT_TRUE(overseer->IsQuitting());
    EXPECT_EQ(GetExitCode(), 5);
    FinishCurtain();
    ASSERT_EQ(overseer->GetStepPhase(), 19);
    {
        CaptureStdout quiet;
        overseer->HandleButtonEvent(press);
    }
    EXPECT_EQ(overseer->GetStepPhase(), 20);
    EXPECT_EQ(quits, 1);
}

TEST_F(OverseerStates, TheStartPageLeavesThroughTheCurtainIntoTheGameFlowAtTheARCsLastStep)
{
    ReachStartPage();
    // The states the start page's "Trigger" moves to.
    overseer->SetOverseerState(6);
    CGameARC* arc = nullptr;
    {
        CaptureStdout quiet;
        CResource* resource = nullptr;
        ASSERT_EQ(Resources().GetResource("sample.game", resource, nullptr, nullptr), 0);
        arc = dynamic_cast<CGameARC*>(resource);
    }
    ASSERT_NE(arc, nullptr);
    overseer->SetARC(arc, 0);
    overseer->SetARCRunning(true);
    Pulse();
    EXPECT_EQ(overseer->GetOverseerState(), 7);
    Pulse(2);
    EXPECT_EQ(overseer->GetOverseerState(), 7);
    FinishCurtain();
    EXPECT_EQ(overseer->GetOverseerState(), 8);
    Pulse();
    EXPECT_EQ(overseer->GetOverseerState(), 9);
    EXPECT_EQ(Object("_start"), nullptr);
    EXPECT_TRUE(overseer->IsStepPending());
    EXPECT_EQ(overseer->GetStepIndex(), arc->GetStepCount() - 1);
    EXPECT_FALSE(overseer->IsInactivityWatchOn());
    EXPECT_TRUE(overseer->GetCurtain()->IsHidden());
}

namespace {

// "RunMission" finishes the game flow's file, whose pass checked the idle
// and total-play time-outs: they are checked without it, so that play from
// a mission a script ran (one that runs itself again too) still ends.
class OverseerAfterRunMission : public OverseerStates {
protected:
    // Play begun, the file finished; then 7 s at a time, with a button
    // pressed each time or not, until the game quits: the time played.
    float PlayUntilTheGameQuits(bool pressing)
    {
        ReachStartPage();
        EXPECT_EQ(Run("Trigger").result, 0);
        Pulse();
        FinishCurtain();
        Pulse();
        EXPECT_EQ(overseer->GetOverseerState(), 9);
        {
            CaptureStdout quiet;
            overseer->BeginMissionPlay(nullptr);
        }
        overseer->FinishARCFile();
        EXPECT_FALSE(overseer->IsARCRunning());
        float played = 0.0f;
        while (!overseer->IsQuitting() && played < 700000.0f) {
            Advance(7000.0f);
            played += 7000.0f;
            if (pressing) {
                CStdButtonEvent press(CButtonEvent::kDeviceJoystick, 0, 6, 1);
                overseer->HandleButtonEvent(press);
            }
            Pulse();
        }
        return played;
    }
};

}  // namespace

TEST_F(OverseerAfterRunMission, AnIdlePadEndsPlayWithTwo)
{
    EXPECT_EQ(PlayUntilTheGameQuits(false), 35000.0f);
    EXPECT_EQ(GetExitCode(), 2);
}

TEST_F(OverseerAfterRunMission, TheTotalPlayTimeOutEndsPlayWithThree)
{
    EXPECT_EQ(PlayUntilTheGameQuits(true), 602000.0f);
    EXPECT_EQ(GetExitCode(), 3);
}

TEST_F(OverseerStates, TheMissingStartPageGoesStraightOnToTheGameFlow)
{
    Boot(false, "", false);
    Configure();
    Pulse(2);
    EXPECT_EQ(overseer->GetOverseerState(), 6);
    EXPECT_TRUE(overseer->IsInactivityWatchOn());
    Pulse();
    EXPECT_EQ(overseer->GetOverseerState(), 7);
}

namespace {

class OverseerPadStates : public OverseerStates {
protected:
    CVirtualInput input;
};

}  // namespace

// START is also the start page's "Trigger": the page is left (its maps
// popped, which clears the pads' held buttons until the next poll), but the
// inactivity watch stays on until the curtain has closed, and the pads are
// polled every frame, so the held pair still ends the game.
TEST_F(OverseerPadStates, SelectAndStartHeldOnTheFirstPadEndTheGameWithinTenFrames)
{
    // The sample disc's own registry, with its input devices.
    Boot(false, SampleFile("../../disc/ZOVRNM/ZOV.REG"));
    CInputManager& manager = game->GetInputManager();
    {
        CaptureStdout quiet;
        ASSERT_EQ(manager.CreateDevices(""), 0);
        for (int i = 0; i < 12; ++i) {
            manager.PollDevices();
            manager.DispatchEvents();
        }
    }
    Configure();
    Pulse(2);
    ASSERT_EQ(overseer->GetOverseerState(), 5);
    pad::SetPadButtons(0, 1u << 8 | 1u << 11);
    // Each frame the input task polls the pads before the overseer's pulse.
    for (int frame = 0; frame < 10 && !overseer->IsQuitting(); ++frame) {
        {
            CaptureStdout quiet;
            manager.PollDevices();
            manager.DispatchEvents();
        }
        Pulse();
    }
    EXPECT_TRUE(overseer->IsQuitting());
    EXPECT_EQ(GetExitCode(), 5);
    pad::SetPadButtons(0, 0);
}

// The flight map's fire button does nothing before a mission: not while the
// start-up hands over to the intro, nor on the start page.
TEST_F(OverseerPadStates, NoFlightCommandActsBeforeAMissionIsLoaded)
{
    Boot(false, SampleFile("../../disc/ZOVRNM/ZOV.REG"));
    CInputManager& manager = game->GetInputManager();
    const auto poll = [&] {
        CaptureStdout quiet;
        manager.PollDevices();
        manager.DispatchEvents();
    };
    {
        CaptureStdout quiet;
        ASSERT_EQ(manager.CreateDevices(""), 0);
    }
    for (int i = 0; i < 12; ++i) poll();
    int fired = 0;
    CScriptEngine* script = game->GetScriptEngine();
    script->RemoveCommands("FireWeapon");
    script->RegisterCommand("FireWeapon", "", &fired, [](void* owner, CValueList&, std::string&, int32_t&) {
        ++*static_cast<int*>(owner);
        return 0;
    });
    const auto pressR1 = [&] {
        pad::SetPadButtons(0, 1u << 3);
        poll();
        pad::SetPadButtons(0, 0);
        poll();
    };
    Configure();
    pressR1();
    Pulse(2);
    ASSERT_EQ(overseer->GetOverseerState(), 5);
    pressR1();
    EXPECT_EQ(fired, 0);
}

// After the quit nothing gives the pads a map again, not even a menu that
// rose just before it and waited for its map.
TEST_F(OverseerStates, TheQuitTakesThePadsMapsForGood)
{
    ReachStartPage();
    overseer->SetOverseerState(9);
    overseer->SetMenuRequest(2);
    overseer->GetStepTimer().Reset();
    overseer->GetStepTimer().Start();
    overseer->QuitGame(2);
    Advance(1000.0f);
    Pulse();
    EXPECT_EQ(game->GetMapper()->GetMapStackDepth(0), 0u);
    EXPECT_EQ(game->GetMapper()->GetMapStackDepth(1), 0u);
}
