#include "input/InputController.h"

#include "god/GameObjectClass.h"
#include "input/InputTestSupport.h"

namespace {

class CPadController : public CRecordingController {
public:
    static constexpr uint32_t kClassID = 16950;
    CPadController() : CRecordingController(nullptr, "pad", CInputManager::kMaskJoystick) {}
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CInputController::IsKindOf(id); }
};
using CPadControllerClass = CStdGameObjectClass<CPadController, CPadController::kClassID, CInputController>;

class InputControllerTest : public InputFixture {
protected:
    CPadController* Make()
    {
        auto* controller = static_cast<CPadController*>(padClass.CreateObject(nullptr));
        made.emplace_back(controller);
        return controller;
    }
    CPadControllerClass padClass{"CPadController", "CInputController"};
    std::vector<std::unique_ptr<CPadController>> made;
};

TEST_F(InputControllerTest, SetControllerNumTakesOneOneBasedArgument)
{
    CPadController* controller = Make();
    CValueList two;
    two.Add(CValue(2u));
    EXPECT_EQ(controller->InvokeMethod("SetControllerNum", two), 0);
    EXPECT_EQ(controller->GetControllerNum(), 1u);

    CValueList none;
    CValueList both;
    both.Add(CValue(1u));
    both.Add(CValue(1u));
    EXPECT_EQ(controller->InvokeMethod("SetControllerNum", none), 1);
    EXPECT_EQ(controller->InvokeMethod("SetControllerNum", both), 1);
    EXPECT_EQ(controller->GetControllerNum(), 1u);
    // The game object's own methods are still there.
    EXPECT_NE(controller->InvokeMethod("AddProp", none), kResultMethodNotFound);
}

TEST_F(InputControllerTest, ControllerNumberTwoReceivesTheSecondPad)
{
    ASSERT_EQ(Start(std::string(kThreeDevices) + "\"NumJoysticks\"=dword:00000002\r\n"), 0);
    CPadController* first = Make();
    CPadController* second = Make();
    first->SetLog(&log, "first");
    second->SetLog(&log, "second");
    CValueList two;
    two.Add(CValue("2"));
    ASSERT_EQ(second->InvokeMethod("SetControllerNum", two), 0);
    manager->AddInputSink(first);
    manager->AddInputSink(second);

    Joystick(1)->SendStick(0.1f, 0.2f, 7);
    Joystick(0)->SendStick(0.1f, 0.2f, 8);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"second: stick 7", "first: stick 8"}));
}

TEST_F(InputControllerTest, IsAKindOfControllerAndGameObject)
{
    CPadController* controller = Make();
    for (uint32_t id : {16950u, 0x0F007530u, 0x0F000002u, 0x0F002712u, 13u}) {
        EXPECT_TRUE(controller->IsKindOf(id)) << id;
    }
    EXPECT_FALSE(controller->IsKindOf(16014));
    EXPECT_EQ(CInputController::GetStaticClassID(), 0x0F007530u);
}

TEST_F(InputControllerTest, ABaseControllerPassesEveryEventAndCanBeFedByASourceDirectly)
{
    struct CPlain : CInputController {
        uint32_t GetCaps() override { return 0; }
        uint32_t GetInputEventMask() override { return 0; }
    } plain;
    CKeyboardEvent key(2, 0x1e);
    CStdButtonEvent button(1, 0, 3, 1);
    CFakeJoystickEvent stick;
    CFakeMouseEvent move;
    CJoystickStatusEvent status;
    CVoiceEvent voice;
    EXPECT_TRUE(plain.OnKeyboardEvent(key, nullptr));
    EXPECT_TRUE(plain.OnButtonEvent(button, nullptr));
    EXPECT_TRUE(plain.OnJoystickEvent(stick, nullptr));
    EXPECT_TRUE(plain.OnMouseEvent(move, nullptr));
    EXPECT_TRUE(plain.OnJoystickStatusEvent(status, nullptr));
    EXPECT_TRUE(plain.OnVoiceEvent(voice, nullptr));

    // A keyboard's source calls the controller's keyboard handler.
    CRecordingController recorder(&log, "direct", 0);
    CFakeKeyboard keyboard;
    keyboard.KeyboardSource().AddSink(&recorder);
    CKeyboardEvent typed(2, 0x2c);
    keyboard.KeyboardSource().SendEvent(typed);
    EXPECT_EQ(log, (std::vector<std::string>{"direct: key 44"}));
}

}  // namespace
