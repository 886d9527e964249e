// The wing's 65 script methods: membership, targeting through each
// member's targeter, the members' target filters, orders handed to each
// member's AI brain (plain, against another craft's target, and pushed so
// that CancelOrders can unwind them), the HUD's "guard me" node, and the
// spoken acknowledgement.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "core/KeptList.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/Wing.h"
#include "god/AbsGameObjectDB.h"
#include "script/ScriptEngine.h"

namespace {

constexpr const char* kOrderMarker = "cancel";
const std::string kDoItemCommand = "doitem";

CWing* AsWing(CImplementsDispatchMethods* object) { return dynamic_cast<CWing*>(object); }

// The craft of that name in the database; null for any other object.
CCraft* FindWingCraft(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    return object && object->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(object) : nullptr;
}

// Members a walk copies where it stands; a larger wing is copied to the heap.
constexpr size_t kMembersInPlace = 16;

// Calls the work on each member, in member order. The members are walked
// over a copy: an order may destroy or remove a member.
template <class Work>
void ForEachMember(CWing& wing, Work work)
{
    const std::set<CGameObject*>& members = wing.GetMembers();
    CGameObject* inPlace[kMembersInPlace];
    std::vector<CGameObject*> onHeap;
    CGameObject** copy = inPlace;
    if (members.size() > kMembersInPlace) {
        onHeap.resize(members.size());
        copy = onHeap.data();
    }
    const size_t count = static_cast<size_t>(std::copy(members.begin(), members.end(), copy) - copy);
    for (size_t i = 0; i < count; ++i)
        if (wing.IsMember(copy[i])) work(*static_cast<CCraft*>(copy[i]));
}

// Calls the work on each member's brain; members without one are skipped.
template <class Work>
void ForEachBrain(CWing& wing, Work work)
{
    CAITask* task = CWing::GetAITask();
    if (!task) return;
    ForEachMember(wing, [&](CCraft& craft) {
        if (CBrain* brain = task->FindBrain(craft.GetNetID())) work(*brain);
    });
}

// --- Membership ---

void WrongCraftArity(CWing& wing, const CValueList& args, const char* method)
{
    if (args.GetCount() != 1)
        LogInfo("Wrong number of arguments. Use \"call %s, %s, <craft>\".", wing.GetName().c_str(), method);
}

int32_t AddCraftMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    WrongCraftArity(*wing, args, "AddCraft");
    const std::string name = args.GetAt(0).ToString();
    CCraft* craft = FindWingCraft(name);
    if (craft && (!craft->GetParent() || wing->AllowsChildren()))
        wing->AddMember(craft);
    else
        LogInfo("Unable to add craft %s to the wing. Make sure it has no parent and is a CCraft.", name.c_str());
    return 0;
}

int32_t RemoveCraftMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    WrongCraftArity(*wing, args, "RemoveCraft");
    if (CCraft* craft = FindWingCraft(args.GetAt(0).ToString())) wing->RemoveMember(craft);
    return 0;
}

int32_t UpdatePropsMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    if (args.GetCount() != 2) {
        Log(kLogWarning, "Wrong number of arguments in call. Call %s.updateprops <prop>, <value>.",
            wing->GetName().c_str());
        return 0;
    }
    const std::string property = args.GetAt(0).ToString();
    ForEachMember(*wing, [&](CCraft& craft) {
        if (craft.SetProperty(property, args.GetAt(1)) != 0)
            Log(kLogWarning, "Unable to update property %s on craft %s.", property.c_str(), craft.GetName().c_str());
    });
    LogInfo("Property %s set on all craft in wing.", property.c_str());
    return 0;
}

int32_t NotEmptyMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CWing* wing = AsWing(object);
    return wing && wing->GetMemberCount() != 0 ? 0 : 1;
}

// --- Targeting ---

template <CGameObject* (CTargeter::*Step)()>
int32_t TargetStepMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CWing* wing = AsWing(object)) ForEachMember(*wing, [](CCraft& craft) { (craft.*Step)(); });
    return 0;
}

