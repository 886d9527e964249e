// Game-clock and input commands: the clock's time and speed, where input
// goes, key and button bindings, the players' mouse and pad tuning, and
// command calls and aliases for scripts.
#include <string>
#include <vector>

#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "input/InputManager.h"
#include "input/InputRouter.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"

namespace {

enum : uint8_t { kBindingKey = 0, kBindingMouse = 1, kBindingJoystick = 2 };

// The player's index from the argument at `index` (1-based number), 0 when absent.
uint32_t PlayerIndex(CValueList& args, uint32_t index)
{
    return index < args.GetCount() ? args.GetAt(index).AsULong() - 1 : 0;
}

// The sticks a selector names: "left" 0 only, "right" 1 only, else the
// default range [first, last].
void SelectSticks(CValueList& args, uint32_t index, bool bothByDefault, int& first, int& last)
{
    first = 0;
    last = bothByDefault ? 1 : 0;
    if (index >= args.GetCount()) return;
    const std::string selector = NormalizedKey(args.GetAt(index).ToString());
    if (selector == "left") first = last = 0;
    if (selector == "right") first = last = 1;
}

// "keydown"/"buttondown" give the press flag, "keyup"/"buttonup" the
// release flag; anything else 0.
uint32_t TransitionFlag(const CValue& value, const char* down, const char* up)
{
    const std::string word = NormalizedKey(value.ToString());
    if (word == down) return CInputRouter::kBindPress;
    if (word == up) return CInputRouter::kBindRelease;
    return 0;
}

// Key text "NAME" or "KEY_SHIFT+NAME" / "KEY_CTRL+NAME" (either order):
// the scan code and modifier flag; false for a text the keyboard cannot name.
bool ParseKey(const CValue& value, uint8_t& keyCode, uint32_t& modifier)
{
    std::string text = value.ToString();
    TrimLeft(text);
    TrimRight(text);
    MakeUpper(text);
    CValueList parts;
    parts.Split(text, '+', 1, 0);
    if (parts.GetCount() > 2) return false;
    std::string key = text;
    modifier = 0;
    if (parts.GetCount() == 2) {
        std::string first = parts.GetAt(0).ToString(), second = parts.GetAt(1).ToString();
        for (std::string* part : {&first, &second}) {
            TrimLeft(*part);
            TrimRight(*part);
        }
        if (first == "KEY_SHIFT") modifier = CInputRouter::kBindShift, key = second;
        if (second == "KEY_SHIFT") modifier = CInputRouter::kBindShift, key = first;
        if (first == "KEY_CTRL") modifier = CInputRouter::kBindControl, key = second;
        if (second == "KEY_CTRL") modifier = CInputRouter::kBindControl, key = first;
        // Two keys without a modifier: a binding holds one key only.
        if (!modifier) return false;
    }
    keyCode = CKeyboard::GetKeyCode(key);
    return keyCode != 0;
}

const char* Edge(uint32_t flag) { return flag == CInputRouter::kBindPress ? "Down" : "Up"; }

// Both values of every stick the range selects.
template <class Member, class Value>
void SetSticks(CJoystick* joystick, Member member, int first, int last, const Value& value)
{
    for (int stick = first; stick <= last; ++stick) (joystick->*member)[stick] = value;
}

// The command line of a binding line (its third argument): 0, 702 when
// there is none, or 703 when it is blank, which would bind a key to nothing
// and swallow it.
int32_t ParseBoundCommand(CValueList& args, std::string& command, int32_t& errorArgument)
{
    if (args.GetCount() < 3) return kCommandWrongArgumentCount;
    command = args.GetAt(2).ToString();
    std::string trimmed = command;
    TrimLeft(trimmed);
    TrimRight(trimmed);
    if (trimmed.empty()) {
        errorArgument = 3;
        return kCommandSyntaxError;
    }
    return 0;
}

// The key and transition of a (un)binding line: 0, or 703 with the bad
// argument's number. flags gets the transition plus the modifier.
int32_t ParseKeyLine(CValueList& args, uint8_t& keyCode, uint32_t& flags, std::string& keyText,
                     int32_t& errorArgument)
{
    uint32_t modifier = 0;
    if (!ParseKey(args.GetAt(0), keyCode, modifier)) {
        errorArgument = 1;
        return kCommandSyntaxError;
    }
    flags = TransitionFlag(args.GetAt(1), "keydown", "keyup");
    if (!flags) {
        errorArgument = 2;
        return kCommandSyntaxError;
    }
    flags += modifier;
    keyText = args.GetAt(0).ToString();
    TrimLeft(keyText);
    TrimRight(keyText);
    MakeUpper(keyText);
    return 0;
}

// Sets one flip flag (a member of the pad's) of the selected stick: the
// left one unless the third argument says "right".
int32_t FlipJoystickAxis(CInputManager& input, CValueList& args, uint8_t (CJoystick::*axis)[2])
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    int first = 0, last = 0;
    SelectSticks(args, 2, false, first, last);
    if (CJoystick* joystick = input.GetJoystick(PlayerIndex(args, 1)))
        SetSticks(joystick, axis, first, last, static_cast<uint8_t>(args.GetAt(0).AsBool() ? 1 : 0));
    return 0;
}

