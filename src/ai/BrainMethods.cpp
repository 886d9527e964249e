// The brain's script methods: the orders missions, console scripts and the
// actor set-up give a brain through "Dispatch" (throttle, stick and
// targeting settings, a target to attack or guard, the named nodes of its
// AI file, routes, landing and fleeing through thinkers made on demand, and
// the keyed meta-behaviours that reshape its desired point). Sub-brains
// answer the same methods.
//
// Numbers are read whole: an argument that is not a finite number is
// refused with a line naming the method and the argument, answers 703 and
// changes nothing.
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ai/AISupport.h"
#include "ai/Brain.h"
#include "ai/AvoidZMetabehavior.h"
#include "ai/FleeThinker.h"
#include "ai/FlyInWaypointMetabehavior.h"
#include "ai/FollowRoute.h"
#include "ai/FollowWPPlanes.h"
#include "ai/LandZThinker.h"
#include "ai/PurePursuit.h"
#include "ai/SubBrain.h"
#include "ai/WaypointAvoidMetaBehavior.h"
#include "collision/ProceduralSphere.h"
#include "core/ClassManager.h"
#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/KeptList.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"

// Named within: the build may compile this file together with others.
namespace {
namespace brainmethods {

// Script-thinker keys and classes, meta-behaviour keys, node suffixes.
constexpr uint32_t kYawZControllerClassID = 21030;
constexpr const char* kFlyInKey = "flyinwp";
constexpr const char* kAvoidWaypointKey = "avoidwp";
constexpr const char* kCeilingKey = "avoidceiling";
constexpr const char* kFloorKey = "avoidfloor";
constexpr const char* kCombatNode = "\\combat";
constexpr const char* kGuardNode = "\\guard";
constexpr const char* kFormationNode = "\\formation";
constexpr const char* kRouteNode = "\\followroute";
constexpr const char* kPatrolNode = "\\patrolroute";
constexpr const char* kCancelLabel = "cancel";
constexpr const char* kVisualizerClass = "cproceduralsphere";
constexpr const char* kVisualizerName = "aipoint";
constexpr uint32_t kVisualizerColour = 0x80408040;

CBrain& BrainOf(CImplementsDispatchMethods* object) { return *static_cast<CBrain*>(object); }
CBrainState& StateOf(CBrain& brain) { return brain.GetBrainState(); }
const char* NameOf(CBrain& brain) { return brain.GetFullName().c_str(); }

CAbsGameObjectDB* Database() { return CAbsGameObjectDB::GetGOD(); }

CGameObject* FindObject(const std::string& name)
{
    CAbsGameObjectDB* database = Database();
    return database ? database->FindObjectByName(name) : nullptr;
}

// The argument as a finite number, else the refusal line (false).
bool ReadNumber(const CValueList& args, uint32_t index, const char* method, const char* argument, float& out)
{
    int32_t errorArgument = 0;
    return ReadCommandNumber(args, index, method, argument, ECommandNumber::kAny, out, errorArgument);
}

std::vector<std::string> Names(const CValueList& args, uint32_t first = 0)
{
    std::vector<std::string> names;
    for (uint32_t i = first; i < args.GetCount(); ++i) names.push_back(args.GetAt(i).ToString());
    return names;
}

// A named node of the brain: the object of that name when it is one of
// the agent's own thinkers.
CThinker* FindNode(CAgent& agent, const std::string& fullName) { return agent.FindThinker(fullName); }

// The brain's own brain state target, then the direct sub-brains that
// take their parent's target get the craft's and share it down.
void ShareTargetWithDirectSubBrains(CBrain& brain)
{
    CCraft* craft = StateOf(brain).mpCraft;
    CGameObject* target = craft ? craft->GetTarget() : nullptr;
    for (CSubBrain* subBrain : brain.GetSubBrains()) {
        if (!subBrain->AcceptsTargetFromParent()) continue;
        if (subBrain->GetBrainState().GetTarget() != target) subBrain->GetBrainState().SetTarget(target);
        subBrain->ShareTargetWithSubBrains();
    }
}

CDestructible* FindDestructible(const std::string& name) { return dynamic_cast<CDestructible*>(FindObject(name)); }

// Sends the brain to one of its own nodes, named by the brain's name and the
// node's: the name is built into storage kept from order to order (orders
// come in play), or its own while an order given from inside the move
// still reads the kept one.
CKeptObject<std::string>& KeptNodeName()
{
    thread_local CKeptObject<std::string> kept;
    return kept;
}
constexpr size_t kNodeNameRoom = 128;

int32_t GoToOwnNode(CBrain& brain, const char* node, CBrainState& state)
{
    CKeptObject<std::string>::CLoan loan(KeptNodeName());
    std::string& name = loan.Object();
    name.assign(brain.GetFullName());
    name.append(node);
    return brain.GoToThinker(name, &state, true);
}

// --- Throttle and stick ---

int32_t SetUrgency(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrainState& state = StateOf(BrainOf(object));
    if (args.GetCount() != 1) {
        LogInfo("Specify one argument: the new urgency rating (urgent, leisurely).");
        return 0;
    }
    std::string word = args.GetAt(0).ToString();
    NormalizeKey(word, 0);
    if (!word.empty() && word[0] == 'l') {
        state.mThrottle = 0.6f;
        LogInfo("AI urgency set to be \"leisurely\".");
    } else {
        state.mThrottle = 1.0f;
        LogInfo("AI urgency set to be \"urgent\".");
    }
    state.mThrottleMode = CBrainState::kThrottleValue;
    return 0;
}

// A value from 0.0 to 1.0 inclusive, else the range line. 703 for no
// number, 1 out of range, 0 with the value in out.
int32_t ReadUnitValue(const CValueList& args, const char* method, const char* argument, float& out)
{
    if (!ReadNumber(args, 0, method, argument, out)) return kCommandSyntaxError;
    if (out < 0.0f || out > 1.0f) {
        LogInfo("Values must be between 0.0 and 1.0 inclusive.");
        return 1;
    }
    return 0;
}

int32_t SetThrottle(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrainState& state = StateOf(BrainOf(object));
    if (args.GetCount() != 1) {
        LogInfo("This takes only one argument: a float (0.0 -> 1.0) describing throttle.");
        return 0;
    }
    float throttle = 0.0f;
    const int32_t read = ReadUnitValue(args, "SetThrottle", "throttle", throttle);
    if (read != 0) return read == kCommandSyntaxError ? read : 0;
    state.mThrottle = throttle;
    state.mThrottleMode = CBrainState::kThrottleValue;
    return 0;
}

int32_t MatchSpeed(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 0) LogInfo("MatchSpeed requires no arguments. Matching speed anyway.");
    StateOf(BrainOf(object)).mThrottleMode = CBrainState::kThrottleMatchSpeed;
    LogInfo("Matching speed...");
    return 0;
}

int32_t ThrottleIndependent(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 0) LogInfo("ThrottleIndependent requires no arguments. Setting throttle independent anyway.");
    StateOf(BrainOf(object)).mThrottleMode = 0;
    LogInfo("Throttle is now independent.");
    return 0;
}

