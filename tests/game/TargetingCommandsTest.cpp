// The game's targeting commands and the target manager it owns.
#include <gtest/gtest.h>

#include "core/CommandSource.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "engine3d/WorldNode.h"
#include "game/GameCommandFixture.h"
#include "support/KindTestObjects.h"
#include "support/RecordingWeaponsSinks.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponsManager.h"

namespace {

class TargetingCommandsTest : public GameCommandTest {
protected:
    void TearDown() override
    {
        CTargeter::SetBoresightTargetAngle(CTargeter::kDefaultBoresightAngle);
        CTargeter::SetAutoTargetLagValue(CTargeter::kDefaultAutoTargetLag);
        GameCommandTest::TearDown();
    }
};

// A game object of the class in the database, with a world node at the
// position; nodes look along +Y.
template <class T>
T* Place(const std::string& name, uint8_t affiliation, const CVector3& position)
{
    T* object = MakeKindTestObject<T>(name);
    if (!object) return nullptr;
    if (!object->GetNode()) object->SetNode(new CWorldNode());
    object->SetPosition(position);
    object->SetAffiliation(affiliation);
    return object;
}

}  // namespace

TEST_F(TargetingCommandsTest, TheGamePublishesItsTargetManager)
{
    Start();
    ASSERT_NE(game->GetTargetManager(), nullptr);
    EXPECT_EQ(GetClassManager()->FindObject("TargetMgr"), game->GetTargetManager());
}

TEST_F(TargetingCommandsTest, TheThreeCommandsTakeOneArgumentEach)
{
    Start();
    EXPECT_EQ(Run("SetMaxTargetDistance 2500").log, "");
    EXPECT_FLOAT_EQ(game->GetTargetManager()->GetMaxTargetDistance(), 2500.0f);
    EXPECT_EQ(Run("SetAutoTargetLag 2.5").log, "INFO:  AutoTarget lag set to 2.50 seconds.\n");
    EXPECT_FLOAT_EQ(CTargeter::GetAutoTargetLagValue(), 2500.0f);
    EXPECT_EQ(Run("bangle 10").log, "INFO:  Boresight angle set to 10.000000 degrees.\n");
    EXPECT_NEAR(CTargeter::GetBoresightTargetAngle(), 0.17453292f, 1e-6f);
    for (const char* line : {"SetMaxTargetDistance", "SetMaxTargetDistance 1, 2", "SetAutoTargetLag",
                             "SetBoresightAngle 1, 2"})
        EXPECT_EQ(Run(line).result, kCommandWrongArgumentCount) << line;
    EXPECT_FLOAT_EQ(game->GetTargetManager()->GetMaxTargetDistance(), 2500.0f);
}

TEST_F(TargetingCommandsTest, TheBoresightLagIsTheWeaponsManagersAndTakesOneArgument)
{
    Start();
    CWeaponsManager* weapons = game->GetWeaponsManager();
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(GetClassManager()->FindObject("WeaponsMgr"), static_cast<CTask*>(weapons));
    EXPECT_FLOAT_EQ(weapons->GetAutoTargetDelay(), 500.0f);
    EXPECT_EQ(Run("blag 1.5").log, "INFO:  Boresight lag set to 1.50 seconds.\n");
    EXPECT_FLOAT_EQ(weapons->GetAutoTargetDelay(), 1500.0f);
    for (const char* line : {"blag", "SetBoresightLag 1, 2", "btarget+", "BeginBoresightTarget a, b", "btarget-",
                             "EndBoresightTarget a, b"})
        EXPECT_EQ(Run(line).result, kCommandWrongArgumentCount) << line;
    EXPECT_FLOAT_EQ(weapons->GetAutoTargetDelay(), 1500.0f);
}

TEST_F(TargetingCommandsTest, BoresightTargetingOfANamedCraftBeginsAndEnds)
{
    Start();
    CWeaponsManager* weapons = game->GetWeaponsManager();
    CRecordingAutoTargetSink heard;
    weapons->GetAutoTargetSource().AddSink(&heard);
    CCraft* hunter = Place<CCraft>("hunter", kAffiliationHostile, CVector3());
    CDestructible* prey = Place<CDestructible>("prey", kAffiliationFriendly, CVector3(0, 100, 0));
    ASSERT_NE(hunter, nullptr);
    ASSERT_NE(prey, nullptr);
    prey->SetProperty("autotarget", CValue(true));

    for (const char* line : {"btarget+ nobody", "btarget+ prey", "btarget- prey"}) EXPECT_EQ(Run(line).result, 0);
    EXPECT_TRUE(heard.events.empty()) << "a name that is no craft does nothing";

    EXPECT_EQ(Run("btarget+ hunter").result, 0);
    EXPECT_EQ(heard.KindsFor(hunter), (std::vector<uint8_t>{CAutoTargetEvent::kBoresightBegun}));
    EXPECT_EQ(hunter->GetTarget(), nullptr);
    weapons->Execute(16.7f, 16.7f);
    EXPECT_EQ(hunter->GetTarget(), prey) << "the target in front of it, from the next frame on";

    EXPECT_EQ(Run("EndBoresightTarget hunter").result, 0);
    EXPECT_EQ(heard.KindsFor(hunter),
              (std::vector<uint8_t>{CAutoTargetEvent::kBoresightBegun, CAutoTargetEvent::kBoresightEnded}));
    EXPECT_FALSE(weapons->IsInBoresightTargeting(hunter));
    weapons->GetAutoTargetSource().RemoveSink(&heard);
}
