// Weapon data comes from class files and mission data: whatever the details'
// variables hold (any key of the weapon's table, a value of any type) and
// whatever property overrides a builder hands on, firing, held fire,
// volleys and frames at any times must return, launch no more shots in one
// update than are due, and raise no sanitizer report.
//
// Input: a count byte, then that many variables (key byte, value); a count
// byte, then that many overrides (key byte, value); then operations (kind
// byte, time step as a 16-bit number of tenths of milliseconds or a raw
// float). A value is a kind byte and 4 bytes, or for text a length byte and
// the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzReader.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "game/VoskarGOD.h"
#include "support/FakeInputDevice.h"
#include "support/WeaponTestObjects.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace weaponfuzz {

namespace {

const char* const kKeys[] = {"lodmultiplier", "maxammo", "startammo", "pershotammo", "maxfirerate",
                             "continuousfirerate", "fireitem", "noammoitem", "repeatingfireitems", "useslock",
                             "requireslock", "lockrange", "lockangle", "lockfriendly", "recharges", "rechargetime",
                             "rechargeamount", "poweruptime", "powerupammo", "nosoundpan", "randrotx", "randrotz",
                             "volleyfirerate", "volleysize", "firedelaytime", "acquirelockduration",
                             "loselockduration"};
const char* const kOverrideKeys[] = {"damage", "mindamage", "maxdamage", "damageondirecthit", "damageatepicenter",
                                     "lifespan", "damagetoally", "shouldaddtogod", "haswidth", "widthmultiplier"};

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    CValue Value()
    {
        switch (Byte() % 5) {
        case 0: {
            const uint8_t length = Byte();
            std::string text;
            for (uint8_t i = 0; i < length && !Done(); ++i) text.push_back(static_cast<char>(Byte()));
            return CValue(text);
        }
        case 1:
            return CValue(Byte() != 0);
        case 2:
            return CValue(Word());
        case 3:
            return CValue(Float());
        default:
            return CValue(static_cast<int32_t>(Word()));
        }
    }
};

// The most shots one update may launch: the held-fire shots due since the
// last one (twice over: a float step may round down to two thirds of the
// interval), a volley's shots, and one.
double DueBound(const CWeapon& weapon, float now)
{
    double bound = 1.0 + weapon.GetVolleySize();
    const float interval = weapon.GetContinuousFireInterval();
    if (weapon.IsTriggerHeld() && std::isfinite(interval) && interval > 0.0f && now >= weapon.GetLastFireTime())
        bound += 2.0 * (std::floor((static_cast<double>(now) - weapon.GetLastFireTime()) / interval) + 1.0);
    return bound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready =
        (SetLogEcho(0), EnlistWeaponTestObjects(), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* task = new CCollisionTask();
    GetClassManager()->RegisterObject("CollisionTask", task);
    db->AddLifecycleSink(CActor::kClassID, task);
    CFakeGameClock clock;
    GetClassManager()->RegisterObject("GameClock", &clock);
    CRandom random(99);
    GetClassManager()->RegisterObject("Random", &random);
    auto* controller = new CProjectileCtrl();
    GetClassManager()->RegisterObject("ProjectileCtrl", controller);
    // Dropped shots cost nothing, so an interval of a few microseconds
    // cannot make one frame create millions of projectiles.
    SetMaxProjectiles(64);

    CGOBCreateArgs args("host");
    auto* host = dynamic_cast<CTestWeaponsHost*>(GetClassManager()->CreateObject(CTestWeaponsHost::kClassID, &args));
    CEmitter* emitter = host ? host->AddEmitter("muzzle") : nullptr;
    if (host && emitter) {
        WeaponDetailsBuilder details;
        for (uint8_t n = in.Byte() % 16; n > 0; --n) {
            const char* key = kKeys[in.Byte() % (sizeof kKeys / sizeof kKeys[0])];
            details.Set(key, in.Value());
        }
        CWeapon* weapon = AllocatePooledWeapon();
        weapon->SetHost(host);
        weapon->SetEmitter(emitter);
        weapon->SetProjectileClassID(CTestProjectile::kClassID);
        weapon->SetProjectileModel("bolt.pmdl");
        weapon->ReadProperties(details.Details());
        for (uint8_t n = in.Byte() % 8; n > 0; --n) {
            const char* key = kOverrideKeys[in.Byte() % (sizeof kOverrideKeys / sizeof kOverrideKeys[0])];
            weapon->SetProperty(key, in.Value());
        }
        CWeaponsGroup* group = AllocatePooledWeaponsGroup();
        group->AddWeapon(weapon);
        host->AddWeaponGroup(group);

        float now = 0.0f;
        for (int steps = 0; steps < 256 && !in.Done(); ++steps) {
            const uint8_t kind = in.Byte();
            if (kind & 0x80) {
                const uint32_t bits = in.Word();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                now = f;
            } else {
                now += static_cast<float>(in.Byte() | (in.Byte() << 8)) * 0.1f;
            }
            clock.time = now;
            switch (kind % 8) {
            case 0:
                weapon->Fire(now);
                break;
            case 1:
                weapon->EndFire(now);
                break;
            case 2:
                group->Fire(CWeaponsGroup::kFireAll);
                break;
            case 3: {
                const double bound = DueBound(*weapon, now);
                const uint32_t before = controller->GetProjectileCount();
                if (weapon->IsFireUnderway()) weapon->Update(now);
                if (controller->GetProjectileCount() > before + bound) __builtin_trap();
                break;
            }
            case 4:
                controller->Update(16.0f, std::isfinite(now) ? 16.0f : 0.0f);
                break;
            case 5:
                weapon->Recharge((kind & 0x40) != 0, 0.5f);
                break;
            case 6:
                weapon->SetLockState(static_cast<uint8_t>(1 + (kind >> 3) % 4));
                break;
            default:
                weapon->UpdateLock(now);
                break;
            }
        }
    }

    GetClassManager()->UnregisterObject("ProjectileCtrl");
    delete controller;
    FreeProjectilePool();
    SetMaxProjectiles(0);
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    FreeWeaponsGroupPool();
    FreeWeaponPool();
    FreeCollisionRecordPool();
    GetClassManager()->UnregisterObject("Random");
    GetClassManager()->UnregisterObject("GameClock");
    return 0;
}

}  // namespace weaponfuzz
