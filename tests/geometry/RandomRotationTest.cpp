#include "geometry/RandomRotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float Determinant(const CMatrix3& m)
{
    return CVector3::Dot(m.GetRow(0), CVector3::Cross(m.GetRow(1), m.GetRow(2)));
}

}  // namespace

TEST(RandomRotation, EveryDrawGivesAProperRotation)
{
    const float draws[][3] = {{0, 0, 0}, {0.999999f, 0.999999f, 0.999999f}, {0.5f, 0.25f, 0.75f},
                              {0.1f, 0.9f, 0.3f}, {1e-7f, 0.5f, 0.5f}};
    for (const auto& u : draws) {
        const CMatrix3 m = UniformRandomRotation(u[0], u[1], u[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m.GetRow(i).Length(), 1.0f, 1e-5f) << u[0] << " " << u[1] << " " << u[2];
            EXPECT_NEAR(CVector3::Dot(m.GetRow(i), m.GetRow((i + 1) % 3)), 0.0f, 1e-5f);
        }
        EXPECT_NEAR(Determinant(m), 1.0f, 1e-5f);
    }
}

TEST(RandomRotation, ThePoleIsSpreadEvenlyOverTheSphere)
{
    // Uniform rotations carry +Z to a point whose z is uniform in [-1, 1]:
    // on a grid of draws the mean is 0 and the mean square 1/3.
    double sum = 0.0;
    double squares = 0.0;
    int count = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) {
                const CMatrix3 m = UniformRandomRotation((i + 0.5f) / 16, (j + 0.5f) / 8, (k + 0.5f) / 8);
                const float z = m.Transform(CVector3(0, 0, 1)).z;
                sum += z;
                squares += z * z;
                ++count;
            }
    EXPECT_NEAR(sum / count, 0.0, 1e-3);
    EXPECT_NEAR(squares / count, 1.0 / 3.0, 1e-2);
}
