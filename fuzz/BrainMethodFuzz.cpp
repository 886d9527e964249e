// A brain's script methods as missions and consoles call them: a brain
// read from an AI file holding the named nodes the methods address
// ("combat" with an attack-other thinker, "guard", "formation",
// "followroute", "patrolroute") and the terrain meta-behaviours, flying a
// real craft (an air and water avoider) on the yaw-and-Z controller or
// the pitch-yaw model, among waypoints, waypoint planes, a marker, avoid
// boxes and a target. The input calls every method of the brain's table,
// "SetOther" of the attack-other thinker and unknown names, with argument
// lists of any length (texts, numbers, "nan", huge values, the objects'
// names), runs AI frames and destroys and remakes objects between them.
// Every call answers a code of the table (0, 1, 100, 101, 703 for an
// argument that is no finite number, 702 for the game object's own
// methods' argument count); while every number given is finite
// the desired point stays finite; nothing is left once the database is
// emptied, and no sanitizer reports.
//
// Input: a set-up byte (bit 0: the yaw-and-Z controller), then operations,
// each a kind byte followed by its arguments (see the switch below).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "ai/AIVrmlGenerator.h"
#include "ai/AIVrmlParseTree.h"
#include "ai/Brain.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/DispatchMethods.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "god/Actor.h"
#include "storage/FilterManager.h"
#include "storage/MemoryStore.h"
#include "support/AIManagerWorld.h"

namespace brainmethodfuzz {

namespace {

constexpr const char kBrainText[] = R"(brain { thinkers [
    donothing { name "idle" }
    agent { name "combat" thinkers [ attackother { name "other" } donothing { name "fight" } ] }
    donothing { name "guard" }
    purepursuit { name "formation" }
    followwproute { name "followroute" route [ "wp1" "wp2" ] }
    agent { name "patrolroute" thinkers [ followwproute { name "followroute" route [ "wp3" ] } ] }
  ]
  metaBehaviors [ terrainmetabehavior2 { altitude 50 } avoidterrainmetabehavior { } ]
  movers [ stickmover { } throttlemover { } ] })";

const char* const kMethods[] = {
    "SetUrgency",        "SetThrottle",         "MatchSpeed",          "ThrottleIndependent",  "SetMaxStick",
    "SetMaxFiringRange", "SetTarget",           "SetTargetingMethod",  "PersistTarget",        "AttackTarget",
    "GuardTarget",       "FormOnTarget",        "SetWPRoute",          "PatrolWPRoute",        "PatrolWPLoop",
    "FlyWPRoute",        "FlyWPLoop",           "FlyWPRouteStop",      "FlyWPPlaneRoute",      "FlyInWaypoint",
    "AddAvoidWaypoint",  "RemoveAvoidWaypoint", "ClearAvoidWaypoints", "SetAvoidWaypointTime", "AvoidFlightCeiling",
    "AvoidFlightFloor",  "SetStubbornness",     "FleeToPoint",         "SetEmitter",           "Land",
    "LandUsingMarker",   "SetNode",             "PrintJoystick",       "ToggleVisualize",      "NoSuchMethod",
    "settarget",         "AddProp",
};

// Objects the arguments name and the destructions pick: the route
// objects, the crafts, the visualiser, nodes of the brain, words and "".
const char* const kNames[] = {"wp1",          "wp2",
                              "wp3",          "gate1",
                              "gate2",        "marker",
                              "box1",         "box2",
                              "foe",          "ship",
                              "idle",         "guard",
                              "",             "ship\\aipoint",
                              "shipai\\combat\\other", "shipai\\followroute",
                              "shipai\\formation", "followroute",
                              "leisurely",    "nearestopponent"};

// What each kind of object is made as, by name (the rest are not remade).
struct SMade {
    const char* name;
    const char* className;
    CVector3 at;
};
const SMade kMade[] = {
    {"wp1", "CWaypoint", CVector3(0.0f, 300.0f, 100.0f)},    {"wp2", "CWaypoint", CVector3(300.0f, 300.0f, 120.0f)},
    {"wp3", "CWaypoint", CVector3(300.0f, 0.0f, 80.0f)},     {"gate1", "CWaypointPlane", CVector3(0.0f, 150.0f, 0.0f)},
    {"gate2", "CWaypointPlane", CVector3(0.0f, 0.0f, 200.0f)}, {"marker", "CWaypoint", CVector3(50.0f, 50.0f, 0.0f)},
    {"box1", "CAvoidBox", CVector3(0.0f, 120.0f, 100.0f)},   {"box2", "CAvoidBox", CVector3(150.0f, 300.0f, 110.0f)},
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "BrainMethodFuzz: %s\n", what);
    __builtin_trap();
}

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    bool finite = true;
    // An argument: a number as it comes, a number as text, "nan", a huge
    // value, an object's name or free text.
    CValue Argument()
    {
        switch (Byte() % 7) {
        case 0: {
            const float f = Float();
            if (!std::isfinite(f)) finite = false;
            return CValue(f);
        }
        case 1: return CValue(std::to_string(static_cast<int>(static_cast<int8_t>(Byte())) * 25));
        case 2: finite = false; return CValue("nan");
        case 3: return CValue("1e39");
        case 4: return CValue("-3e38");
        case 5: return CValue(Pick(kNames));
        default: return CValue(Text());
        }
    }
};

