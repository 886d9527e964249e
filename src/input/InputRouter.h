#pragma once
// The router binds keys, pad buttons and mouse buttons to console commands.
// The input manager hands it every key and button event that no controller
// consumed; it looks up the binding and has its command source run the
// bound command with the bound arguments. It owns its bindings; the command
// source is not owned.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ValueList.h"

class CCommandSource;
class CKeyboardEvent;
class CButtonEvent;

class CInputRouter {
public:
    // Flags of the bind and unbind operations.
    enum : uint32_t {
        kBindRelease = 1,
        kBindPress = 2,
        kBindShift = 4,    // keys only
        kBindControl = 8,  // keys only; ignored when kBindShift is given
    };
    static constexpr uint32_t kKeyCount = 256;
    static constexpr uint32_t kControllerCount = 2;
    static constexpr uint32_t kPadButtonCount = 32;
    static constexpr uint32_t kMouseButtonCount = 4;

    CInputRouter();
    // Deletes every binding.
    virtual ~CInputRouter();
    CInputRouter(const CInputRouter&) = delete;
    CInputRouter& operator=(const CInputRouter&) = delete;

    void SetCommandTarget(CCommandSource* target) { mpCommandTarget = target; }
    CCommandSource* GetCommandTarget() const { return mpCommandTarget; }

    // The key code's low 8 bits are used; always 0. Flags without 1 or 2
    // bind nothing; with both only the release binding is touched.
    int32_t BindKey(uint32_t keyCode, uint32_t flags, const std::string& command, const CValueList& arguments);
    int32_t UnbindKey(uint32_t keyCode, uint32_t flags);
    int32_t UnbindAllKeys();
    // 0, or 1 (nothing changes) for a controller index of 2 or more or a
    // button out of range; the button's low 8 bits are used.
    int32_t BindJoystickButton(uint32_t controller, uint32_t button, uint32_t flags, const std::string& command,
                               const CValueList& arguments);
    int32_t UnbindJoystickButton(uint32_t controller, uint32_t button, uint32_t flags);
    int32_t UnbindAllJoystickButtons();
    int32_t BindMouseButton(uint32_t controller, uint32_t button, uint32_t flags, const std::string& command,
                            const CValueList& arguments);
    int32_t UnbindMouseButton(uint32_t controller, uint32_t button, uint32_t flags);
    int32_t UnbindAllMouseButtons();

    // Run the bound command, if any; nothing without a command target.
    void HandleKeyboardEvent(CKeyboardEvent& event);
    void HandleButtonEvent(CButtonEvent& event);

    // The bound command text (trimmed, lower-cased); null when unbound.
    // bank: 0 plain, 1 Shift, 2 Control.
    const std::string* GetKeyBinding(uint32_t keyCode, uint32_t bank, bool press) const;

    // The outcome of the last command run.
    const std::string& GetResultText() const { return mResultText; }
    int32_t GetResultCode() const { return mResultCode; }

    // A command runs on its binding's own argument list, refreshed from the
    // bound arguments at each press (the command source may change the list
    // it is given), so that a press takes nothing from the heap. A run holds
    // its binding: the command may rebind or unbind the very key or button
    // that ran it, and its text and list stay until it returns.
    struct SBinding {
        std::string command;
        CValueList arguments;
        CValueList runArguments;
        bool running = false;
    };
    using BindingPtr = std::shared_ptr<SBinding>;
    // A binding made ahead (a controller map makes its own as it is read)
    // and bound as often as needed: binding it copies neither the command
    // nor its arguments, so a map pushed in play takes nothing from the heap.
    static BindingPtr MakeBinding(const std::string& command, const CValueList& arguments);
    // The longest text among the arguments of the bindings made so far, by
    // any router: a bound procedure's lines copy them into their values.
    static size_t GetLongestBoundArgument();
    // As the other, with a binding made ahead; null unbinds.
    int32_t BindJoystickButton(uint32_t controller, uint32_t button, uint32_t flags, const BindingPtr& binding);

private:
    // A press binding then a release binding.
    struct SBindingPair {
        BindingPtr press;
        BindingPtr release;
        BindingPtr& Select(uint32_t flags) { return (flags & kBindRelease) ? release : press; }
    };
    struct SKeyEntry {
        SBindingPair banks[3];  // plain, Shift, Control
    };
    struct SButtonTable {
        SBindingPair pad[kPadButtonCount];
        SBindingPair mouse[kMouseButtonCount];
    };

    static uint32_t KeyBank(uint32_t flags);
    static void Bind(BindingPtr& binding, const std::string& command, const CValueList& arguments);
    void Run(const BindingPtr& slot);

    CCommandSource* mpCommandTarget = nullptr;
    std::unique_ptr<SKeyEntry[]> mKeys;
    std::unique_ptr<SButtonTable[]> mButtons;
    std::string mResultText;
    int32_t mResultCode = 0;
};
