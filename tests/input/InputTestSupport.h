#pragma once
// Shared set-up of the input tests: a command source that records the
// command lines it is asked to run, controllers that record what they
// receive, and a fixture with the fake devices hooked to an input manager.
#include <gtest/gtest.h>

#include <functional>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/CommandSource.h"
#include "core/Configuration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "input/InputController.h"
#include "input/InputManager.h"
#include "platform/host/HostFileIo.h"
#include "support/FakeInputDevice.h"
#include "support/TempDir.h"

// Records "name arg1 arg2 ..." for every command line and each text line it
// is asked to run; the rest is unused.
class CRecordingCommandSource : public CCommandSource {
public:
    int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                               int32_t& errorArgument, const CValueList*) override
    {
        // The command runs first (it may rebind keys or change its
        // arguments); the line is read afterwards.
        if (action) action(arguments);
        std::string line = name;
        for (uint32_t i = 0; i < arguments.GetCount(); ++i) line += " " + arguments.GetAt(i).AsString();
        lines.push_back(line);
        errorText = "done";
        errorArgument = answer;
        return answer;
    }
    int32_t RegisterCommandWithHelp(const std::string&, const std::string&, const std::string&, void*,
                                    PFNCommandHandler) override { return 0; }
    int32_t RegisterCommand(const std::string&, const std::string&, void*, PFNCommandHandler) override { return 0; }
    int32_t DefineProcedure(const std::string&, const std::string&, const std::string&,
                            const std::list<std::string>&) override { return 0; }
    int32_t CreateAlias(const std::string&, const std::string&) override { return 0; }
    int32_t RemoveCommands(const std::string&) override { return 0; }
    int32_t RemoveOwnedCommands(const std::string&, const void*) override { return 0; }
    int32_t RemoveAlias(const std::string&) override { return 0; }
    int32_t FindCommand(const std::string&, std::string&) override { return 1; }
    int32_t ListCommands(std::list<std::string>&) override { return 0; }
    int32_t ExecuteLine(const std::string& line, std::string&, int32_t&, const CValueList*) override
    {
        executed.push_back(line);
        return 0;
    }

    std::vector<std::string> lines;
    // The text lines it was asked to run, in order.
    std::vector<std::string> executed;
    int32_t answer = 0;
    std::function<void(CValueList&)> action;
};

// An input controller with a settable mask that logs "<name>: <what>" for
// each event and answers `pass` (true passes the event on).
class CRecordingController : public CInputController {
public:
    CRecordingController(std::vector<std::string>* log, std::string name, uint32_t mask)
        : mpLog(log), mName(std::move(name)), mMask(mask)
    {
    }
    uint32_t GetCaps() override { return 0; }
    uint32_t GetInputEventMask() override { return mMask; }

    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource*) override
    {
        Note("mouse " + Tag(static_cast<CFakeMouseEvent*>(&event)->tag));
        return pass;
    }
    bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*) override
    {
        Note("key " + std::to_string(event.mKeyCode));
        return pass;
    }
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*) override
    {
        Note("stick " + Tag(static_cast<CFakeJoystickEvent*>(&event)->tag));
        return pass;
    }
    bool OnJoystickStatusEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource*) override
    {
        Note("status " + std::to_string(event.mStatus));
        return pass;
    }
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        Note(std::string(event.GetDeviceKind() == 1 ? "pad" : "mouse") + " button " +
             std::to_string(event.GetButton()));
        return pass;
    }

    bool pass = true;
    void SetLog(std::vector<std::string>* log, const std::string& name)
    {
        mpLog = log;
        mName = name;
    }

private:
    static std::string Tag(int tag) { return std::to_string(tag); }
    void Note(const std::string& what)
    {
        if (mpLog) mpLog->push_back(mName + ": " + what);
    }
    std::vector<std::string>* mpLog;
    std::string mName;
    uint32_t mMask;
};

// Registers factories for the fake devices, a fake game clock as
// "GameClock", and a recording command source as the router's target.
// Start writes a registry file with the given lines under the key
// "InputDevices", makes the configuration and lets the manager create its
// devices from it.
class InputFixture : public testing::Test {
protected:
    using JoystickFactory = CStdObjectFactory<CFakeJoystick, CFakeJoystick::kClassID>;
    using MouseFactory = CStdObjectFactory<CFakeMouse, CFakeMouse::kClassID>;
    using KeyboardFactory = CStdObjectFactory<CFakeKeyboard, CFakeKeyboard::kClassID>;

    static constexpr const char* kThreeDevices = "\"Playstation 2\"=\"CFakeKeyboard,CFakeMouse,CFakeJoystick\"\r\n";

    void SetUp() override
    {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        EnlistInputClasses();
        RegisterStaticClasses();
        SetHostRoot(host.Path());
        joystickFactory = std::make_unique<JoystickFactory>("CFakeJoystick", "CZOVObject");
        mouseFactory = std::make_unique<MouseFactory>("CFakeMouse", "CZOVObject");
        keyboardFactory = std::make_unique<KeyboardFactory>("CFakeKeyboard", "CZOVObject");
        GetClassManager()->RegisterObject("GameClock", &clock);
        manager = std::make_unique<CInputManager>(nullptr);
        manager->GetRouter().SetCommandTarget(&commands);
    }
    void TearDown() override
    {
        manager.reset();
        config.reset();
        GetClassManager()->UnregisterObject("GameClock");
    }

    // Writes the registry with the lines under [..\InputDevices] and makes
    // the configuration object ("Config").
    void WriteConfig(const std::string& lines)
    {
        host.WriteFile("zov.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\InputDevices]\r\n" + lines);
        config = std::make_unique<CConfiguration>("SOFTWARE\\Test", "SOFTWARE\\Test");
    }
    // WriteConfig, then CreateDevices; answers its result.
    int32_t Start(const std::string& lines = kThreeDevices)
    {
        WriteConfig(lines);
        const int32_t result = manager->CreateDevices("");
        for (uint32_t i = 0; i < manager->GetJoystickCount(); ++i) Joystick(i)->log = &deviceLog;
        for (uint32_t i = 0; i < manager->GetMouseCount(); ++i) Mouse(i)->log = &deviceLog;
        for (uint32_t i = 0; i < manager->GetKeyboardCount(); ++i) Keyboard(i)->log = &deviceLog;
        return result;
    }

    CFakeJoystick* Joystick(uint32_t index) { return dynamic_cast<CFakeJoystick*>(manager->GetJoystick(index)); }
    CFakeMouse* Mouse(uint32_t index) { return dynamic_cast<CFakeMouse*>(manager->GetMouse(index)); }
    CFakeKeyboard* Keyboard(uint32_t index) { return dynamic_cast<CFakeKeyboard*>(manager->GetKeyboard(index)); }

    TempDir host;
    std::unique_ptr<JoystickFactory> joystickFactory;
    std::unique_ptr<MouseFactory> mouseFactory;
    std::unique_ptr<KeyboardFactory> keyboardFactory;
    std::unique_ptr<CConfiguration> config;
    std::unique_ptr<CInputManager> manager;
    CFakeGameClock clock;
    CRecordingCommandSource commands;
    std::vector<std::string> log;        // what controllers received
    std::vector<std::string> deviceLog;  // what the devices were asked to do
};