int32_t FlipMouseAxis(CInputManager& input, CValueList& args, uint8_t CMouse::*axis)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    if (CMouse* mouse = input.GetMouse(PlayerIndex(args, 1))) mouse->*axis = args.GetAt(0).AsBool() ? 1 : 0;
    return 0;
}


}  // namespace

// ---------------------------------------------------------------------------
// The game clock
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ShowGameTime(CValueList&, std::string&, int32_t&)
{
    const float ms = mTaskMgr.GetGameTime();
    uint8_t hours = 0, minutes = 0, seconds = 0;
    mTaskMgr.GetGameTimeParts(hours, minutes, seconds);
    Log(kLogInfo, "Game/Mission time - %f ms, %02d:%02d:%02d (x%f Multiplier), Frame %d", static_cast<double>(ms),
        hours, minutes, seconds, static_cast<double>(mTaskMgr.GetTimeScale()),
        static_cast<int>(ms / 1000.0f * 30.0f));
    if (!mTaskMgr.IsGameClockRunning()) Log(kLogInfo, "Game clock is not running");
    return 0;
}

int32_t CVoskarGame::StopGameTime(CValueList&, std::string&, int32_t&)
{
    if (mTaskMgr.PauseGameClock() != 0)
        Log(kLogWarning, "Failed to stop the game clock. Clock already stopped?");
    else
        Log(kLogInfo, "Game clock stopped");
    return 0;
}

int32_t CVoskarGame::StartGameTime(CValueList&, std::string&, int32_t&)
{
    if (mTaskMgr.ResumeGameClock() != 0)
        Log(kLogWarning, "Failed to start the game clock. Clock not running?");
    else
        Log(kLogInfo, "Game clock started");
    return 0;
}

int32_t CVoskarGame::ToggleGameTime(CValueList&, std::string&, int32_t&)
{
    mTaskMgr.ToggleGameClock();
    return 0;
}

int32_t CVoskarGame::SetGameTimeMult(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float multiplier = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetGameTimeMult", "multiplier", ECommandNumber::kNotNegative, multiplier,
                           errorArgument))
        return kCommandSyntaxError;
    const float scale = mReflexTimeMult * multiplier;
    if (!CGameClock::AcceptsTimeScale(scale)) {
        Log(kLogWarning, "Game clock multiplier x%f refused: the clock keeps x%f", static_cast<double>(multiplier),
            static_cast<double>(mTaskMgr.GetTimeScale()));
        errorArgument = 1;
        return kCommandSyntaxError;
    }
    mTaskMgr.SetTimeScale(scale);
    Log(kLogInfo, "Game clock multiplier set to x%f", static_cast<double>(multiplier));
    return 0;
}

