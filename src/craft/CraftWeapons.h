#pragma once
// The weapons of an armed object (a craft, a turret) built from the details
// record of its class: one weapon group per group entry, each weapon of its
// metabase class, firing the class's projectiles from the emitter its entry
// names among the object's descendants. Entries whose weapon class,
// projectile class, emitter or weapon object is missing are skipped without
// a message.
#include <cstdint>
#include <functional>
#include <string>

class CEmitter;
class CGameObject;
class CTargeter;
class CWeapon;
class CWeaponsHost;

// Sees each weapon as it joins its group, set up and with its properties.
using WeaponBuiltHook = std::function<void(CWeapon&)>;

// Builds the groups into the host. With a targeter each group is first
// registered with the weapons manager under it, and a weapon that uses a
// lock marks it; without one no group is registered. 0, or 100 when the
// weapons-group pool is exhausted.
int32_t BuildClassWeaponGroups(CGameObject& object, CWeaponsHost& host, CTargeter* targeter,
                               const WeaponBuiltHook& weaponBuilt = nullptr);

// The emitter of that name (trimmed, lower-cased) for the object: a name
// beginning with '\' is looked up below the object's full name; any other
// name matches the last part of the name of an emitter among the object's
// descendants, depth first, the object itself last. Null when none.
CEmitter* FindEmitter(CGameObject* object, const std::string& name);
