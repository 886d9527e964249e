// The thinker and behaviour nodes of AI definition files through the
// game's filter manager: each field lands on its object with its unit and
// limits, the nodes' parents and failures, and the sample files' combat
// agent and turret thinker thinking frames.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "ai/AttackOtherThinker.h"
#include "ai/AvoidTargetBehavior.h"
#include "ai/BehaviorThinker.h"
#include "ai/BombingRun.h"
#include "ai/CollideeAvoidBehavior.h"
#include "ai/EvadeBehavior.h"
#include "ai/ExtendInPlaneTargetRelative.h"
#include "ai/FiringLeader.h"
#include "ai/FleeThinker.h"
#include "ai/GroupBehavior.h"
#include "ai/PointBehavior.h"
#include "ai/PurePursuit.h"
#include "ai/PushThinker.h"
#include "ai/StationaryTurretThinker.h"
#include "ai/SubBrain.h"
#include "ai/TargetSelectionThinker.h"
#include "core/Log.h"
#include "support/AIFileFixture.h"
#include "support/LogRecorder.h"
#include "support/SourceTree.h"

namespace {

// A node's object: the thinker "x\a\t" or the agent's first behaviour.
using SteeringReader = double (*)(CThinker*, CBehavior*);

// The getter's value on the object; NaN when it is another kind.
template <class T, auto Get>
double Field(CThinker* thinker, CBehavior* behavior)
{
    T* object = nullptr;
    if constexpr (std::is_base_of_v<CThinker, T>)
        object = dynamic_cast<T*>(thinker);
    else
        object = dynamic_cast<T*>(behavior);
    return object ? static_cast<double>((object->*Get)()) : std::nan("");
}

template <class T, auto Get>
double AxisY(CThinker*, CBehavior* behavior)
{
    auto* object = dynamic_cast<T*>(behavior);
    return object ? static_cast<double>((object->*Get)().y) : std::nan("");
}

template <class T, auto Get>
double AxisX(CThinker*, CBehavior* behavior)
{
    auto* object = dynamic_cast<T*>(behavior);
    return object ? static_cast<double>((object->*Get)().x) : std::nan("");
}

template <class T, auto Get>
double AxisZ(CThinker*, CBehavior* behavior)
{
    auto* object = dynamic_cast<T*>(behavior);
    return object ? static_cast<double>((object->*Get)().z) : std::nan("");
}

double PursuitOffsetY(CThinker* thinker, CBehavior*)
{
    auto* pursuit = dynamic_cast<CPurePursuit*>(thinker);
    return pursuit ? pursuit->GetOffset().y : std::nan("");
}

double FleeRangeSquared(CThinker* thinker, CBehavior*)
{
    auto* flee = dynamic_cast<CFleeThinker*>(thinker);
    return flee ? flee->GetEvadeBehavior().GetRangeSquared() : std::nan("");
}

double FleeEvadeWeight(CThinker* thinker, CBehavior*)
{
    auto* flee = dynamic_cast<CFleeThinker*>(thinker);
    return flee ? flee->GetEvadeBehavior().GetWeight() : std::nan("");
}

double FleePointWeight(CThinker* thinker, CBehavior*)
{
    auto* flee = dynamic_cast<CFleeThinker*>(thinker);
    return flee ? flee->GetPointBehavior().GetWeight() : std::nan("");
}

// 1 when the jump's name is the agent's sibling "x\a\next".
double JumpsToSibling(CThinker* thinker, CBehavior*)
{
    auto* push = dynamic_cast<CPushThinker*>(thinker);
    return push ? (push->GetNodeName() == "x\\a\\next" ? 1.0 : 0.0) : std::nan("");
}

// 1 when the members wait under the three names in their order.
double ThreeTargetsInOrder(CThinker*, CBehavior* behavior)
{
    auto* group = dynamic_cast<CGroupBehavior*>(behavior);
    return group ? (group->GetPendingNames() == std::vector<std::string>{"p", "q", "r"} ? 1.0 : 0.0)
                 : std::nan("");
}

struct SSteeringCase {
    const char* name;
    const char* node;  // a thinker named "t", or a behaviour
    SteeringReader read;
    double expected;
};

void PrintTo(const SSteeringCase& c, std::ostream* os) { *os << c.name; }

class SteeringNodeFields : public AIFileFixture, public testing::WithParamInterface<SSteeringCase> {};

TEST_P(SteeringNodeFields, StoresTheFieldOnItsObject)
{
    const SSteeringCase& c = GetParam();
    const bool thinkerNode = std::string(c.node).find("name \"t\"") != std::string::npos;
    const std::string text = thinkerNode
                                 ? std::string(R"(brain { thinkers [ agent { name "a" thinkers [ )") + c.node + " ] } ] }"
                                 : std::string(R"(brain { thinkers [ agent { name "a" behaviors [ )") + c.node + " ] } ] }";
    ASSERT_EQ(Load(text, "x"), 0) << c.node;
    CThinker* thinker = Find<CThinker>("x\\a\\t");
    CBehavior* behavior = nullptr;
    if (!thinkerNode) {
        const auto& behaviors = Find<CAgent>("x\\a")->GetBehaviors();
        ASSERT_EQ(behaviors.size(), 1u);
        behavior = behaviors.front();
    }
    EXPECT_FLOAT_EQ(static_cast<float>(c.read(thinker, behavior)), static_cast<float>(c.expected));
}

const SSteeringCase kSteeringCases[] = {
    {"ConeHalfAngleInDegrees", R"(extendinplanetargetrelative { name "t" coneHalfAngle 90 })",
     Field<CExtendInPlaneTargetRelative, &CExtendInPlaneTargetRelative::GetConeHalfAngle>, 1.5707964},
    {"ExtendWithoutConeKeepsZero", R"(extendinplanetargetrelative { name "t" desiredHeight 120 })",
     Field<CExtendInPlaneTargetRelative, &CExtendInPlaneTargetRelative::GetConeHalfAngle>, 0.0},
    {"DesiredHeight", R"(extendinplanetargetrelative { name "t" desiredHeight 120 })",
     Field<CExtendInPlaneTargetRelative, &CExtendInPlaneTargetRelative::GetDesiredHeight>, 120.0},
    {"RadMultNegativeIsOne", R"(gunspursuit { name "t" radMult -2 })",
     Field<CFiringLeader, &CFiringLeader::GetRadiusMultiplier>, 1.0},
    {"RadMultZeroIsOne", R"(gunspursuit { name "t" radMult 0 })",
     Field<CFiringLeader, &CFiringLeader::GetRadiusMultiplier>, 1.0},
    {"RadMultHalf", R"(gunspursuit { name "t" radMult 0.5 })", Field<CFiringLeader, &CFiringLeader::GetRadiusMultiplier>,
     0.5},
    {"GunsWeightDefault", R"(gunspursuit { name "t" })", Field<CFiringLeader, &CFiringLeader::GetWeight>, 8.0},
    {"GunsWeight", R"(gunspursuit { name "t" weight 3 })", Field<CFiringLeader, &CFiringLeader::GetWeight>, 3.0},
    {"TurretRadiusMultiplierAbsolute", R"(stationaryturret { name "t" radiusmultiplier -0.25 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetRadiusMultiplier>, 0.25},
    {"TurretRadiusMultiplierZeroIsOne", R"(stationaryturret { name "t" radiusmultiplier 0 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetRadiusMultiplier>, 1.0},
    {"RetargetVarWithoutTimeKeepsItsDefault", R"(stationaryturret { name "t" retargetVar 2 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetRetargetVariance>, 0.25},
    {"RetargetVarWithTime", R"(stationaryturret { name "t" retargetTime 1 retargetVar 2 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetRetargetVariance>, 2.0},
    {"OutOfRangeVarWithoutTimeKeepsItsDefault", R"(stationaryturret { name "t" outOfRangeVar 5 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetOutOfRangeVariance>, 1.0},
    {"OutOfRangeTime", R"(stationaryturret { name "t" outOfRangeTime 4 outOfRangeVar 3 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetOutOfRangeVariance>, 3.0},
    {"TargetRangeSquared", R"(stationaryturret { name "t" targetRange 300 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetTargetRangeSquared>, 90000.0},
    {"TargetRangeDefault", R"(stationaryturret { name "t" })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetTargetRangeSquared>, 1.0e6},
    {"RetargetDamager", R"(stationaryturret { name "t" retargetDamager 0.2 })",
     Field<CStationaryTurretThinker, &CStationaryTurretThinker::GetRetargetDamagerChance>, 0.2},
    {"MethodNearestHostile", R"(targetselection { name "t" method "NearestHostile" })",
     Field<CTargetSelectionThinker, &CTargetSelectionThinker::GetMethod>, 13.0},
    {"MethodRandomPlayerKeepsNearestOpponent", R"(targetselection { name "t" method "randomplayer" })",
     Field<CTargetSelectionThinker, &CTargetSelectionThinker::GetMethod>, 16.0},
    {"BombingMeanHeight", R"(bombingrun { name "t" offsetHeight 200 offsetHeightVariance 0 })",
     Field<CBombingRun, &CBombingRun::GetMeanOffsetHeight>, 200.0},
    {"BombingVariance", R"(bombingrun { name "t" offsetHeight 200 offsetHeightVariance 0 })",
     Field<CBombingRun, &CBombingRun::GetOffsetHeightVariance>, 0.0},
    {"FleeDefaultRadius", R"(fleethinker { name "t" })", FleeRangeSquared, 1.0e6},
    {"FleeRadiusZeroSwitchesEvasionOff", R"(fleethinker { name "t" radius 0 })", FleeEvadeWeight, 0.0},
    {"FleeWithoutPointBlendsNoPoint", R"(fleethinker { name "t" })", FleePointWeight, 0.0},
    {"FleePointTakesWeightOne", R"(fleethinker { name "t" point 1 2 3 })", FleePointWeight, 1.0},
    {"PursuitDistance", R"(purepursuit { name "t" distance 0 -300 50 })", PursuitOffsetY, -300.0},
    {"PushStateSibling", R"(pushstate { name "t" node "..\next" })", JumpsToSibling, 1.0},
    {"AttackOtherSibling", R"(attackother { name "t" node "..\next" })", JumpsToSibling, 1.0},
    {"AttackOtherWithoutSecondaryTarget", R"(attackother { name "t" node "..\next" useSecondaryTarget FALSE })",
     Field<CAttackOtherThinker, &CAttackOtherThinker::GetUseSecondaryTarget>, 0.0},
    {"EvadeRangeSquaredFromANegativeRadius", R"(evadebehavior { radius -40 })",
     Field<CEvadeBehavior, &CEvadeBehavior::GetRangeSquared>, 1600.0},
    {"EvadeFleeDistanceIsTheAbsoluteRadius", R"(evadebehavior { radius -40 })",
     Field<CEvadeBehavior, &CEvadeBehavior::GetFleeDistance>, 40.0},
    {"EvadeWithoutRadiusFleesTheFleeThinkersDistance", R"(evadebehavior { })",
     Field<CEvadeBehavior, &CEvadeBehavior::GetFleeDistance>, 1000.0},
    {"BehaviourWeightDefault", R"(evadebehavior { })", Field<CEvadeBehavior, &CEvadeBehavior::GetWeight>, 1.0},
    {"BehaviourWeight", R"(pointbehavior { weight 2.5 })", Field<CPointBehavior, &CPointBehavior::GetWeight>, 2.5},
    {"Point", R"(pointbehavior { point 1 2 3 })", AxisZ<CPointBehavior, &CPointBehavior::GetPoint>, 3.0},
    {"AlignAxisNormalisedY", R"(alignbehavior { offsetAxis 0 3 4 offsetAngle 0.5 })",
     AxisY<CAlignBehavior, &CAlignBehavior::GetOffsetAxis>, 0.6},
    {"AlignAxisNormalisedZ", R"(alignbehavior { offsetAxis 0 3 4 })", AxisZ<CAlignBehavior, &CAlignBehavior::GetOffsetAxis>,
     0.8},
    {"AlignAngleWithAxis", R"(alignbehavior { offsetAxis 0 3 4 offsetAngle 0.5 })",
     Field<CAlignBehavior, &CAlignBehavior::GetOffsetAngle>, 0.5},
    {"AlignAngleWithoutAxisIsNotRead", R"(alignbehavior { offsetAngle 0.5 })",
     Field<CAlignBehavior, &CAlignBehavior::GetOffsetAngle>, 0.0},
    {"AlignZeroAxisKeepsX", R"(alignbehavior { offsetAxis 0 0 0 })", AxisX<CAlignBehavior, &CAlignBehavior::GetOffsetAxis>,
     1.0},
    {"AlignRadiusSquared", R"(alignbehavior { radius 30 })", Field<CAlignBehavior, &CAlignBehavior::GetRadiusSquared>,
     900.0},
    {"CohereRadiusSquared", R"(coherebehavior { radius 100 })", Field<CCohereBehavior, &CCohereBehavior::GetRadiusSquared>,
     10000.0},
    {"CohereThreeTargets", R"(coherebehavior { targets [ "p" "q" "r" ] })", ThreeTargetsInOrder, 1.0},
    {"CollideeAvoidRadiusSquared", R"(collideeavoidbehavior { avoidRadius 10 })",
     Field<CCollideeAvoidBehavior, &CCollideeAvoidBehavior::GetAvoidRadiusSquared>, 100.0},
    {"CollideeSearchRadius", R"(collideeavoidbehavior { minRadius 30 })",
     Field<CCollideeAvoidBehavior, &CCollideeAvoidBehavior::GetSearchRadius>, 30.0},
    {"CollideeSideMode", R"(collideeavoidbehavior { usePull FALSE })",
     Field<CCollideeAvoidBehavior, &CCollideeAvoidBehavior::GetVerticalMode>, 0.0},
    {"AvoidTime", R"(avoidtargetbehavior { avoidTime 3 })",
     Field<CAvoidTargetBehavior, &CAvoidTargetBehavior::GetAvoidTime>, 3.0},
    {"LargeAvoidTime", R"(avoidtargetbehavior { largeAvoidTime 5 })",
     Field<CAvoidTargetBehavior, &CAvoidTargetBehavior::GetLargeAvoidTime>, 5.0},
    {"LargeAvoidMultiplier", R"(avoidtargetbehavior { largeAvoidMultiplier 4 })",
     Field<CAvoidTargetBehavior, &CAvoidTargetBehavior::GetLargeSizeFactor>, 4.0},
};

INSTANTIATE_TEST_SUITE_P(Nodes, SteeringNodeFields, testing::ValuesIn(kSteeringCases),
                         [](const testing::TestParamInfo<SSteeringCase>& info) { return std::string(info.param.name); });

class SteeringNodes : public AIFileFixture {};

TEST_F(SteeringNodes, ABehaviourThinkerTakesItsBehavioursAfterItsPreconditions)
{
    ASSERT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [
        behaviorthinker { name "t" preconditions [ simpletransition { toNode "t" } ]
                          behaviors [ pointbehavior { } evadebehavior { } ] }
        darter { name "d" } jinker { name "j" } popstate { name "p" } fireontarget { name "f" } ] } ] })",
                   "x"),
              0);
    auto* thinker = Find<CBehaviorThinker>("x\\a\\t");
    ASSERT_NE(thinker, nullptr);
    EXPECT_EQ(thinker->GetBehaviors().size(), 2u);
    ASSERT_NE(thinker->GetPreconditions(), nullptr);
    EXPECT_EQ(Find<CAgent>("x\\a")->GetThinkers().size(), 5u);
}

// The jumping thinkers need "node"; their preconditions, like every
// thinker's, belong to them.
TEST_F(SteeringNodes, JumpingThinkersNeedANodeAndOwnTheirPreconditions)
{
    for (const char* keyword : {"pushstate", "attackother"}) {
        SCOPED_TRACE(keyword);
        const std::string name = std::string("n") + keyword;
        EXPECT_EQ(Load(std::string(R"(brain { thinkers [ agent { name "a" thinkers [ )") + keyword + R"( { name "t" } ] } ] })",
                       name),
                  1);
        ASSERT_EQ(Load(std::string(R"(brain { thinkers [ agent { name "a" thinkers [ )") + keyword +
                           R"( { name "t" node "..\u" preconditions [ simpletransition { toNode "u" } ] }
                               donothing { name "u" } ] } ] })",
                       name + "2"),
                  0);
        EXPECT_NE(Find<CThinker>(name + "2\\a\\t")->GetPreconditions(), nullptr);
    }
    ASSERT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [
        popstate { name "t" preconditions [ simpletransition { toNode "t" } ] } ] } ] })",
                   "pop"),
              0);
    EXPECT_NE(Find<CThinker>("pop\\a\\t")->GetPreconditions(), nullptr);
}