// The nearest and random kinds take 0.0: each targeter's own range.
template <CGameObject* (CTargeter::*Pick)(float)>
int32_t TargetPickMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CWing* wing = AsWing(object)) ForEachMember(*wing, [](CCraft& craft) { (craft.*Pick)(0.0f); });
    return 0;
}

template <const char* CraftMethod>
int32_t TargetFilterMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (CWing* wing = AsWing(object))
        ForEachMember(*wing, [&](CCraft& craft) { craft.InvokeMethod(CraftMethod, args); });
    return 0;
}

constexpr char kIncludeFilter[] = "setincludetargetfilter";
constexpr char kExcludeFilter[] = "setexcludetargetfilter";

// --- Brain orders ---

// The brain method of each row is called with the wing's arguments on each
// member's brain; then the row's line (none when null) is logged once.
struct SBrainOrder {
    const char* method;
    const char* brainMethod;
    uint8_t level;
    const char* line;
};

constexpr SBrainOrder kBrainOrders[] = {
    {"SetUrgency", "seturgency", kLogDebug, "Urgency set."},
    {"SetThrottle", "setthrottle", kLogDebug, "Throttle set."},
    {"SetMaxStick", "setmaxstick", kLogDebug, "Max stick set for wing."},
    {"SetTarget", "settarget", kLogDebug, "Targets set."},
    {"SetWPRoute", "setwproute", kLogDebug, "Waypoint routes set."},
    {"FlyWPRoute", "flywproute", kLogDebug, "Waypoint routes a-flying."},
    {"FlyWPLoop", "flywploop", kLogDebug, "Waypoint loops a-flying."},
    {"PatrolWPRoute", "patrolwproute", kLogDebug, "Waypoint routes a-flying."},
    {"PatrolWPLoop", "patrolwploop", kLogDebug, "Waypoint routes a-patrolling."},
    {"AttackTarget", "AttackTarget", kLogDebug, "Attacking target."},
    {"GuardTarget", "GuardTarget", kLogInfo, "Guarding target."},
    {"SetStubbornness", "SetStubbornness", kLogDebug, "Stubbornness set."},
    {"FleeToPoint", "FleeToPoint", kLogDebug, "Fleeing to point."},
    {"SetTargetingMethod", "SetTargetingMethod", kLogDebug, nullptr},
    {"PersistTarget", "PersistTarget", kLogDebug, nullptr},
    {"FlyInWaypoint", "FlyInWaypoint", kLogDebug, nullptr},
    {"AddAvoidWaypoint", "AddAvoidWaypoint", kLogDebug, "Added waypoints."},
    {"RemoveAvoidWaypoint", "RemoveAvoidWaypoint", kLogDebug, "Removed waypoints."},
    {"ClearAvoidWaypoints", "ClearAvoidWaypoints", kLogDebug, "Cleared avoided waypoints."},
    {"SetAvoidWaypointTime", "SetAvoidWaypointTime", kLogDebug, "Set time avoidance for waypoints."},
    {"AvoidFlightCeiling", "AvoidFlightCeiling", kLogDebug, nullptr},
    {"AvoidFlightFloor", "AvoidFlightFloor", kLogDebug, nullptr},
};
constexpr size_t kBrainOrderCount = sizeof(kBrainOrders) / sizeof(kBrainOrders[0]);

void LogBrainOrder(const SBrainOrder& order, const CValueList& args)
{
    const char* first = args.GetAt(0).TextInPlace().c_str();
    const std::string_view method = order.method;
    // The fixed lines go out through the log's kept line, not a string made
    // for each order.
    if (order.line)
        Log(order.level, "%s", order.line);
    else if (method == "SetTargetingMethod")
        LogDebug("Set target method as %s.", first);
    else if (method == "PersistTarget")
        LogDebug("%sersisting target.", args.GetAt(0).AsBool() ? "P" : "Not p");
    else if (method == "FlyInWaypoint")
        LogDebug("AIs are attempting to fly in waypoint %s.", first);
}

