#include <gtest/gtest.h>

#include "geometry/math/BoundingSphere.h"

namespace {

TEST(BoundingSphere, StartsAsPointAtOrigin) {
    const CBoundingSphere s;
    EXPECT_EQ(s.GetCentre(), CVector3(0, 0, 0));
    EXPECT_EQ(s.radius, 0.0f);
}

TEST(BoundingSphere, MergeCases) {
    struct Case {
        const char* name;
        CBoundingSphere a, b;
        CVector3 centre;
        float radius;
    };
    const Case cases[] = {
        {"other inside", {0, 0, 0, 5}, {1, 0, 0, 1}, CVector3(0, 0, 0), 5},
        {"this inside other", {1, 0, 0, 1}, {0, 0, 0, 5}, CVector3(0, 0, 0), 5},
        {"disjoint", {0, 0, 0, 1}, {10, 0, 0, 1}, CVector3(5, 0, 0), 6},
        {"overlapping, unequal", {0, 0, 0, 2}, {0, 4, 0, 4}, CVector3(0, 3, 0), 5},
        {"same centre", {2, 2, 2, 1}, {2, 2, 2, 3}, CVector3(2, 2, 2), 3},
        {"two points", {0, 0, 0, 0}, {0, 0, 2, 0}, CVector3(0, 0, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoundingSphere s = c.a;
        CBoundingSphere::Merge(s, c.b);
        EXPECT_NEAR(s.centre[0], c.centre.x, 1e-5f);
        EXPECT_NEAR(s.centre[1], c.centre.y, 1e-5f);
        EXPECT_NEAR(s.centre[2], c.centre.z, 1e-5f);
        EXPECT_NEAR(s.radius, c.radius, 1e-5f);
    }
}

} // namespace