int32_t CVoskarGame::SetZenthReflexTimeMult(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float multiplier = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetZenthReflexTimeMult", "multiplier", ECommandNumber::kNotNegative, multiplier,
                           errorArgument))
        return kCommandSyntaxError;
    float scale = mTaskMgr.GetTimeScale();
    if (mReflexTimeMult > 0.0f) scale /= mReflexTimeMult;
    scale *= multiplier;
    // Refused as a whole: the clock's scale stays the product of the two
    // multipliers only when both change together.
    if (!CGameClock::AcceptsTimeScale(scale)) {
        Log(kLogWarning, "Reflex time multiplier x%f refused: the clock keeps x%f", static_cast<double>(multiplier),
            static_cast<double>(mTaskMgr.GetTimeScale()));
        errorArgument = 1;
        return kCommandSyntaxError;
    }
    mTaskMgr.SetTimeScale(scale);
    mReflexTimeMult = multiplier;
    return 0;
}

int32_t CVoskarGame::SetGameTime(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() >= 4) return kCommandWrongArgumentCount;
    uint8_t parts[3] = {0, 0, 0};  // seconds, minutes, hours
    for (uint32_t i = 0; i < args.GetCount(); ++i) {
        // Truncated to a whole number first: one that is not a number or
        // does not fit 32 bits has no low byte to take.
        const float value = args.GetAt(i).AsFloat();
        if (!(value >= -2147483648.0f && value < 2147483648.0f)) {
            errorArgument = static_cast<int32_t>(i) + 1;
            return kCommandSyntaxError;
        }
        parts[i] = static_cast<uint8_t>(static_cast<int32_t>(value) & 0xFF);
    }
    const int32_t result = mTaskMgr.SetGameTimeFromParts(parts[2], parts[1], parts[0]);
    if (result != 0) {
        Log(kLogInfo, "Unable to set game clock.");
        return result;
    }
    Log(kLogInfo, "Game clock set to %d hours, %d minutes, and %d seconds", parts[2], parts[1], parts[0]);
    return 0;
}

// ---------------------------------------------------------------------------
// Input routing, command calls and aliases
// ---------------------------------------------------------------------------

int32_t CVoskarGame::InputToGame(CValueList&, std::string&, int32_t&) { return SwitchInputToGame(); }

int32_t CVoskarGame::InputToConsole(CValueList&, std::string&, int32_t&) { return SwitchInputToConsole(); }

int32_t CVoskarGame::InputToConsolePriv(CValueList&, std::string&, int32_t&) { return SwitchInputToConsolePriv(); }

int32_t CVoskarGame::ToggleInput(CValueList&, std::string&, int32_t&)
{
    std::string errorText;
    int32_t errorArgument = 0;
    mpScript->ExecuteLine(mbGameInput ? "InputToConsole" : "InputToGame", errorText, errorArgument, nullptr);
    return 0;
}

int32_t CVoskarGame::ShowInputControllers(CValueList&, std::string&, int32_t&)
{
    mInputMgr.PrintControllers();
    return 0;
}

int32_t CVoskarGame::CallCommand(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    CValueList rest;
    for (uint32_t i = 1; i < args.GetCount(); ++i) rest.Add(args.GetAt(i));
    mpScript->ExecuteCommandLine(NormalizedKey(args.GetAt(0).ToString()), rest, errorText, errorArgument, nullptr);
    return 0;
}

