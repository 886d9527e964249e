// The thinkers that steer, attack and manage the state stack, driven
// through a real brain over a craft on the AI pitch-yaw model: the blend of
// the behaviour thinker, the extend-in-plane thinker and the darter, the
// pursuit, flee and jink thinkers, push and pop, attack-other and target
// selection, the bombing run and the firing leader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "ai/AttackOtherThinker.h"
#include "ai/BehaviorThinker.h"
#include "ai/BombingRun.h"
#include "ai/Darter.h"
#include "ai/ExtendInPlaneTargetRelative.h"
#include "ai/FiringLeader.h"
#include "ai/FleeThinker.h"
#include "ai/Jinker.h"
#include "ai/PurePursuit.h"
#include "ai/PushThinker.h"
#include "ai/TargetSelectionThinker.h"
#include "collision/ProceduralMesh.h"
#include "engine3d/MeshNode.h"
#include "geometry/math/Matrix3.h"
#include "script/scene/Scene.h"
#include "support/AIMoverFixture.h"
#include "support/LogRecorder.h"

namespace {

void ExpectPoint(const CVector3& actual, const CVector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Rows (right, forward, up) of a craft turned by the yaw (to the left) and
// then pitched up, both in degrees.
CMatrix3 Turned(float yaw, float pitch)
{
    const float y = yaw * 0.017453292f;
    const float p = pitch * 0.017453292f;
    const CVector3 right(std::cos(y), std::sin(y), 0.0f);
    const CVector3 forward(-std::sin(y) * std::cos(p), std::cos(y) * std::cos(p), std::sin(p));
    CMatrix3 rotation;
    rotation.SetRow(0, right);
    rotation.SetRow(1, forward);
    rotation.SetRow(2, CVector3::Cross(right, forward));
    return rotation;
}

// A behaviour that answers its point and counts how often it is asked.
class CCountingBehavior : public CBehavior {
public:
    CCountingBehavior(const CVector3& at, float weight) : point(at) { mWeight = weight; }
    bool GetSteeringPoint(CVector3& out, CActor*, CGameObject*) override
    {
        ++asked;
        out = point;
        return true;
    }
    CVector3 point;
    int asked = 0;
};

}  // namespace

class SteeringThinkerTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        craft = AddCraft("hunter", kAffiliationFriendly, kHome);
        brain = MakeBrain(craft);
    }
    CBrainState& State() { return brain->GetBrainState(); }
    // A thinker of the class under the brain, added to it.
    template <class T>
    T* Add(const std::string& name)
    {
        T* thinker = MakeAIObject<T>(name, brain);
        EXPECT_NE(thinker, nullptr) << name;
        EXPECT_EQ(brain->AddThinker(thinker), 0) << name;
        return thinker;
    }
    CCraft* Foe(const std::string& name, const CVector3& position)
    {
        BeforeAdding([](CCraft& target) { target.SetAutoTarget(true); });
        return AddCraft(name, kAffiliationHostile, position);
    }
    void SetRadius(CCraft* object, float radius)
    {
        object->GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, radius);
        object->GetNode()->GetBoundingSphere();
    }
    CThinker* Current() { return brain->GetCurrentThinker(); }

    const CVector3 kHome{5.0f, 6.0f, 7.0f};
    CCraft* craft = nullptr;
    CBrain* brain = nullptr;
};

