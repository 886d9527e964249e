// AI movers and transitions over a busy brain: the craft's weapon-mover
// properties ("aimaxfiringdistance", "coneweapon" + N and its family,
// "secondaryweapon" + N with its rules) come from the input as numbers,
// texts, lists of any length, "nan" and huge values; the brain holds every
// mover and condition class and flies a real craft on the AI pitch-yaw
// model beside a turret brain; then frames run with brain-state values from
// the input (desired and aim points, throttle mode and throttle, maximum
// stick, frame times including 0 and huge ones) and target moves, hits,
// kills and destructions. For finite inputs every joystick axis stays a
// finite number and the stick axes within the maximum stick; nothing is
// left once the database is emptied, and no sanitizer reports.
//
// Input: per property family a count byte (at most 4) and that many values
// (a kind byte, then 4 bytes of number or a text); then operations, each a
// kind byte followed by its arguments (see Step).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "ai/AISupport.h"
#include "ai/AISupport.h"
#include "ai/AITask.h"
#include "ai/BehindTargetTransition.h"
#include "ai/BombTrigger.h"
#include "ai/BoostMover.h"
#include "ai/Brain.h"
#include "ai/ConeBasedWeaponFirer.h"
#include "ai/HeightMover.h"
#include "ai/IsAirTarget.h"
#include "ai/OnDamagedCondition.h"
#include "ai/OnOpponentInRange.h"
#include "ai/OnSignalFlag.h"
#include "ai/OnTargetDestroyedCondition.h"
#include "ai/OnTargetTargetedCondition.h"
#include "ai/RandomTimeTransition.h"
#include "ai/RotorMover.h"
#include "ai/SecondaryTriggerMover.h"
#include "ai/StickMover.h"
#include "ai/TargetExistsCondition.h"
#include "ai/TargetIsPlayer.h"
#include "ai/TargetNotDestroyed.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/TurretMover.h"
#include "ai/VorboThrottleMover.h"
#include "ai/WeightedTransition.h"
#include "ai/WithinRangeCondition.h"
#include "ai/YawMover2D.h"
#include "ai/ZUpMover.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "support/AIManagerWorld.h"
#include "support/AITestObjects.h"
#include "support/FakeInputDevice.h"
#include "weapons/ExplosionManager.h"

