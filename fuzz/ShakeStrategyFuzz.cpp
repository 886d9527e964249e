// Shields and shakes take their settings from class files and scripts, and
// their lasers and shakes from the whole battle: strategy property lines
// (through the craft's "UpdateCollisionStrategyProperty" and straight to
// the strategies) with names and values from anywhere; lasers at any
// position and velocity, with or without an owner, deflected by the
// ricochet and the redirect strategy for a holder with or without a
// target; shake-controller properties and script methods with any
// arguments; shake events of any amplitude and duration; boosts and brakes
// with any shake properties, and frames of any length. Every call must
// return, no laser's or craft's velocity, position or rotation may become a
// number that is not finite unless the input put it there itself, nothing
// is left once the database is emptied, and no sanitizer reports.
//
// Input: operations, each a kind byte followed by its arguments. A value is
// a kind byte and 4 bytes, or a length byte and text; a vector is three
// floats.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionStrategy.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "god/ControllerTask.h"
#include "motion/FlightModel.h"
#include "motion/ShakeCtrl.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Laser.h"
#include "weapons/Weapon.h"

namespace shakestrategyfuzz {

namespace {

const char* const kStrategyKeys[] = {"stratcontinue", "stratnotify", "stratchangeowner", "track",
                                     "redirectatfriendly", "StratContinue", ""};
const char* const kStrategyClasses[] = {"CRicochetCollisionStrategy", "CRedirectCollisionStrategy"};
const char* const kShakeKeys[] = {"duration", "amplitude", "decreaseovertime", "enabled", "hidden"};
const char* const kShakeMethods[] = {"SetPlayerNum", "SetShakeAngle", "Activate"};
const char* const kMovementMethods[] = {"BeginBoost", "EndBoost", "BeginBrake", "EndBrake"};
const char* const kCraftShakeKeys[] = {
    "boostcamerashakeamplitude",     "boostcamerashakeduration",      "boostcontrollershakeamplitude",
    "boostcontrollershakeduration",  "brakecamerashakeamplitude",     "brakecamerashakeduration",
    "brakecontrollershakeamplitude", "brakecontrollershakeduration"};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 5) {
        case 0: return CValue(Text());
        case 1: return CValue(Byte() != 0);
        case 2: return CValue(Word());
        case 3: return CValue(Float());
        default: return CValue(std::string("nan"));
        }
    }
};

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteRotation(CSGNode* node)
{
    const CMatrix3& rows = *GetNodeWorldOrientation(node);
    for (int r = 0; r < 3; ++r)
        if (!IsFinite(rows.GetRow(r))) return false;
    return true;
}

bool IsFiniteActor(CActor& actor)
{
    CSGNode* node = actor.GetNode();
    return node && IsFinite(actor.GetVelocity()) && IsFinite(CVector3::FromArray(GetNodeWorldPosition(node))) &&
           IsFiniteRotation(node);
}

CCraft* MakeCraft(const char* name, uint8_t affiliation, const CVector3& position)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    craft->SetAffiliation(affiliation);
    craft->SetAutoTarget(true);
    craft->SetPosition(position);
    if (CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr) != 0) {
        GetClassManager()->DestroyObject(craft);
        return nullptr;
    }
    return craft;
}

