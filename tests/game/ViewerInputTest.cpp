// The viewer's commands take the pads from the controllers that held them,
// but the game flow keeps hearing pad 1's buttons through its redirector:
// its inactivity watch and its quit buttons depend on them for the whole run.
#include <gtest/gtest.h>

#include "game/GameCommandFixture.h"
#include "gameflow/Overseer.h"
#include "input/InputEventRedirector.h"
#include "input/InputManager.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadButtons.h"
#include "support/CaptureStdout.h"
#include "support/VirtualInput.h"

namespace {

struct SPressCount : CButtonEventSink {
    int presses = 0;
    bool HandleEvent(CButtonEvent& event, SourceType*) override
    {
        presses += event.IsPressed() == 1;
        return true;
    }
};

class ViewerInput : public GameCommandTest {
protected:
    CVirtualInput input;
};

}  // namespace

TEST_F(ViewerInput, ViewModelTakesThePadsFromOtherControllersButNotFromTheGameFlow)
{
    // The sample disc's own registry, with its input devices.
    Start(true, {}, SampleFile("../../disc/ZOVRNM/ZOV.REG"));
    CInputManager& manager = game->GetInputManager();
    auto pulse = [&manager] {
        CaptureStdout quiet;
        manager.PollDevices();
        manager.DispatchEvents();
    };
    {
        CaptureStdout quiet;
        ASSERT_EQ(manager.CreateDevices(""), 0);
    }
    for (int i = 0; i < 12; ++i) pulse();
    COverseer* overseer = game->GetOverseer();
    ASSERT_NE(overseer, nullptr);
    overseer->CreateInputRedirectors();
    ASSERT_NE(overseer->GetInputRedirector(0), nullptr);
    SPressCount flow, other;
    overseer->GetInputRedirector(0)->SetUISink(&flow);
    // A controller of pad 1 that is not the game flow's.
    CInputEventRedirector held(CInputManager::kMaskJoystick, 0);
    held.SetUISink(&other);

    ASSERT_EQ(Run("ViewModel default.pmdl").result, 0);
    const int cross = FindPadButton("btn_x");
    pad::SetPadButtons(0, uint16_t(1u << cross));
    pulse();
    pad::SetPadButtons(0, 0);
    pulse();
    EXPECT_EQ(flow.presses, 1);
    EXPECT_EQ(other.presses, 0);
}