TEST_F(SteeringThinkerTest, TheBlendSumsWeightedDirectionsAndSkipsActiveBehavioursOfWeightZero)
{
    auto* steer = Add<CBehaviorThinker>("steer");
    Register(brain);
    State().mDesiredPoint = CVector3(-1, -1, -1);
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome);

    auto* quiet = new CCountingBehavior(kHome + CVector3(0, 0, 50), 0.0f);
    steer->AddBehavior(new CCountingBehavior(kHome + CVector3(10, 0, 0), 1.0f));
    steer->AddBehavior(new CCountingBehavior(kHome + CVector3(0, 20, 0), 3.0f));
    steer->AddBehavior(quiet);
    steer->AddBehavior(quiet);  // held once
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome + CVector3(1, 3, 0));
    EXPECT_EQ(quiet->asked, 1);
    EXPECT_EQ(steer->GetBehaviors().size(), 3u);

    // The brain's own behaviours are active while it is entered.
    CCountingBehavior ignored(kHome + CVector3(0, 0, -50), 0.0f);
    CCountingBehavior pull(kHome + CVector3(-30, 0, 0), 2.0f);
    CCountingBehavior close(kHome + CVector3(0.0005f, 0, 0), 1.0f);
    State().mActiveBehaviors = {&ignored, &pull, &close};
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome + CVector3(-1.0f + 0.0005f, 3, 0), 1e-5f);
    State().mActiveBehaviors.clear();
}

TEST_F(SteeringThinkerTest, ExtendInPlaneFliesOutAlongTheHorizontalHeadingWithinItsCone)
{
    auto* extend = Add<CExtendInPlaneTargetRelative>("extend");
    extend->SetDesiredHeight(300.0f);
    CCraft* target = Foe("target", CVector3(100, 200, 50));
    Register(brain);
    // Without a target the point stays where it was.
    State().mSignalFlag = 1;
    EXPECT_EQ(extend->Enter(&State()), 1);
    EXPECT_EQ(State().mSignalFlag, 0);
    ExpectPoint(extend->GetPoint(), CVector3());

    craft->SetTarget(target);
    const auto direction = [&] {
        const CVector3 out = extend->GetPoint() - CVector3(100, 200, 0);
        return CVector3(out.x / 1e6f, out.y / 1e6f, 0.0f);
    };
    craft->SetRotation(Turned(30.0f, 40.0f));
    EXPECT_EQ(extend->Enter(&State()), 0);
    ExpectPoint(direction(), CVector3(-0.5f, 0.8660254f, 0), 1e-4f);
    EXPECT_FLOAT_EQ(extend->GetPoint().z, 300.0f);

    // Straight up: along +Y turned by up to the cone's half-angle.
    craft->SetRotation(Turned(0.0f, 90.0f));
    extend->SetConeHalfAngle(0.5f);
    std::set<bool> sides;
    for (int entry = 0; entry < 12; ++entry) {
        ASSERT_EQ(extend->Enter(&State()), 0);
        const CVector3 out = direction();
        EXPECT_NEAR(out.Length(), 1.0f, 1e-3f);
        EXPECT_GE(out.y, std::cos(0.5f) - 1e-3f);
        sides.insert(out.x > 0.0f);
    }
    EXPECT_EQ(sides.size(), 2u);
}

TEST_F(SteeringThinkerTest, TheDarterThrowsTheStickToEitherSideAndItsExitRecentresIt)
{
    auto* darter = Add<CDarter>("darter");
    Register(brain);
    State().mMaxStick = 0.75f;
    std::srand(7);
    std::set<float> throws;
    for (int entry = 0; entry < 16; ++entry) {
        ASSERT_EQ(darter->Enter(&State()), 0);
        throws.insert(brain->GetJoystickEvent().mX);
        ASSERT_EQ(darter->Exit(&State()), 0);
        EXPECT_EQ(brain->GetJoystickEvent().mX, 0.0f);
    }
    EXPECT_EQ(throws, (std::set<float>{-0.75f, 0.75f}));
}

