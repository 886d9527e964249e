#include "input/InputRouter.h"

#include <algorithm>
#include <atomic>

#include "core/CommandSource.h"
#include "core/Utilities.h"
#include "input/InputEvent.h"

namespace {
constexpr uint32_t kBankPlain = 0;
constexpr uint32_t kBankShift = 1;
constexpr uint32_t kBankControl = 2;

// Maps may be read on a loading thread while another binds.
std::atomic<size_t> gLongestBoundArgument{0};

void NoteBoundArguments(const CValueList& arguments)
{
    size_t longest = 0;
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        const CValue& argument = arguments.GetAt(i);
        if (argument.GetType() == kValueString || argument.GetType() == kValueEnum)
            longest = std::max(longest, argument.TextInPlace().size());
    }
    size_t known = gLongestBoundArgument.load(std::memory_order_relaxed);
    while (known < longest) {
        if (gLongestBoundArgument.compare_exchange_weak(known, longest, std::memory_order_relaxed)) break;
    }
}
}  // namespace

size_t CInputRouter::GetLongestBoundArgument() { return gLongestBoundArgument.load(std::memory_order_relaxed); }

CInputRouter::CInputRouter()
    : mKeys(new SKeyEntry[kKeyCount]), mButtons(new SButtonTable[kControllerCount])
{
}

CInputRouter::~CInputRouter()
{
    UnbindAllKeys();
    UnbindAllJoystickButtons();
    UnbindAllMouseButtons();
}

uint32_t CInputRouter::KeyBank(uint32_t flags)
{
    if (flags & kBindShift) return kBankShift;
    if (flags & kBindControl) return kBankControl;
    return kBankPlain;
}

CInputRouter::BindingPtr CInputRouter::MakeBinding(const std::string& command, const CValueList& arguments)
{
    NoteBoundArguments(arguments);
    auto made = std::make_shared<SBinding>();
    made->command = NormalizedKey(command);
    made->arguments = arguments;
    made->runArguments = arguments;
    return made;
}

void CInputRouter::Bind(BindingPtr& binding, const std::string& command, const CValueList& arguments)
{
    // A new binding each time: the one it replaces may be running.
    binding = MakeBinding(command, arguments);
}

int32_t CInputRouter::BindKey(uint32_t keyCode, uint32_t flags, const std::string& command,
                              const CValueList& arguments)
{
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    Bind(mKeys[keyCode & 0xFF].banks[KeyBank(flags)].Select(flags), command, arguments);
    return 0;
}

int32_t CInputRouter::UnbindKey(uint32_t keyCode, uint32_t flags)
{
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    mKeys[keyCode & 0xFF].banks[KeyBank(flags)].Select(flags).reset();
    return 0;
}

int32_t CInputRouter::UnbindAllKeys()
{
    for (uint32_t key = 0; key < kKeyCount; ++key) {
        for (SBindingPair& pair : mKeys[key].banks) {
            pair.press.reset();
            pair.release.reset();
        }
    }
    return 0;
}

int32_t CInputRouter::BindJoystickButton(uint32_t controller, uint32_t button, uint32_t flags,
                                         const std::string& command, const CValueList& arguments)
{
    button &= 0xFF;
    if (controller >= kControllerCount || button >= kPadButtonCount) return 1;
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    Bind(mButtons[controller].pad[button].Select(flags), command, arguments);
    return 0;
}

int32_t CInputRouter::BindJoystickButton(uint32_t controller, uint32_t button, uint32_t flags,
                                         const BindingPtr& binding)
{
    button &= 0xFF;
    if (controller >= kControllerCount || button >= kPadButtonCount) return 1;
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    mButtons[controller].pad[button].Select(flags) = binding;
    return 0;
}

int32_t CInputRouter::UnbindJoystickButton(uint32_t controller, uint32_t button, uint32_t flags)
{
    button &= 0xFF;
    if (controller >= kControllerCount || button >= kPadButtonCount) return 1;
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    mButtons[controller].pad[button].Select(flags).reset();
    return 0;
}

int32_t CInputRouter::UnbindAllJoystickButtons()
{
    for (uint32_t controller = 0; controller < kControllerCount; ++controller) {
        for (SBindingPair& pair : mButtons[controller].pad) {
            pair.press.reset();
            pair.release.reset();
        }
    }
    return 0;
}

