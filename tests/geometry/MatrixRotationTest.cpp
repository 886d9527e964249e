// The row turns: a quarter turn about each axis moves the two other rows
// into each other, and exactly 0 leaves any matrix untouched.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "geometry/MatrixRotation.h"

namespace {

struct STurn {
    const char* axis;
    void (*rotate)(CMatrix3&, float);
    // The rows of the identity turned a quarter turn (+pi/2).
    float rows[3][3];
};

void PrintTo(const STurn& turn, std::ostream* out) { *out << turn.axis; }

class MatrixRotationTest : public testing::TestWithParam<STurn> {};

TEST_P(MatrixRotationTest, QuarterTurnMovesTheOtherTwoRows) {
    CMatrix3 m;
    GetParam().rotate(m, 1.5707964f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], GetParam().rows[r][c], 1e-3f) << r << "," << c;
}

TEST_P(MatrixRotationTest, ZeroAngleLeavesTheMatrixAsItIs) {
    CMatrix3 m;
    m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const CMatrix3 before = m;
    GetParam().rotate(m, 0.0f);
    EXPECT_EQ(m, before);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, MatrixRotationTest,
    testing::Values(STurn{"X", &RotateMatrixAboutXAxis, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
                    STurn{"Y", &RotateMatrixAboutYAxis, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
                    STurn{"Z", &RotateMatrixAboutZAxis, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}),
    [](const testing::TestParamInfo<STurn>& info) { return std::string(info.param.axis); });

} // namespace