int32_t CVoskarGame::CreateAlias(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string alias = args.GetAt(0).ToString();
    const std::string command = args.GetAt(1).ToString();
    switch (mpScript->CreateAlias(command, alias)) {
    case 0:
        Log(kLogInfo, "\"%s\" command successfully aliased to \"%s\"", host::CShownText(alias).c_str(),
            host::CShownText(command).c_str());
        break;
    case kCommandUnrecognized:
        Log(kLogError, "Unrecognized command \"%s\"", host::CShownText(command).c_str());
        break;
    case kCommandNameInUse:
        Log(kLogError, "\"%s\" alias is already in use", host::CShownText(alias).c_str());
        break;
    default:
        Log(kLogError, "Aliasing command failed");
        break;
    }
    return 0;
}

int32_t CVoskarGame::RemoveAlias(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string alias = args.GetAt(0).ToString();
    switch (mpScript->RemoveAlias(alias)) {
    case 0:
        Log(kLogInfo, "\"%s\" alias successfully removed", host::CShownText(alias).c_str());
        break;
    case kCommandUnrecognized:
        Log(kLogError, "Unrecognized alias \"%s\"", host::CShownText(alias).c_str());
        break;
    default:
        Log(kLogError, "RemoveAlias command failed");
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Bindings
// ---------------------------------------------------------------------------

int32_t CVoskarGame::BindKey(CValueList& args, std::string&, int32_t& errorArgument)
{
    uint8_t keyCode = 0;
    uint32_t flags = 0;
    std::string key;
    if (const int32_t bad = ParseKeyLine(args, keyCode, flags, key, errorArgument)) return bad;
    std::string command;
    if (const int32_t bad = ParseBoundCommand(args, command, errorArgument)) return bad;
    CValueList arguments;
    for (uint32_t i = 3; i < args.GetCount(); ++i) arguments.Add(args.GetAt(i));
    const int32_t result = mpRouter->BindKey(keyCode, flags, command, arguments);
    if (result != 0) return result;
    Log(kLogInfo, "Key \"%s\" (%s) successfully bound to the \"%s\" action", host::CShownText(key).c_str(),
        Edge(flags & CInputRouter::kBindPress), host::CShownText(command).c_str());
    return 0;
}

int32_t CVoskarGame::UnbindKey(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    uint8_t keyCode = 0;
    uint32_t flags = 0;
    std::string key;
    if (const int32_t bad = ParseKeyLine(args, keyCode, flags, key, errorArgument)) return bad;
    const int32_t result = mpRouter->UnbindKey(keyCode, flags);
    if (result != 0) return result;
    Log(kLogInfo, "Key \"%s\" (%s) successfully unbound", host::CShownText(key).c_str(),
        Edge(flags & CInputRouter::kBindPress));
    return 0;
}

int32_t CVoskarGame::BindButton(CValueList& args, uint8_t device, uint32_t controller, std::string&,
                                int32_t& errorArgument)
{
    const uint8_t button = args.GetAt(0).AsUChar();
    const uint32_t transition = TransitionFlag(args.GetAt(1), "buttondown", "buttonup");
    if (!transition) {
        errorArgument = 2;
        return kCommandSyntaxError;
    }
    std::string command;
    if (const int32_t bad = ParseBoundCommand(args, command, errorArgument)) return bad;
    CValueList arguments;
    for (uint32_t i = 3; i < args.GetCount(); ++i) arguments.Add(args.GetAt(i));
    const int32_t result = device == kBindingMouse
                               ? mpRouter->BindMouseButton(controller, button, transition, command, arguments)
                               : mpRouter->BindJoystickButton(controller, button, transition, command, arguments);
    if (result != 0) return result;
    Log(kLogInfo, "%s button %d (%s) successfully bound to the \"%s\" action",
        device == kBindingMouse ? "Mouse" : "Joystick", button, Edge(transition), host::CShownText(command).c_str());
    return 0;
}

int32_t CVoskarGame::UnbindButton(CValueList& args, uint8_t device, uint32_t controller, std::string&,
                                  int32_t& errorArgument)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const uint8_t button = args.GetAt(0).AsUChar();
    const uint32_t transition = TransitionFlag(args.GetAt(1), "buttondown", "buttonup");
    if (!transition) {
        errorArgument = 2;
        return kCommandSyntaxError;
    }
    const int32_t result = device == kBindingMouse ? mpRouter->UnbindMouseButton(controller, button, transition)
                                                   : mpRouter->UnbindJoystickButton(controller, button, transition);
    if (result != 0) return result;
    Log(kLogInfo, "%s button %d (%s) successfully unbound", device == kBindingMouse ? "Mouse" : "Joystick", button,
        Edge(transition));
    return 0;
}

int32_t CVoskarGame::BindMouseButton(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return BindButton(args, kBindingMouse, 0, errorText, errorArgument);
}

int32_t CVoskarGame::UnbindMouseButton(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return UnbindButton(args, kBindingMouse, 0, errorText, errorArgument);
}

int32_t CVoskarGame::BindJoystickButton(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return BindButton(args, kBindingJoystick, 0, errorText, errorArgument);
}

int32_t CVoskarGame::UnbindJoystickButton(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return UnbindButton(args, kBindingJoystick, 0, errorText, errorArgument);
}

int32_t CVoskarGame::BindJoystickButton2(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return BindButton(args, kBindingJoystick, 1, errorText, errorArgument);
}

int32_t CVoskarGame::UnbindJoystickButton2(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    return UnbindButton(args, kBindingJoystick, 1, errorText, errorArgument);
}

// ---------------------------------------------------------------------------
// Mouse and pad tuning
// ---------------------------------------------------------------------------

int32_t CVoskarGame::SetMouseSensitivity(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() == 0) {
        Log(kLogInfo, "You must specify a mouse sensitivity multiplier argument. (Floating point value > 0.0).");
        return 0;
    }
    float sensitivity = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetMouseSensitivity", "sensitivity", ECommandNumber::kAny, sensitivity,
                           errorArgument))
        return kCommandSyntaxError;
    if (!(sensitivity > 0.0f)) {
        Log(kLogInfo, "Mouse sensitivity must be greater than 0.");
        return 0;
    }
    if (CMouse* mouse = mInputMgr.GetMouse(PlayerIndex(args, 1))) mouse->mSensitivity = sensitivity;
    return 0;
}