namespace aimoverfuzz {

namespace {

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    bool finite = true;
    float Number()
    {
        const float f = Float();
        if (!std::isfinite(f)) finite = false;
        return f;
    }
    CVector3 Vector()
    {
        const float x = Number(), y = Number(), z = Number();
        return CVector3(x, y, z);
    }
    // A property value: a number, an unsigned number, a list of numbers of
    // any length, "nan", a huge number or a text.
    CValue Value()
    {
        switch (Byte() % 6) {
        case 0: return CValue(Float());
        case 1: return CValue(Word());
        case 2: {
            std::string list;
            const uint8_t count = Byte() % 6;
            for (uint8_t i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(Float());
            return CValue(list);
        }
        case 3: return CValue("nan");
        case 4: return CValue("1e39");
        default: return CValue(Text());
        }
    }
};

const char* const kFamilies[] = {"aimaxfiringdistance",
                                 "coneweapon",
                                 "weaponconeaxis",
                                 "weaponconemindistance",
                                 "weaponconemaxdistance",
                                 "weaponconeangle",
                                 "weaponconeoffset",
                                 "weaponconedistanceisoffsetrelative",
                                 "secondaryweapon",
                                 "secondaryweaponrules"};
const char* const kRules[] = {"ground", "air", "small", "large", "hitpoints:50", "continuous", "test", "lowhealth:20",
                              "bogus", "hitpoints:nan"};

// Says what broke, then stops the run as a fuzzer's crash.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "AIMoverFuzz: %s\n", what);
    __builtin_trap();
}

template <class T>
T* Lead(T* condition, CThinker* to)
{
    condition->SetTargetThinker(to->GetFullName());
    return condition;
}

// The managers' world; a refused craft ends the run.
struct SWorld : CAIManagerWorld {
    SWorld() : CAIManagerWorld(62) {}
    CCraft* Craft(const std::string& name, uint8_t affiliation, const CVector3& position)
    {
        CCraft* craft = CAIManagerWorld::Craft(name, affiliation, position);
        if (!craft) Fail("a craft was refused");
        return craft;
    }
};

void AddEveryMover(CBrain* brain)
{
    brain->AddMover(new CBoostMover());
    brain->AddMover(new CVorboThrottleMover());
    brain->AddMover(new CHeightMover());
    auto* rotor = new CRotorMover();
    rotor->SetRotorName("rotor");
    brain->AddMover(rotor);
    brain->AddMover(new CYawMover2D());
    brain->AddMover(new CStickMover());
    brain->AddMover(new CZUpMover());
    brain->AddMover(new CTriggerMover());
    brain->AddMover(new CBombTrigger());
    brain->AddMover(new CTurretMover());
    brain->AddMover(new CConeBasedWeaponFirer());
    brain->AddMover(new CSecondaryTriggerMover());
    brain->AddMover(new CThrottleMover());
}

// Every condition class, from the thinker to the other one.
void AddEveryCondition(CThinker* from, CThinker* to, CBrain* brain)
{
    from->AddExitTransition(Lead(new CBehindTargetTransition(), to));
    from->AddExitTransition(Lead(new CIsAirTarget(), to));
    from->AddExitTransition(Lead(new CIsGroundTarget(), to));
    from->AddExitTransition(Lead(new COnDamagedCondition(), to));
    auto* opponent = Lead(new COnOpponentInRange(), to);
    opponent->SetRangeSquared(1.0e4f);
    from->AddExitTransition(opponent);
    auto* targeting = Lead(new COnTargetingOpponentInRange(), to);
    targeting->SetRangeSquared(1.0e4f);
    from->AddExitTransition(targeting);
    from->AddExitTransition(Lead(new COnTargetDestroyedCondition(), to));
    from->AddExitTransition(Lead(new COnTargetTargetedCondition(), to));
    from->AddExitTransition(Lead(new CRandomTimeTransition(), to));
    from->AddChildTransition(Lead(new CTargetExistsCondition(), to));
    from->AddChildTransition(Lead(new CTargetNotDestroyed(), to));
    from->AddExitTransition(Lead(new CTargetIsPlayer(), to));
    from->AddExitTransition(Lead(new CWithinRangeCondition(), to));
    from->AddExitTransition(Lead(new CWithoutRangeCondition(), to));
    from->AddExitTransition(Lead(new CWithoutRangeTarget2Condition(), to));
    from->AddExitTransition(Lead(new COnSignalFlag(), to));
    auto* weighted = new CWeightedTransition();
    weighted->AddTarget(to->GetFullName(), 0.25f);
    weighted->AddTarget(from->GetFullName(), 0.25f);
    from->AddExitTransition(weighted);
    brain->AddTransition(Lead(new COnDamagedCondition(), to));
}

// The event keeps every axis until a mover writes it again, so an axis is
// held against the largest maximum stick of the frames that ran so far.
void CheckAxes(CBrain* brain, bool finite, float largestStick)
{
    if (!finite) return;
    const CAIJoystickEvent& stick = brain->GetJoystickEvent();
    const float limit = largestStick * 1.0001f + 1e-6f;
    for (float axis : {stick.GetX(), stick.GetY(), stick.GetAxis6()}) {
        if (std::isfinite(axis) && std::fabs(axis) <= limit) continue;
        std::fprintf(stderr, "%s: X %g Y %g Z %g T %g, maximum stick %g\n", brain->GetFullName().c_str(),
                     double(stick.GetX()), double(stick.GetY()), double(stick.GetAxis6()), double(stick.GetAxis3()),
                     double(brain->GetBrainState().mMaxStick));
        Fail("a stick axis left its range");
    }
    if (!std::isfinite(stick.GetAxis3())) Fail("the throttle is not a number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once =
        (SetLogEcho(0), EnlistAITestObjects(), EnlistProgramClasses(),
         RegisterStaticClasses(), true);
    (void)once;
    SReader in(data, size);
    SWorld world;

    CCraft* craft = world.Craft("ai", kAffiliationHostile, CVector3());
    for (const char* family : kFamilies) {
        const uint8_t count = in.Byte() % 5;
        for (uint8_t n = 0; n < count; ++n) {
            const std::string name = std::string(family) + (family == kFamilies[0] ? "" : std::to_string(n));
            CValue value = in.Value();
            if (family == std::string("secondaryweaponrules"))
                value = CValue(std::string(in.Pick(kRules)) + "|" + in.Pick(kRules));
            craft->SetProperty(name, value);
        }
    }
    CCraft* foe = world.Craft("foe", kAffiliationFriendly, CVector3(0.0f, 200.0f, 0.0f));
    CCraft* ally = world.Craft("ally", kAffiliationHostile, CVector3(50.0f, 200.0f, 0.0f));
    CCraft* gun = world.Craft("gun", kAffiliationHostile, CVector3(0.0f, 0.0f, 10.0f));
    world.db->SetPlayer(foe, 0);
    craft->SetTarget(foe);
    gun->SetTarget(foe);

    CBrain* brain = world.Brain(craft, "CFlightModelPYAICtrl");
    auto* a = MakeAIObject<CTestThinker>("a", brain);
    auto* b = MakeAIObject<CTestThinker>("b", brain);
    brain->AddThinker(a);
    brain->AddThinker(b);
    AddEveryCondition(a, b, brain);
    AddEveryCondition(b, a, brain);
    AddEveryMover(brain);
    CBrain* turret = world.Brain(gun, "CTurretAICtrl");
    turret->AddMover(new CTurretMover());
    world.task->RegisterBrain(brain->GetFullName(), true);
    world.task->RegisterBrain(turret->GetFullName(), true);

    CBrainState& state = brain->GetBrainState();
    CDestructible* watched = foe;
    float largestStick = std::fabs(state.mMaxStick);
    for (int step = 0; step < 200 && !in.Done(); ++step) {
        switch (in.Byte() % 11) {
        case 0: state.mDesiredPoint = in.Vector(); break;
        case 1:
            state.mAimPoint = in.Vector();
            turret->GetBrainState().mAimPoint = state.mAimPoint;
            break;
        case 2:
            state.mThrottleMode = in.Byte() % 4;
            state.mThrottle = in.Number();
            break;
        case 3: state.mMaxStick = in.Number(); break;
        case 4: {
            const float ms = in.Number();
            if (ms > 0.0f) largestStick = std::max(largestStick, std::fabs(state.mMaxStick));
            world.clock.time += std::isfinite(ms) && ms > 0.0f ? ms : 0.0f;
            world.task->Execute(ms, ms);
            CheckAxes(brain, in.finite, largestStick);
            CheckAxes(turret, in.finite, 1.0f);
            break;
        }
        case 5:
            if (watched) watched->SetPosition(in.Vector());
            break;
        case 6: craft->TakeDamage(CVector3(), kDamageDirect, watched, nullptr, CVector3(), in.Number()); break;
        case 7:
            if (watched) {
                CDamageEvent kill;
                kill.pTarget = watched;
                world.explosions->HandleDamageEvent(kill);
            }
            break;
        case 8:
            if (watched) {
                world.db->DestroyObjectByNetID(watched->GetNetID());
                watched = nullptr;
                foe = nullptr;
            }
            break;
        case 9: {
            const uint8_t pick = in.Byte() % 3;
            CGameObject* next = pick == 0 ? static_cast<CGameObject*>(foe) : pick == 1 ? ally : nullptr;
            brain->GetBrainState().SetTarget(next);
            watched = GetCurrentTarget(craft);
            break;
        }
        default: {
            const uint8_t flags = in.Byte();
            state.mAttackRun = flags & 1;
            state.mBoostRequest = (flags >> 1) & 1;
            state.mSignalFlag = (flags >> 2) & 1;
            break;
        }
        }
    }

    if (!world.EmptiesDatabase()) Fail("objects were left in the database");
    return 0;
}

}  // namespace aimoverfuzz
