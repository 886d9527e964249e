#pragma once
// The weapon script methods that every weapons host answering scripts
// shares (crafts and turrets): group selection, firing, recharge and the
// angular velocity. Each handler type-checks the object as a weapons host
// (the angular velocity as an actor) and answers 0 when it is not one; the
// owner class registers them at its own places in its own table.
#include <cstdint>

#include "core/DispatchMethods.h"
#include "core/ValueList.h"

// "SelectWeapon" <group name>: the first group of that exact name becomes
// current (none when no group has it). 0; 1 for another argument count.
int32_t SelectWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args);
// "SelectNextWeapon", "SelectPrevWeapon": the current group moves on,
// wrapping at the ends. 0.
int32_t SelectNextWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args);
int32_t SelectPrevWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args);
// "FireWeapon", "BeginFireWeapon", "EndFireWeapon" [group]: all weapons of
// a group: the first without an argument, "1" to "3" by number (blanks
// around it ignored), any other text by name. 0 whatever the group did; 1
// for two or more arguments.
int32_t FireWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args);
int32_t BeginFireWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args);
int32_t EndFireWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args);
// "SetAngularVelocity" <pitch> <roll> <yaw> in degrees per second: the
// actor's rates in radians per second. Another count, or a value that is
// not a finite number, changes nothing. 0.
int32_t SetAngularVelocityMethod(CImplementsDispatchMethods* object, const CValueList& args);
// "RechargeWeapons": every weapon refilled. 0.
int32_t RechargeWeaponsMethod(CImplementsDispatchMethods* object, const CValueList& args);
