#pragma once
// The two events a weapon raises to its host (the host fills in the group
// index of an ammunition change and passes both on to its own sinks), and
// the two of the weapons manager.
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

class CCraft;
class CTargeter;

// The weapons manager's news of a targeter's automatic and boresight
// targeting.
struct CAutoTargetEvent {
    enum : uint8_t { kAutoTargetBegun = 0, kAutoTargetEnded = 1, kBoresightBegun = 2, kBoresightEnded = 3 };
    uint8_t ucKind = 0;
    CTargeter* pTargeter = nullptr;
};

// The weapons manager's news of a craft's charged secondary shot.
struct CWeaponPowerupEvent {
    enum : uint8_t { kChargingBegun = 0, kChargeDropped = 1, kPoweredShotFired = 2 };
    uint8_t ucKind = 0;
    CCraft* pCraft = nullptr;
};