// With pushed, each brain first unwinds an earlier pushed order, then
// records its thinker and target under the marker.
void GiveBrainOrder(CWing& wing, const char* brainMethod, const CValueList& args, bool pushed)
{
    ForEachBrain(wing, [&](CBrain& brain) {
        if (pushed) {
            brain.PopToLabeledState(kOrderMarker);
            brain.PushLabeledState(kOrderMarker);
        }
        brain.InvokeMethod(brainMethod, args);
    });
}

template <size_t Row>
int32_t BrainOrderMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    static_assert(Row < kBrainOrderCount);
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    GiveBrainOrder(*wing, kBrainOrders[Row].brainMethod, args, false);
    LogBrainOrder(kBrainOrders[Row], args);
    return 0;
}

constexpr size_t kAttackRow = 9;
constexpr size_t kGuardRow = 10;
static_assert(kBrainOrders[kAttackRow].method[0] == 'A' && kBrainOrders[kGuardRow].method[0] == 'G');

template <size_t Row>
int32_t PushedOrderMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    GiveBrainOrder(*wing, kBrainOrders[Row].brainMethod, args, true);
    LogBrainOrder(kBrainOrders[Row], args);
    return 0;
}

// The Of forms: the named craft's current target, by name, to each brain.
template <size_t Row, bool Pushed>
int32_t TargetOfMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    if (args.GetCount() != 1) {
        LogString("This method takes a single argument.", kLogWarning);
        return 0;
    }
    const std::string name = args.GetAt(0).ToString();
    CCraft* craft = FindWingCraft(name);
    if (!craft) {
        Log(kLogWarning, "Unable to find %s in the GOD.", name.c_str());
        return 0;
    }
    CGameObject* target = craft->GetTarget();
    if (!target) return 0;
    CValueList targetArgs;
    targetArgs.SplitCommaList(target->GetFullName());
    const char* brainMethod = Row == kAttackRow ? "attacktarget" : "guardtarget";
    GiveBrainOrder(*wing, brainMethod, targetArgs, Pushed);
    LogString(kBrainOrders[Row].line, kBrainOrders[Row].level);
    return 0;
}

// The HUD's "guard me" order names a node of the members' brains
// ("guardplayer1" for the first player): each brain goes there as a pushed
// order, so that CancelOrders brings it back; a brain without the node says
// so and stays where it is.
int32_t SetCurrentNodeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    if (args.GetCount() != 1) {
        LogInfo("Wrong number of arguments. Use \"call %s, SetCurrentNode, <node>\".", wing->GetName().c_str());
        return 0;
    }
    GiveBrainOrder(*wing, "setnode", args, true);
    return 0;
}

int32_t CancelOrdersMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CWing* wing = AsWing(object);
    if (!wing) return 0;
    ForEachBrain(*wing, [](CBrain& brain) { brain.PopToLabeledState(kOrderMarker); });
    LogInfo("Canceling orders.");
    return 0;
}

// What an acknowledgement keeps from call to call: the property's key, a
// member's items and the catalog command's two values. A call made while
// another runs (from a line the first one runs) uses storage of its own.
struct SAcknowledgeStorage {
    std::string key;
    CValueList items;
    CValueList line;
};

constexpr size_t kAcknowledgeKeyRoom = 64;
constexpr size_t kAcknowledgeItemsRoom = 8;
constexpr size_t kAcknowledgeTextRoom = 64;

// Made with the program: a first acknowledgement in play makes neither, nor
// the C library's record of its destruction.
CNamedObjectCache<CRandom> gAcknowledgeRandom("Random");
CNamedObjectCache<CScriptEngine> gAcknowledgeScript("ScriptEngine");

CKeptObject<SAcknowledgeStorage>& KeptAcknowledgeStorage()
{
    thread_local CKeptObject<SAcknowledgeStorage> kept;
    return kept;
}

// Room for the usual key and items, made before play. The lists keep
// values of their own: the spares other lists leave may have less room.
void PrepareAcknowledgeStorage()
{
    SAcknowledgeStorage* storage = KeptAcknowledgeStorage().IfFree();
    if (!storage) return;
    storage->key.reserve(kAcknowledgeKeyRoom);
    storage->items.KeepValues(kAcknowledgeItemsRoom, kAcknowledgeTextRoom);
    storage->line.KeepValues(2, kAcknowledgeTextRoom);
}