template <class T>
T* Make(const char* className, const char* name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* task = new CCollisionTask();
    GetClassManager()->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    CRandom random(7);
    GetClassManager()->RegisterObject("Random", &random);
    CExplosionManager explosions;
    GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    CControllerManager controllers(nullptr);
    GetClassManager()->RegisterObject("CtrlMgr", &controllers);
    controllers.Attach();
    CControllerTask frameTask;
    controllers.AddSink(&frameTask);
    CTargetManager targets;
    GetClassManager()->RegisterObject("TargetMgr", &targets);
    db->AddLifecycleSink(CDestructible::kClassID, &targets);

    CCraft* craft = MakeCraft("craft", kAffiliationFriendly, CVector3(0, 0, 0));
    CCraft* other = MakeCraft("other", kAffiliationHostile, CVector3(0, 500, 0));
    auto* model = Make<CFlightModel>("CFlightModelPYCtrl", "craft model");
    CShakeCtrl* shakes[2] = {Make<CShakeCtrl>("CShakeCtrl", "_shake1"), Make<CShakeCtrl>("CShakeCtrl", "_shake2")};
    CCollisionStrategy* strategies[2] = {};
    for (int i = 0; i < 2; ++i)
        strategies[i] =
            dynamic_cast<CCollisionStrategy*>(GetClassManager()->CreateObjectByName(kStrategyClasses[i], nullptr));
    auto* laser = dynamic_cast<CLaser*>(GetClassManager()->CreateObject(CLaser::kClassID, nullptr));
    if (laser) laser->SetNode(new CWorldNode());

    if (craft && other && model && shakes[0] && shakes[1] && strategies[0] && strategies[1] && laser) {
        model->SetActor(craft);
        db->SetPlayer(craft, 0);
        db->SetPlayer(other, 1);
        for (CShakeCtrl* shake : shakes) frameTask.AddController(shake);
        CCollisionRecord holderRecord;
        CCollisionRecord laserRecord;
        laserRecord.Init(laser);
        for (int steps = 0; steps < 128 && !in.Done(); ++steps) {
            switch (in.Byte() % 8) {
            case 0: {
                // A strategy property line, straight or through the craft.
                const uint8_t which = in.Byte();
                const std::string key = in.PickOrText(kStrategyKeys);
                const CValue value = in.Value();
                if (which & 2) {
                    craft->SetProperty("collisionstrategy", CValue(kStrategyClasses[which & 1]));
                    CValueList args;
                    args.Add(CValue(key));
                    args.Add(value);
                    craft->InvokeMethod("UpdateCollisionStrategyProperty", args);
                } else {
                    strategies[which & 1]->ReadProperties(key, value);
                }
                break;
            }
            case 1: {
                // A laser deflected for a holder with or without a target.
                const uint8_t setup = in.Byte();
                CCraft* holder = setup & 1 ? other : craft;
                CCraft* opponent = holder == craft ? other : craft;
                laser->SetPosition(in.Vector());
                const CVector3 velocity = in.Vector();
                laser->SetVelocity(velocity);
                laser->SetOwner(setup & 2 ? opponent : setup & 4 ? holder : nullptr);
                if (setup & 8) holder->SetTarget(opponent);
                else holder->ReleaseTarget();
                if (setup & 16) opponent->SetVelocity(in.Vector());
                const bool laserWasFinite = IsFiniteActor(*laser);
                holderRecord.Init(holder);
                holderRecord.SetCollidee(&laserRecord);
                CCollisionEvent event;
                event.pRecord = &holderRecord;
                bool goOn = false;
                bool notify = false;
                strategies[(setup >> 5) & 1]->HandleCollision(holder, event, goOn, notify);
                holderRecord.SetCollidee(nullptr);
                // What the input made no number may stay so; the deflection
                // itself never writes one.
                if (!IsFiniteRotation(laser->GetNode())) __builtin_trap();
                const CVector3 now = laser->GetVelocity();
                if (laserWasFinite && !IsFinite(now)) __builtin_trap();
                if (!IsFinite(now) && std::memcmp(&now, &velocity, sizeof now) != 0) __builtin_trap();
                if (!IsFinite(opponent->GetVelocity())) opponent->SetVelocity(CVector3());
                break;
            }
            case 2: {
                CShakeCtrl* shake = shakes[in.Byte() & 1];
                const std::string key = in.PickOrText(kShakeKeys);
                shake->SetProperty(key, in.Value());
                break;
            }
            case 3: {
                CShakeCtrl* shake = shakes[in.Byte() & 1];
                const std::string method = in.PickOrText(kShakeMethods);
                CValueList args;
                for (uint8_t n = in.Byte() % 4; n > 0; --n) args.Add(in.Value());
                shake->InvokeMethod(method, args);
                break;
            }
            case 4: {
                const uint8_t pick = in.Byte();
                CShakeEvent event;
                event.pObject = pick % 3 == 0 ? static_cast<CActor*>(craft) : pick % 3 == 1 ? other : nullptr;
                event.fCameraAmplitude = in.Float();
                event.fCameraDuration = in.Float();
                event.fControllerAmplitude = in.Float();
                event.fControllerDuration = in.Float();
                event.ucControllerFlag = in.Byte() % 3;
                event.ucCameraFlag = in.Byte() % 3;
                explosions.SendShake(event);
                break;
            }
            case 5:
                frameTask.Execute(16.0f, in.Float());
                break;
            case 6:
                craft->InvokeMethod(in.PickOrText(kMovementMethods), CValueList());
                break;
            default:
                craft->SetProperty(in.PickOrText(kCraftShakeKeys), in.Value());
                break;
            }
            if (!IsFiniteActor(*craft) || !IsFiniteActor(*other)) __builtin_trap();
        }
    }

    frameTask.Clear();
    controllers.RemoveSink(&frameTask);
    controllers.Detach();
    for (CCollisionStrategy* strategy : strategies)
        if (strategy) GetClassManager()->DestroyObject(strategy);
    if (laser) ReleaseProjectile(laser);
    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    GetClassManager()->UnregisterObject("TargetMgr");
    GetClassManager()->UnregisterObject("CtrlMgr");
    GetClassManager()->UnregisterObject("ExplosionMgr");
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    FreeCollisionRecordPool();
    FreeProjectilePool();
    GetClassManager()->UnregisterObject("Random");
    return 0;
}

}  // namespace shakestrategyfuzz