// The managers' world with its route objects; a refused craft ends the run.
struct SWorld : CAIManagerWorld {
    SWorld() : CAIManagerWorld(95) { controllers->Attach(); }
    ~SWorld()
    {
        controllers->DeactivateAll();
        controllers->Detach();
    }
    CCraft* Craft(const std::string& name, uint8_t affiliation, const CVector3& position)
    {
        CCraft* craft = CAIManagerWorld::Craft(name, affiliation, position);
        if (!craft) Fail("a craft was refused");
        return craft;
    }
    void Make(const SMade& made)
    {
        if (db->FindObjectByName(made.name)) return;
        CGOBCreateArgs args(made.name);
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName(made.className, &args));
        if (!actor) Fail("a route object was not made");
        actor->SetPosition(made.at);
        if (std::string(made.name) == "box1") {
            for (const char* face : {"avoidtop", "avoidleft"}) actor->SetProperty(face, CValue(false));
        }
    }
};

// The brain's table, unknown methods, a number refused, and the game
// object's own methods' wrong argument count.
bool IsTableCode(int32_t result)
{
    return result == 0 || result == 1 || result == 100 || result == kResultMethodNotFound || result == 702 ||
           result == 703;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)once;
    if (size > 4096) return 0;
    SReader in(data, size);
    {
        SWorld world;
        for (const SMade& made : kMade) world.Make(made);
        CCraft* craft = world.Craft("ship", kAffiliationHostile, CVector3(0.0f, 0.0f, 100.0f));
        craft->SetProperty("airavoider", CValue(true));
        craft->SetProperty("wateravoider", CValue(true));
        world.Craft("foe", kAffiliationFriendly, CVector3(100.0f, 500.0f, 100.0f));
        const bool yawAndZ = in.Byte() & 1;
        CGOBCreateArgs modelArgs("ship model");
        GetClassManager()->CreateObjectByName(yawAndZ ? "CYawAndZAICtrl" : "CFlightModelPYAICtrl", &modelArgs);

        CFilterManager filters;
        filters.AddRegisteredFilters();
        CAIVrmlGenerator generator;
        CAIVrmlParseTree tree;
        CMemoryStore store;
        if (store.Open() != 0 || store.Write(kBrainText, sizeof kBrainText - 1) != 0) Fail("no store");
        store.SeekToStart();
        if (generator.ReadResource(nullptr, &tree, store, nullptr, 0) != 0) Fail("the AI text was not read");
        filters.ProcessParseTreeWithContext(tree, "shipai", nullptr, true);
        auto* brain = dynamic_cast<CBrain*>(world.db->FindObjectByName("shipai"));
        if (!brain) Fail("no brain");
        const uint32_t brainID = brain->GetNetID();
        brain->SetCraft(craft);
        brain->SetFlightModel("ship model");
        if (world.task->RegisterBrain("shipai", true) != 0) Fail("the brain was not registered");

        for (int step = 0; step < 120 && !in.Done(); ++step) {
            // The brain, while the database holds it (a destruction may take
            // it, its craft or its nodes).
            brain = dynamic_cast<CBrain*>(world.db->FindObjectByNetID(brainID));
            switch (in.Byte() % 8) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const std::string method = in.PickOrText(kMethods);
                CValueList args;
                const uint8_t count = in.Byte() % 6;
                for (uint8_t i = 0; i < count; ++i) args.Add(in.Argument());
                if (!brain) break;
                const int32_t result = brain->InvokeMethod(method, args);
                if (!IsTableCode(result)) {
                    std::fprintf(stderr, "%s answered %d\n", method.c_str(), result);
                    Fail("a method answered a code outside its table");
                }
                break;
            }
            case 4: {
                CValueList args;
                const uint8_t count = in.Byte() % 3;
                for (uint8_t i = 0; i < count; ++i) args.Add(in.Argument());
                if (CGameObject* other = world.db->FindObjectByName("shipai\\combat\\other")) {
                    if (!IsTableCode(other->InvokeMethod("SetOther", args))) Fail("SetOther answered another code");
                }
                break;
            }
            case 5: {
                const uint8_t pick = in.Byte();
                const float ms = pick < 200 ? 16.0f + pick : pick < 230 ? 0.0f : 1.0e4f;
                world.clock.time += ms;
                world.task->Execute(ms, ms);
                brain = dynamic_cast<CBrain*>(world.db->FindObjectByNetID(brainID));
                if (brain && in.finite) {
                    const CVector3& point = brain->GetBrainState().mDesiredPoint;
                    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
                        Fail("the desired point is not finite");
                }
                break;
            }
            case 6: {
                const std::string name = in.Pick(kNames);
                if (!name.empty()) world.db->DestroyObjectByName(name);
                break;
            }
            default:
                world.Make(kMade[in.Byte() % std::size(kMade)]);
                break;
            }
        }

        if (!world.EmptiesDatabase()) Fail("objects were left in the database");
    }
    return 0;
}

}  // namespace brainmethodfuzz
