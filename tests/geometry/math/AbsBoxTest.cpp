#include <gtest/gtest.h>

#include "geometry/math/AbsBox.h"

namespace {

TEST(AbsBox, StartsAtOriginAndAnswersItsMeasures) {
    CAbsBox box;
    float b[6];
    box.GetBounds(b);
    for (float v : b) EXPECT_EQ(v, 0.0f);
    box.SetBox(-1, -2, -3, 3, 2, 1);
    const CVector3 c = box.GetCenter();
    EXPECT_EQ(c, CVector3(1, 0, -1));
    float hx, hy, hz;
    box.GetHalfExtents(hx, hy, hz);
    EXPECT_EQ(hx, 2.0f);
    EXPECT_EQ(hy, 2.0f);
    EXPECT_EQ(hz, 2.0f);
    box.SetBox(CVector3(0, 0, 0), CVector3(4, 1, 2));
    EXPECT_EQ(box.GetMinDimension(), 1.0f);
}

TEST(AbsBox, ExtendLowersMinimumElseRaisesMaximum) {
    CAbsBox box;
    box.Extend(CVector3(2, -1, 0));
    EXPECT_EQ(box.GetMax(), CVector3(2, 0, 0));
    EXPECT_EQ(box.GetMin(), CVector3(0, -1, 0));
    box.Extend(CVector3(1, 1, 5));
    EXPECT_EQ(box.GetMax(), CVector3(2, 1, 5));
}

TEST(AbsBox, ContainsPointExcludesLowerFacesAndIncludesUpperFaces) {
    CAbsBox box;
    box.SetBox(0, 0, 0, 1, 1, 1);
    struct Case {
        CVector3 p;
        bool inside;
    };
    const Case cases[] = {
        {CVector3(0.5f, 0.5f, 0.5f), true},  {CVector3(1, 1, 1), true},      {CVector3(0, 0.5f, 0.5f), false},
        {CVector3(0.5f, 0, 0.5f), false},    {CVector3(0.5f, 0.5f, 0), false}, {CVector3(1.01f, 0.5f, 0.5f), false},
        {CVector3(0.5f, 0.5f, -0.1f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AABoxContainsPoint(box, c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

} // namespace
