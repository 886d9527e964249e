#pragma once
// The crafts the lightning power holds disabled, one list for the whole
// program: each with the count of strikes that disable it, so that a craft
// struck twice is freed only when both strikes have ended. Disabling and
// enabling run console lines through "ScriptEngine" (the flight model's
// controller off and on, or its range limits for a stun; the simple mover
// for the tumble of a full disable) and switch the weapon groups of the
// craft, its components and its children. While it holds entries the list
// hears the destructibles' destruction, so it never keeps a craft that is
// gone.
#include <cstddef>
#include <cstdint>
#include <vector>

class CCraft;

struct ZenthDisabledCraft {
    CCraft* pCraft = nullptr;
    int32_t count = 0;  // strikes currently disabling it
};

// Disable types.
enum : uint8_t { kLightningDisableNone = 0, kLightningDisableStun = 1, kLightningDisableFull = 2 };

// Counts the craft in (a first entry disables it). Nothing for type 0.
void DisableCraft(CCraft* craft, uint8_t type, const float (&tumble)[3], const float (&friction)[3],
                  float gravityFactor, float duration);
// Counts the craft out (the last strike's end enables it). Nothing for
// type 0 or a craft not listed.
void EnableCraft(CCraft* craft, uint8_t type);
// Drops the craft's entry without undoing anything.
void RemoveDisabledCraft(CCraft* craft);
// Room for count entries, and for a stun's console lines (a mission's
// load: a stun in play then takes nothing from the heap).
void PrepareLightningDisabledCrafts(size_t count);
// Empties the list without undoing anything (a mission's clear-up).
void ClearLightningDisabledCrafts();
const std::vector<ZenthDisabledCraft>& GetLightningDisabledCrafts();
// The scene's "gravity" (0 without a scene or the property).
float LightningSceneGravity();
