#pragma once
// What the camera controllers share: the turns about an axis
// (geometry/math/AxisRotation.h) and the actor's world position and rotation
// (god/ActorTransform.h) under the controllers' own names, their keys, and the
// terrain clearance of the terrain-following variants. The angle between two
// directions is the flight models' own (FlightAxes.h).
#include <cstdint>

#include "geometry/math/AxisRotation.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/ActorTransform.h"
#include "motion/FlightAxes.h"

class CCollisionTask;
class CScene;

namespace cameramath {

using axisrotation::Direction;
using axisrotation::kMinTurnAngle;
using axisrotation::kMinTurnAxis;
using axisrotation::RotateMatrix;
using axisrotation::RotateVector;
using axisrotation::TryNormalize;
using actortransform::WorldPosition;
using actortransform::WorldRotation;

// The keys the camera controllers answer (PC scan codes).
enum : uint8_t {
    kKeyRightShift = 0x36,
    kKeyPadMultiply = 0x37,
    kKeyPadMinus = 0x4A,
    kKeyPadPlus = 0x4E,
    kKeyPadDivide = 0xB5,
};

}  // namespace cameramath

// Keeps a planned camera position at least kClearance above the terrain of
// the main scene, when it has terrain and the collision task finds it
// under the position. The scene and the task are found on first use.
class CTerrainClearance {
public:
    static constexpr float kClearance = 3.0f;
    void Adjust(CVector3& position);

private:
    CScene* mpScene = nullptr;
    CCollisionTask* mpCollision = nullptr;
    uint32_t mHint = 0;
};