// Each member with the named property speaks one of its items: the only
// one, or one drawn at random. The item and the member's name go to the
// catalog command as two values, so no text of the data can add arguments.
int32_t AcknowledgeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CWing* wing = AsWing(object);
    if (!wing || args.GetCount() == 0) return 0;
    CRandom* random = gAcknowledgeRandom.Get();
    CScriptEngine* script = gAcknowledgeScript.Get();
    CKeptObject<SAcknowledgeStorage>::CLoan loan(KeptAcknowledgeStorage());
    SAcknowledgeStorage* storage = &loan.Object();
    NormalizedKeyInto(args.GetAt(0).TextInPlace(), storage->key);
    ForEachMember(*wing, [&](CCraft& craft) {
        // The value is split at once, before any other property is read.
        const std::string& text = craft.GetNormalProperty(storage->key).TextInPlace();
        if (text.empty()) return;
        CValueList& items = storage->items;
        items.Split(text.c_str(), '|', 0, 0);
        if (items.GetCount() == 0) return;
        const uint32_t index = items.GetCount() < 2 || !random ? 0 : random->Next() % items.GetCount();
        if (!script) return;
        CValueList& line = storage->line;
        line.Clear();
        line.AddText(items.GetAt(index).TextInPlace());
        line.AddText(craft.GetFullName());
        std::string errorText;
        int32_t errorArgument = 0;
        script->ExecuteCommandLine(kDoItemCommand, line, errorText, errorArgument, nullptr);
    });
    return 0;
}

struct SWingMethod {
    const char* name;
    PFNDispatchMethod handler;
};