TEST_F(SteeringThinkerTest, PursuitFollowsAtAWorldOffsetAndWaitsWithoutATarget)
{
    auto* pursuit = Add<CPurePursuit>("chase");
    pursuit->SetOffset(CVector3(0, -300, 50));
    Register(brain);
    State().mDesiredPoint = CVector3(1, 2, 3);
    EXPECT_EQ(pursuit->Think(&State()), 1);
    ExpectPoint(State().mDesiredPoint, CVector3(1, 2, 3));

    CCraft* target = Foe("target", kHome + CVector3(0, 1000, -50));
    target->SetRotation(Turned(120.0f, 10.0f));
    craft->SetTarget(target);
    Frame();
    // Towards 700 north of the craft, at its height.
    ExpectPoint(State().mDesiredPoint, kHome + CVector3(0, 1, 0));

    for (int made = 0; made < 8; ++made) {
        CPurePursuit varied;
        varied.SetOffset(CVector3(1, 2, 3));
        varied.SetFollowDistance(CVector3(10, 0, 0));
        EXPECT_GE(varied.GetOffset().x, 1.0f);
        EXPECT_LE(varied.GetOffset().x, 11.0f);
        EXPECT_EQ(varied.GetOffset().y, 2.0f);
        EXPECT_EQ(varied.GetOffset().z, 3.0f);
    }
}

TEST_F(SteeringThinkerTest, TheFleeThinkerBlendsItsPointAndItsEvasionOnlyWhileTheyAreOn)
{
    auto* flee = Add<CFleeThinker>("flee");
    CCraft* threat = Foe("threat", kHome + CVector3(0, 100, 0));
    craft->SetTarget(threat);
    Register(brain);
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome + CVector3(0, -1, 0));

    flee->SetFleeRadius(0.0f);
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome);

    flee->SetFleePoint(kHome + CVector3(0, 0, 40), true);
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome + CVector3(0, 0, 1));
    flee->SetFleePoint(CVector3(), false);
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome);

    flee->SetFleeRadius(50.0f);  // the threat is 100 away
    Frame();
    ExpectPoint(State().mDesiredPoint, kHome);
}

TEST_F(SteeringThinkerTest, AJinkBreaksUpAndToOneSide500UnitsFromTheCraft)
{
    auto* jinker = Add<CJinker>("jink");
    Register(brain);
    craft->SetRotation(Turned(45.0f, 0.0f));
    std::set<bool> sides;
    for (int entry = 0; entry < 12; ++entry) {
        ASSERT_EQ(jinker->Enter(&State()), 0);
        const CVector3 offset = jinker->GetJinkPoint() - kHome;
        EXPECT_NEAR(offset.Length(), 500.0f, 0.05f);
        EXPECT_GE(offset.z, -0.01f);
        EXPECT_LE(offset.z, 500.0f * std::cos(20.0f * 0.017453292f) + 0.05f);
        EXPECT_NEAR(CVector3::Dot(offset, Turned(45.0f, 0.0f).GetRow(1)), 0.0f, 0.01f);
        sides.insert(CVector3::Dot(offset, Turned(45.0f, 0.0f).GetRow(0)) > 0.0f);
    }
    EXPECT_EQ(sides.size(), 2u);
}

TEST_F(SteeringThinkerTest, PushAndPopMakeAnExcursionAndGiveTheFormerTargetBack)
{
    auto* push = Add<CPushThinker>("break");
    auto* excursion = Add<CJinker>("jink");
    auto* pop = Add<CPopThinker>("back");
    push->SetNode("..\\jink");
    EXPECT_EQ(push->GetNodeName(), "hunter brain\\jink");
    CCraft* first = Foe("first", CVector3(0, 100, 0));
    CCraft* second = Foe("second", CVector3(0, 200, 0));
    craft->SetTarget(first);
    Register(brain);
    Frame();
    EXPECT_EQ(Current(), excursion);
    ASSERT_EQ(brain->GetStateStack().size(), 1u);
    EXPECT_EQ(brain->GetStateStack().back().targetName, "first");

    craft->SetTarget(second);
    ASSERT_EQ(brain->GoToThinker(pop->GetFullName(), &State(), false), 0);
    Frame();
    EXPECT_EQ(Current(), push);
    EXPECT_TRUE(brain->GetStateStack().empty());
    EXPECT_EQ(craft->GetTarget(), first);

    // A jump that fails leaves the stack as it was, frame after frame.
    push->SetNode("..\\nowhere");
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(push->Think(&State()), 1);
        EXPECT_TRUE(brain->GetStateStack().empty());
    }
    // Popping an empty stack changes nothing.
    EXPECT_EQ(pop->Think(&State()), 0);
}