int32_t SetMaxStick(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrainState& state = StateOf(BrainOf(object));
    if (args.GetCount() != 1) {
        LogInfo("This takes only one argument: a float (0.0 -> 1.0) describing maximum stick.");
        return 0;
    }
    float stick = 0.0f;
    const int32_t read = ReadUnitValue(args, "SetMaxStick", "maximum stick", stick);
    if (read != 0) return read == kCommandSyntaxError ? read : 0;
    state.mMaxStick = stick;
    return 0;
}

// --- Targeting ---

int32_t SetMaxFiringRange(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    float range = 0.0f;
    if (args.GetCount() == 1 && !ReadNumber(args, 0, "SetMaxFiringRange", "range", range)) return kCommandSyntaxError;
    if (args.GetCount() != 1 || range < 0.0f) {
        LogInfo("Specify the range in meters as a float: must be greater than or equal to zero.");
        LogInfo("Zero means that anyone is in range.");
        return 0;
    }
    auto apply = [range](CBrainState& state) {
        state.mFiringRange = range;
        state.mFiringRangeSquared = range * range;
    };
    apply(StateOf(brain));
    for (CSubBrain* subBrain : brain.GetSubBrains()) apply(subBrain->GetBrainState());
    return 0;
}

int32_t SetTarget(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() != 1) {
        LogInfo("Specify one argument: the new target");
        return 0;
    }
    StateOf(brain).SetTarget(FindDestructible(args.GetAt(0).TextInPlace()));
    ShareTargetWithDirectSubBrains(brain);
    return 0;
}

