// Tractor beams, wings and the low-health manager take their settings from
// mission data and their orders from scripts: property writes of the beam's,
// the wing's and the crafts' low-health keys with numbers, texts holding
// "|", ":", "$" and commas, "nan" and huge values; wing methods called with
// any number of arguments; the wing moved and turned; crafts damaged,
// killed, destroyed and made again under their old names; beam frames of
// any length. Every call must return, no craft's position or rotation may
// become a number that is not finite, nothing is left once the database is
// emptied, and no sanitizer reports.
//
// Input: a set-up byte (bit 0: the scene has ground; bit 1: the beam's
// emitter hangs under a plain object instead of the beam), then
// operations, each a kind byte followed by its arguments. A value is a kind
// byte and its bytes; a text is a length byte and its characters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/LowHealthManager.h"
#include "craft/TractorBeam.h"
#include "craft/Wing.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "support/TestSimpleAIManager.h"
#include "weapons/Emitter.h"
#include "weapons/ExplosionManager.h"

namespace wingfuzz {

namespace {

constexpr int kCraftSlots = 4;

const char* const kCraftNames[] = {"alpha", "bravo", "charlie", "delta"};
const char* const kBeamKeys[] = {"range", "coneangle", "rotationspeed", "maxnumcaught", "tractorcraftin",
                                 "tractorinrate", "mintractorindistance", "catchallies", "catchplayeronly",
                                 "catchlargecraft", "rotationaxis", "maxrotation", "affiliation", "enabled"};
const char* const kWingKeys[] = {"members", "allowchildren", "affiliation", "hidden"};
const char* const kLowHealthKeys[] = {"lowhealthatperc", "randomeffectchance", "lowhealtheffects",
                                      "barrelrollnorepeat", "lowhealthsmoke", "smokechildren",
                                      "terraincollide", "attacktargetitems", "smallcraft", "affiliation"};
const char* const kTexts[] = {"alpha|bravo", "Charlie| delta |", "barrelroll:2|controlloss:2", "controlloss",
                              "nothing|barrelroll:1", "barrelroll:nan|controlloss:1e39", "a:-5|b:5", "CActor",
                              "CNoSuchSmoke", "CCraft", "\\nose|\\tail|", "$1, doitem x|y", "hello, there|$foo",
                              "nan", "1e38", "-3", "X", "Y", "y", "", "|", ":", "||:|"};
const char* const kMethods[] = {
    "AddCraft", "RemoveCraft", "UpdateProps", "NotEmpty", "TargetNext", "TargetPrevHostile",
    "TargetNearestFriendly", "TargetRandomPlayer", "TargetRandomAlly", "SetIncludeTargetFilter",
    "SetExcludeTargetFilter", "SetUrgency", "AttackTarget", "GuardTarget", "SetTargetingMethod", "PersistTarget",
    "FlyInWaypoint", "AvoidFlightFloor", "AttackTargetOf", "GuardTargetOf", "AttackTargetPush", "GuardTargetPush",
    "AttackTargetOfPush", "GuardTargetOfPush", "CancelOrders", "Acknowledge", "setcurrentnode"};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 6) {
        case 0: return CValue(Text());
        case 1: return CValue(Byte() != 0);
        case 2: return CValue(static_cast<int32_t>(Word()));
        case 3: return CValue(Float());
        default: return CValue(PickOrText(kTexts));
        }
    }
    // A coordinate within a few thousand units.
    float Coordinate() { return static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) * 0.25f; }
    CVector3 Place() { return CVector3(Coordinate(), Coordinate(), Coordinate()); }
};

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteCraft(CCraft& craft)
{
    CSGNode* node = craft.GetNode();
    if (!node || !IsFinite(CVector3::FromArray(GetNodeWorldPosition(node)))) return false;
    const CMatrix3& rows = *GetNodeWorldOrientation(node);
    for (int r = 0; r < 3; ++r)
        if (!IsFinite(rows.GetRow(r))) return false;
    return true;
}

CCraft* MakeCraft(const char* name, const CVector3& position)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    craft->SetPosition(position);
    if (CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr) != 0) {
        GetClassManager()->DestroyObject(craft);
        return nullptr;
    }
    return craft;
}

