// The craft's script methods: its own table (weapons, hit points, powers),
// the shared targeting table, then the collision-strategy method.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "collision/CollisionStrategy.h"
#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "craft/Craft.h"
#include "craft/TargetingMethods.h"
#include "craft/WeaponMethods.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "platform/host/ShownText.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthPowerDataRes.h"
#include "weapons/DamageEvent.h"
#include "weapons/WeaponsManager.h"

namespace {

CCraft* AsCraft(CImplementsDispatchMethods* object) { return dynamic_cast<CCraft*>(object); }

// "BeginSecondaryFire", "EndSecondaryFire": the weapons manager fires the
// selected secondary group. 0.
int32_t BeginSecondaryFire(CImplementsDispatchMethods* object, const CValueList&)
{
    CCraft* craft = AsCraft(object);
    CWeaponsManager* weapons = craft ? CTargeter::GetWeaponsManager() : nullptr;
    if (weapons) weapons->BeginSecondaryFire(craft);
    return 0;
}

int32_t EndSecondaryFire(CImplementsDispatchMethods* object, const CValueList&)
{
    CCraft* craft = AsCraft(object);
    CWeaponsManager* weapons = craft ? CTargeter::GetWeaponsManager() : nullptr;
    if (weapons) weapons->EndSecondaryFire(craft);
    return 0;
}

// "DealDamageToCraft" <damage> [<damager name>]: direct damage at the
// craft's node, credited to the named actor when there is one.
int32_t DealDamageToCraft(CImplementsDispatchMethods* object, const CValueList& args)
{
    CCraft* craft = AsCraft(object);
    if (!craft) return 0;
    if (args.GetCount() == 0) {
        LogString("Usage: DealDamage <damage> [, <damager>]", kLogWarning);
        return 0;
    }
    CActor* damager = nullptr;
    if (args.GetCount() >= 2) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        if (database) damager = dynamic_cast<CActor*>(database->FindObjectByName(args.GetAt(1).ToString()));
    }
    float damage = 0.0f;
    int32_t errorArgument = 0;
    if (!ReadCommandNumber(args, 0, "DealDamageToCraft", "damage", ECommandNumber::kAny, damage, errorArgument))
        return kCommandSyntaxError;
    if (damage <= 0.0f) {
        LogInfo("You must deal positive damage.");
        return 0;
    }
    CSGNode* node = craft->GetNode();
    const CVector3 point = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
    craft->TakeDamage(point, kDamageDirect, damager, nullptr, CVector3(0.0f, 0.0f, 1.0f), damage);
    LogInfo("%f damage dealt to craft.", damage);
    return 0;
}

int32_t RestoreMaximumHP(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CCraft* craft = AsCraft(object)) {
        craft->SetHullHitPoints(craft->GetHullMaxHitPoints());
        craft->SetShieldHitPoints(craft->GetShieldMaxHitPoints());
        LogString("Hitpoints restored to maximum.", kLogInfo);
    }
    return 0;
}

int32_t RestoreShieldMaximumHP(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CCraft* craft = AsCraft(object)) {
        craft->SetShieldHitPoints(craft->GetShieldMaxHitPoints());
        LogString("Shield hitpoints restored to maximum.", kLogInfo);
    }
    return 0;
}

int32_t RestoreHullMaximumHP(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CCraft* craft = AsCraft(object)) {
        craft->SetHullHitPoints(craft->GetHullMaxHitPoints());
        LogString("Hull hitpoints restored to maximum.", kLogInfo);
    }
    return 0;
}

// "DisableWeaponGroup", "EnableWeaponGroup" <group number from 1>: 1 for
// the number 0; another argument count does nothing.
int32_t SetWeaponGroupEnabled(CImplementsDispatchMethods* object, const CValueList& args, bool enable)
{
    CCraft* craft = AsCraft(object);
    if (!craft || args.GetCount() != 1) return 0;
    const uint32_t number = args.GetAt(0).AsULong();
    if (number == 0) return 1;
    if (enable)
        craft->EnableWeaponGroup(number - 1, true);
    else
        craft->DisableWeaponGroup(number - 1);
    return 0;
}

