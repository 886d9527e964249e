#pragma once
// What the camera controllers share: turns about an axis (Rodrigues, with
// the engine's fast sine and cosine), the up-to-date world position and
// rotation of an actor, and the terrain clearance of the terrain-following
// variants. The angle between two directions is the flight models' own
// (FlightAxes.h).
#include <cstdint>

#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "motion/FlightAxes.h"

class CActor;
class CCollisionTask;
class CScene;

namespace cameramath {

// A turn is skipped when its angle's magnitude is at most this...
constexpr float kMinTurnAngle = 0.001f;
// ... or the squared length of its axis (a cross product) at most this.
constexpr float kMinTurnAxis = 1e-6f;

CVector3 RotateVector(const CVector3& v, const CVector3& unitAxis, float angle);
// Every row of the rotation turned.
CMatrix3 RotateMatrix(const CMatrix3& m, const CVector3& unitAxis, float angle);
// The unit vector, or false (v untouched) for a zero vector.
bool TryNormalize(CVector3& v);
// The actor's world position and rotation, nodes brought up to date; zero
// and the identity without a node.
CVector3 WorldPosition(CActor* actor);
CMatrix3 WorldRotation(CActor* actor);
// d(h, e) = (sin h cos e, cos h cos e, sin e).
CVector3 Direction(float heading, float elevation);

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
