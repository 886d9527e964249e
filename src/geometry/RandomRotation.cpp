#include "geometry/RandomRotation.h"

#include <cmath>

CMatrix3 UniformRandomRotation(float u1, float u2, float u3)
{
    constexpr float kTwoPi = 6.28318531f;
    const float z = 2.0f * u1;
    const float phi = kTwoPi * u2;
    const float theta = kTwoPi * u3;
    // The reflection through the plane normal to V, after the turn about
    // the pole by theta.
    const float r = std::sqrt(z);
    const float vx = std::sin(phi) * r;
    const float vy = std::cos(phi) * r;
    const float vz = std::sqrt(2.0f - z);
    const float st = std::sin(theta);
    const float ct = std::cos(theta);
    const float sx = vx * ct - vy * st;
    const float sy = vx * st + vy * ct;
    CMatrix3 m;
    m.SetRow(0, CVector3(vx * sx - ct, vx * sy - st, vx * vz));
    m.SetRow(1, CVector3(vy * sx + st, vy * sy - ct, vy * vz));
    m.SetRow(2, CVector3(vz * sx, vz * sy, 1.0f - z));
    return m;
}
