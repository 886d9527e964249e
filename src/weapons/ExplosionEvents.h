#pragma once
// The kinds of explosion the explosion controller counts and limits, and the
// two events of the explosion manager: a shake for the player's camera and
// pad, and the announcement of a kill.
#include <cstdint>

class CActor;
class CDestructible;
class CGameObject;

// Each kind has its own live count and limit.
enum EExplosionKind : uint8_t {
    EXPLOSION_DEFAULT = 0,   // destructions, hull hits on crafts and components, most impacts
    EXPLOSION_TERRAIN = 1,   // impacts on the ground and on world objects
    EXPLOSION_SHIELD = 2,    // hits on a shield
    EXPLOSION_BUILDING = 3,  // hull hits on plain destructibles
    EXPLOSION_BOMBLET = 4,   // bomblet impacts
    EXPLOSION_KIND_COUNT = 5,
};

// The camera values are for the camera shake, the controller values for the
// pad vibration; each acts only when its flag is 1. A duration of 0 or less
// keeps the shake's previous duration.
struct CShakeEvent {
    CActor* pObject = nullptr;
    float fCameraAmplitude = 0.0f;
    float fCameraDuration = 0.0f;
    float fControllerAmplitude = 0.0f;
    float fControllerDuration = 0.0f;
    uint8_t ucControllerFlag = 0;
    uint8_t ucCameraFlag = 0;
};

struct CObjectKilledEvent {
    CDestructible* mpKilled = nullptr;
    CGameObject* mpKiller = nullptr;
};