int32_t DisableWeaponGroup(CImplementsDispatchMethods* object, const CValueList& args)
{
    return SetWeaponGroupEnabled(object, args, false);
}

int32_t EnableWeaponGroup(CImplementsDispatchMethods* object, const CValueList& args)
{
    return SetWeaponGroupEnabled(object, args, true);
}

CZenthHost* PowerHostOf(CImplementsDispatchMethods* object)
{
    CCraft* craft = AsCraft(object);
    return craft ? craft->GetZenthHost() : nullptr;
}

// "SetActiveZenthPower" <0-based index>: the host's active power, the
// craft's selection untouched. 0.
int32_t SetActiveZenthPower(CImplementsDispatchMethods* object, const CValueList& args)
{
    CZenthHost* host = PowerHostOf(object);
    if (!host) {
        LogString("ERROR! No zenth powers!", kLogError);
        return 0;
    }
    if (args.GetCount() != 1) {
        LogString("SetActiveZenthPower takes one argument: the 0-based zenth power index to select!", kLogWarning);
        return 0;
    }
    if (host->SetActivePower(args.GetAt(0).AsUChar()) != 0)
        LogString("Something wrong with that index... no setting done.", kLogWarning);
    else
        LogString("All set.", kLogInfo);
    return 0;
}

// Says why a firing at the level found nothing to fire: the selected
// power holds no variant under the key its power data picks for the level
// (or has no power data to pick one). A power that refused by itself is
// not reported here.
void ReportMissingVariant(CCraft& craft, const CZenthHost& host, float level)
{
    CZenthBundle* bundle = host.GetSelectedBundle();
    if (!bundle) return;
    const CZenthPowerDataRes* data = bundle->GetPowerData() ? bundle->GetPowerData() : host.GetPowerData();
    std::string picked;
    float meditation = 0.0f;
    const bool found = data && data->Lookup(level, picked, meditation) == 0;
    const auto entry = found ? bundle->GetTable().find(picked) : bundle->GetTable().end();
    if (entry != bundle->GetTable().end() && entry->second.mpPower) return;
    std::vector<std::string> keys;
    for (const auto& [key, held] : bundle->GetTable())
        if (held.mpPower) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    std::string variants;
    for (const std::string& key : keys) variants += (variants.empty() ? "\"" : ", \"") + host::ShownText(key) + "\"";
    const std::string power = bundle->GetName().empty() ? "number " + std::to_string(host.GetSelected() + 1)
                                                        : "\"" + host::ShownText(bundle->GetName()) + "\"";
    const std::string pick =
        found ? "its power data picks \"" + host::ShownText(picked) + "\"" : "it has no power data to pick one";
    Log(kLogWarning, "\"ActivateZenthPower\" on \"%s\": the power %s has no variant for level %g (%s; it holds %s); "
        "nothing fired.", host::CShownText(craft.GetName()).c_str(), host::CShownText(power).c_str(),
            static_cast<double>(level), host::CShownText(pick).c_str(),
        variants.empty() ? "none" : host::CShownText(variants).c_str());
}

// "ActivateZenthPower" [<any>, <level>]: fires the active power at the
// level (1.0 without a second argument). 0.
int32_t ActivateZenthPower(CImplementsDispatchMethods* object, const CValueList& args)
{
    CZenthHost* host = PowerHostOf(object);
    if (!host) {
        LogString("ERROR! No zenth powers!", kLogError);
        return 0;
    }
    const float level = args.GetCount() >= 2 ? args.GetAt(1).AsFloat() : 1.0f;
    if (host->ActivatePower(level) != 0) ReportMissingVariant(*AsCraft(object), *host, level);
    return 0;
}

int32_t StartCoalesceEffect(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CZenthHost* host = PowerHostOf(object)) host->StartCoalesceEffect();
    return 0;
}

int32_t EndCoalesceEffect(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CZenthHost* host = PowerHostOf(object)) host->EndCoalesceEffect();
    return 0;
}

// The secondary button charges the power of a craft with special powers
// and fires the secondary group of any other.
int32_t StartSecondary(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (CZenthHost* host = PowerHostOf(object)) {
        host->StartCoalesceEffect();
        return 0;
    }
    return BeginSecondaryFire(object, args);
}

