#include "input/InputManager.h"

#include <functional>
#include <memory>
#include <utility>

#include "core/Log.h"
#include "input/InputTestSupport.h"
#include "input/Joystick.h"
#include "support/CaptureStdout.h"

namespace {

// A pad whose initialisation fails: the manager must drop it.
class CBrokenJoystick : public CFakeJoystick {
public:
    static constexpr uint32_t kClassID = 0x0F0075F9;
    uint32_t GetClassID() const override { return kClassID; }
    int32_t Init(uint32_t index, void* handle) override
    {
        CFakeJoystick::Init(index, handle);
        return 1;
    }
};

// A controller that runs an action on its first button event.
struct CActing : CRecordingController {
    using CRecordingController::CRecordingController;
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource* source) override
    {
        if (action) std::exchange(action, nullptr)();
        return CRecordingController::OnButtonEvent(event, source);
    }
    std::function<void()> action;
};

struct CreateCase {
    const char* lines;
    int32_t result;
    uint32_t keyboards, mice, joysticks;
};

class InputManagerTest : public InputFixture {};

TEST_F(InputManagerTest, CreatesDevicesAndAnswersWhichKindsAreMissing)
{
    const CreateCase cases[] = {
        {"\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n", 0, 1, 1, 1},
        // Class IDs in decimal, with blanks around the fields.
        {"\"Playstation 2\"=\" 251688435 , 251688434, 251688433\"\r\n", 0, 1, 1, 1},
        {"\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CNoSuchPad\"\r\n", 4000, 1, 1, 0},
        {"\"Playstation 2\"=\"CFakeKeyboard,CFakeKeyboard,CFakeJoystick\"\r\n", 4001, 1, 0, 1},
        {"\"Playstation 2\"=\"CFakeKeyboard,,None\"\r\n", 4002, 1, 0, 0},
        {"\"Playstation 2\"=\"CFakeMouse,CFakeMouse,CFakeJoystick\"\r\n", 4003, 0, 1, 1},
        {"\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n\"NumJoysticks\"=dword:00000002\r\n"
         "\"NumMouses\"=dword:00000000\r\n",
         4000 + 1, 1, 0, 2},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.lines);
        manager = std::make_unique<CInputManager>(nullptr);
        EXPECT_EQ(Start(c.lines), c.result);
        EXPECT_EQ(manager->GetKeyboardCount(), c.keyboards);
        EXPECT_EQ(manager->GetMouseCount(), c.mice);
        EXPECT_EQ(manager->GetJoystickCount(), c.joysticks);
        config.reset();
    }
}

TEST_F(InputManagerTest, GivesEachDeviceItsIndexAndFindsJoysticksByIndex)
{
    ASSERT_EQ(Start("\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n"
                    "\"NumJoysticks\"=dword:00000002\r\n"),
              0);
    ASSERT_EQ(manager->GetJoystickCount(), 2u);
    EXPECT_EQ(Joystick(0)->GetDeviceIndex(), 0u);
    EXPECT_EQ(Joystick(1)->GetDeviceIndex(), 1u);
    EXPECT_EQ(manager->GetJoystick(2), nullptr);

    manager = std::make_unique<CInputManager>(nullptr);
    config.reset();
    ASSERT_EQ(Start(), 0);
    EXPECT_NE(manager->GetJoystick(0), nullptr);
    EXPECT_EQ(manager->GetJoystick(1), nullptr);
}

TEST_F(InputManagerTest, SetsTheMouseExclusiveFlagAndInitialisesTheMouseAgain)
{
    ASSERT_EQ(Start(std::string(kThreeDevices) + "\"ExclusiveMouse\"=dword:00000000\r\n"), 0);
    EXPECT_EQ(Mouse(0)->mExclusive, 0);
    EXPECT_EQ(Mouse(0)->initCalls, 2);
    EXPECT_EQ(Mouse(0)->lastWindowHandle, nullptr);

    manager = std::make_unique<CInputManager>(nullptr);
    config.reset();
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Mouse(0)->mExclusive, 1);  // the default
}