int32_t CVoskarGame::FlipMouseXAxis(CValueList& args, std::string&, int32_t&)
{
    return FlipMouseAxis(mInputMgr, args, &CMouse::mInvertX);
}

int32_t CVoskarGame::FlipMouseYAxis(CValueList& args, std::string&, int32_t&)
{
    return FlipMouseAxis(mInputMgr, args, &CMouse::mInvertY);
}

int32_t CVoskarGame::SetMouseExclusive(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (CMouse* mouse = mInputMgr.GetMouse(0)) {
        mouse->mExclusive = args.GetAt(0).AsBool() ? 1 : 0;
        mouse->Init(mouse->GetDeviceIndex(), nullptr);
    }
    return 0;
}

int32_t CVoskarGame::SetJoystickSensitivity(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() == 0) {
        Log(kLogInfo, "You must specify a joystick sensitivity multiplier argument. (Floating point value > 0.0).");
        return 0;
    }
    float sensitivity = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetJoystickSensitivity", "sensitivity", ECommandNumber::kAny, sensitivity,
                           errorArgument))
        return kCommandSyntaxError;
    if (!(sensitivity > 0.0f)) {
        Log(kLogInfo, "Joystick sensitivity must be greater than 0.");
        return 0;
    }
    int first = 0, last = 1;
    SelectSticks(args, 2, true, first, last);
    if (CJoystick* joystick = mInputMgr.GetJoystick(PlayerIndex(args, 1)))
        SetSticks(joystick, &CJoystick::mScale, first, last, sensitivity);
    return 0;
}