int32_t SetTargetingMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 1) {
        LogInfo("Specify one argument: the new targeting method for the AI.");
        return 0;
    }
    StateOf(BrainOf(object)).SetTargetingMethod(args.GetAt(0).ToString());
    return 0;
}

int32_t PersistTarget(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() >= 2) {
        Log(kLogWarning, "Usage: %s.persisttarget [<persist>]. Aborting.", NameOf(brain));
        return 0;
    }
    const uint8_t persist = args.GetCount() == 0 || args.GetAt(0).AsBool() ? 1 : 0;
    StateOf(brain).mPersistTarget = persist;
    for (CSubBrain* subBrain : brain.GetSubBrains()) subBrain->GetBrainState().mPersistTarget = persist;
    return 0;
}

int32_t AttackTarget(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    CBrainState& state = StateOf(brain);
    if (args.GetCount() >= 2) {
        LogInfo("AttackTarget has a maximum of one argument: the target to attack.");
        return 0;
    }
    if (args.GetCount() == 1) {
        state.SetTarget(FindDestructible(args.GetAt(0).TextInPlace()));
        ShareTargetWithDirectSubBrains(brain);
    }
    if (!state.GetTarget()) state.AcquireTarget();
    if (!state.GetTarget()) {
        LogInfo("Sorry, %s has no current target and can't find one.",
                state.mpCraft ? state.mpCraft->GetFullName().c_str() : NameOf(brain));
        return 0;
    }
    ShareTargetWithDirectSubBrains(brain);
    return GoToOwnNode(brain, kCombatNode, state);
}

int32_t GuardTarget(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    CBrainState& state = StateOf(brain);
    if (args.GetCount() >= 2) {
        LogInfo("GuardTarget has a maximum of one argument: the target to guard.");
        return 0;
    }
    if (args.GetCount() == 1) state.SetTarget(FindDestructible(args.GetAt(0).TextInPlace()));
    if (!state.GetTarget()) {
        Log(kLogWarning, "The AI has no current target; please call SetTarget (or GuardTarget with an argument).");
        return 0;
    }
    return GoToOwnNode(brain, kGuardNode, state);
}

int32_t FormOnTarget(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    CBrainState& state = StateOf(brain);
    if (args.GetCount() != 4) {
        LogInfo("Call FormOnTarget with 4 arguments: target, offSetX, offSetY, offSetZ");
        return 0;
    }
    const std::string nodeName = brain.GetFullName() + kFormationNode;
    CThinker* node = FindNode(brain, nodeName);
    if (!node) {
        LogInfo("There is no formation node in this AI.");
        return 0;
    }
    auto* pursuit = dynamic_cast<CPurePursuit*>(node);
    if (!pursuit) {
        LogInfo("There is an error with the formation node in this AI.");
        return 0;
    }
    CVector3 offset;
    if (!ReadNumber(args, 1, "FormOnTarget", "x offset", offset.x) ||
        !ReadNumber(args, 2, "FormOnTarget", "y offset", offset.y) ||
        !ReadNumber(args, 3, "FormOnTarget", "z offset", offset.z)) {
        return kCommandSyntaxError;
    }
    state.SetTarget(FindDestructible(args.GetAt(0).TextInPlace()));
    pursuit->SetOffset(offset);
    brain.ExitCurrentThinker(&state);
    if (!brain.HasLabeledState(kCancelLabel)) {
        while (!brain.GetStateStack().empty()) brain.DropNewestState();
    }
    brain.ExitCurrentThinker(&state);
    return brain.CAgent::SwitchToThinker(nodeName, &state);
}

// --- Waypoint routes ---

// The brain's route node, with the table's lines when it is missing or of
// another class.
CFollowRoute* RouteNode(CAgent& agent, const std::string& nodeName, const char* missing, const char* wrong)
{
    CThinker* node = FindNode(agent, nodeName);
    if (!node) {
        LogInfo("%s", missing);
        return nullptr;
    }
    auto* route = dynamic_cast<CFollowRoute*>(node);
    if (!route) LogInfo("%s", wrong);
    return route;
}

