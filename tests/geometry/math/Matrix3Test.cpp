#include <gtest/gtest.h>

#include "geometry/math/Matrix3.h"

namespace {

void ExpectRow(const CMatrix3& m, int row, float x, float y, float z) {
    EXPECT_NEAR(m.m[row][0], x, 1e-6f) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, 1e-6f) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, 1e-6f) << "row " << row;
}

TEST(Matrix3, SetTakesValuesColumnByColumn) {
    CMatrix3 m;
    CMatrix3::Set(m, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    ExpectRow(m, 0, 1, 4, 7);
    ExpectRow(m, 1, 2, 5, 8);
    ExpectRow(m, 2, 3, 6, 9);
    CMatrix3 n;
    n.Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m, n);
}

TEST(Matrix3, AxisAngleRowsAreTheImagesOfTheAxes) {
    CMatrix3 m;
    CMatrix3::SetAxisAngle(m, CVector3(0, 0, 1), 1.5707964f); // quarter turn left about z
    ExpectRow(m, 0, 0, 1, 0);  // right now points along +y
    ExpectRow(m, 1, -1, 0, 0); // forward points along -x
    ExpectRow(m, 2, 0, 0, 1);
    // A local point (1, 0, 0) lands at row 0.
    const CVector3 p = m.Transform(CVector3(1, 0, 0));
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    const CVector3 back = m.TransformTransposed(p);
    EXPECT_NEAR(back.x, 1.0f, 1e-6f);
}

TEST(Matrix3, MultiplyComposesLocalThenParent) {
    CMatrix3 parent;
    CMatrix3::SetAxisAngle(parent, CVector3(0, 0, 1), 1.5707964f);
    CMatrix3 local;
    CMatrix3::SetAxisAngle(local, CVector3(1, 0, 0), 1.5707964f); // pitch up
    CMatrix3 world;
    CMatrix3::Multiply(world, local, parent);
    ExpectRow(world, 0, 0, 1, 0);
    ExpectRow(world, 1, 0, 0, 1);
    ExpectRow(world, 2, 1, 0, 0);
    CMatrix3 t;
    CMatrix3::Transpose(t, world);
    CMatrix3 identity;
    CMatrix3::Multiply(t, world, t);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.m[r][c], identity.m[r][c], 1e-6f);
}

TEST(Matrix3, CopyKeepsAllNineValues) {
    CMatrix3 src;
    src.Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    CMatrix3 dst;
    CMatrix3::Copy(dst, src);
    EXPECT_EQ(dst, src);
}

} // namespace
