#include "powers/ZenthPower.h"

#include <gtest/gtest.h>

#include "core/PropertySet.h"
#include "core/Value.h"

namespace {

// The base's own behaviour, through a power that adds only what it must.
struct CBarePower : CZenthPower {
    int32_t Activate(CZenthHost*, ZenthPowerEntry*) override { return 0; }
    bool Update(CZenthHost*, ZenthPowerEntry*, float, float) override { return false; }
};

TEST(ZenthPower, TheActivationLevelComesFromTheKeyExactly)
{
    const std::pair<const char*, uint8_t> cases[] = {
        {"standard", 2}, {"perfect", 3}, {"failed", 4}, {"Standard", 0}, {"other", 0}, {"", 0},
    };
    for (const auto& [key, level] : cases) EXPECT_EQ(GetActivationLevel(key), level) << key;
}

TEST(ZenthPower, SetParameterMakesTheSetOnFirstUse)
{
    CBarePower power;
    EXPECT_EQ(power.GetParameters(), nullptr);
    EXPECT_EQ(power.SetParameter("range", CValue(250.0f)), 0);
    ASSERT_NE(power.GetParameters(), nullptr);
    CPropertySet* set = power.GetParameters();
    EXPECT_EQ(power.SetParameter("range", CValue(300.0f)), 0);
    EXPECT_EQ(power.GetParameters(), set);
    EXPECT_FLOAT_EQ(set->GetProperty("range").AsFloat(), 300.0f);
}

TEST(ZenthPower, TheBaseAllowsUseDeactivatesNothingRunsNothingAndIgnoresParameters)
{
    CBarePower power;
    EXPECT_TRUE(power.CanActivate(nullptr));
    ZenthPowerEntry entry{"standard", &power, 1};
    EXPECT_EQ(power.Deactivate(nullptr, &entry), 0);
    EXPECT_EQ(entry.mbActive, 1);
    uint8_t active = 7;
    EXPECT_EQ(power.QueryActive(&active), 0);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(power.ReadParameters("range", CValue(1.0f)), 0);
    EXPECT_EQ(power.GetParameters(), nullptr);
    EXPECT_EQ(power.GetClassID(), 16400u);
    EXPECT_TRUE(power.IsKindOf(16400));
    EXPECT_TRUE(power.IsKindOf(CZOVObject::kClassID));
}

}  // namespace