// The 65 methods, in the order they are registered and removed.
const SWingMethod kWingMethods[] = {
    {"AddCraft", &AddCraftMethod},
    {"RemoveCraft", &RemoveCraftMethod},
    {"UpdateProps", &UpdatePropsMethod},
    {"NotEmpty", &NotEmptyMethod},
    {"TargetNext", &TargetStepMethod<&CTargeter::TargetNext>},
    {"TargetNextFriendly", &TargetStepMethod<&CTargeter::TargetNextFriendly>},
    {"TargetNextHostile", &TargetStepMethod<&CTargeter::TargetNextHostile>},
    {"TargetNextNeutral", &TargetStepMethod<&CTargeter::TargetNextNeutral>},
    {"TargetNextUnknown", &TargetStepMethod<&CTargeter::TargetNextUnknown>},
    {"TargetNextOpponent", &TargetStepMethod<&CTargeter::TargetNextOpponent>},
    {"TargetNextAlly", &TargetStepMethod<&CTargeter::TargetNextAlly>},
    {"TargetPrev", &TargetStepMethod<&CTargeter::TargetPrev>},
    {"TargetPrevFriendly", &TargetStepMethod<&CTargeter::TargetPrevFriendly>},
    {"TargetPrevHostile", &TargetStepMethod<&CTargeter::TargetPrevHostile>},
    {"TargetPrevNeutral", &TargetStepMethod<&CTargeter::TargetPrevNeutral>},
    {"TargetPrevUnknown", &TargetStepMethod<&CTargeter::TargetPrevUnknown>},
    {"TargetPrevOpponent", &TargetStepMethod<&CTargeter::TargetPrevOpponent>},
    {"TargetPrevAlly", &TargetStepMethod<&CTargeter::TargetPrevAlly>},
    {"TargetNearestFriendly", &TargetPickMethod<&CTargeter::TargetNearFriendly>},
    {"TargetNearestHostile", &TargetPickMethod<&CTargeter::TargetNearHostile>},
    {"TargetNearestNeutral", &TargetPickMethod<&CTargeter::TargetNearNeutral>},
    {"TargetNearestUnknown", &TargetPickMethod<&CTargeter::TargetNearUnknown>},
    {"TargetNearestOpponent", &TargetPickMethod<&CTargeter::TargetNearOpponent>},
    {"TargetNearestAlly", &TargetPickMethod<&CTargeter::TargetNearAlly>},
    {"TargetNearestPlayer", &TargetPickMethod<&CTargeter::TargetNearPlayer>},
    {"TargetRandomFriendly", &TargetPickMethod<&CTargeter::TargetRandomFriendly>},
    {"TargetRandomHostile", &TargetPickMethod<&CTargeter::TargetRandomHostile>},
    {"TargetRandomNeutral", &TargetPickMethod<&CTargeter::TargetRandomNeutral>},
    {"TargetRandomUnknown", &TargetPickMethod<&CTargeter::TargetRandomUnknown>},
    {"TargetRandomOpponent", &TargetPickMethod<&CTargeter::TargetRandomOpponent>},
    {"TargetRandomAlly", &TargetPickMethod<&CTargeter::TargetRandomAlly>},
    {"TargetRandomPlayer", &TargetStepMethod<&CTargeter::TargetRandomPlayer>},
    {"SetIncludeTargetFilter", &TargetFilterMethod<kIncludeFilter>},
    {"SetExcludeTargetFilter", &TargetFilterMethod<kExcludeFilter>},
    {kBrainOrders[0].method, &BrainOrderMethod<0>},
    {kBrainOrders[1].method, &BrainOrderMethod<1>},
    {kBrainOrders[2].method, &BrainOrderMethod<2>},
    {kBrainOrders[3].method, &BrainOrderMethod<3>},
    {kBrainOrders[4].method, &BrainOrderMethod<4>},
    {kBrainOrders[5].method, &BrainOrderMethod<5>},
    {kBrainOrders[6].method, &BrainOrderMethod<6>},
    {kBrainOrders[7].method, &BrainOrderMethod<7>},
    {kBrainOrders[8].method, &BrainOrderMethod<8>},
    {kBrainOrders[9].method, &BrainOrderMethod<9>},
    {kBrainOrders[10].method, &BrainOrderMethod<10>},
    {kBrainOrders[11].method, &BrainOrderMethod<11>},
    {kBrainOrders[12].method, &BrainOrderMethod<12>},
    {kBrainOrders[13].method, &BrainOrderMethod<13>},
    {kBrainOrders[14].method, &BrainOrderMethod<14>},
    {kBrainOrders[15].method, &BrainOrderMethod<15>},
    {kBrainOrders[16].method, &BrainOrderMethod<16>},
    {kBrainOrders[17].method, &BrainOrderMethod<17>},
    {kBrainOrders[18].method, &BrainOrderMethod<18>},
    {kBrainOrders[19].method, &BrainOrderMethod<19>},
    {kBrainOrders[20].method, &BrainOrderMethod<20>},
    {kBrainOrders[21].method, &BrainOrderMethod<21>},
    {"AttackTargetOf", &TargetOfMethod<kAttackRow, false>},
    {"GuardTargetOf", &TargetOfMethod<kGuardRow, false>},
    {"AttackTargetPush", &PushedOrderMethod<kAttackRow>},
    {"GuardTargetPush", &PushedOrderMethod<kGuardRow>},
    {"AttackTargetOfPush", &TargetOfMethod<kAttackRow, true>},
    {"GuardTargetOfPush", &TargetOfMethod<kGuardRow, true>},
    {"SetCurrentNode", &SetCurrentNodeMethod},
    {"CancelOrders", &CancelOrdersMethod},
    {"Acknowledge", &AcknowledgeMethod},
};
static_assert(sizeof(kWingMethods) / sizeof(kWingMethods[0]) == 65);

}  // namespace

int32_t CWing::RegisterDispatchMethods()
{
    // A wing is made as its mission loads: the acknowledgements it will
    // speak in play find their storage ready.
    PrepareAcknowledgeStorage();
    for (const SWingMethod& method : kWingMethods) RegisterMethod(method.name, method.handler);
    return CActor::RegisterDispatchMethods();
}

int32_t CWing::UnregisterDispatchMethods()
{
    for (const SWingMethod& method : kWingMethods) UnregisterMethod(method.name);
    return CActor::UnregisterDispatchMethods();
}