constexpr const char* kNoRouteNode = "There is no follow waypoint route node in this AI.";
constexpr const char* kBadRouteNode = "There is an error with the follow waypoint route node in this AI.";
constexpr const char* kBadPatrolRoute = "There is an error with the patrol waypoint route node in this AI.";

CFollowRoute* FollowRouteNode(CBrain& brain)
{
    return RouteNode(brain, brain.GetFullName() + kRouteNode, kNoRouteNode, kBadRouteNode);
}

// The patrol agent's own route; null (after the line) without one.
CFollowRoute* PatrolRoute(CBrain& brain, bool quiet)
{
    const std::string patrolName = brain.GetFullName() + kPatrolNode;
    auto* patrol = dynamic_cast<CAgent*>(FindNode(brain, patrolName));
    CFollowRoute* route = patrol ? dynamic_cast<CFollowRoute*>(FindNode(*patrol, patrolName + kRouteNode)) : nullptr;
    if (!route && !quiet) LogInfo("%s", patrol ? kBadRouteNode : kNoRouteNode);
    return route;
}

int32_t SetWPRoute(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() == 0) {
        LogInfo("You need to specify a list of waypoints: call %s, SetWPRoute, <wp1>, ..., <wpn>.", NameOf(brain));
        return 0;
    }
    if (CFollowRoute* route = FollowRouteNode(brain)) route->SetRoute(Names(args));
    return 0;
}

// Goes to the node without clearing the stack. A node that is not there leaves
// the brain as it is and answers 1, as the switch to it would.
int32_t ResumeNode(CBrain& brain, const std::string& nodeName)
{
    if (!FindNode(brain, nodeName)) return 1;
    return brain.GoToThinker(nodeName, &StateOf(brain), false);
}

void EmptyStateStack(CBrain& brain)
{
    while (!brain.GetStateStack().empty()) brain.DropNewestState();
}

int32_t PatrolWPRoute(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    const std::string patrolName = brain.GetFullName() + kPatrolNode;
    if (args.GetCount() != 0) {
        CFollowRoute* route = PatrolRoute(brain, false);
        if (!route) return 1;
        route->SetLoop(false);
        route->SetRoute(Names(args));
        EmptyStateStack(brain);
    } else if (!FindNode(brain, patrolName)) {
        LogInfo("%s", kNoRouteNode);
        return 1;
    }
    return ResumeNode(brain, patrolName);
}

int32_t PatrolWPLoop(CImplementsDispatchMethods* object, const CValueList& args)
{
    const int32_t result = PatrolWPRoute(object, args);
    if (result != 0) return result;
    CFollowRoute* route = PatrolRoute(BrainOf(object), true);
    if (!route) {
        LogInfo("%s", kBadPatrolRoute);
        return 0;
    }
    route->SetLoop(true);
    route->SetStopAtEnd(false);
    return 0;
}

int32_t FlyWPRoute(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    const std::string nodeName = brain.GetFullName() + kRouteNode;
    if (args.GetCount() != 0) {
        CFollowRoute* route = FollowRouteNode(brain);
        if (!route) return 1;
        route->SetLoop(false);
        route->SetStopAtEnd(false);
        route->SetRoute(Names(args));
        EmptyStateStack(brain);
    } else if (!FindNode(brain, nodeName)) {
        LogInfo("%s", kNoRouteNode);
        return 1;
    }
    return ResumeNode(brain, nodeName);
}

// "FlyWPRoute", then the route's two end flags.
int32_t FlyWPRouteWithEnd(CImplementsDispatchMethods* object, const CValueList& args, bool loop)
{
    const int32_t result = FlyWPRoute(object, args);
    if (result != 0) return result;
    CBrain& brain = BrainOf(object);
    auto* route = dynamic_cast<CFollowRoute*>(FindNode(brain, brain.GetFullName() + kRouteNode));
    if (!route) {
        LogInfo("%s", kBadRouteNode);
        return 0;
    }
    route->SetLoop(loop);
    route->SetStopAtEnd(!loop);
    return 0;
}

int32_t FlyWPLoop(CImplementsDispatchMethods* object, const CValueList& args)
{
    return FlyWPRouteWithEnd(object, args, true);
}

int32_t FlyWPRouteStop(CImplementsDispatchMethods* object, const CValueList& args)
{
    return FlyWPRouteWithEnd(object, args, false);
}

// --- Thinkers made on demand ---