int32_t CInputRouter::BindMouseButton(uint32_t controller, uint32_t button, uint32_t flags,
                                      const std::string& command, const CValueList& arguments)
{
    button &= 0xFF;
    if (controller >= kControllerCount || button >= kMouseButtonCount) return 1;
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    Bind(mButtons[controller].mouse[button].Select(flags), command, arguments);
    return 0;
}

int32_t CInputRouter::UnbindMouseButton(uint32_t controller, uint32_t button, uint32_t flags)
{
    button &= 0xFF;
    if (controller >= kControllerCount || button >= kMouseButtonCount) return 1;
    if (!(flags & (kBindRelease | kBindPress))) return 0;
    mButtons[controller].mouse[button].Select(flags).reset();
    return 0;
}

int32_t CInputRouter::UnbindAllMouseButtons()
{
    for (uint32_t controller = 0; controller < kControllerCount; ++controller) {
        for (SBindingPair& pair : mButtons[controller].mouse) {
            pair.press.reset();
            pair.release.reset();
        }
    }
    return 0;
}

const std::string* CInputRouter::GetKeyBinding(uint32_t keyCode, uint32_t bank, bool press) const
{
    if (bank > kBankControl) return nullptr;
    const SBindingPair& pair = mKeys[keyCode & 0xFF].banks[bank];
    const BindingPtr& binding = press ? pair.press : pair.release;
    return binding ? &binding->command : nullptr;
}

void CInputRouter::Run(const BindingPtr& slot)
{
    // A binding with an empty command still ends the search: it runs nothing.
    if (!slot || slot->command.empty()) return;
    mResultText.clear();
    mResultCode = 0;
    // Held for the run: the slot may be rebound or emptied by the command.
    const BindingPtr binding = slot;
    SBinding& bound = *binding;
    // A command that presses its own key again runs the inner press on a
    // copy: the outer run still reads its list.
    if (bound.running) {
        CValueList arguments = bound.arguments;
        mpCommandTarget->ExecuteCommandLine(bound.command, arguments, mResultText, mResultCode, nullptr);
        return;
    }
    CValueList& arguments = bound.runArguments;
    const uint32_t count = bound.arguments.GetCount();
    if (arguments.GetCount() != count) {
        arguments = bound.arguments;
    } else {
        for (uint32_t i = 0; i < count; ++i) arguments.SetAt(i, bound.arguments.GetAt(i));
    }
    bound.running = true;
    mpCommandTarget->ExecuteCommandLine(bound.command, arguments, mResultText, mResultCode, nullptr);
    bound.running = false;
}

void CInputRouter::HandleKeyboardEvent(CKeyboardEvent& event)
{
    if (!mpCommandTarget) return;
    const bool pressed = (event.mFlags & CKeyboardEvent::kKeyPressed) != 0;
    const uint32_t select = pressed ? kBindPress : kBindRelease;
    SKeyEntry& key = mKeys[event.mKeyCode];

    const BindingPtr* binding = nullptr;
    if (event.mFlags & CKeyboardEvent::kShiftHeld) binding = &key.banks[kBankShift].Select(select);
    if ((!binding || !*binding) && (event.mFlags & CKeyboardEvent::kControlHeld)) {
        binding = &key.banks[kBankControl].Select(select);
    }
    if (!binding || !*binding) binding = &key.banks[kBankPlain].Select(select);
    Run(*binding);
}

void CInputRouter::HandleButtonEvent(CButtonEvent& event)
{
    if (!mpCommandTarget) return;
    const uint32_t controller = event.GetDeviceIndex();
    const uint32_t button = event.GetButton();
    const uint32_t select = event.IsPressed() == 1 ? kBindPress : kBindRelease;
    if (controller >= kControllerCount) return;

    if (event.GetDeviceKind() == CButtonEvent::kDeviceJoystick) {
        if (button >= kPadButtonCount) return;
        Run(mButtons[controller].pad[button].Select(select));
    } else {
        if (button >= kMouseButtonCount) return;
        Run(mButtons[controller].mouse[button].Select(select));
    }
}
