#include <gtest/gtest.h>

#include <cmath>

#include "geometry/math/Matrix3.h"
#include "geometry/math/Quaternion.h"

namespace {

constexpr float kTol = 2e-3f; // FastAcos is a polynomial approximation

void ExpectQuat(const CQuaternion& q, float w, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

TEST(Quaternion, SlerpEndsAndMiddleOfQuarterTurn) {
    const CQuaternion from;                                         // identity
    const CQuaternion to(std::cos(0.7853982f), 0, 0, std::sin(0.7853982f)); // 90 degrees about z
    ExpectQuat(CQuaternion::Slerp(from, to, 0.0f), 1, 0, 0, 0);
    ExpectQuat(CQuaternion::Slerp(from, to, 1.0f), to.w, 0, 0, to.z);
    // Half way is 45 degrees about z.
    ExpectQuat(CQuaternion::Slerp(from, to, 0.5f), std::cos(0.3926991f), 0, 0, std::sin(0.3926991f));
}

TEST(Quaternion, SlerpTakesTheShortArcWhenDotIsNegative) {
    // -to is the same rotation as to; from is negated so the arc stays short:
    // the midpoint is 45 degrees about z, written with w negative.
    const CQuaternion from;
    const CQuaternion toNeg(-std::cos(0.7853982f), 0, 0, -std::sin(0.7853982f));
    CQuaternion out;
    CQuaternion::Slerp(from, toNeg, out, 0.5f);
    ExpectQuat(out, -std::cos(0.3926991f), 0, 0, -std::sin(0.3926991f));
}

TEST(Quaternion, SlerpFallsBackToLinearWeightsForEqualInputs) {
    const CQuaternion q(0.6f, 0.8f, 0.0f, 0.0f);
    ExpectQuat(CQuaternion::Slerp(q, q, 0.3f), 0.6f, 0.8f, 0.0f, 0.0f, 1e-6f);
}

TEST(Quaternion, SlerpOfVanishingInputsGivesIdentity) {
    const CQuaternion zero(0, 0, 0, 0);
    ExpectQuat(CQuaternion::Slerp(zero, zero, 0.5f), 1, 0, 0, 0, 0.0f);
}

TEST(Quaternion, ToAxisAngleCases) {
    struct Case {
        const char* name;
        CQuaternion q;
        CVector3 axis;
        float angle;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"identity", CQuaternion(1, 0, 0, 0), CVector3(0, 0, 1), 0.0f},
        {"zero vector part, w negative", CQuaternion(-1, 0, 0, 0), CVector3(0, 0, 1), 0.0f},
        {"vector part below 1e-7", CQuaternion(1, 1e-4f, 0, 0), CVector3(0, 0, 1), 0.0f},
        {"quarter turn about x", CQuaternion(h, h, 0, 0), CVector3(1, 0, 0), 1.5707964f},
        {"half turn about y", CQuaternion(0, 0, 1, 0), CVector3(0, 1, 0), 3.1415927f},
        {"negative w", CQuaternion(-h, h, 0, 0), CVector3(1, 0, 0), 4.712389f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector3 axis(9, 9, 9);
        float angle = 9;
        CQuaternion::ToAxisAngle(c.q, axis, angle);
        EXPECT_NEAR(axis.x, c.axis.x, kTol);
        EXPECT_NEAR(axis.y, c.axis.y, kTol);
        EXPECT_NEAR(axis.z, c.axis.z, kTol);
        EXPECT_NEAR(angle, c.angle, kTol);
    }
}

TEST(Quaternion, MatrixConversionsAgreeWithAxisAngle) {
    const CVector3 axes[] = {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1),
                             CVector3::Normalize(CVector3(1, 2, -3))};
    const float angles[] = {0.3f, 1.5707964f, 2.5f, 3.1f};
    for (const CVector3& axis : axes) {
        for (float angle : angles) {
            CMatrix3 direct;
            CMatrix3::SetAxisAngle(direct, axis, angle);
            CMatrix3 viaQuat;
            CMatrix3::FromQuaternion(viaQuat, CQuaternion::FromAxisAngle(axis, angle));
            CQuaternion back;
            CMatrix3::ToQuaternion(back, direct);
            CMatrix3 roundTrip;
            CMatrix3::FromQuaternion(roundTrip, back);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(direct.m[r][c], viaQuat.m[r][c], 1e-5f);
                    EXPECT_NEAR(direct.m[r][c], roundTrip.m[r][c], 1e-5f);
                }
        }
    }
}

} // namespace