TEST_F(SteeringNodes, ABehaviourWhoseParentHoldsNoBehavioursStopsTheFile)
{
    EXPECT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [
        donothing { name "t" preconditions [ coherebehavior { targets [ "p" ] } ] } ] } ] })",
                   "x"),
              1);
    // A brain's own behaviours are its agent's.
    ASSERT_EQ(Load(R"(brain { behaviors [ avoidtargetbehavior { } ] })", "y"), 0);
    EXPECT_EQ(Find<CBrain>("y")->GetBehaviors().size(), 1u);
}

std::string SampleAIText(const char* name)
{
    std::ifstream in(SourceDir() / "data/packs/base" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The combat agent of the sample AI and the sample turret's thinker, over
// crafts that fight: a second of frames logs nothing.
TEST_F(SteeringNodes, TheSampleCombatAgentAndTurretThinkFramesWithoutAnErrorLine)
{
    CCraft* fighter = AddCraft("fighter", kAffiliationHostile);
    BeforeAdding([](CCraft& target) { target.SetAutoTarget(true); });
    CCraft* foe = AddCraft("foe", kAffiliationFriendly, CVector3(0, 800, 0));
    foe->SetVelocity(CVector3(30, 0, 0));
    CLogRecorder recorder;
    ASSERT_EQ(Load(SampleAIText("default.ai"), "sampleai"), 0);
    auto* brain = Find<CBrain>("sampleai");
    ASSERT_NE(brain, nullptr);
    auto* combat = Find<CAgent>("sampleai\\combat");
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(combat->GetThinkers().size(), 6u);
    EXPECT_EQ(combat->GetBehaviors().size(), 2u);
    EXPECT_EQ(Find<CPushThinker>("sampleai\\combat\\break")->GetNodeName(), "sampleai\\combat\\jink");
    CGOBCreateArgs model("fighter model");
    ASSERT_NE(GetClassManager()->CreateObjectByName("CFlightModelPYAICtrl", &model), nullptr);
    brain->SetCraft(fighter);
    brain->SetFlightModel("fighter model");
    Register(brain);
    fighter->SetTarget(foe);

    CCraft* carrier = AddCraft("carrier", kAffiliationHostile, CVector3(0, -50, 0));
    ASSERT_EQ(Load(SampleAIText("turret.ai"), "gunai", carrier), 0);
    auto* turret = Find<CSubBrain>("carrier\\gunai");
    ASSERT_NE(turret, nullptr);
    auto* watch = dynamic_cast<CStationaryTurretThinker*>(turret->GetCurrentThinker());
    ASSERT_NE(watch, nullptr);
    CGOBCreateArgs gun("gun model");
    ASSERT_NE(GetClassManager()->CreateObjectByName("CTurretAICtrl", &gun), nullptr);
    turret->SetCraft(carrier);
    turret->SetFlightModel("gun model");
    Register(turret);

    bool fought = false;
    for (int frame = 0; frame < 60; ++frame) {
        Frame();
        fought = fought || brain->GetCurrentThinker() == combat;
    }
    EXPECT_TRUE(fought);
    EXPECT_EQ(carrier->GetTarget(), foe);
    for (const auto& [level, line] : recorder.lines) EXPECT_LT(level, kLogWarning) << line;
}

}  // namespace