TEST_F(InputManagerTest, DropsADeviceWhoseInitialisationFails)
{
    CStdObjectFactory<CBrokenJoystick, CBrokenJoystick::kClassID> broken("CBrokenJoystick", "CZOVObject");
    EXPECT_EQ(Start("\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CBrokenJoystick\"\r\n"), 4000);
    EXPECT_EQ(manager->GetJoystickCount(), 0u);
}

TEST_F(InputManagerTest, LogsConfigurationProblemsAndCreatesNothing)
{
    SetLogEcho(1);
    {
        CaptureStdout out;
        EXPECT_EQ(manager->CreateDevices(""), 0);
        EXPECT_EQ(out.Take(), "WARN:  Input Manager could not retrieve configuration object.\n");
    }
    WriteConfig("\"NumJoysticks\"=dword:00000001\r\n");
    {
        CaptureStdout out;
        EXPECT_EQ(manager->CreateDevices(""), 0);
        EXPECT_EQ(out.Take(), "WARN:  Input Manager could not retrieve configuration key \"InputDevices\".\n");
    }
    config.reset();
    WriteConfig("\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse\"\r\n");
    {
        CaptureStdout out;
        EXPECT_EQ(manager->CreateDevices(""), 0);
        EXPECT_EQ(out.Take(), "WARN:  Input Manager encountered an invalid configuration syntax.\n");
    }
    EXPECT_EQ(manager->GetKeyboardCount() + manager->GetMouseCount() + manager->GetJoystickCount(), 0u);
}

TEST_F(InputManagerTest, WarnsThatANamedClassLibraryCannotBeLoadedAndGoesOn)
{
    SetLogEcho(1);
    CaptureStdout out;
    EXPECT_EQ(Start("\"Playstation 2\"=\"Libs\\Input,CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n"), 0);
    EXPECT_EQ(out.Take(), "WARN:  Input Manager could not load class library \"libs/input.dll\".\n");
    EXPECT_EQ(manager->GetKeyboardCount(), 1u);
}

TEST_F(InputManagerTest, DriversReachEveryDeviceInJoystickMouseKeyboardOrder)
{
    ASSERT_EQ(Start(), 0);
    deviceLog.clear();
    int handle = 0;
    manager->EnableDevices();
    manager->DisableDevices();
    manager->PollDevices();
    manager->ResetDeviceStates();
    manager->AttachDevicesToRenderer(&handle);
    EXPECT_EQ(deviceLog, (std::vector<std::string>{
                             "joy0 suspend", "mouse0 suspend", "keyboard0 suspend",  // EnableDevices
                             "joy0 resume", "mouse0 resume", "keyboard0 resume",     // DisableDevices
                             "joy0 poll", "mouse0 poll", "keyboard0 poll",           //
                             "joy0 reset", "mouse0 reset", "keyboard0 reset",        //
                             "joy0 init", "mouse0 init", "keyboard0 init",           //
                         }));
    EXPECT_EQ(Joystick(0)->lastWindowHandle, &handle);

    deviceLog.clear();
    manager->DestroyDevices();
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"joy0 shutdown", "mouse0 shutdown", "keyboard0 shutdown"}));
    EXPECT_EQ(manager->GetJoystickCount() + manager->GetMouseCount() + manager->GetKeyboardCount(), 0u);
}

TEST_F(InputManagerTest, DestroyingDevicesHandsQueuedEventsBackFirst)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController all(&log, "all", CInputManager::kMaskJoystick | CInputManager::kMaskKeyboard);
    manager->AddInputSink(&all);
    Joystick(0)->SendStick(0, 0, 1);
    Keyboard(0)->SendKey(0x1e, CKeyboardEvent::kKeyPressed);
    Joystick(0)->SendButton(2, true);
    // The devices go while their events wait; nothing may reach a device
    // that is gone, and nothing may be lost (the sanitizer watches both).
    manager->DestroyDevices();
    manager->DispatchEvents();
    EXPECT_TRUE(log.empty());
}

