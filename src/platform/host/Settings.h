#pragma once
// The program's environment settings that switch something on or off
// (ZOV_TRACE_PLATFORM, ZOV_NO_PACING, ZOV_IOP_ECHO) follow one rule: "1"
// is on; unset, empty or "0" is off. Any other value ("yes", "true", "abc")
// is refused by flightgame at its start, so that no setting reads a word as
// on while another reads the same word as off.
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The settings that follow the on/off rule, for the start-up's check.
inline constexpr const char* kOnOffSettings[] = {"ZOV_TRACE_PLATFORM", "ZOV_NO_PACING", "ZOV_IOP_ECHO"};

// True for on, false for off, nullopt for a value outside the rule.
std::optional<bool> ReadOnOffSetting(const char* name);
// True only for "1"; a value outside the rule counts as off here (the
// program's start refuses it before anything reads it).
bool IsSettingOn(const char* name);

// ZOV_SOUND_TAIL_MS: how many milliseconds of sound time the shut-down
// waits for, so that sounds still playing reach the output. Unset or empty
// is 0; anything but a whole number from 0 to kMaxSoundTailMs is nullopt.
inline constexpr const char* kSoundTailSetting = "ZOV_SOUND_TAIL_MS";
inline constexpr uint32_t kMaxSoundTailMs = 600000;
std::optional<uint32_t> ReadSoundTailMs();

// ZOV_VIDEO: where the frames are shown. Automatic (unset, empty or "auto")
// opens a window when a display is there (DISPLAY or WAYLAND_DISPLAY set)
// and goes on headless when there is none or the window cannot be made;
// "window" insists on one; "none" is headless whatever the display.
enum class EVideoMode : uint8_t { kAuto, kWindow, kNone };
inline constexpr const char* kVideoSetting = "ZOV_VIDEO";
std::optional<EVideoMode> ReadVideoMode();

// ZOV_AUDIO: whether the sound plays on the sound device. Automatic (unset,
// empty or "auto") plays it while a window is open; "device" plays it
// window or not; "none" never. The device is only driven in real time
// (without ZOV_FRAME_STEP_MS).
enum class EAudioMode : uint8_t { kAuto, kDevice, kNone };
inline constexpr const char* kAudioSetting = "ZOV_AUDIO";
std::optional<EAudioMode> ReadAudioMode();

// An empty text when every on/off setting, ZOV_VIDEO, ZOV_AUDIO, ZOV_SOUND_TAIL_MS,
// ZOV_FRAME_STEP_MS (FrameClock.h) and ZOV_STARTUP_MARK_FD hold a
// value the program takes; otherwise one line naming the first setting that
// does not, its value and what is wrong with it.
std::string CheckSettings();

}  // namespace host
