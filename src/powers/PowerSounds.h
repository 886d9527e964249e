#pragma once
// The sound step that the power host's charge and the powers share: up to
// three catalog items (start, loop, end) split at '|', the start played
// once at the craft and the loop attached to it, the end stopping the loop
// and playing once. Heard only where a player camera is near enough to
// place a listener; the managers are looked up by name each time they may
// have changed, so none is reached after it is gone.
#include <array>
#include <cstdint>
#include <string>

class CActor;

using PowerSoundItems = std::array<std::string, 3>;

// The items of "start|loop|end" (missing ones empty), as written.
PowerSoundItems SplitPowerSounds(const std::string& items);
// Plays the item once at the craft; nothing for an empty item.
void PlayPowerOneShot(const std::string& item, CActor* craft);
// Any earlier loop is cut, the start item plays once and the loop item is
// attached to the craft (its handle kept); a failed attachment is logged
// as a warning.
void PlayPowerStartSounds(const PowerSoundItems& items, CActor* craft, uint32_t& loopHandle, float radius);
// Cuts the loop through the 3D sound manager (handle forgotten).
void EndPowerLoopSound(uint32_t& loopHandle);
// Stops the loop through the catalog manager (handle forgotten).
void StopPowerLoopSound(uint32_t& loopHandle);
// The loop stopped and the end item played once.
void PlayPowerEndSounds(const PowerSoundItems& items, CActor* craft, uint32_t& loopHandle);
