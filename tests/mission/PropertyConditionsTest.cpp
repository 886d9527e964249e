// The property comparisons over real crafts in a database: properties are
// written through the crafts' property sets, positions and angles through
// their scene nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/math/Matrix3.h"
#include "mission/PropertyConditions.h"
#include "support/WatchedConditionsFixture.h"

namespace {

class PropertyConditions : public WatchedConditionsFixture {
protected:
    COnPropertyCompare* Compare(const std::string& object, const std::string& property, int32_t code, float value,
                                uint8_t repeats = 0)
    {
        auto* condition = Make<COnPropertyCompare>(repeats);
        condition->SetObjectName(object);
        condition->SetProperty(property);
        condition->SetOperator(code);
        condition->SetValue(value);
        return condition;
    }
    static void Pitch(CActor* actor, float radians)
    {
        CMatrix3 rotation;
        CMatrix3::SetAxisAngle(rotation, CVector3(1.0f, 0.0f, 0.0f), radians);
        actor->SetRotation(rotation);
    }
};

// Values stored in property sets are never NaN; the built-in values can be.
TEST(PropertyCompareOperators, HoldAsTheirCodesSay)
{
    using namespace propertycompare;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t code;
        float left, right;
        bool holds;
    } cases[] = {
        {kGreater, 2, 1, true},    {kGreater, 1, 1, false},      {kGreater, nan, 1, true},
        {kGreaterEqual, 1, 1, true}, {kGreaterEqual, 0, 1, false}, {kGreaterEqual, nan, 1, true},
        {kLess, 0, 1, true},       {kLess, 1, 1, false},         {kLess, nan, 1, false},
        {kLessEqual, 1, 1, true},  {kLessEqual, 2, 1, false},    {kLessEqual, nan, 1, false},
        {kEqual, 1, 1, true},      {kEqual, 1, 2, false},        {5, 1, 1, false},
        {-1, 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Holds(c.code, c.left, c.right), c.holds) << c.code << " " << c.left << " " << c.right;
}

TEST_F(PropertyConditions, LessThanFiresOnTheChangeBelowAndALaterChangeAboveClearsFired)
{
    CCraft* craft = AddCraft("drone");
    craft->SetProperty("fuel", CValue(12.0f));
    auto* condition = Compare("drone", "fuel", propertycompare::kLess, 10.0f);
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_TRUE(condition->IsPolled());
    condition->Poll();
    EXPECT_FALSE(condition->IsPolled());
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kPollingDone], 1);
    EXPECT_EQ(Fired(), 0);

    craft->SetProperty("fuel", CValue(9.0f));
    EXPECT_EQ(Fired(), 1);
    EXPECT_TRUE(condition->HasFired());
    craft->SetProperty("fuel", CValue(11.0f));
    EXPECT_EQ(Fired(), 1);
    EXPECT_FALSE(condition->HasFired());

    // Polled again after a restart.
    condition->Stop();
    EXPECT_TRUE(condition->IsPolled());
    craft->SetProperty("fuel", CValue(1.0f));
    EXPECT_EQ(Fired(), 1);
}

TEST_F(PropertyConditions, EveryChangeThatLeavesTheRelationTrueFiresAgain)
{
    CCraft* craft = AddCraft("drone");
    auto* condition = Compare("drone", "fuel", propertycompare::kLess, 10.0f, 0);
    ASSERT_EQ(condition->Start(), 0);
    for (float value : {9.0f, 8.0f, 7.0f}) craft->SetProperty("fuel", CValue(value));
    EXPECT_EQ(Fired(), 3);
}

TEST_F(PropertyConditions, APollComparesOnlyAPropertyThatHasAValue)
{
    CCraft* craft = AddCraft("drone");
    auto* condition = Compare("drone", "fuel", propertycompare::kLess, 10.0f);
    ASSERT_EQ(condition->Start(), 0);
    condition->Poll();  // no such property: nothing compared, though 0 < 10
    EXPECT_EQ(Fired(), 0);
    craft->SetProperty("fuel", CValue(3.0f));
    EXPECT_EQ(Fired(), 1);
}

TEST_F(PropertyConditions, PitchIsComparedInDegrees)
{
    CCraft* craft = AddCraft("drone");
    auto* above = Compare("drone", "pitch", propertycompare::kGreater, 28.6f);
    auto* below = Compare("drone", "pitch", propertycompare::kLess, 28.7f);
    for (auto* condition : {above, below}) ASSERT_EQ(condition->Start(), 0);
    Pitch(craft, 0.5f);
    EXPECT_NEAR(craft->GetPitch() * 57.29578f, 28.64789f, 0.01f);
    EXPECT_TRUE(above->HasFired());
    EXPECT_TRUE(below->HasFired());
}

TEST_F(PropertyConditions, AKeywordInCapitalsIsAPropertyAndAPropertyNameFollowsItsNormalForm)
{
    CCraft* craft = AddCraft("drone", kAffiliationHostile, CVector3(50.0f, 0.0f, 0.0f));
    auto* condition = Compare("drone", "X", propertycompare::kEqual, 3.0f);
    EXPECT_FALSE(condition->IsBuiltin());
    ASSERT_EQ(condition->Start(), 0);
    condition->Poll();
    craft->SetPosition(CVector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 0);
    craft->SetProperty("x", CValue(3.0f));
    EXPECT_EQ(Fired(), 1);
}