TEST_F(InputManagerTest, SuspendedDevicesSendNothingUntilResumed)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController pad(&log, "pad", CInputManager::kMaskJoystick);
    manager->AddInputSink(&pad);
    Joystick(0)->QueueStick(0.5f, 0.0f, 1);

    manager->EnableDevices();  // the console takes the input
    manager->PollDevices();
    manager->DispatchEvents();
    EXPECT_TRUE(log.empty());

    manager->DisableDevices();  // back to the game
    manager->PollDevices();
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"pad: stick 1"}));
}

TEST_F(InputManagerTest, DispatchesEventsOfTwoDevicesMergedByTime)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController pad(&log, "pad", CInputManager::kMaskJoystick);
    CRecordingController rat(&log, "rat", CInputManager::kMaskMouse);
    manager->AddInputSink(&pad);
    manager->AddInputSink(&rat);

    const struct {
        float time;
        bool joystick;
        int tag;
    } sends[] = {{20, true, 2}, {10, false, 1}, {30, true, 3}, {40, false, 4}, {40, true, 5}, {50, false, 6}};
    // Each device sends in its own time order; the order across devices is
    // the dispatch's to restore.
    for (const auto& send : sends) {
        clock.time = send.time;
        if (send.joystick) {
            Joystick(0)->SendStick(0, 0, send.tag);
        }
    }
    for (const auto& send : sends) {
        clock.time = send.time;
        if (!send.joystick) Mouse(0)->SendMove(0, 0, send.tag);
    }
    EXPECT_EQ(manager->DispatchEvents(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"rat: mouse 1", "pad: stick 2", "pad: stick 3", "pad: stick 5",
                                             "rat: mouse 4", "rat: mouse 6"}));
    // Every delivered event went back to its device.
    EXPECT_EQ(Joystick(0)->releasedEvents, 3u);
    EXPECT_EQ(Mouse(0)->releasedEvents, 3u);
}

TEST_F(InputManagerTest, MergesAllFourQueuesByTimeTheEarlierQueueWinningATie)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController all(&log, "c",
                             CInputManager::kMaskJoystick | CInputManager::kMaskMouse | CInputManager::kMaskKeyboard);
    manager->AddInputSink(&all);
    // Runs of one queue end where another queue's held event is earlier or
    // ties with an earlier queue; a queue's own times may go back.
    const auto at = [&](float time) { clock.time = time; };
    at(10), Joystick(0)->SendStick(0, 0, 1);
    at(30), Joystick(0)->SendStick(0, 0, 2);
    at(20), Joystick(0)->SendStick(0, 0, 3);
    at(50), Joystick(0)->SendStick(0, 0, 4);
    at(10), Mouse(0)->SendMove(0, 0, 1);
    at(30), Mouse(0)->SendMove(0, 0, 2);
    at(40), Mouse(0)->SendMove(0, 0, 3);
    at(5), Keyboard(0)->SendKey(16, CKeyboardEvent::kKeyPressed);
    at(30), Keyboard(0)->SendKey(17, CKeyboardEvent::kKeyPressed);
    at(10), Joystick(0)->SendButton(1, true);
    at(60), Joystick(0)->SendButton(2, true);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"c: key 16", "c: stick 1", "c: mouse 1", "c: pad button 1", "c: stick 2",
                                             "c: stick 3", "c: mouse 2", "c: key 17", "c: mouse 3", "c: stick 4",
                                             "c: pad button 2"}));
    // A mouse run stops at a time the pad's held event has too.
    log.clear();
    at(20), Joystick(0)->SendStick(0, 0, 5);
    at(5), Mouse(0)->SendMove(0, 0, 5);
    at(20), Mouse(0)->SendMove(0, 0, 6);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"c: mouse 5", "c: stick 5", "c: mouse 6"}));
}

