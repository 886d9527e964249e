// The turret's script methods: the weapon methods it shares with the craft
// (its secondary fire does nothing), then the shared targeting table
// without the player choices, each followed by the chain's target sync.
#include <cstdint>

#include "craft/TargetingMethods.h"
#include "craft/Turret.h"
#include "craft/WeaponMethods.h"

namespace {

// A turret has no secondary weapons.
int32_t TurretSecondaryFire(CImplementsDispatchMethods*, const CValueList&) { return 0; }

struct STurretMethod {
    const char* name;
    PFNDispatchMethod handler;
};

// The turret's own methods, in the order they are registered and removed.
const STurretMethod kTurretMethods[] = {
    {"BeginSecondaryFire", &TurretSecondaryFire},
    {"EndSecondaryFire", &TurretSecondaryFire},
    {"SelectWeapon", &SelectWeaponMethod},
    {"SelectNextWeapon", &SelectNextWeaponMethod},
    {"SelectPrevWeapon", &SelectPrevWeaponMethod},
    {"FireWeapon", &FireWeaponMethod},
    {"BeginFireWeapon", &BeginFireWeaponMethod},
    {"EndFireWeapon", &EndFireWeaponMethod},
    {"SetAngularVelocity", &SetAngularVelocityMethod},
    {"RechargeWeapons", &RechargeWeaponsMethod},
};

// A turret hands every new target down its chain and answers 0, whatever
// the operation said.
struct STurretTargetingHooks {
    using Owner = CTurret;
    static constexpr bool kChoosesPlayers = false;
    static int32_t Finish(Owner& turret, int32_t)
    {
        turret.SyncChainTarget();
        return 0;
    }
};
using CTurretTargetingMethods = TTargetingMethods<STurretTargetingHooks>;

}  // namespace

int32_t CTurret::RegisterDispatchMethods()
{
    CGameObject::RegisterDispatchMethods();
    for (const STurretMethod& method : kTurretMethods) RegisterMethod(method.name, method.handler);
    CTurretTargetingMethods::Register(*this);
    return 0;
}

int32_t CTurret::UnregisterDispatchMethods()
{
    CGameObject::UnregisterDispatchMethods();
    for (const STurretMethod& method : kTurretMethods) UnregisterMethod(method.name);
    CTurretTargetingMethods::Unregister(*this);
    return 0;
}
