#pragma once
// The damage kinds and modes and the event every hit on a destructible
// sends. The event is built on the sender's stack: sinks read it during
// their call only.
#include <cstdint>

#include "core/EventSource.h"
#include "geometry/math/Vector3.h"

class CDestructible;
class CGameObject;
class CProjectile;

// What dealt the damage; kinds up to kDamageShockwave are scaled by the
// object's per-difficulty factor, the others never.
enum : uint8_t {
    kDamageProjectile = 0,
    kDamageCraft = 1,
    kDamageTerrain = 2,
    kDamageLightning = 3,
    kDamageShockwave = 4,
    kDamageDirect = 5,
    kScaledDamageKinds = 5,
};

// How the damage is shared between shield and hull (the low byte of the
// attacker's damage kind). Any other mode changes nothing but is reported.
enum : uint8_t {
    kDamageModeShieldThenHull = 0,
    kDamageModeShieldOnly = 1,
    kDamageModeHullOnly = 2,
};

struct CDamageEvent {
    float fDamage = 0.0f;         // after the factor; hull-only mode adds the shield lost with the hull
    float fHitPoints = 0.0f;      // hull plus shield after the hit
    float fDamagePercent = 0.0f;  // of the maximum hit points; 0 without a maximum
    float fHealthPercent = 0.0f;
    float fShieldHitPoints = 0.0f;
    float fShieldPercent = 0.0f;
    float fHullHitPoints = 0.0f;
    float fHullPercent = 0.0f;
    float fHullDamage = 0.0f;  // what reached the hull, not limited to the hull that was left
    float fShieldDamage = 0.0f;
    CGameObject* pSource = nullptr;  // the attacker; none for terrain and property-driven damage
    CDestructible* pTarget = nullptr;
    CVector3 vImpactPoint;
    CVector3 vHitPosition;
    CVector3 vImpactDirection;  // facing the attacker; zero when the caller gives none
    CProjectile* pProjectile = nullptr;
};

using CDamageEventSink = CEventSink<CDamageEvent>;
using CDamageEventSource = CEventSource<CEventSink<CDamageEvent>, CDamageEvent>;