int32_t CVoskarGame::SetJoystickExponent(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    float exponent = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetJoystickExponent", "exponent", ECommandNumber::kAny, exponent, errorArgument))
        return kCommandSyntaxError;
    if (!(exponent > 0.0f)) {
        Log(kLogInfo, "Joystick exponent must be greater than 0.");
        return 0;
    }
    int first = 0, last = 1;
    SelectSticks(args, 2, true, first, last);
    if (CJoystick* joystick = mInputMgr.GetJoystick(PlayerIndex(args, 1)))
        SetSticks(joystick, &CJoystick::mExponent, first, last, exponent);
    return 0;
}

int32_t CVoskarGame::SetJoystickExponentNormalized(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    float setting = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetJoystickExponentNormalized", "setting", ECommandNumber::kAny, setting,
                           errorArgument))
        return kCommandSyntaxError;
    if (!(setting >= 0.0f && setting <= 1.0f)) {
        Log(kLogInfo, "Joystick exponent must be between 0 and 1, inclusive.");
        return 0;
    }
    // The exponents at a setting of one half, of 0 and of 1.
    float points[3] = {1.0f, 1.5f, 0.7f};
    const char* const pointNames[3] = {"exponent at half", "exponent at zero", "exponent at one"};
    for (uint32_t i = 0; i < 3 && i + 2 < args.GetCount(); ++i) {
        if (!ReadCommandNumber(args, i + 2, "SetJoystickExponentNormalized", pointNames[i], ECommandNumber::kAny,
                               points[i], errorArgument))
            return kCommandSyntaxError;
    }
    const float atHalf = points[0], atZero = points[1], atOne = points[2];
    float exponent = 0.0f;
    if (setting <= 0.5f) {
        const float t = 2.0f * setting;
        exponent = t * atHalf + (1.0f - t) * atZero;
    } else {
        const float t = 2.0f * (setting - 0.5f);
        exponent = t * atOne + (1.0f - t) * atHalf;
    }
    // As "SetJoystickExponent": a stick at rest raised to a power of 0 or
    // below would read as fully deflected or without end.
    if (!(exponent > 0.0f)) {
        Log(kLogInfo, "Joystick exponent must be greater than 0.");
        return 0;
    }
    int first = 0, last = 1;
    if (args.GetCount() >= 5) SelectSticks(args, 2, true, first, last);
    if (CJoystick* joystick = mInputMgr.GetJoystick(PlayerIndex(args, 1)))
        SetSticks(joystick, &CJoystick::mExponent, first, last, exponent);
    return 0;
}

int32_t CVoskarGame::SetJoystickResponse(CValueList& args, std::string&, int32_t& errorArgument)
{
    CJoystick::Curve curve;
    uint32_t player = 0;
    uint32_t i = 0;
    // A point that is not finite would be interpolated into every stick
    // reading past it: the curve is refused whole, as the other settings are.
    for (; i + 1 < args.GetCount(); i += 2) {
        float input = 0.0f, output = 0.0f;
        if (!ReadCommandNumber(args, i, "SetJoystickResponse", "input", ECommandNumber::kAny, input, errorArgument) ||
            !ReadCommandNumber(args, i + 1, "SetJoystickResponse", "output", ECommandNumber::kAny, output,
                               errorArgument))
            return kCommandSyntaxError;
        curve.emplace_back(input, output);
    }
    if (i < args.GetCount()) player = args.GetAt(i).AsULong() - 1;
    if (CJoystick* joystick = mInputMgr.GetJoystick(player)) SetSticks(joystick, &CJoystick::mCurve, 0, 1, curve);
    return 0;
}

int32_t CVoskarGame::FlipJoystickXAxis(CValueList& args, std::string&, int32_t&)
{
    return FlipJoystickAxis(mInputMgr, args, &CJoystick::mInvertX);
}

int32_t CVoskarGame::FlipJoystickYAxis(CValueList& args, std::string&, int32_t&)
{
    return FlipJoystickAxis(mInputMgr, args, &CJoystick::mInvertY);
}