TEST_F(PropertyConditions, AMissingObjectIsPickedUpWhenAdded)
{
    auto* condition = Compare("late", "fuel", propertycompare::kEqual, 5.0f);
    ASSERT_EQ(condition->Start(), 0);
    condition->Poll();
    CCraft* craft = AddCraft("late");
    craft->SetProperty("fuel", CValue(5.0f));
    EXPECT_EQ(Fired(), 1);
}

TEST_F(PropertyConditions, ABuiltinOnAnObjectThatIsNoActorComparesNothing)
{
    SPropertySide side;
    side.Set("x");
    CGameObject plain;
    float value = 7.0f;
    EXPECT_FALSE(side.Evaluate(&plain, nullptr, value));
    EXPECT_EQ(value, 7.0f);
}

TEST_F(PropertyConditions, DestroyingTheWatchedObjectSaysItCanNoLongerBeSatisfied)
{
    CCraft* craft = AddCraft("drone");
    auto* condition = Compare("drone", "fuel", propertycompare::kEqual, 5.0f, 1);
    ASSERT_EQ(condition->Start(), 0);
    ASSERT_EQ(db->DestroyObjectByName("drone"), 0);
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kUnsatisfiable], 1);
    (void)craft;
    // Another object of the name is picked up again.
    AddCraft("drone")->SetProperty("fuel", CValue(5.0f));
    EXPECT_EQ(Fired(), 1);
    condition->Stop();
}

TEST_F(PropertyConditions, TwoActorsXFiresAfterEitherMoves)
{
    CCraft* one = AddCraft("one", kAffiliationHostile, CVector3(0.0f, 0.0f, 0.0f));
    CCraft* two = AddCraft("two", kAffiliationHostile, CVector3(5.0f, 0.0f, 0.0f));
    auto* condition = Make<COnPropertyCompare2>(0);
    condition->SetObjectNames("one", "two");
    condition->SetProperties("x", "x");
    condition->SetOperator(propertycompare::kGreater);
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_EQ(Fired(), 0);
    one->SetPosition(CVector3(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 1);
    two->SetPosition(CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 2);
    two->SetPosition(CVector3(9.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 2);
    // Velocity notices compare nothing.
    two->SetPosition(CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 3);
    two->SetVelocity(CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 3);
    condition->Stop();
    one->SetPosition(CVector3(60.0f, 0.0f, 0.0f));
    EXPECT_EQ(Fired(), 3);
}

TEST_F(PropertyConditions, ASecondObjectOfAnotherClassIsHeardThroughTheRedirector)
{
    CCraft* one = AddCraft("one");
    one->SetProperty("fuel", CValue(3.0f));
    auto* wing = dynamic_cast<CActor*>(GetClassManager()->CreateObject(16008, nullptr));
    ASSERT_NE(wing, nullptr);
    wing->SetName("marker");
    wing->SetNode(new CWorldNode());
    ASSERT_EQ(db->AddObject(wing, nullptr), 0);
    wing->SetProperty("fuel", CValue(2.0f));
    auto* condition = Make<COnPropertyCompare2>(1);
    condition->SetObjectNames("one", "marker");
    condition->SetProperties("fuel", "fuel");
    condition->SetOperator(propertycompare::kGreater);
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_EQ(Fired(), 1);
    ASSERT_EQ(db->DestroyObjectByName("marker"), 0);
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kUnsatisfiable], 1);
    // The cleared side is looked up again only at the next start.
    one->SetProperty("fuel", CValue(9.0f));
    EXPECT_EQ(Fired(), 1);
    condition->Stop();
}

TEST_F(PropertyConditions, AConditionDeletedWhileRunningLeavesItsObjectsUntouched)
{
    CCraft* one = AddCraft("one");
    AddCraft("two");
    auto* first = Compare("one", "fuel", propertycompare::kEqual, 1.0f);
    auto* second = Make<COnPropertyCompare2>(0);
    second->SetObjectNames("one", "two");
    second->SetProperties("fuel", "yaw");
    ASSERT_EQ(first->Start(), 0);
    ASSERT_EQ(second->Start(), 0);
    conditions.clear();
    one->SetProperty("fuel", CValue(1.0f));
    one->SetPosition(CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(db->DestroyObjectByName("one"), 0);
    EXPECT_EQ(Fired(), 0);
}

TEST_F(PropertyConditions, AnObjectFoundAsThePlayerIsLetGoOfWhenDestroyed)
{
    CCraft* hero = AddCraft("hero");
    db->SetPlayer(hero, 0);
    auto* condition = Compare("_player", "fuel", propertycompare::kEqual, 5.0f, 0);
    ASSERT_EQ(condition->Start(), 0);
    hero->SetProperty("fuel", CValue(5.0f));
    EXPECT_EQ(Fired(), 1);
    ASSERT_EQ(db->DestroyObjectByName("hero"), 0);
    EXPECT_EQ(status.kinds[CConditionStatusEvent::kUnsatisfiable], 1);
    condition->Stop();  // touches nothing that went
}

}  // namespace
