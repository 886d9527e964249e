// A pad script comes from outside (ZOV_PAD_SCRIPT): any bytes must be read
// whole or refused with the file and the line that is wrong, and a script
// that is read must never press a button or move a stick the pad does not
// have. Each input is a whole script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzLines.h"
#include "platform/pad/PadButtons.h"
#include "platform/pad/PadScript.h"

namespace padscriptfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CPadScript script;
    std::string error;
    if (!script.Parse(text, "fuzz.pad", error)) {
        // "fuzz.pad:LINE: why", the line one of the input's.
        if (!NamesALineOf(error, "fuzz.pad:", text)) std::abort();
        if (!script.GetActions().empty()) std::abort();
        return 0;
    }
    uint64_t last = 0;
    for (const CPadScript::SAction& action : script.GetActions()) {
        if (action.frame < last) std::abort();
        last = action.frame;
        if (action.action != CPadScript::EAction::kStick && action.button >= kPadButtonCount) std::abort();
        if (action.action == CPadScript::EAction::kStick && action.stick != 0 && action.stick != 1) std::abort();
    }
    // Applied in two goes, the script ends holding what its actions leave
    // held.
    uint16_t held = 0;
    for (const CPadScript::SAction& action : script.GetActions()) {
        if (action.action == CPadScript::EAction::kPress) held = uint16_t(held | (1u << action.button));
        if (action.action == CPadScript::EAction::kRelease) held = uint16_t(held & ~(1u << action.button));
    }
    script.ApplyUpTo(last / 2);
    script.ApplyUpTo(last);
    if (script.GetHeld() != held) std::abort();
    return 0;
}

}  // namespace padscriptfuzz
