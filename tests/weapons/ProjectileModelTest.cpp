// A projectile's default model comes from the packages like any model.
#include <gtest/gtest.h>

#include <memory>

#include "game/GameCommandFixture.h"
#include "weapons/Projectile.h"

namespace {

// A projectile with the base's model loading.
class CPackedProjectile : public CProjectile {
public:
    void Update(float) override {}
};

using ProjectileModelTest = GameCommandTest;

}  // namespace

TEST_F(ProjectileModelTest, TheDefaultModelIsLoadedFromTheSamplePackAndItsNameKept)
{
    Start();
    auto projectile = std::make_unique<CPackedProjectile>();
    EXPECT_EQ(projectile->LoadDefaultModel(), 0);
    EXPECT_NE(projectile->GetNode(), nullptr);
    EXPECT_EQ(projectile->GetModelName(), "default.pmdl");
    EXPECT_EQ(projectile->LoadModel(" Default.PMDL "), 0);
    EXPECT_EQ(projectile->GetModelName(), "default.pmdl");
}