TEST_F(InputManagerTest, StampsEventsWithTheGameTimeAndCallsTheEnqueueHooks)
{
    ASSERT_EQ(Start(), 0);
    static std::vector<std::string> hookCalls;
    hookCalls.clear();
    manager->SetEnqueueHooks([](CInputManager::EventQueue* queue) { hookCalls.push_back("before " + std::to_string(queue->size())); },
                             [] { hookCalls.push_back("after"); });
    struct TimeProbe : CRecordingController {
        using CRecordingController::CRecordingController;
        bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*) override
        {
            time = event.mTime;
            return true;
        }
        float time = -1.0f;
    } probe(nullptr, "probe", CInputManager::kMaskKeyboard);
    manager->AddInputSink(&probe);

    clock.time = 1234.5f;
    Keyboard(0)->SendKey(0x1e, CKeyboardEvent::kKeyPressed);
    Keyboard(0)->SendKey(0x1e, CKeyboardEvent::kKeyReleased);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"before 0", "after", "before 1", "after"}));
    clock.time = 2000.0f;
    manager->DispatchEvents();
    EXPECT_FLOAT_EQ(probe.time, 1234.5f);
}

TEST_F(InputManagerTest, StampsWithWhicheverClockIsRegisteredAsItIsWithdrawnAndReplaced)
{
    ASSERT_EQ(Start(), 0);
    CFakeGameClock other;
    other.time = 20.0f;
    clock.time = 10.0f;
    EXPECT_FLOAT_EQ(manager->GetGameTime(), 10.0f);
    clock.time = 11.0f;
    EXPECT_FLOAT_EQ(manager->GetGameTime(), 11.0f);
    GetClassManager()->UnregisterObject("GameClock");
    EXPECT_FLOAT_EQ(manager->GetGameTime(), 0.0f);
    GetClassManager()->RegisterObject("GameClock", &other);
    EXPECT_FLOAT_EQ(manager->GetGameTime(), 20.0f);
    // A clock of the wrong class under the name is no clock.
    GetClassManager()->UnregisterObject("GameClock");
    CFakeJoystick notAClock;
    GetClassManager()->RegisterObject("GameClock", &notAClock);
    EXPECT_FLOAT_EQ(manager->GetGameTime(), 0.0f);
    GetClassManager()->UnregisterObject("GameClock");
    GetClassManager()->RegisterObject("GameClock", &clock);
}

TEST_F(InputManagerTest, TakesEventsQueuedDuringDispatchOnlyFromQueuesStillHolding)
{
    ASSERT_EQ(Start(), 0);
    // While the first pad event is delivered, the pad and the keyboard send more.
    struct Sender : CRecordingController {
        using CRecordingController::CRecordingController;
        bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override
        {
            CRecordingController::OnJoystickEvent(event, source);
            if (fire) {
                fire = false;
                joystick->SendStick(0, 0, 9);
                mouse->SendMove(0, 0, 8);
            }
            return true;
        }
        bool OnMouseEvent(CMouseEvent& event, CMouseEventSource* source) override
        {
            return CRecordingController::OnMouseEvent(event, source);
        }
        bool fire = true;
        CFakeJoystick* joystick = nullptr;
        CFakeMouse* mouse = nullptr;
    } sender(&log, "c", CInputManager::kMaskJoystick | CInputManager::kMaskMouse);
    sender.joystick = Joystick(0);
    sender.mouse = Mouse(0);
    manager->AddInputSink(&sender);

    Joystick(0)->SendStick(0, 0, 1);
    Joystick(0)->SendStick(0, 0, 2);
    manager->DispatchEvents();
    // The pad's queue still held an event, so its new one came in this call;
    // the mouse's queue held nothing, so its event waits.
    EXPECT_EQ(log, (std::vector<std::string>{"c: stick 1", "c: stick 2", "c: stick 9"}));
    log.clear();
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"c: mouse 8"}));
}

TEST_F(InputManagerTest, DeliversAJoystickEventBeforeAMouseEventOfTheSameTime)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController both(&log, "c", CInputManager::kMaskJoystick | CInputManager::kMaskMouse);
    manager->AddInputSink(&both);
    clock.time = 5.0f;
    Mouse(0)->SendMove(0, 0, 1);
    Joystick(0)->SendStick(0, 0, 2);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"c: stick 2", "c: mouse 1"}));
}

