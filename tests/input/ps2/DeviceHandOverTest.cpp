// The platform devices made by the input manager queue their events with it
// directly while it is their sources' only sink; these tests check that the
// events, their stamps and their return to the devices' pools are those of
// the send through the source, and that the send is taken whenever anything
// else listens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/InputTestSupport.h"
#include "input/ps2/PS2Joystick.h"
#include "platform/pad/Pad.h"
#include "platform/usbd/Usbd.h"
#include "support/VirtualInput.h"

namespace {

using Lines = std::vector<std::string>;

// Records every pad event with its stamp: "stick <stick> <x> @<time>",
// "button <button> <pressed> @<time>".
class CStampRecorder : public CInputController {
public:
    uint32_t GetCaps() override { return 0; }
    uint32_t GetInputEventMask() override { return CInputManager::kMaskJoystick | CInputManager::kMaskMouse; }
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*) override
    {
        lines.push_back("stick " + std::to_string(event.GetStickIndex()) + " " + Number(event.GetX()) + " @" +
                        Number(event.mTime));
        return true;
    }
    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource*) override
    {
        lines.push_back("mouse @" + Number(event.mTime));
        return true;
    }
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        lines.push_back("button " + std::to_string(event.GetButton()) + " " + std::to_string(event.IsPressed()) +
                        " @" + Number(event.mTime));
        return true;
    }
    Lines Take()
    {
        Lines taken;
        taken.swap(lines);
        return taken;
    }
    Lines lines;

private:
    static std::string Number(float value) { return std::to_string(static_cast<int>(value)); }
};

// Counts what it hears and leaves the event to the manager.
template <class E>
class CCountingSink : public CEventSink<E> {
public:
    bool HandleEvent(E&, typename CEventSink<E>::SourceType*) override
    {
        ++heard;
        return true;
    }
    int heard = 0;
};

class DeviceHandOverTest : public InputFixture {
protected:
    void SetUp() override
    {
        EnlistInputPs2Classes();
        InputFixture::SetUp();
        WriteConfig("\"Playstation 2\"=\"CPS2Keyboard,CPS2Mouse,CPS2Joystick\"\r\n"
                    "\"NumJoysticks\"=dword:00000002\r\n");
        pad::PlugPad(1);
        mouseDevice = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors({}));
        CVirtualInput::Settle();
        ASSERT_EQ(manager->CreateDevices(""), 0);
        pad = dynamic_cast<CPS2Joystick*>(manager->GetJoystick(0));
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(pad->GetDirectSink(), manager.get());
        // Through the pad's setup.
        for (int i = 0; i < 11; ++i) manager->PollDevices();
        ASSERT_EQ(pad->GetSetupState(), 5);
        manager->DispatchEvents();
        ASSERT_EQ(manager->AddInputSink(&recorder), 0);
    }
    void TearDown() override
    {
        manager->RemoveInputSink(&recorder);
        InputFixture::TearDown();
    }
    // Both sticks to (x, 128), the buttons held; one poll at the time.
    void Poll(float time, uint8_t x, uint16_t buttons)
    {
        pad::SetPadStick(0, 0, x, 128);
        pad::SetPadStick(0, 1, x, 128);
        pad::SetPadButtons(0, buttons);
        clock.time = time;
        manager->PollDevices();
    }

    CVirtualInput input;
    int32_t mouseDevice = 0;
    CPS2Joystick* pad = nullptr;
    CStampRecorder recorder;
};

