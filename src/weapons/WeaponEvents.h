#pragma once
// The two events a weapon raises to its host. The host fills in the group
// index of an ammunition change and passes both on to its own sinks.
#include <cstdint>

#include "core/EventSource.h"

class CGameObject;
class CWeapon;
class CWeaponsHost;

struct CWeaponAmmoChangeEvent {
    CWeaponsHost* pHost = nullptr;
    CWeapon* pWeapon = nullptr;
    uint8_t ucGroupIndex = 0;
};

struct CWeaponLockChangeEvent {
    CWeaponsHost* pHost = nullptr;
    CWeapon* pWeapon = nullptr;
    CGameObject* pTarget = nullptr;
    uint8_t ucPreviousState = 0;
    uint8_t ucNewState = 0;
};

// The sources through which an armed object passes its weapons' events on.
using CWeaponLockChangeSource = CEventSource<CEventSink<CWeaponLockChangeEvent>, CWeaponLockChangeEvent>;
using CWeaponAmmoChangeSource = CEventSource<CEventSink<CWeaponAmmoChangeEvent>, CWeaponAmmoChangeEvent>;
