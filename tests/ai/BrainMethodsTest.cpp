// The brain's script methods, called by name as "Dispatch" calls them, on a
// brain read from an AI file with the named nodes the methods address
// (combat, guard, formation, the route and the patrol), over a real craft
// and flight model: each method's effect, its refusals with their lines
// and levels, and its answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AvoidZMetabehavior.h"
#include "ai/FleeThinker.h"
#include "ai/FlyInWaypointMetabehavior.h"
#include "ai/FollowRoute.h"
#include "ai/FollowWPPlanes.h"
#include "ai/LandZThinker.h"
#include "ai/PurePursuit.h"
#include "ai/SubBrain.h"
#include "ai/Waypoint.h"
#include "ai/WaypointAvoidMetaBehavior.h"
#include "ai/WaypointPlane.h"
#include "collision/ProceduralSphere.h"
#include "core/CommandSource.h"
#include "core/DispatchMethods.h"
#include "engine3d/SGNode.h"
#include "support/AIFileFixture.h"
#include "support/LogRecorder.h"

namespace {

constexpr const char* kNamedNodes = R"(brain { thinkers [
    donothing { name "idle" }
    agent { name "combat" thinkers [ donothing { name "fight" } ] }
    donothing { name "guard" }
    purepursuit { name "formation" }
    followwproute { name "followroute" }
    agent { name "patrolroute" thinkers [ followwproute { name "followroute" } ] }
  ] })";

constexpr const char* kBareBrain = R"(brain { thinkers [ donothing { name "idle" } ] })";

class BrainMethods : public AIFileFixture {
protected:
    void SetUp() override
    {
        AIFileFixture::SetUp();
        craft = AddCraft("ship", kAffiliationHostile);
        craft->GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, 4.0f);
        craft->GetNode()->GetBoundingSphere();
        for (const auto& [name, y] : {std::pair{"wp1", 200.0f}, {"wp2", 400.0f}, {"wp3", 600.0f}}) {
            CGOBCreateArgs args(name);
            auto* waypoint = dynamic_cast<CWaypoint*>(GetClassManager()->CreateObjectByName("CWaypoint", &args));
            ASSERT_NE(waypoint, nullptr);
            waypoint->SetPosition(CVector3(0.0f, y, 0.0f));
        }
    }

    // The AI text's brain "shipai" flying the craft through a controller
    // of the class, registered and so active.
    void StartBrain(const char* text = kNamedNodes, const char* controller = "CFlightModelPYAICtrl")
    {
        ASSERT_EQ(Load(text, "shipai"), 0);
        brain = Find<CBrain>("shipai");
        ASSERT_NE(brain, nullptr);
        CGOBCreateArgs model("ship model");
        ASSERT_NE(GetClassManager()->CreateObjectByName(controller, &model), nullptr);
        brain->SetCraft(craft);
        brain->SetFlightModel("ship model");
        Register(brain);
    }

    int32_t Call(const std::string& method, const std::vector<CValue>& values = {})
    {
        CValueList args;
        for (const CValue& value : values) args.Add(value);
        return brain->InvokeMethod(method, args);
    }
    CBrainState& State() { return brain->GetBrainState(); }
    // The innermost current thinker.
    std::string Current() { return brain->GetThinkerName(); }
    // A craft the brain's craft can target.
    CCraft* AddTargetable(const std::string& name, uint8_t affiliation, const CVector3& at)
    {
        BeforeAdding([](CCraft& target) { target.SetAutoTarget(true); });
        return AddCraft(name, affiliation, at);
    }
    template <class T>
    T* Node(const std::string& suffix)
    {
        return Find<T>("shipai\\" + suffix);
    }
    bool Listed(CMetaBehavior* rule)
    {
        const auto& list = brain->GetMetaBehaviors();
        return std::find(list.begin(), list.end(), rule) != list.end();
    }
    template <class T>
    T* Keyed(const std::string& key)
    {
        auto* table = brain->GetMetaBehaviorTable();
        if (!table || table->count(key) == 0) return nullptr;
        return dynamic_cast<T*>(table->at(key));
    }

    CCraft* craft = nullptr;
    CBrain* brain = nullptr;
    CLogRecorder log;
};