TEST_F(DeviceHandOverTest, EventsOfAPollCarryThePollsTimeAndGoBackToThePadsPools)
{
    Poll(20.0f, 0, 0x0003);
    clock.time = 25.0f;  // after the poll: no stamp of its events
    manager->DispatchEvents();
    EXPECT_EQ(recorder.Take(), (Lines{"stick 0 1 @20", "stick 1 1 @20", "button 0 1 @20", "button 1 1 @20"}));

    // Each poll reads the clock again, and outside a poll every event does.
    Poll(30.0f, 255, 0x0001);
    clock.time = 40.0f;
    pad->ResetState();
    clock.time = 41.0f;
    manager->DispatchEvents();
    EXPECT_EQ(recorder.Take(), (Lines{"stick 0 -1 @30", "stick 1 -1 @30", "button 1 0 @30", "button 0 0 @40"}));

    // More frames than a pool holds events: every delivered one came back.
    // (Button 0 is let go first: held through the reset, it is not heard.)
    Poll(45.0f, 0, 0x0000);
    manager->DispatchEvents();
    EXPECT_EQ(recorder.Take().size(), 2u);
    for (int frame = 0; frame < 3 * int(CPS2Joystick::kPoolSize); ++frame) {
        Poll(50.0f + float(frame), uint8_t(frame % 2 ? 0 : 255), uint16_t((frame + 1) % 2));
        manager->DispatchEvents();
        EXPECT_EQ(recorder.Take().size(), 3u) << frame;
    }
}

TEST_F(DeviceHandOverTest, AnotherSinkAFilterOrAnEnqueueHookTakesTheSendThroughTheSource)
{
    static int hookCalls = 0;
    hookCalls = 0;
    CCountingSink<CJoystickEvent> sticks;
    CCountingSink<CButtonEvent> filter;
    const struct {
        const char* what;
        std::function<void()> on, off;
        const int* heard;  // what the other listener heard, or null
    } cases[] = {
        {"a second sink", [&] { pad->JoystickSource().AddSink(&sticks); },
         [&] { pad->JoystickSource().RemoveSink(&sticks); }, &sticks.heard},
        {"a filter", [&] { pad->ButtonSource().SetFilter(&filter); }, [&] { pad->ButtonSource().ClearFilter(); },
         &filter.heard},
        {"enqueue hooks", [&] { manager->SetEnqueueHooks(nullptr, [] { ++hookCalls; }); },
         [&] { manager->SetEnqueueHooks(nullptr, nullptr); }, &hookCalls},
    };
    float time = 100.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.on();
        Poll(time, 0, 0x0004);
        clock.time = time + 5.0f;
        manager->DispatchEvents();
        // The manager queued the same events with the same stamp, and the
        // other listener heard them too.
        const std::string at = " @" + std::to_string(int(time));
        EXPECT_EQ(recorder.Take(), (Lines{"stick 0 1" + at, "stick 1 1" + at, "button 2 1" + at}));
        EXPECT_GT(*c.heard, 0);
        c.off();
        Poll(time + 10.0f, 255, 0);
        manager->DispatchEvents();
        recorder.Take();
        time += 100.0f;
    }
}

TEST_F(DeviceHandOverTest, AClockMovedByAStatusHandlerStampsTheRestOfThatPoll)
{
    // Pad 1's controller moves the clock when its pad is lost.
    struct CMover : CInputController {
        uint32_t GetCaps() override { return 0; }
        uint32_t GetInputEventMask() override { return CInputManager::kMaskJoystick; }
        bool OnJoystickStatusEvent(CJoystickStatusEvent&, CJoystickStatusEventSource*) override
        {
            *time = 70.0f;
            return true;
        }
        float* time = nullptr;
    } mover;
    mover.time = &clock.time;
    mover.SetControllerNum(1);
    ASSERT_EQ(manager->AddInputSink(&mover), 0);

    // In one poll: pad 0's sticks, pad 1 lost, then the mouse's motion.
    pad::UnplugPad(1);
    usbd::SendReport(mouseDevice, {0, 3, 0, 0});
    CVirtualInput::Settle();
    Poll(60.0f, 0, 0);
    manager->DispatchEvents();
    EXPECT_EQ(recorder.Take(), (Lines{"stick 0 1 @60", "stick 1 1 @60", "mouse @70"}));
    manager->RemoveInputSink(&mover);
}

}  // namespace
