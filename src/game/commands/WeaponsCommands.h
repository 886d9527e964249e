#pragma once
// The weapons manager's console commands, shared by the game's command
// tables and whatever else drives them: each takes exactly one argument
// (else kCommandWrongArgumentCount) and does nothing without a manager.
#include <cstdint>

class CValueList;
class CWeaponsManager;

// The boresight lag in seconds, logged; a time that is not a finite number
// of 0 or more is refused (kCommandSyntaxError, `errorArgument` 1).
int32_t SetBoresightLagCommand(CWeaponsManager* weapons, const CValueList& args, int32_t& errorArgument);
// Begins or ends boresight targeting of the craft of that name; a name that
// is no craft does nothing.
int32_t BoresightTargetCommand(CWeaponsManager* weapons, const CValueList& args, bool begin);