TEST_F(InputManagerTest, AKeyBoundThroughTheRouterRunsItsCommandLine)
{
    ASSERT_EQ(Start(), 0);
    CValueList arguments;
    arguments.Add(CValue("Fast"));
    manager->GetRouter().BindKey(0x39, CInputRouter::kBindPress, " Fire Weapon ", arguments);

    Keyboard(0)->SendKey(0x39, CKeyboardEvent::kKeyPressed);
    Keyboard(0)->SendKey(0x39, CKeyboardEvent::kKeyReleased);  // no release binding
    manager->DispatchEvents();
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"fire weapon Fast"}));
    EXPECT_EQ(manager->GetRouter().GetResultText(), "done");
}

TEST_F(InputManagerTest, AConsumedKeyNeverReachesTheBindingsNorLaterControllers)
{
    ASSERT_EQ(Start(), 0);
    manager->GetRouter().BindKey(0x01, CInputRouter::kBindPress, "InputToConsolePriv", CValueList());
    std::vector<std::unique_ptr<CRecordingController>> controllers;
    for (int i = 0; i < 3; ++i) {
        controllers.push_back(
            std::make_unique<CRecordingController>(&log, "c", CInputManager::kMaskKeyboard));
        manager->AddInputSink(controllers.back().get());
    }
    // Set order is address order: let the first of the set consume.
    auto* first = static_cast<CRecordingController*>(*manager->GetKeyboardControllers().begin());
    first->pass = false;
    Keyboard(0)->SendKey(0x01, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"c: key 1"}));
    EXPECT_TRUE(commands.lines.empty());

    first->pass = true;
    Keyboard(0)->SendKey(0x01, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"inputtoconsolepriv"}));
}

TEST_F(InputManagerTest, AnExclusiveKeyboardControllerKeepsKeysFromTheBindings)
{
    ASSERT_EQ(Start(), 0);
    manager->GetRouter().BindKey(0x1c, CInputRouter::kBindPress, "Enter", CValueList());
    CRecordingController holder(&log, "holder", CInputManager::kMaskKeyboardExcl);
    manager->AddInputSink(&holder);
    Keyboard(0)->SendKey(0x1c, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"holder: key 28"}));
    EXPECT_TRUE(commands.lines.empty());

    manager->RemoveInputSink(&holder);
    Keyboard(0)->SendKey(0x1c, CKeyboardEvent::kKeyPressed);
    manager->DispatchEvents();
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"enter"}));
}

TEST_F(InputManagerTest, ExclusiveAttachEvictsAllButPersistentControllersAndSharedAttachEvictsTheExclusiveOne)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController shared(&log, "shared", CInputManager::kMaskKeyboard);
    CRecordingController console(&log, "console", CInputManager::kMaskKeyboardPersistent);
    CRecordingController exclusive(&log, "exclusive", CInputManager::kMaskKeyboardExcl);
    CRecordingController later(&log, "later", CInputManager::kMaskKeyboard);
    EXPECT_EQ(manager->AddInputSink(&shared), 0);
    EXPECT_EQ(manager->AddInputSink(&console), 0);
    EXPECT_EQ(manager->AddInputSink(&exclusive), 0);
    EXPECT_TRUE(manager->IsKeyboardExclusive());
    EXPECT_EQ(manager->GetKeyboardControllers(),
              (CInputManager::ControllerSet{&console, &exclusive}));
    EXPECT_EQ(shared.GetActivationCount(), 0u);  // evicted, count lowered
    EXPECT_EQ(console.GetActivationCount(), 1u);

    EXPECT_EQ(manager->AddInputSink(&later), 0);
    EXPECT_FALSE(manager->IsKeyboardExclusive());
    EXPECT_EQ(manager->GetKeyboardControllers(), (CInputManager::ControllerSet{&console, &later}));
    EXPECT_EQ(exclusive.GetActivationCount(), 0u);

    EXPECT_EQ(manager->RemoveTransientSinks(), 0);
    EXPECT_EQ(manager->GetKeyboardControllers(), (CInputManager::ControllerSet{&console}));
    EXPECT_EQ(later.GetActivationCount(), 0u);
}

