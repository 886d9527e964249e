#pragma once
// A scripted feed for pad 1, for headless runs (ZOV_PAD_SCRIPT=FILE). Each
// line names the frame it acts on, counted from the program's first frame
// (0; every frame the game runs counts, shown or not), an action and its
// operands:
//   120 press btn_x
//   124 release btn_x
//   300 stick left 128 0
// Buttons are named as in the controller maps (PadButtons.h); a stick is
// "left" or "right" with x and y from 0 to 255 (128 is the centre). Frames
// never go backwards. Blank lines and lines starting with '#' are skipped.
// The actions of a frame take effect when that frame has been shown, so the
// game reads them in the frame after it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPadScript {
public:
    enum class EAction : uint8_t { kPress, kRelease, kStick };
    struct SAction {
        uint64_t frame = 0;
        EAction action = EAction::kPress;
        uint32_t button = 0;  // bit in the button word (press, release)
        int32_t stick = 0;    // 0 left, 1 right
        uint8_t x = 128;
        uint8_t y = 128;
    };

    // Reads a whole script; false with "NAME:LINE: what is wrong" in error,
    // the script left empty.
    bool Parse(std::string_view text, const std::string& name, std::string& error);
    // Adds one line of the script's form after those read so far: "" when it
    // was taken (or was blank or a comment), else the reason it was refused.
    // A line for a frame already applied is refused.
    std::string AppendLine(std::string_view line);
    // Reads the file; false with the file named in error.
    bool Load(const std::string& path, std::string& error);

    // Sets pad 1 (port 0) for every action of a frame up to this one not
    // applied yet.
    void ApplyUpTo(uint64_t frame);

    // The actions not applied yet, in order (those applied are let go).
    const std::vector<SAction>& GetActions() const { return mActions; }
    size_t CountWaiting() const;
    // The button word the script holds now.
    uint16_t GetHeld() const { return mHeld; }

private:
    std::vector<SAction> mActions;
    size_t mNext = 0;
    uint16_t mHeld = 0;
    // The first frame ApplyUpTo has not applied yet.
    uint64_t mOpenFrame = 0;
};

namespace pad {
inline constexpr const char* kPadScriptSetting = "ZOV_PAD_SCRIPT";
// Reads the script that ZOV_PAD_SCRIPT names and feeds pad 1 from it at
// each frame that passes; or, with ZOV_PAD_FEED_FD=N, takes the script's
// lines from descriptor N as the game runs: at each frame the game waits
// for "FRAME sync" of that frame or a later one (the frames up to it then
// pass without waiting), taking the lines before it, which act from their
// frame on as a file's do. The feed ends at the descriptor's end, or at a
// refused line, named on the error stream. True when neither is set (nothing
// is fed) or the feed started; false with the reason in error (a script
// that cannot be read, a setting that names no open descriptor, or both set).
bool StartPadScriptFromEnvironment(std::string& error);
// Stops the feed (the pad keeps what it was last given).
void StopPadScript();
// Whether a script feeds pad 1 now: other sources of input leave it alone.
bool IsPadScriptRunning();
}  // namespace pad
