#include "input/InputEventRedirector.h"

#include "input/InputTestSupport.h"

namespace {

template <class E>
struct RecordingSink : CEventSink<E> {
    bool HandleEvent(E&, typename CEventSink<E>::SourceType* source) override
    {
        ++calls;
        lastSource = source;
        return answer;
    }
    int calls = 0;
    typename CEventSink<E>::SourceType* lastSource = nullptr;
    bool answer = true;
};

class InputEventRedirectorTest : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        GetClassManager()->RegisterObject("InputMgr", manager.get());
        ASSERT_EQ(Start(), 0);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("InputMgr");
        InputFixture::TearDown();
    }
};

TEST_F(InputEventRedirectorTest, JoinsTheInputManagerWhenBuiltAndLeavesWhenDestroyed)
{
    {
        CInputEventRedirector pad(CInputManager::kMaskJoystick, 1);
        EXPECT_EQ(pad.GetControllerNum(), 1u);
        EXPECT_EQ(pad.GetInputEventMask(), CInputManager::kMaskJoystick);
        EXPECT_EQ(manager->GetJoystickControllers().count(&pad), 1u);
        EXPECT_EQ(pad.GetActivationCount(), 2u);  // its own, and the joystick set
    }
    EXPECT_TRUE(manager->GetJoystickControllers().empty());
}

TEST_F(InputEventRedirectorTest, LeavesTheManagerItJoinedEvenWhenThatIsNoLongerPublished)
{
    {
        CInputEventRedirector pad(CInputManager::kMaskJoystick, 0);
        GetClassManager()->UnregisterObject("InputMgr");
    }
    EXPECT_TRUE(manager->GetJoystickControllers().empty());
}

TEST_F(InputEventRedirectorTest, WithoutSinksPassesEveryEventOn)
{
    CInputEventRedirector console(CInputManager::kMaskKeyboardPersistent, 0);
    manager->GetRouter().BindKey(0x1c, CInputRouter::kBindPress, "Enter", CValueList());
    Keyboard(0)->SendKey(0x1c, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"enter"}));

    CKeyboardEvent key(2, 1);
    CStdButtonEvent button(1, 0, 2, 1);
    CFakeMouseEvent move;
    CFakeJoystickEvent stick;
    CJoystickStatusEvent status;
    EXPECT_TRUE(console.OnKeyboardEvent(key, nullptr));
    EXPECT_TRUE(console.OnButtonEvent(button, nullptr));
    EXPECT_TRUE(console.OnMouseEvent(move, nullptr));
    EXPECT_TRUE(console.OnJoystickEvent(stick, nullptr));
    EXPECT_TRUE(console.OnJoystickStatusEvent(status, nullptr));
}

TEST_F(InputEventRedirectorTest, ForwardsToTheNominatedSinksWithItsOwnSources)
{
    CInputEventRedirector overseer(CInputManager::kMaskJoystick, 0);
    RecordingSink<CButtonEvent> menu;
    RecordingSink<CJoystickStatusEvent> game;
    EXPECT_EQ(overseer.SetUISink(&menu), 0);
    EXPECT_EQ(overseer.SetGameSink(&game), 0);

    Joystick(0)->SendStatus(CJoystickStatusEvent::kPadReadable);
    Joystick(0)->SendButton(4, true);
    manager->DispatchEvents();
    EXPECT_EQ(menu.calls, 1);
    EXPECT_EQ(menu.lastSource, static_cast<CButtonEventSource*>(&overseer));
    EXPECT_EQ(game.calls, 1);
    EXPECT_EQ(game.lastSource, static_cast<CJoystickStatusEventSource*>(&overseer));

    // Nominating again replaces the sink.
    RecordingSink<CButtonEvent> other;
    overseer.SetUISink(&other);
    Joystick(0)->SendButton(4, false);
    manager->DispatchEvents();
    EXPECT_EQ(menu.calls, 1);
    EXPECT_EQ(other.calls, 1);
}

TEST_F(InputEventRedirectorTest, ASinkThatAnswersFalseConsumesTheEvent)
{
    CInputEventRedirector console(CInputManager::kMaskKeyboardPersistent, 0);
    RecordingSink<CKeyboardEvent> typing;
    typing.answer = false;
    console.SetConsoleSink(&typing);
    CRecordingController later(&log, "later", CInputManager::kMaskKeyboard);
    manager->AddInputSink(&later);
    manager->GetRouter().BindKey(0x1c, CInputRouter::kBindPress, "Enter", CValueList());

    // Both controllers are in the set; let the redirector come first.
    const bool redirectorFirst = *manager->GetKeyboardControllers().begin() == &console;
    Keyboard(0)->SendKey(0x1c, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(typing.calls, 1);
    EXPECT_TRUE(commands.lines.empty());
    EXPECT_EQ(log.empty(), redirectorFirst);
}

TEST_F(InputEventRedirectorTest, KeepsTheKeyboardWhileAnotherControllerHoldsItExclusively)
{
    CInputEventRedirector console(CInputManager::kMaskKeyboardPersistent, 0);
    RecordingSink<CKeyboardEvent> typing;
    console.SetConsoleSink(&typing);
    CRecordingController holder(&log, "holder", CInputManager::kMaskKeyboardExcl);
    manager->AddInputSink(&holder);
    Keyboard(0)->SendKey(0x10, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(typing.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"holder: key 16"}));
}

TEST_F(InputEventRedirectorTest, RefusesToDropTheSinksOfItsSources)
{
    CInputEventRedirector redirector(CInputManager::kMaskMouse, 0);
    RecordingSink<CMouseEvent> watcher;
    RecordingSink<CAttributeChangeEvent> attributes;
    CMouseEventSource& mouseSource = redirector;
    mouseSource.AddSink(&watcher);
    mouseSource.SetFilter(&watcher);
    EXPECT_EQ(mouseSource.RemoveAllSinks(), 2);
    mouseSource.ClearFilter();
    EXPECT_TRUE(mouseSource.HasSink(&watcher));
    EXPECT_EQ(mouseSource.GetFilter(), &watcher);

    CAttributeChangeSource& attributeSource = redirector;
    attributeSource.AddSink(&attributes);
    EXPECT_EQ(attributeSource.RemoveAllSinks(), 2);
    EXPECT_TRUE(attributeSource.HasSink(&attributes));
    mouseSource.RemoveSink(&watcher);
    attributeSource.RemoveSink(&attributes);
}

}  // namespace