int32_t FlyWPPlaneRoute(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() == 0) {
        Log(kLogWarning, "You must specify a list of waypoint planes.");
        return 0;
    }
    if (brain.GetOrCreateScriptThinker("wpplane", CFollowWPPlanes::kClassID, 0) == 100) {
        Log(kLogError, "Unable to create waypoint plane flying thinker. Sorry.");
        return 0;
    }
    auto* planes = dynamic_cast<CFollowWPPlanes*>(brain.GetScriptThinker("wpplane"));
    if (!planes) {
        Log(kLogWarning, "Unable to fly waypoint planes.");
        return 0;
    }
    planes->SetRoute(Names(args));
    return brain.SwitchToScriptThinker(planes);
}

int32_t FleeToPoint(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    const uint32_t count = args.GetCount();
    if (count != 1 && count != 3) {
        LogInfo("You should specify a waypoint by name or a point in world coordinates.");
        return 0;
    }
    CVector3 point;
    if (count == 3 && (!ReadNumber(args, 0, "FleeToPoint", "x", point.x) ||
                       !ReadNumber(args, 1, "FleeToPoint", "y", point.y) ||
                       !ReadNumber(args, 2, "FleeToPoint", "z", point.z))) {
        return kCommandSyntaxError;
    }
    if (brain.GetOrCreateScriptThinker("flee", CFleeThinker::kClassID, 0) == 100) {
        Log(kLogError, "Unable to create fleeing thinker. Sorry.");
        return 0;
    }
    auto* flee = dynamic_cast<CFleeThinker*>(brain.GetScriptThinker("flee"));
    if (!flee) {
        Log(kLogWarning, "Fleeing not supported on this AI.");
        return 0;
    }
    if (count == 3) {
        flee->SetFleePoint(point, true);
        LogInfo("Fleeing to (%f, %f, %f).", static_cast<double>(point.x), static_cast<double>(point.y),
                static_cast<double>(point.z));
    } else {
        const std::string name = args.GetAt(0).ToString();
        if (auto* actor = dynamic_cast<CActor*>(FindObject(name))) {
            flee->SetFleePoint(GetWorldPosition(actor), true);
        } else {
            LogInfo("Waypoint %s does not exist!", name.c_str());
        }
    }
    return brain.SwitchToScriptThinker(flee);
}

// "Land" and "LandUsingMarker": the landing thinker at the altitude over
// the marker (none for null), run.
int32_t LandAt(CBrain& brain, float altitude, CActor* marker)
{
    if (brain.GetOrCreateScriptThinker("land", CLandZThinker::kClassID, kYawZControllerClassID) == 100) {
        Log(kLogError, "Unable to create landing thinker. Sorry.");
        return 0;
    }
    auto* land = dynamic_cast<CLandZThinker*>(brain.GetScriptThinker("land"));
    if (!land) {
        Log(kLogWarning, "Landing not supported on this AI.");
        return 0;
    }
    land->SetLandingAltitude(altitude);
    land->SetMarker(marker);
    return brain.SwitchToScriptThinker(land);
}

int32_t Land(CImplementsDispatchMethods* object, const CValueList& args)
{
    float altitude = 0.0f;
    if (args.GetCount() == 1 && !ReadNumber(args, 0, "Land", "altitude", altitude)) return kCommandSyntaxError;
    return LandAt(BrainOf(object), altitude, nullptr);
}

int32_t LandUsingMarker(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    const uint32_t count = args.GetCount();
    if (count != 1 && count != 2) {
        Log(kLogWarning, "Usage is %s.landusingmarker <marker> [,<altitude>].", NameOf(brain));
        return 0;
    }
    float altitude = 0.0f;
    if (count == 2 && !ReadNumber(args, 1, "LandUsingMarker", "altitude", altitude)) return kCommandSyntaxError;
    return LandAt(brain, altitude, dynamic_cast<CActor*>(FindObject(args.GetAt(0).ToString())));
}

// --- Keyed meta-behaviours ---

// The keyed meta-behaviour of the class, made when missing; null only when
// the key holds another class.
template <class T>
T* FindOrMakeKeyed(std::map<std::string, CMetaBehavior*>& table, const char* key)
{
    CMetaBehavior*& held = table[key];
    if (!held) held = new T();
    return dynamic_cast<T*>(held);
}