TEST_F(InputManagerTest, CountsOneActivationPerSetJoinedAndForgetsThemOnRemoval)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController all(&log, "all",
                             CInputManager::kMaskMouse | CInputManager::kMaskJoystick | CInputManager::kMaskKeyboard |
                                 CInputManager::kMaskVoice);
    EXPECT_EQ(manager->AddInputSink(&all), 0);
    EXPECT_EQ(all.GetActivationCount(), 3u);  // no voice device exists
    EXPECT_TRUE(manager->GetVoiceControllers().empty());
    EXPECT_EQ(manager->RemoveInputSink(&all), 0);
    EXPECT_EQ(all.GetActivationCount(), 0u);
    EXPECT_EQ(manager->RemoveInputSink(&all), 0);
    EXPECT_EQ(all.GetActivationCount(), 0u);  // never below 0

    CRecordingController voiceOnly(&log, "voice", CInputManager::kMaskVoice);
    EXPECT_EQ(manager->AddInputSink(&voiceOnly), 1);  // joined nothing
}

TEST_F(InputManagerTest, ButtonsReachOnlyControllersOfTheirDeviceIndex)
{
    ASSERT_EQ(Start("\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n"
                    "\"NumJoysticks\"=dword:00000002\r\n"),
              0);
    CRecordingController first(&log, "first", CInputManager::kMaskJoystick);
    CRecordingController second(&log, "second", CInputManager::kMaskJoystick);
    second.SetControllerNum(1);
    manager->AddInputSink(&first);
    manager->AddInputSink(&second);
    manager->GetRouter().BindJoystickButton(1, 3, CInputRouter::kBindPress, "PadTwo", CValueList());

    Joystick(1)->SendButton(3, true);
    Joystick(1)->SendStatus(CJoystickStatusEvent::kPadLost);  // delivered at once
    EXPECT_EQ(log, (std::vector<std::string>{"second: status 2"}));
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"second: status 2", "second: pad button 3"}));
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"padtwo"}));
}

TEST_F(InputManagerTest, AControllerLeavingDuringAnEventIsNotOfferedItAndOneRejoiningIs)
{
    ASSERT_EQ(Start(), 0);
    // In one array, so the set (ordered by address) offers them in this order.
    const uint32_t mask = CInputManager::kMaskJoystick;
    CActing pads[3] = {{&log, "a", mask}, {&log, "b", mask}, {&log, "c", mask}};
    for (CActing& pad : pads) manager->AddInputSink(&pad);

    pads[0].action = [&] { manager->RemoveInputSink(&pads[2]); };
    Joystick(0)->SendButton(1, true);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a: pad button 1", "b: pad button 1"}));

    log.clear();
    manager->AddInputSink(&pads[2]);
    pads[0].action = [&] {
        manager->RemoveInputSink(&pads[1]);
        manager->RemoveInputSink(&pads[2]);
        manager->AddInputSink(&pads[2]);
    };
    Joystick(0)->SendButton(1, false);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a: pad button 1", "c: pad button 1"}));
}

TEST_F(InputManagerTest, ControllersJoiningAndAStatusSentDuringAnEventLeaveTheWalkWhole)
{
    ASSERT_EQ(Start(), 0);
    const uint32_t mask = CInputManager::kMaskJoystick;
    CActing pads[4] = {{&log, "a", mask}, {&log, "b", mask}, {&log, "c", mask}, {&log, "d", mask}};
    manager->AddInputSink(&pads[0]);
    manager->AddInputSink(&pads[1]);
    // Two more join during a's button (the set's index outgrows its room)
    // and a pad's status goes out at once (the index is made again while the
    // button's walk is under way): the walk goes on over a and b.
    pads[0].action = [&] {
        manager->AddInputSink(&pads[2]);
        manager->AddInputSink(&pads[3]);
        Joystick(0)->SendStatus(CJoystickStatusEvent::kPadLost);
    };
    Joystick(0)->SendButton(1, true);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a: status 2", "b: status 2", "c: status 2", "d: status 2",
                                             "a: pad button 1", "b: pad button 1"}));
}

