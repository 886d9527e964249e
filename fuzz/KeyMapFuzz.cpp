// A key map comes from outside (ZOV_KEY_MAP): any bytes must be read whole
// or refused in one line, "NAME:LINE: what is wrong" naming a line of the
// input (or "NAME: what is wrong" of the whole map), that shows its text
// escaped (nothing in it can end the line or drive the terminal) and leaves
// the map as it was. A map that is read binds no more keys than it has
// lines, each to a button or a stick direction the pad has, and no key
// without a scancode. Each input is a whole map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzLines.h"
#include "platform/live/KeyMap.h"
#include "platform/pad/PadButtons.h"

namespace keymapfuzz {

namespace {

bool SameTarget(const CKeyMap::STarget& a, const CKeyMap::STarget& b)
{
    return a.kind == b.kind && a.button == b.button && a.stick == b.stick && a.direction == b.direction;
}

bool SameMap(const CKeyMap& a, const CKeyMap& b)
{
    if (a.GetMappedKeyCount() != b.GetMappedKeyCount()) return false;
    for (uint32_t key = 0; key < CKeyMap::kKeyCount; ++key)
        if (!SameTarget(a.Find(key), b.Find(key))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (const char c : text) lines += c == '\n';

    // A map read before: a refused one must leave it.
    CKeyMap before;
    std::string error;
    if (!before.Parse("btn_x Space\nstick_left_up Up\n", "before.keys", error)) std::abort();
    CKeyMap map = before;
    if (!map.Parse(text, "fuzz.keys", error)) {
        // "fuzz.keys:LINE: why", or "fuzz.keys: why" of the whole map.
        if (!NamesALineOf(error, "fuzz.keys:", text) && error.rfind("fuzz.keys: ", 0) != 0) std::abort();
        if (!HasNoControlBytes(error)) std::abort();
        if (!SameMap(map, before)) std::abort();
        return 0;
    }
    uint32_t mapped = 0;
    for (uint32_t key = 0; key < CKeyMap::kKeyCount; ++key) {
        const CKeyMap::STarget& target = map.Find(key);
        switch (target.kind) {
        case CKeyMap::EKind::kNone:
            continue;
        case CKeyMap::EKind::kButton:
            if (target.button >= kPadButtonCount) std::abort();
            break;
        case CKeyMap::EKind::kStick:
            if (target.stick > 1 || target.direction > CKeyMap::kRight) std::abort();
            break;
        default:
            std::abort();
        }
        // Scancode 0 is no key; Find answers it for keys out of range.
        if (key == 0) std::abort();
        ++mapped;
    }
    if (mapped != map.GetMappedKeyCount() || mapped > lines) std::abort();
    if (!SameTarget(map.Find(CKeyMap::kKeyCount), map.Find(0))) std::abort();
    return 0;
}

}  // namespace keymapfuzz
