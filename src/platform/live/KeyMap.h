#pragma once
// The keyboard's map onto pad 1: which key holds which pad button or pushes
// which stick to one side. A map is a small text file, one key a line:
//   btn_start  Return
//   stick_left_up  Up
// the pad button (named as in the controller maps, PadButtons.h) or the
// stick direction (stick_left_up, stick_left_down, stick_left_left,
// stick_left_right and the same for stick_right), then the key's name as
// SDL names it ("Return", "Backspace", "Left Shift", "Keypad Enter", "A"),
// in any case. Keys are the keys' places on the keyboard, whatever the
// layout prints on them. Several keys may serve one button; a key serves
// one thing. Blank lines and lines starting with '#' are skipped; a map
// that binds no key is refused.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CKeyMap {
public:
    // What a key does: nothing, a pad button, or a stick pushed one way.
    enum class EKind : uint8_t { kNone, kButton, kStick };
    enum EDirection : uint8_t { kUp, kDown, kLeft, kRight };
    struct STarget {
        EKind kind = EKind::kNone;
        uint8_t button = 0;     // bit in the button word
        uint8_t stick = 0;      // 0 left, 1 right
        uint8_t direction = 0;  // EDirection
    };
    // Keys are SDL scancodes, below this.
    static constexpr uint32_t kKeyCount = 512;

    // Reads a whole map; false with "NAME:LINE: what is wrong" in error,
    // the map as it was.
    bool Parse(std::string_view text, const std::string& name, std::string& error);
    // Reads the file; false with the file named in error.
    bool Load(const std::string& path, std::string& error);

    const STarget& Find(uint32_t key) const { return mTargets[key < kKeyCount ? key : 0]; }
    uint32_t GetMappedKeyCount() const { return mMapped; }

    // The setting that names the map file.
    static constexpr const char* kPathSetting = "ZOV_KEY_MAP";
    // Reads the file the setting names, else the default map; false with
    // the map's name in error.
    bool LoadFromEnvironment(std::string& error);
    // The default map, data/keys/default.keys as the program was built
    // with it: built in, so that the program has it wherever it is run from.
    static std::string_view DefaultMap();
    static constexpr const char* kDefaultMapName = "default.keys (built in)";

private:
    std::array<STarget, kKeyCount> mTargets{};
    std::array<uint32_t, kKeyCount> mLines{};  // the line that mapped the key
    uint32_t mMapped = 0;
};