TEST_F(BrainMethods, UrgencyWordsSetTheThrottleByTheirFirstLetter)
{
    StartBrain();
    const struct {
        const char* word;
        float throttle;
        const char* line;
    } cases[] = {
        {"leisurely", 0.6f, "AI urgency set to be \"leisurely\"."},
        {"Lazy", 0.6f, "AI urgency set to be \"leisurely\"."},
        {"urgent", 1.0f, "AI urgency set to be \"urgent\"."},
        {"x", 1.0f, "AI urgency set to be \"urgent\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        State().mThrottle = 0.3f;
        State().mThrottleMode = 0;
        log.lines.clear();
        EXPECT_EQ(Call("SetUrgency", {CValue(c.word)}), 0);
        EXPECT_FLOAT_EQ(State().mThrottle, c.throttle);
        EXPECT_EQ(State().mThrottleMode, CBrainState::kThrottleValue);
        EXPECT_TRUE(log.Has(kLogInfo, c.line));
    }
    State().mThrottleMode = 0;
    EXPECT_EQ(Call("SetUrgency"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Specify one argument: the new urgency rating (urgent, leisurely)."));
    EXPECT_EQ(State().mThrottleMode, 0);
}

TEST_F(BrainMethods, ThrottleAndStickTakeZeroToOneInclusiveAndRefuseTheRest)
{
    StartBrain();
    const struct {
        const char* method;
        CValue value;
        int32_t result;
        float expected;
        uint8_t level;
        const char* line;
    } cases[] = {
        {"SetThrottle", CValue(1.0f), 0, 1.0f, 0, ""},
        {"SetThrottle", CValue(0.0f), 0, 0.0f, 0, ""},
        {"SetThrottle", CValue(1.01f), 0, 0.5f, kLogInfo, "Values must be between 0.0 and 1.0 inclusive."},
        {"SetThrottle", CValue(-0.01f), 0, 0.5f, kLogInfo, "Values must be between 0.0 and 1.0 inclusive."},
        {"SetThrottle", CValue("nan"), kCommandSyntaxError, 0.5f, kLogWarning, "is not a finite number"},
        {"SetThrottle", CValue("0.7x"), kCommandSyntaxError, 0.5f, kLogWarning, "is not a finite number"},
        {"SetMaxStick", CValue("0.25"), 0, 0.25f, 0, ""},
        {"SetMaxStick", CValue(2.0f), 0, 0.5f, kLogInfo, "Values must be between 0.0 and 1.0 inclusive."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.value.ToString());
        State().mThrottle = 0.5f;
        State().mThrottleMode = 0;
        State().mMaxStick = 0.5f;
        log.lines.clear();
        EXPECT_EQ(Call(c.method, {c.value}), c.result);
        const bool throttle = std::string(c.method) == "SetThrottle";
        EXPECT_FLOAT_EQ(throttle ? State().mThrottle : State().mMaxStick, c.expected);
        if (throttle) {
            EXPECT_EQ(State().mThrottleMode, c.level == 0 ? CBrainState::kThrottleValue : 0);
        }
        if (c.level != 0) {
            EXPECT_TRUE(log.Has(c.level, c.line));
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
    }
    EXPECT_EQ(Call("SetThrottle", {CValue(0.5f), CValue(0.5f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "This takes only one argument: a float (0.0 -> 1.0) describing throttle."));
    EXPECT_EQ(Call("SetMaxStick"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "This takes only one argument: a float (0.0 -> 1.0) describing maximum stick."));

    EXPECT_EQ(Call("MatchSpeed", {CValue(1.0f)}), 0);
    EXPECT_EQ(State().mThrottleMode, CBrainState::kThrottleMatchSpeed);
    EXPECT_TRUE(log.Has(kLogInfo, "MatchSpeed requires no arguments. Matching speed anyway."));
    EXPECT_EQ(Call("ThrottleIndependent"), 0);
    EXPECT_EQ(State().mThrottleMode, 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Throttle is now independent."));
}

TEST_F(BrainMethods, FiringRangeAndPersistenceReachTheSubBrains)
{
    StartBrain();
    auto* turret = MakeAIObject<CSubBrain>("turret", brain);
    ASSERT_NE(turret, nullptr);
    ASSERT_EQ(brain->AddSubBrain(turret), 0);

    EXPECT_EQ(Call("SetMaxFiringRange", {CValue(200.0f)}), 0);
    for (CBrain* each : {brain, static_cast<CBrain*>(turret)}) {
        EXPECT_FLOAT_EQ(each->GetBrainState().mFiringRange, 200.0f);
        EXPECT_FLOAT_EQ(each->GetBrainState().mFiringRangeSquared, 40000.0f);
    }
    EXPECT_EQ(Call("SetMaxFiringRange", {CValue(-1.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Specify the range in meters as a float: must be greater than or equal to zero."));
    EXPECT_TRUE(log.Has(kLogInfo, "Zero means that anyone is in range."));
    EXPECT_FLOAT_EQ(turret->GetBrainState().mFiringRange, 200.0f);

    EXPECT_EQ(Call("PersistTarget"), 0);
    EXPECT_EQ(turret->GetBrainState().mPersistTarget, 1);
    EXPECT_EQ(Call("PersistTarget", {CValue(false)}), 0);
    EXPECT_EQ(State().mPersistTarget, 0);
    EXPECT_EQ(turret->GetBrainState().mPersistTarget, 0);
    EXPECT_EQ(Call("PersistTarget", {CValue(true), CValue(true)}), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "Usage: shipai.persisttarget [<persist>]. Aborting."));
    EXPECT_EQ(State().mPersistTarget, 0);

    // The sub-brains answer the same methods under their own class.
    EXPECT_EQ(turret->InvokeMethod("SetThrottle", CValueList("0.25", ',')), 0);
    EXPECT_FLOAT_EQ(turret->GetBrainState().mThrottle, 0.25f);
    EXPECT_EQ(Call("NoSuchMethod"), kResultMethodNotFound);
}

TEST_F(BrainMethods, AttackAndGuardGoToTheirNodesWithATargetOnly)
{
    StartBrain();
    CCraft* foe = AddTargetable("foe", kAffiliationFriendly, CVector3(0, 800, 0));
    brain->PushLabeledState("");
    ASSERT_EQ(brain->GetStateStack().size(), 1u);

    EXPECT_EQ(Call("GuardTarget"), 0);
    EXPECT_TRUE(log.Has(kLogWarning,
                        "The AI has no current target; please call SetTarget (or GuardTarget with an argument)."));
    EXPECT_EQ(Current(), "shipai\\idle");

    EXPECT_EQ(Call("AttackTarget", {CValue("foe")}), 0);
    EXPECT_EQ(craft->GetTarget(), foe);
    EXPECT_EQ(Current(), "shipai\\combat\\fight");
    EXPECT_TRUE(brain->GetStateStack().empty());

    EXPECT_EQ(Call("GuardTarget"), 0);
    EXPECT_EQ(Current(), "shipai\\guard");

    EXPECT_EQ(Call("SetTarget", {CValue("nothing")}), 0);
    EXPECT_EQ(craft->GetTarget(), nullptr);
    EXPECT_EQ(Call("SetTargetingMethod", {CValue("nearestally")}), 0);
    EXPECT_EQ(State().mTargetingMethod, CBrainState::kTargetNearestAlly);
    // No ally anywhere: none can be found either.
    EXPECT_EQ(Call("AttackTarget"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Sorry, ship has no current target and can't find one."));
    EXPECT_EQ(Current(), "shipai\\guard");
    EXPECT_EQ(Call("AttackTarget", {CValue("foe"), CValue("foe")}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "AttackTarget has a maximum of one argument: the target to attack."));
}

TEST_F(BrainMethods, FormOnTargetSetsThePursuitsOffsetAndSwitchesToIt)
{
    StartBrain();
    AddTargetable("leader", kAffiliationHostile, CVector3(0, 100, 0));
    EXPECT_EQ(Call("FormOnTarget", {CValue("leader"), CValue(5.0f), CValue("-20"), CValue(3.0f)}), 0);
    EXPECT_EQ(Current(), "shipai\\formation");
    const CVector3 offset = Node<CPurePursuit>("formation")->GetOffset();
    EXPECT_FLOAT_EQ(offset.x, 5.0f);
    EXPECT_FLOAT_EQ(offset.y, -20.0f);
    EXPECT_FLOAT_EQ(offset.z, 3.0f);
    EXPECT_EQ(craft->GetTarget(), Find<CGameObject>("leader"));

    EXPECT_EQ(Call("FormOnTarget", {CValue("leader"), CValue(1.0f), CValue(2.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Call FormOnTarget with 4 arguments: target, offSetX, offSetY, offSetZ"));
    EXPECT_EQ(Call("FormOnTarget", {CValue("leader"), CValue("inf"), CValue(2.0f), CValue(3.0f)}),
              kCommandSyntaxError);
    EXPECT_FLOAT_EQ(Node<CPurePursuit>("formation")->GetOffset().x, 5.0f);
}

TEST_F(BrainMethods, MissingOrWrongNodesAreNamedAndNothingSwitches)
{
    StartBrain(R"(brain { thinkers [ donothing { name "idle" } donothing { name "formation" }
        donothing { name "followroute" } agent { name "patrolroute" thinkers [ donothing { name "x" } ] } ] })");
    const struct {
        const char* method;
        std::vector<CValue> args;
        int32_t result;
        const char* line;
    } cases[] = {
        {"FormOnTarget", {CValue("a"), CValue(1.0f), CValue(1.0f), CValue(1.0f)}, 0,
         "There is an error with the formation node in this AI."},
        {"SetWPRoute", {CValue("wp1")}, 0, "There is an error with the follow waypoint route node in this AI."},
        {"SetWPRoute", {}, 0, "You need to specify a list of waypoints: call shipai, SetWPRoute, <wp1>, ..., <wpn>."},
        {"FlyWPRoute", {CValue("wp1")}, 1, "There is an error with the follow waypoint route node in this AI."},
        {"PatrolWPRoute", {CValue("wp1")}, 1, "There is an error with the follow waypoint route node in this AI."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        log.lines.clear();
        CValueList args;
        for (const CValue& value : c.args) args.Add(value);
        EXPECT_EQ(brain->InvokeMethod(c.method, args), c.result);
        EXPECT_TRUE(log.Has(kLogInfo, c.line));
        EXPECT_EQ(Current(), "shipai\\idle");
    }
    // With the wrong route node the loop flag has nowhere to go either.
    log.lines.clear();
    EXPECT_EQ(Call("FlyWPLoop"), 0);
    EXPECT_EQ(Current(), "shipai\\followroute");
    EXPECT_TRUE(log.Has(kLogInfo, "There is an error with the follow waypoint route node in this AI."));
    EXPECT_EQ(Call("PatrolWPLoop"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "There is an error with the patrol waypoint route node in this AI."));

    brain = nullptr;
    db->DestroyObjectByName("shipai");
    StartBrain(kBareBrain);
    log.lines.clear();
    EXPECT_EQ(Call("FormOnTarget", {CValue("a"), CValue(1.0f), CValue(1.0f), CValue(1.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "There is no formation node in this AI."));
    EXPECT_EQ(Call("FlyWPRoute"), 1);
    EXPECT_TRUE(log.Has(kLogInfo, "There is no follow waypoint route node in this AI."));
    EXPECT_EQ(Current(), "shipai\\idle");
}

TEST_F(BrainMethods, RouteMethodsSetTheRouteItsEndFlagsAndSwitch)
{
    StartBrain();
    auto* route = Node<CFollowRoute>("followroute");
    auto* patrol = Node<CFollowRoute>("patrolroute\\followroute");
    ASSERT_NE(route, nullptr);
    ASSERT_NE(patrol, nullptr);
    const std::vector<CValue> wps = {CValue("wp1"), CValue("nothing"), CValue("wp2")};
    const struct {
        const char* method;
        bool patrolRoute;
        bool loopBefore;
        bool stopBefore;
        bool loop;
        bool stop;
        const char* current;
    } cases[] = {
        {"SetWPRoute", false, true, true, true, true, "shipai\\idle"},
        {"FlyWPRoute", false, true, true, false, false, "shipai\\followroute"},
        {"FlyWPLoop", false, false, true, true, false, "shipai\\followroute"},
        {"FlyWPRouteStop", false, true, false, false, true, "shipai\\followroute"},
        // The patrol keeps the route's stop-at-end flag; its loop clears it.
        {"PatrolWPRoute", true, true, true, false, true, "shipai\\patrolroute\\followroute"},
        {"PatrolWPLoop", true, false, true, true, false, "shipai\\patrolroute\\followroute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(Call("SetNode", {CValue("idle")}), 0);
        CFollowRoute* target = c.patrolRoute ? patrol : route;
        target->SetRoute({});
        target->SetLoop(c.loopBefore);
        target->SetStopAtEnd(c.stopBefore);
        brain->PushLabeledState("");
        CValueList args;
        for (const CValue& value : wps) args.Add(value);
        EXPECT_EQ(brain->InvokeMethod(c.method, args), 0);
        ASSERT_EQ(target->GetRoute().size(), 2u);
        EXPECT_EQ(target->GetRoute()[1]->GetName(), "wp2");
        EXPECT_EQ(target->GetLoop(), c.loop);
        EXPECT_EQ(target->GetStopAtEnd(), c.stop);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(brain->GetStateStack().empty(), std::string(c.method) != "SetWPRoute");
        while (!brain->GetStateStack().empty()) brain->DropNewestState();
    }
    // Without names the route node is resumed with its old route.
    ASSERT_EQ(Call("SetNode", {CValue("idle")}), 0);
    EXPECT_EQ(Call("FlyWPRoute"), 0);
    EXPECT_EQ(Current(), "shipai\\followroute");
    EXPECT_EQ(route->GetRoute().size(), 2u);
    Frame();
    EXPECT_EQ(route->GetCurrentWaypoint(), Find<CProceduralSphere>("wp1"));
}

TEST_F(BrainMethods, WaypointPlaneRouteRunsItsOwnThinkerWhichDropsADestroyedPlane)
{
    StartBrain();
    for (const char* name : {"gate1", "gate2"}) {
        CGOBCreateArgs args(name);
        ASSERT_NE(GetClassManager()->CreateObjectByName("CWaypointPlane", &args), nullptr);
    }
    EXPECT_EQ(Call("FlyWPPlaneRoute"), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "You must specify a list of waypoint planes."));
    EXPECT_EQ(Call("FlyWPPlaneRoute", {CValue("gate1"), CValue("gate2")}), 0);
    auto* planes = dynamic_cast<CFollowWPPlanes*>(brain->GetCurrentThinker());
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes, brain->GetScriptThinker("wpplane"));
    ASSERT_EQ(planes->GetRoute().size(), 2u);
    // The script thinker is never bound: it hears of the plane all the same.
    db->DestroyObjectByName("gate2");
    EXPECT_EQ(planes->GetRoute().size(), 1u);
    Frame();
}

TEST_F(BrainMethods, FlyInWaypointJoinsAndLeavesTheMetaBehaviours)
{
    StartBrain();
    EXPECT_EQ(Call("FlyInWaypoint"), 0);  // nothing to leave yet
    EXPECT_EQ(Call("FlyInWaypoint", {CValue("wp2"), CValue(2.5f)}), 0);
    auto* flyIn = Keyed<CFlyInWaypointMetabehavior>("flyinwp");
    ASSERT_NE(flyIn, nullptr);
    EXPECT_TRUE(Listed(flyIn));
    EXPECT_EQ(flyIn->GetWaypoint(), Find<CProceduralSphere>("wp2"));
    EXPECT_FLOAT_EQ(flyIn->GetLookAheadTime(), 2.5f);
    EXPECT_EQ(Call("FlyInWaypoint", {CValue("wp3")}), 0);
    EXPECT_EQ(brain->GetMetaBehaviors().size(), 1u);
    EXPECT_FLOAT_EQ(flyIn->GetLookAheadTime(), 2.5f);

    EXPECT_EQ(Call("FlyInWaypoint", {CValue("wp3"), CValue(1.0f), CValue(1.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "You must specify zero or one argument to FlyInWaypoint."));
    EXPECT_TRUE(log.Has(kLogWarning, "shipai.FlyInWP <wp> [<timetoavoid>]"));
    EXPECT_EQ(Call("FlyInWaypoint"), 0);
    EXPECT_FALSE(Listed(flyIn));
    EXPECT_EQ(Keyed<CFlyInWaypointMetabehavior>("flyinwp"), flyIn);
}

TEST_F(BrainMethods, AvoidWaypointListsGrowShrinkAndTakeATime)
{
    StartBrain();
    EXPECT_EQ(Call("RemoveAvoidWaypoint", {CValue("wp1")}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "No waypoints being avoided, so no worries!"));
    EXPECT_EQ(Call("SetAvoidWaypointTime", {CValue(2.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "You must have added waypoints at least once to call this method."));
    EXPECT_EQ(Call("AddAvoidWaypoint", {CValue("nothing")}), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "For some reason, those waypoints weren't added."));
    EXPECT_TRUE(brain->GetMetaBehaviors().empty());

    EXPECT_EQ(Call("AddAvoidWaypoint", {CValue("wp2"), CValue("wp1")}), 0);
    auto* avoid = Keyed<CWaypointAvoidMetaBehavior>("avoidwp");
    ASSERT_NE(avoid, nullptr);
    EXPECT_TRUE(Listed(avoid));
    EXPECT_EQ(avoid->GetSpheres().size(), 2u);
    EXPECT_EQ(Call("SetAvoidWaypointTime", {CValue(3.0f)}), 0);
    EXPECT_FLOAT_EQ(avoid->GetLookAheadTime(), 3.0f);
    EXPECT_EQ(Call("SetAvoidWaypointTime", {CValue(-1.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "The time specified must be non-negative."));
    EXPECT_FLOAT_EQ(avoid->GetLookAheadTime(), 3.0f);

    EXPECT_EQ(Call("RemoveAvoidWaypoint", {CValue("wp1")}), 0);
    EXPECT_TRUE(Listed(avoid));
    EXPECT_EQ(Call("RemoveAvoidWaypoint", {CValue("wp2")}), 0);
    EXPECT_FALSE(Listed(avoid));
    EXPECT_EQ(Call("AddAvoidWaypoint", {CValue("wp3")}), 0);
    EXPECT_EQ(Call("ClearAvoidWaypoints"), 0);
    EXPECT_TRUE(avoid->GetSpheres().empty());
    EXPECT_TRUE(Listed(avoid));
    for (const char* method : {"AddAvoidWaypoint", "RemoveAvoidWaypoint", "SetAvoidWaypointTime"}) {
        log.lines.clear();
        EXPECT_EQ(Call(method), 0);
        EXPECT_TRUE(log.Has(kLogWarning, "This function requires at least one argument")) << method;
    }
    Frame();
}

TEST_F(BrainMethods, CeilingIsSilentFloorLogsItsHeightAndBothGoWhenSwitchedOff)
{
    StartBrain();
    EXPECT_EQ(Call("AvoidFlightCeiling", {CValue(100.0f)}), 0);
    EXPECT_TRUE(log.lines.empty());
    auto* ceiling = Keyed<CAvoidZMetabehavior>("avoidceiling");
    ASSERT_NE(ceiling, nullptr);
    EXPECT_FALSE(ceiling->IsFloorMode());
    EXPECT_FLOAT_EQ(ceiling->GetHeight(), 100.0f);
    EXPECT_EQ(Call("AvoidFlightFloor", {CValue(-50.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Avoiding a flight floor at z = -50.000000."));
    auto* floor = Keyed<CAvoidZMetabehavior>("avoidfloor");
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->IsFloorMode());
    EXPECT_EQ(brain->GetMetaBehaviors().size(), 2u);
    Frame();

    EXPECT_EQ(Call("AvoidFlightCeiling"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "No longer avoiding a flight ceiling."));
    EXPECT_EQ(Keyed<CAvoidZMetabehavior>("avoidceiling"), nullptr);
    EXPECT_EQ(brain->GetMetaBehaviors().size(), 1u);
    EXPECT_EQ(Call("AvoidFlightFloor"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "No longer avoiding a flight floor."));
    EXPECT_TRUE(brain->GetMetaBehaviors().empty());
    EXPECT_EQ(Call("AvoidFlightFloor", {CValue("high")}), kCommandSyntaxError);
    EXPECT_EQ(Keyed<CAvoidZMetabehavior>("avoidfloor"), nullptr);
}

TEST_F(BrainMethods, FleeToPointTakesAPointOrAnActorsPosition)
{
    StartBrain();
    EXPECT_EQ(Call("FleeToPoint", {CValue(1.0f), CValue(2.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "You should specify a waypoint by name or a point in world coordinates."));
    EXPECT_EQ(Current(), "shipai\\idle");

    EXPECT_EQ(Call("FleeToPoint", {CValue(100.0f), CValue(2.0f), CValue(3.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Fleeing to (100.000000, 2.000000, 3.000000)."));
    auto* flee = dynamic_cast<CFleeThinker*>(brain->GetCurrentThinker());
    ASSERT_NE(flee, nullptr);
    Frame();
    EXPECT_GT(State().mDesiredPoint.x, 0.0f);

    EXPECT_EQ(Call("FleeToPoint", {CValue("wp3")}), 0);
    Frame();
    EXPECT_GT(State().mDesiredPoint.y, std::fabs(State().mDesiredPoint.x));
    EXPECT_EQ(brain->GetCurrentThinker(), flee);
    EXPECT_EQ(Call("FleeToPoint", {CValue("nowhere")}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Waypoint nowhere does not exist!"));
}

TEST_F(BrainMethods, LandingNeedsTheYawAndZController)
{
    StartBrain();
    EXPECT_EQ(Call("Land"), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "Landing not supported on this AI."));
    EXPECT_EQ(Current(), "shipai\\idle");
    EXPECT_EQ(Call("LandUsingMarker"), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "Usage is shipai.landusingmarker <marker> [,<altitude>]."));
}

TEST_F(BrainMethods, LandAndLandUsingMarkerRunTheLandingThinker)
{
    StartBrain(kNamedNodes, "CYawAndZAICtrl");
    EXPECT_EQ(Call("Land", {CValue(12.0f)}), 0);
    auto* land = dynamic_cast<CLandZThinker*>(brain->GetCurrentThinker());
    ASSERT_NE(land, nullptr);
    EXPECT_FLOAT_EQ(land->GetLandingAltitude(), 12.0f);
    EXPECT_EQ(land->GetMarkerNetID(), 0u);
    EXPECT_EQ(Call("SetNode", {CValue("idle")}), 0);
    EXPECT_EQ(Call("LandUsingMarker", {CValue("wp1"), CValue(3.0f)}), 0);
    EXPECT_EQ(brain->GetCurrentThinker(), land);
    EXPECT_FLOAT_EQ(land->GetLandingAltitude(), 3.0f);
    EXPECT_EQ(land->GetMarkerNetID(), Find<CGameObject>("wp1")->GetNetID());
    EXPECT_EQ(Call("LandUsingMarker", {CValue("wp1")}), 0);
    EXPECT_FLOAT_EQ(land->GetLandingAltitude(), 0.0f);
    Frame();
}

TEST_F(BrainMethods, SetNodeAnswersZeroEvenWhenTheSwitchFails)
{
    StartBrain();
    EXPECT_EQ(Call("SetNode", {CValue("guard")}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Transitioned to node guard"));
    EXPECT_EQ(Current(), "shipai\\guard");
    EXPECT_EQ(Call("SetNode", {CValue("nowhere")}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Unable to transition to node nowhere"));
    EXPECT_EQ(Call("SetNode"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Specify one argument: the new current node for the AI."));
}

TEST_F(BrainMethods, KeptMethodsChangeNothingAndPrintJoystickSwitches)
{
    StartBrain();
    const CBrainState before = State();
    EXPECT_EQ(Call("SetEmitter", {CValue("x")}), 0);
    EXPECT_TRUE(log.Has(kLogError, "Deprecated functionality."));
    EXPECT_EQ(Call("SetStubbornness", {CValue(-1.0f)}), 0);
    EXPECT_EQ(Call("SetStubbornness"), 0);
    EXPECT_EQ(log.Count(kLogInfo, "SetStubbornness requires a non-negative floating point argument."), 2u);
    log.lines.clear();
    EXPECT_EQ(Call("SetStubbornness", {CValue(4.0f)}), 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(State().mThrottle, before.mThrottle);
    EXPECT_EQ(State().mMaxStick, before.mMaxStick);

    EXPECT_EQ(Call("PrintJoystick"), 0);
    EXPECT_TRUE(brain->GetPrintJoystick());
    EXPECT_TRUE(log.Has(kLogInfo, "Joystick printing now on."));
    EXPECT_EQ(Call("PrintJoystick", {CValue("false")}), 0);
    EXPECT_FALSE(brain->GetPrintJoystick());
    EXPECT_TRUE(log.Has(kLogInfo, "Joystick printing now off."));
    EXPECT_EQ(Call("PrintJoystick", {CValue(true), CValue(true)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Specify at most one argument"));
    EXPECT_FALSE(brain->GetPrintJoystick());
}

TEST_F(BrainMethods, ToggleVisualizeHangsASphereOnTheCraftThatFollowsTheDesiredPoint)
{
    StartBrain();
    EXPECT_EQ(Call("ToggleVisualize", {CValue(1.0f)}), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "You probably didn't want to call this with arguments,"));
    EXPECT_TRUE(log.Has(kLogInfo, "Visualizing turned on."));
    auto* sphere = Find<CProceduralSphere>("ship\\aipoint");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(brain->GetVisualizer(), sphere);
    EXPECT_EQ(sphere->GetColour(), 0x80408040u);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 1.0f);

    const struct {
        const char* target;
        int axis;
    } cases[] = {{"wp3", 1}, {"east", 0}};
    AddCraft("east", kAffiliationNeutral, CVector3(500, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(Call("FleeToPoint", {CValue(c.target)}), 0);
        Frame();
        const float* at = sphere->GetNode()->GetLocalPosition();
        EXPECT_NEAR(std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]), 4.0f, 1e-3f);
        EXPECT_GT(at[c.axis], 3.0f);
    }

    EXPECT_EQ(Call("ToggleVisualize"), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "Visualizing turned off."));
    EXPECT_TRUE(sphere->IsHidden());
    EXPECT_EQ(Call("ToggleVisualize"), 0);
    EXPECT_FALSE(sphere->IsHidden());
    // The database may take the sphere away: the next toggle makes another.
    db->DestroyObjectByName("ship\\aipoint");
    Frame();
    EXPECT_EQ(Call("ToggleVisualize"), 0);
    EXPECT_EQ(Call("ToggleVisualize"), 0);
    EXPECT_NE(Find<CProceduralSphere>("ship\\aipoint"), nullptr);
}

TEST_F(BrainMethods, ToggleVisualizeWithoutTheSphereClassAnswersOne)
{
    StartBrain();
    CClassManager* classes = GetClassManager();
    CFactory* factory = classes->FindFactoryByName("cproceduralsphere");
    ASSERT_NE(factory, nullptr);
    classes->UnregisterFactory(CProceduralSphere::kClassID);
    EXPECT_EQ(Call("ToggleVisualize"), 1);
    classes->RegisterFactory(factory, "CProceduralSphere");
    EXPECT_TRUE(log.Has(kLogError, "Unrecognized compiled class \"cproceduralsphere\""));
    EXPECT_FALSE(brain->GetVisualize());
}

}  // namespace