template <class T>
T* FindKeyed(CBrain& brain, const char* key)
{
    std::map<std::string, CMetaBehavior*>* table = brain.GetMetaBehaviorTable();
    if (!table) return nullptr;
    const auto found = table->find(key);
    return found != table->end() ? dynamic_cast<T*>(found->second) : nullptr;
}

int32_t FlyInWaypoint(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    const uint32_t count = args.GetCount();
    if (count >= 3) {
        Log(kLogWarning, "You must specify zero or one argument to FlyInWaypoint.");
        Log(kLogWarning, "%s.FlyInWP <wp> [<timetoavoid>]", NameOf(brain));
        return 0;
    }
    if (count == 0) {
        if (auto* flyIn = FindKeyed<CFlyInWaypointMetabehavior>(brain, kFlyInKey)) brain.RemoveMetaBehavior(flyIn);
        return 0;
    }
    float lookAhead = 0.0f;
    if (count == 2 && !ReadNumber(args, 1, "FlyInWaypoint", "look-ahead time", lookAhead)) return kCommandSyntaxError;
    if (brain.EnsureMetaBehaviorTable() != 0) return 100;
    auto* flyIn = FindOrMakeKeyed<CFlyInWaypointMetabehavior>(*brain.GetMetaBehaviorTable(), kFlyInKey);
    if (!flyIn) return 0;
    flyIn->SetWaypoint(args.GetAt(0).ToString());
    if (count == 2) flyIn->SetLookAheadTime(lookAhead);
    brain.AddMetaBehavior(flyIn);
    return 0;
}

int32_t AddAvoidWaypoint(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() == 0) {
        Log(kLogWarning, "This function requires at least one argument: a list of waypoints to add.");
        return 0;
    }
    if (brain.EnsureMetaBehaviorTable() != 0) return 100;
    auto* avoid = FindOrMakeKeyed<CWaypointAvoidMetaBehavior>(*brain.GetMetaBehaviorTable(), kAvoidWaypointKey);
    if (!avoid) return 0;
    for (const std::string& name : Names(args)) avoid->AddWaypoint(name);
    if (!avoid->GetSpheres().empty()) {
        brain.AddMetaBehavior(avoid);
    } else {
        Log(kLogWarning, "For some reason, those waypoints weren't added.");
    }
    return 0;
}

int32_t RemoveAvoidWaypoint(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() == 0) {
        Log(kLogWarning, "This function requires at least one argument: a list of waypoints to remove.");
        return 0;
    }
    auto* avoid = FindKeyed<CWaypointAvoidMetaBehavior>(brain, kAvoidWaypointKey);
    if (!avoid) {
        LogInfo("No waypoints being avoided, so no worries!");
        return 0;
    }
    for (const std::string& name : Names(args)) avoid->RemoveWaypoint(name);
    if (avoid->GetSpheres().empty()) brain.RemoveMetaBehavior(avoid);
    return 0;
}

int32_t ClearAvoidWaypoints(CImplementsDispatchMethods* object, const CValueList&)
{
    if (auto* avoid = FindKeyed<CWaypointAvoidMetaBehavior>(BrainOf(object), kAvoidWaypointKey)) avoid->ClearWaypoints();
    return 0;
}

int32_t SetAvoidWaypointTime(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() == 0) {
        Log(kLogWarning, "This function requires at least one argument: a time (in seconds) for avoiding waypoints.");
        return 0;
    }
    float seconds = 0.0f;
    if (!ReadNumber(args, 0, "SetAvoidWaypointTime", "time", seconds)) return kCommandSyntaxError;
    if (seconds < 0.0f) {
        Log(kLogWarning, "The time specified must be non-negative.");
        return 0;
    }
    std::map<std::string, CMetaBehavior*>* table = brain.GetMetaBehaviorTable();
    if (!table || table->count(kAvoidWaypointKey) == 0) {
        Log(kLogWarning, "You must have added waypoints at least once to call this method.");
        return 0;
    }
    auto* avoid = dynamic_cast<CWaypointAvoidMetaBehavior*>(table->at(kAvoidWaypointKey));
    if (!avoid) {
        Log(kLogWarning, "Unable to find the behavior of which you speak, O Great One.");
        return 0;
    }
    avoid->SetLookAheadTime(seconds);
    return 0;
}