TEST_F(SteeringThinkerTest, AttackOtherSwapsInTheReserveTargetJumpsAndRestsOnItsReturn)
{
    auto* attack = Add<CAttackOtherThinker>("attack");
    auto* fight = Add<CJinker>("fight");
    attack->SetNode("..\\fight");
    CCraft* first = Foe("first", CVector3(0, 100, 0));
    CCraft* reserve = Foe("reserve", CVector3(0, 200, 0));
    craft->SetTarget(first);
    State().mpSecondaryTarget = reserve;
    Register(brain);
    Frame();
    EXPECT_EQ(Current(), fight);
    EXPECT_EQ(craft->GetTarget(), reserve);
    EXPECT_EQ(State().mpSecondaryTarget, first);
    EXPECT_TRUE(attack->IsPushed());

    ASSERT_EQ(brain->PopState(), 0);
    EXPECT_EQ(Current(), attack);
    EXPECT_EQ(craft->GetTarget(), first);
    Frame();  // back from the excursion: nothing
    EXPECT_EQ(Current(), attack);
    EXPECT_TRUE(brain->GetStateStack().empty());
    EXPECT_FALSE(attack->IsPushed());

    // Without the secondary target the craft itself is held in reserve.
    attack->SetUseSecondaryTarget(false);
    State().mpSecondaryTarget = reserve;
    Frame();
    EXPECT_EQ(Current(), fight);
    EXPECT_EQ(craft->GetTarget(), reserve);
    EXPECT_EQ(State().mpSecondaryTarget, craft);
}

TEST_F(SteeringThinkerTest, SetOtherTakesExactlyOneName)
{
    auto* attack = Add<CAttackOtherThinker>("attack");
    CLogRecorder recorder;
    CValueList one;
    one.Add(CValue("wingman"));
    EXPECT_EQ(attack->InvokeMethod("SetOther", one), 0);
    EXPECT_EQ(attack->GetOtherTargetName(), "wingman");
    EXPECT_TRUE(recorder.Has(kLogInfo, "Other target set to be wingman."));
    EXPECT_EQ(attack->InvokeMethod("SetOther", CValueList()), 0);
    EXPECT_EQ(attack->GetOtherTargetName(), "wingman");
    EXPECT_TRUE(recorder.Has(kLogInfo, "This method requires one argument: the name of the other target"));
}

TEST_F(SteeringThinkerTest, TargetSelectionAcquiresByItsOwnMethodOnEntry)
{
    auto* select = Add<CTargetSelectionThinker>("select");
    select->SetMethod("randomhostile");
    EXPECT_EQ(select->GetMethod(), CBrainState::kTargetNearestOpponent);
    select->SetMethod("  NearestHostile ");
    EXPECT_EQ(select->GetMethod(), CBrainState::kTargetNearestHostile);
    BeforeAdding([](CCraft& target) { target.SetAutoTarget(true); });
    AddCraft("neutral", kAffiliationNeutral, kHome + CVector3(0, 20, 0));
    CCraft* near = Foe("near", kHome + CVector3(0, 100, 0));
    Foe("far", kHome + CVector3(0, 300, 0));
    State().SetTargetingMethod("nearestneutral");
    Register(brain);
    EXPECT_EQ(craft->GetTarget(), near);
    EXPECT_EQ(State().mTargetingMethod, CBrainState::kTargetNearestHostile);

    State().mpCraft = nullptr;
    EXPECT_EQ(select->Enter(&State()), 1);
    State().mpCraft = craft;
}