TEST_F(InputManagerTest, ANumberChangedDuringAnEventCountsForTheControllersNotYetOffered)
{
    ASSERT_EQ(Start(), 0);
    // In one array, so the set (ordered by address) offers them in this order.
    const uint32_t mask = CInputManager::kMaskJoystick;
    CActing pads[3] = {{&log, "a", mask}, {&log, "b", mask}, {&log, "c", mask}};
    for (CActing& pad : pads) manager->AddInputSink(&pad);
    pads[1].SetControllerNum(1);

    // While pad 0's button reaches a, b takes number 0 and c leaves it.
    pads[0].action = [&] {
        pads[1].SetControllerNum(0);
        pads[2].SetControllerNum(1);
    };
    Joystick(0)->SendButton(1, true);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a: pad button 1", "b: pad button 1"}));

    // Numbers changed between events hold for the next one.
    log.clear();
    Joystick(0)->SendButton(1, false);
    manager->DispatchEvents();
    pads[2].SetControllerNum(0);
    pads[0].SetControllerNum(1);
    Joystick(0)->SendButton(2, true);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a: pad button 1", "b: pad button 1", "b: pad button 2",
                                             "c: pad button 2"}));
}

TEST_F(InputManagerTest, ControllersOfEveryNumberAreFoundPastTheFirstEightToo)
{
    ASSERT_EQ(Start(), 0);
    // The first eight numbers are looked up in a table, larger ones searched.
    const struct {
        const char* name;
        uint32_t number;
    } members[] = {{"nine", 9}, {"three", 3}, {"nine", 9}, {"twelve", 12}, {"seven", 7}, {"eight", 8}};
    std::vector<std::unique_ptr<CRecordingController>> controllers;
    for (const auto& member : members) {
        controllers.push_back(std::make_unique<CRecordingController>(&log, member.name, CInputManager::kMaskJoystick));
        controllers.back()->SetControllerNum(member.number);
        manager->AddInputSink(controllers.back().get());
    }
    for (uint32_t index : {9u, 7u, 8u, 12u, 20u, 3u, 0u}) {
        CFakeJoystickEvent event;
        event.mJoystickIndex = index;
        event.tag = static_cast<int>(index);
        manager->HandleJoystickEvent(event, nullptr);
        manager->DispatchEvents();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"nine: stick 9", "nine: stick 9", "seven: stick 7", "eight: stick 8",
                                             "twelve: stick 12", "three: stick 3"}));
    for (const auto& controller : controllers) manager->RemoveInputSink(controller.get());
}

TEST_F(InputManagerTest, MouseButtonsGoToMouseControllersAndTheMouseBindings)
{
    ASSERT_EQ(Start(), 0);
    CRecordingController pad(&log, "pad", CInputManager::kMaskJoystick);
    CRecordingController rat(&log, "rat", CInputManager::kMaskMouseAlt);
    manager->AddInputSink(&pad);
    manager->AddInputSink(&rat);
    manager->GetRouter().BindMouseButton(0, 1, CInputRouter::kBindRelease, "Let Go", CValueList());
    Mouse(0)->SendButton(1, false);
    manager->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"rat: mouse button 1"}));
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"let go"}));

    // An exclusive mouse holder keeps mouse buttons from the bindings.
    CRecordingController holder(&log, "holder", CInputManager::kMaskMouseExcl);
    manager->AddInputSink(&holder);
    Mouse(0)->SendButton(1, false);
    manager->DispatchEvents();
    EXPECT_EQ(commands.lines.size(), 1u);
}

}  // namespace