// "AvoidFlightCeiling" and "AvoidFlightFloor".
int32_t AvoidFlightLimit(CImplementsDispatchMethods* object, const CValueList& args, bool floor)
{
    CBrain& brain = BrainOf(object);
    const char* key = floor ? kFloorKey : kCeilingKey;
    const char* method = floor ? "AvoidFlightFloor" : "AvoidFlightCeiling";
    if (args.GetCount() == 0) {
        std::map<std::string, CMetaBehavior*>* table = brain.GetMetaBehaviorTable();
        if (table && table->count(key) != 0) {
            CMetaBehavior* limit = table->at(key);
            table->erase(key);
            brain.RemoveMetaBehavior(limit);
            delete limit;
        }
        LogInfo(floor ? "No longer avoiding a flight floor." : "No longer avoiding a flight ceiling.");
        return 0;
    }
    float height = 0.0f;
    if (!ReadNumber(args, 0, method, "height", height)) return kCommandSyntaxError;
    if (brain.EnsureMetaBehaviorTable() != 0) return 100;
    auto* limit = FindOrMakeKeyed<CAvoidZMetabehavior>(*brain.GetMetaBehaviorTable(), key);
    if (!limit) return 0;
    limit->SetHeight(height);
    limit->SetFloorMode(floor);
    brain.AddMetaBehavior(limit);
    if (floor) LogInfo("Avoiding a flight floor at z = %f.", static_cast<double>(height));
    return 0;
}

int32_t AvoidFlightCeiling(CImplementsDispatchMethods* object, const CValueList& args)
{
    return AvoidFlightLimit(object, args, false);
}

int32_t AvoidFlightFloor(CImplementsDispatchMethods* object, const CValueList& args)
{
    return AvoidFlightLimit(object, args, true);
}

// --- Kept for old scripts: they change nothing ---

int32_t SetStubbornness(CImplementsDispatchMethods*, const CValueList& args)
{
    float value = 0.0f;
    if (args.GetCount() != 0 && !ReadNumber(args, 0, "SetStubbornness", "value", value)) return kCommandSyntaxError;
    if (args.GetCount() == 0 || value < 0.0f) LogInfo("SetStubbornness requires a non-negative floating point argument.");
    return 0;
}

int32_t SetEmitter(CImplementsDispatchMethods*, const CValueList&)
{
    Log(kLogError, "Deprecated functionality.");
    return 0;
}

// --- Nodes and debugging ---

int32_t SetNode(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() != 1) {
        LogInfo("Specify one argument: the new current node for the AI.");
        return 0;
    }
    const std::string node = args.GetAt(0).ToString();
    if (brain.GoToThinker(brain.GetFullName() + "\\" + node, &StateOf(brain), false) == 0) {
        LogInfo("Transitioned to node %s", node.c_str());
    } else {
        LogInfo("Unable to transition to node %s", node.c_str());
    }
    return 0;
}

int32_t PrintJoystick(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() >= 2) {
        LogInfo("Specify at most one argument: whether or not to print joystick outputs (defaults to true).");
        return 0;
    }
    const bool print = args.GetCount() == 0 || args.GetAt(0).AsBool();
    brain.SetPrintJoystick(print);
    LogInfo("Joystick printing now %s.", print ? "on" : "off");
    return 0;
}

// The "aipoint" sphere under the craft; null (after the line) when no
// factory makes the class or the database refuses it.
CProceduralSphere* MakeVisualizer(CBrain& brain, int32_t& result)
{
    CClassManager* classes = GetClassManager();
    CAbsGameObjectDB* database = Database();
    if (!classes || !database || !classes->FindFactoryByName(kVisualizerClass)) {
        Log(kLogError, "Unrecognized compiled class \"%s\"", kVisualizerClass);
        result = 1;
        return nullptr;
    }
    CZOVObject* made = classes->CreateObjectByName(kVisualizerClass, nullptr);
    auto* sphere = dynamic_cast<CProceduralSphere*>(made);
    if (!sphere) {
        if (made) classes->DestroyObject(made);
        Log(kLogError, "Unrecognized compiled class \"%s\"", kVisualizerClass);
        result = 1;
        return nullptr;
    }
    sphere->SetColor(kVisualizerColour);
    sphere->SetProperty("radius", CValue(1.0f));
    sphere->RebuildMesh();
    sphere->SetName(kVisualizerName);
    if (database->AddObject(sphere, nullptr) != 0) {
        classes->DestroyObject(sphere);
        Log(kLogError, "Game object \"%s\" could not be added to the game database", kVisualizerName);
        result = 1;
        return nullptr;
    }
    if (CCraft* craft = StateOf(brain).mpCraft) {
        sphere->SetPosition(GetWorldPosition(craft));
        database->ReparentObject(sphere, craft);
    }
    return sphere;
}

