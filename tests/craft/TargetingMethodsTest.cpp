// The targeting script methods that crafts and turrets share: each runs its
// targeter operation with what its row passes and answers as its row says,
// or as the owner's hooks decide.
#include "craft/TargetingMethods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DispatchMethods.h"
#include "support/CraftFixture.h"

namespace {

// Leaves out the player choices, answers 0 and counts its syncs, as a turret
// does.
struct SSyncingHooks {
    using Owner = CTestTargetOwner;
    static constexpr bool kChoosesPlayers = false;
    static inline std::vector<CGameObject*> sSyncedTargets;
    static int32_t Finish(Owner& owner, int32_t)
    {
        sSyncedTargets.push_back(owner.GetTarget());
        return 0;
    }
};

CValueList TargetingArgs(const std::vector<std::string>& values)
{
    CValueList args;
    for (const std::string& value : values) args.Add(CValue(value.c_str()));
    return args;
}

struct STargetingCase {
    const char* label;
    const char* method;
    std::vector<std::string> args;
    const char* chosen;  // the target afterwards; null for none
    int32_t answer;
};

void PrintTo(const STargetingCase& c, std::ostream* out) { *out << c.label; }

// A hostile hunter at the origin looking along +Y; one friendly craft far
// ahead of it (beyond any distance but the targeter's maximum) and a player
// far to its side.
class TargetingMethodsTest : public CraftFixture, public ::testing::WithParamInterface<STargetingCase> {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        ClearDispatchMethods();
        hunter = AddCraft("hunter", kAffiliationHostile);
        AddTarget("wing", kAffiliationFriendly, CVector3(0.0f, 5000.0f, 0.0f));
        CTestTarget* player = AddTarget("player", kAffiliationNeutral, CVector3(8000.0f, 0.0f, 0.0f));
        db->SetPlayer(player, 0);
    }
    void TearDown() override
    {
        ClearDispatchMethods();
        CraftFixture::TearDown();
    }
    static std::string TargetName(CTargeter& targeter)
    {
        CGameObject* target = targeter.GetTarget();
        return target ? target->GetName() : "none";
    }
    CCraft* hunter = nullptr;
};

}  // namespace

TEST_P(TargetingMethodsTest, EachMethodRunsItsOperationWithWhatItsRowPassesAndAnswersAsItsRowSays)
{
    const STargetingCase& c = GetParam();
    EXPECT_EQ(hunter->InvokeMethod(c.method, TargetingArgs(c.args)), c.answer);
    EXPECT_EQ(TargetName(*hunter), c.chosen ? c.chosen : "none");
}

INSTANTIATE_TEST_SUITE_P(
    Craft, TargetingMethodsTest,
    ::testing::Values(STargetingCase{"NearestFriendlyAtTheMaximumDistance", "TargetNearFriendly", {}, "wing", 0},
                      STargetingCase{"RandomFriendlyAtTheMaximumDistance", "TargetRandomFriendly", {}, "wing", 0},
                      STargetingCase{"NearestPlayerAtTheMaximumDistance", "TargetNearPlayer", {}, "player", 0},
                      STargetingCase{"BoresightFriendly", "TargetBoresightFriendly", {}, "wing", 0},
                      STargetingCase{"NextFriendly", "TargetNextFriendly", {}, "wing", 0},
                      STargetingCase{"ByNamePassesTheArguments", "SetTarget", {"wing"}, "wing", 0},
                      STargetingCase{"ByRefusedNameAnswersTheOperationsFailure", "SetTarget", {"ghost"}, nullptr, 1},
                      STargetingCase{"NearestHostileFindsNoneAndStillAnswersZero", "TargetNearHostile", {}, nullptr, 0}),
    [](const ::testing::TestParamInfo<STargetingCase>& info) { return std::string(info.param.label); });

TEST_F(TargetingMethodsTest, ReleaseDropsTheTargetAndUnregisteringRemovesEveryName)
{
    ASSERT_EQ(hunter->InvokeMethod("SetTarget", TargetingArgs({"wing"})), 0);
    EXPECT_EQ(hunter->InvokeMethod("TargetRelease", CValueList()), 0);
    EXPECT_EQ(hunter->GetTarget(), nullptr);

    hunter->UnregisterDispatchMethods();
    // Marked as registered with nothing in the table, so that no call
    // registers them again.
    hunter->CImplementsDispatchMethods::RegisterDispatchMethods();
    for (const STargetingMethod& method : kTargetingMethods)
        EXPECT_EQ(hunter->InvokeMethod(method.name, TargetingArgs({"wing"})), kResultMethodNotFound) << method.name;
    EXPECT_EQ(hunter->GetTarget(), nullptr);
}

TEST_F(TargetingMethodsTest, WithoutPlayerChoicesTheOwnerAnswersZeroAndFinishesAfterEveryMethod)
{
    CTestTargetOwner* turret = AddOwner("turret", kAffiliationHostile);
    CGameObject* wing = db->FindObjectByName("wing");
    SSyncingHooks::sSyncedTargets.clear();
    TTargetingMethods<SSyncingHooks>::Register(*turret);

    EXPECT_EQ(turret->InvokeMethod("TargetNearPlayer", CValueList()), kResultMethodNotFound);
    EXPECT_EQ(turret->InvokeMethod("TargetRandomPlayer", CValueList()), kResultMethodNotFound);
    EXPECT_EQ(turret->GetTarget(), nullptr);
    EXPECT_TRUE(SSyncingHooks::sSyncedTargets.empty());

    EXPECT_EQ(turret->InvokeMethod("SetTarget", TargetingArgs({"ghost"})), 0) << "a refused name still answers 0";
    EXPECT_EQ(turret->InvokeMethod("TargetNearFriendly", CValueList()), 0);
    EXPECT_EQ(turret->InvokeMethod("TargetRelease", CValueList()), 0);
    EXPECT_EQ(SSyncingHooks::sSyncedTargets, (std::vector<CGameObject*>{nullptr, wing, nullptr}))
        << "the hook runs after the operation, seeing its choice";
    TTargetingMethods<SSyncingHooks>::Unregister(*turret);
}