TEST_F(SteeringThinkerTest, TheBombingRunAimsWhereABombWouldFallAndFliesOverIt)
{
    auto* run = Add<CBombingRun>("bomb");
    run->SetMeanOffsetHeight(200.0f);
    run->SetOffsetHeightVariance(0.0f);
    CCraft* target = Foe("target", kHome + CVector3(0, 500, -100));
    target->SetVelocity(CVector3(10, 0, 0));
    SetRadius(target, 5.0f);
    craft->SetTarget(target);
    Register(brain);
    EXPECT_EQ(State().mAttackRun, 1);
    EXPECT_FLOAT_EQ(run->GetOffsetHeight(), 200.0f);
    Frame();
    const float fall = std::sqrt(8000.0f) / 40.0f;  // about 2.236 s
    ExpectPoint(State().mAimPoint, kHome + CVector3(10 * fall, 500, -100));
    EXPECT_FLOAT_EQ(State().mFiringRadius, 25.0f);
    EXPECT_FLOAT_EQ(run->GetPoint().z, kHome.z - 100 + 200.0f);

    // Below the target: no root to take, the target's position now.
    target->SetPosition(kHome + CVector3(0, 500, 100));
    Frame();
    ExpectPoint(State().mAimPoint, kHome + CVector3(0, 500, 100));
    ASSERT_EQ(run->Exit(&State()), 0);
    EXPECT_EQ(State().mAttackRun, 0);

    // The height varies within the variance about the mean.
    run->SetMeanOffsetHeight(75.0f);
    run->SetOffsetHeightVariance(25.0f);
    for (int entry = 0; entry < 8; ++entry) {
        ASSERT_EQ(run->Enter(&State()), 0);
        EXPECT_GE(run->GetOffsetHeight(), 50.0f);
        EXPECT_LE(run->GetOffsetHeight(), 100.0f);
    }
}

TEST_F(SteeringThinkerTest, TheFiringLeaderLeadsTheTargetAndSizesTheFiringRadius)
{
    auto* leader = Add<CFiringLeader>("guns");
    CCraft* target = Foe("target", kHome + CVector3(0, 1000, 0));
    target->SetVelocity(CVector3(100, 0, 0));
    SetRadius(target, 5.0f);
    craft->SetTarget(target);
    Register(brain);
    EXPECT_EQ(State().mAttackRun, 1);
    EXPECT_FLOAT_EQ(State().mFiringRadius, 10.0f);
    Frame();
    const float lead = 0.5f + State().mFrameTime;
    ExpectPoint(State().mAimPoint, kHome + CVector3(100 * lead + 1, 1000, 0));
    for (float multiplier : {0.0f, -2.0f}) {
        leader->SetRadiusMultiplier(multiplier);
        EXPECT_EQ(leader->GetRadiusMultiplier(), 1.0f) << multiplier;
    }
    leader->SetRadiusMultiplier(0.5f);
    leader->UpdateFiringRadius(&State());
    EXPECT_FLOAT_EQ(State().mFiringRadius, 2.5f);
}

// In a scene with terrain, a player flying low keeps the firing radius.
TEST_F(SteeringThinkerTest, TheFiringLeaderKeepsItsRadiusAgainstALowFlyingPlayer)
{
    CScene scene;
    scene.SetTerrainFlag(true);
    GetClassManager()->RegisterObject("Scene", &scene);
    auto* leader = Add<CFiringLeader>("guns");
    GetClassManager()->UnregisterObject("Scene");
    EXPECT_TRUE(leader->GetSceneHasTerrain());
    CScenegraph* ground = AddScenegraph(
        "ground", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, 0.0f, kMeshNodeCollidable | kMeshNodeHeightProbes));
    SetFlag(ground, "terrain", true);
    CCraft* player = Foe("player", CVector3(0, 100, 100));
    SetRadius(player, 5.0f);
    ASSERT_EQ(db->SetPlayer(player, 0), 0);
    craft->SetTarget(player);
    Register(brain);
    State().mFiringRadius = 33.0f;
    leader->UpdateFiringRadius(&State());
    EXPECT_FLOAT_EQ(State().mFiringRadius, 33.0f);
    player->SetPosition(CVector3(0, 100, 200));
    leader->UpdateFiringRadius(&State());
    EXPECT_FLOAT_EQ(State().mFiringRadius, 10.0f);
}