int32_t EndSecondary(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (CZenthHost* host = PowerHostOf(object)) {
        host->EndCoalesceEffect();
        return 0;
    }
    return EndSecondaryFire(object, args);
}

// "UpdateCollisionStrategyProperty" <name> <value>: the installed
// strategy's answer; 1 without one or for another argument count.
int32_t UpdateCollisionStrategyProperty(CImplementsDispatchMethods* object, const CValueList& args)
{
    CCraft* craft = AsCraft(object);
    CCollisionStrategy* strategy = craft ? craft->GetCollisionStrategy() : nullptr;
    if (!strategy || args.GetCount() != 2) return 1;
    return strategy->ReadProperties(args.GetAt(0).ToString(), args.GetAt(1));
}

// "BeginBoost", "EndBoost", "BeginBrake", "EndBrake": a step of the
// movement mode. 0.
template <void (CCraft::*Step)()>
int32_t Movement(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CCraft* craft = AsCraft(object)) (craft->*Step)();
    return 0;
}

struct SCraftMethod {
    const char* name;
    PFNDispatchMethod handler;
};

// The craft's own methods, in the order they are registered and removed.
const SCraftMethod kCraftMethods[] = {
    {"BeginSecondaryFire", &BeginSecondaryFire},
    {"EndSecondaryFire", &EndSecondaryFire},
    {"SelectWeapon", &SelectWeaponMethod},
    {"SelectNextWeapon", &SelectNextWeaponMethod},
    {"SelectPrevWeapon", &SelectPrevWeaponMethod},
    {"FireWeapon", &FireWeaponMethod},
    {"BeginFireWeapon", &BeginFireWeaponMethod},
    {"EndFireWeapon", &EndFireWeaponMethod},
    {"BeginBoost", &Movement<&CCraft::BeginBoost>},
    {"EndBoost", &Movement<&CCraft::EndBoost>},
    {"BeginBrake", &Movement<&CCraft::BeginBrake>},
    {"EndBrake", &Movement<&CCraft::EndBrake>},
    {"SetAngularVelocity", &SetAngularVelocityMethod},
    {"DealDamageToCraft", &DealDamageToCraft},
    {"RestoreMaximumHP", &RestoreMaximumHP},
    {"RestoreShieldMaximumHP", &RestoreShieldMaximumHP},
    {"RestoreHullMaximumHP", &RestoreHullMaximumHP},
    {"RechargeWeapons", &RechargeWeaponsMethod},
    {"DisableWeaponGroup", &DisableWeaponGroup},
    {"EnableWeaponGroup", &EnableWeaponGroup},
    {"SetActiveZenthPower", &SetActiveZenthPower},
    {"ActivateZenthPower", &ActivateZenthPower},
    {"StartCoalesceEffect", &StartCoalesceEffect},
    {"EndCoalesceEffect", &EndCoalesceEffect},
    {"StartSecondary", &StartSecondary},
    {"EndSecondary", &EndSecondary},
};

// A craft answers the table's results and chooses players too.
struct SCraftTargetingHooks {
    using Owner = CCraft;
    static constexpr bool kChoosesPlayers = true;
    static int32_t Finish(Owner&, int32_t answer) { return answer; }
};
using CCraftTargetingMethods = TTargetingMethods<SCraftTargetingHooks>;

constexpr const char* kCollisionStrategyMethod = "UpdateCollisionStrategyProperty";

}  // namespace

int32_t CCraft::RegisterDispatchMethods()
{
    CGameObject::RegisterDispatchMethods();
    for (const SCraftMethod& method : kCraftMethods) RegisterMethod(method.name, method.handler);
    CCraftTargetingMethods::Register(*this);
    RegisterMethod(kCollisionStrategyMethod, &UpdateCollisionStrategyProperty);
    return 0;
}

int32_t CCraft::UnregisterDispatchMethods()
{
    CGameObject::UnregisterDispatchMethods();
    for (const SCraftMethod& method : kCraftMethods) UnregisterMethod(method.name);
    CCraftTargetingMethods::Unregister(*this);
    UnregisterMethod(kCollisionStrategyMethod);
    return 0;
}