int32_t ToggleVisualize(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBrain& brain = BrainOf(object);
    if (args.GetCount() != 0) {
        LogInfo("You probably didn't want to call this with arguments,");
        LogInfo("but I'll execute it anyway.");
    }
    if (brain.GetVisualize()) {
        LogInfo("Visualizing turned off.");
        if (CProceduralSphere* sphere = brain.GetVisualizer()) sphere->SetHidden(true);
        brain.SetVisualize(false);
        return 0;
    }
    LogInfo("Visualizing turned on.");
    CProceduralSphere* sphere = brain.GetVisualizer();
    if (!sphere) {
        int32_t result = 0;
        sphere = MakeVisualizer(brain, result);
        if (!sphere) return result;
        brain.SetVisualizer(sphere);
    } else {
        sphere->SetHidden(false);
    }
    brain.SetVisualize(true);
    return 0;
}

struct SBrainMethod {
    const char* name;
    PFNDispatchMethod handler;
};

// The table's order is the order of registration.
constexpr SBrainMethod kBrainMethods[] = {
    {"SetUrgency", &SetUrgency},
    {"SetThrottle", &SetThrottle},
    {"MatchSpeed", &MatchSpeed},
    {"ThrottleIndependent", &ThrottleIndependent},
    {"SetMaxStick", &SetMaxStick},
    {"SetMaxFiringRange", &SetMaxFiringRange},
    {"SetTarget", &SetTarget},
    {"SetTargetingMethod", &SetTargetingMethod},
    {"PersistTarget", &PersistTarget},
    {"AttackTarget", &AttackTarget},
    {"GuardTarget", &GuardTarget},
    {"FormOnTarget", &FormOnTarget},
    {"SetWPRoute", &SetWPRoute},
    {"PatrolWPRoute", &PatrolWPRoute},
    {"PatrolWPLoop", &PatrolWPLoop},
    {"FlyWPRoute", &FlyWPRoute},
    {"FlyWPLoop", &FlyWPLoop},
    {"FlyWPRouteStop", &FlyWPRouteStop},
    {"FlyWPPlaneRoute", &FlyWPPlaneRoute},
    {"FlyInWaypoint", &FlyInWaypoint},
    {"AddAvoidWaypoint", &AddAvoidWaypoint},
    {"RemoveAvoidWaypoint", &RemoveAvoidWaypoint},
    {"ClearAvoidWaypoints", &ClearAvoidWaypoints},
    {"SetAvoidWaypointTime", &SetAvoidWaypointTime},
    {"AvoidFlightCeiling", &AvoidFlightCeiling},
    {"AvoidFlightFloor", &AvoidFlightFloor},
    {"SetStubbornness", &SetStubbornness},
    {"FleeToPoint", &FleeToPoint},
    {"SetEmitter", &SetEmitter},
    {"Land", &Land},
    {"LandUsingMarker", &LandUsingMarker},
    {"SetNode", &SetNode},
    {"PrintJoystick", &PrintJoystick},
    {"ToggleVisualize", &ToggleVisualize},
};
static_assert(std::size(kBrainMethods) == 34);

}  // namespace brainmethods
}  // namespace

int32_t CBrain::RegisterDispatchMethods()
{
    // Brains are made as the mission loads; the orders of play build their
    // node names in this room.
    if (std::string* name = brainmethods::KeptNodeName().IfFree()) name->reserve(brainmethods::kNodeNameRoom);
    for (const brainmethods::SBrainMethod& method : brainmethods::kBrainMethods) RegisterMethod(method.name, method.handler);
    return CAgent::RegisterDispatchMethods();
}

int32_t CBrain::UnregisterDispatchMethods()
{
    for (const brainmethods::SBrainMethod& method : brainmethods::kBrainMethods) UnregisterMethod(method.name);
    return CAgent::UnregisterDispatchMethods();
}