int32_t DoNothing(void*, CValueList&, std::string&, int32_t&) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};
    const uint8_t setup = in.Byte();

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CRandom random(11);
    GetClassManager()->RegisterObject("Random", &random);
    CCraftManager crafts;
    GetClassManager()->RegisterObject("CraftMgr", &crafts);
    db->AddLifecycleSink(CCraft::kClassID, &crafts);
    CTestSimpleAIManager simpleAIs;
    GetClassManager()->RegisterObject("SimpleAIMgr", &simpleAIs);
    auto explosions = std::make_unique<CExplosionManager>();
    GetClassManager()->RegisterObject("ExplosionMgr", explosions.get());
    CScene scene;
    scene.SetTerrainFlag((setup & 1) != 0);
    GetClassManager()->RegisterObject("Scene", &scene);
    auto script = std::make_unique<CScriptEngine>();
    GetClassManager()->RegisterObject("ScriptEngine", script.get());
    script->RegisterCommand("doitem", "", nullptr, &DoNothing);
    auto lowHealth = std::make_unique<CLowHealthManager>();

    CCraft* slots[kCraftSlots] = {};
    for (int i = 0; i < kCraftSlots; ++i) slots[i] = MakeCraft(kCraftNames[i], CVector3(float(i) * 5.0f, 20.0f, 0.0f));

    // The beam, its emitter under it or under a plain object of it; the
    // database takes the children with the beam.
    auto hang = [](CSGGameObject* parent, uint32_t classID, const char* name) -> CSGGameObject* {
        auto* child = dynamic_cast<CSGGameObject*>(GetClassManager()->CreateObject(classID, nullptr));
        if (!child) return nullptr;
        child->SetNode(new CWorldNode());
        child->SetName(name);
        parent->AddChild(child);
        parent->GetNode()->AddChild(child->GetNode());
        return child;
    };
    auto* beam = dynamic_cast<CTractorBeam*>(GetClassManager()->CreateObject(CTractorBeam::kClassID, nullptr));
    if (beam) {
        beam->SetNode(new CWorldNode());
        beam->SetName("beam");
        CSGGameObject* holder = (setup & 2) ? hang(beam, CSGGameObject::kClassID, "plain") : beam;
        if (holder) hang(holder, CEmitter::kClassID, "mouth");
        if (db->AddObject(beam, nullptr) != 0) {
            GetClassManager()->DestroyObject(beam);
            beam = nullptr;
        }
    }
    CGOBCreateArgs wingArgs("_wingmen");
    auto* wing = dynamic_cast<CWing*>(GetClassManager()->CreateObjectByName("CWing", &wingArgs));

    for (int steps = 0; steps < 160 && !in.Done() && wing; ++steps) {
        const uint8_t slot = in.Byte() % kCraftSlots;
        switch (in.Byte() % 10) {
        case 0:
            if (beam) beam->SetProperty(in.PickOrText(kBeamKeys), in.Value());
            break;
        case 1:
            wing->SetProperty(in.PickOrText(kWingKeys), in.Value());
            break;
        case 2:
            if (slots[slot]) slots[slot]->SetProperty(in.PickOrText(kLowHealthKeys), in.Value());
            break;
        case 3: {
            const std::string method = in.PickOrText(kMethods);
            CValueList args;
            for (uint8_t n = in.Byte() % 4; n > 0; --n) args.Add(in.Byte() & 1 ? in.Value() : CValue(kCraftNames[in.Byte() % kCraftSlots]));
            wing->InvokeMethod(method, args);
            break;
        }
        case 4:
            wing->SetPosition(in.Place());
            break;
        case 5: {
            CVector3 axis(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()));
            if (axis.Normalize() == 0.0f) axis = CVector3(0.0f, 0.0f, 1.0f);
            CMatrix3 rotation;
            CMatrix3::SetAxisAngle(rotation, axis, static_cast<float>(in.Byte()) * 0.05f);
            wing->SetRotation(rotation);
            break;
        }
        case 6:
            if (slots[slot]) {
                CDamageEvent event;
                event.pTarget = slots[slot];
                event.fHealthPercent = in.Float();
                slots[slot]->GetDamageEventSource().SendEvent(event);
            }
            break;
        case 7:
            if (slots[slot]) {
                CObjectKilledEvent event;
                event.mpKilled = slots[slot];
                explosions->GetKilledSource().SendEvent(event);
            }
            break;
        case 8:
            if (slots[slot]) {
                db->DestroyObjectByNetID(slots[slot]->GetNetID());
                slots[slot] = nullptr;
            } else {
                slots[slot] = MakeCraft(kCraftNames[slot], in.Place());
            }
            break;
        default:
            simpleAIs.Step(static_cast<float>(in.Byte()) * 2.0f);
            break;
        }
        for (CCraft* craft : slots)
            if (craft && !IsFiniteCraft(*craft)) __builtin_trap();
    }

    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    lowHealth.reset();
    CVoskarGOD::DeleteGOD();
    GetClassManager()->UnregisterObject("ScriptEngine");
    script.reset();
    GetClassManager()->UnregisterObject("Scene");
    GetClassManager()->UnregisterObject("ExplosionMgr");
    explosions.reset();
    GetClassManager()->UnregisterObject("SimpleAIMgr");
    GetClassManager()->UnregisterObject("CraftMgr");
    GetClassManager()->UnregisterObject("Random");
    return 0;
}

}  // namespace wingfuzz
