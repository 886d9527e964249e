#include "craft/WeaponMethods.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/Utilities.h"
#include "god/Actor.h"
#include "motion/MotionUnits.h"
#include "platform/host/ShownText.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsHost.h"

namespace {

CWeaponsHost* AsWeaponsHost(CImplementsDispatchMethods* object) { return dynamic_cast<CWeaponsHost*>(object); }

// The three fire methods differ only in the host's operations.
struct SFireOperations {
    int32_t (CWeaponsHost::*byIndex)(uint32_t, uint8_t);
    int32_t (CWeaponsHost::*byName)(const std::string&, uint8_t);
};

int32_t FireGroup(CImplementsDispatchMethods* object, const CValueList& args, const SFireOperations& operations)
{
    if (args.GetCount() > 1) return 1;
    CWeaponsHost* host = AsWeaponsHost(object);
    if (!host) return 0;
    if (args.GetCount() == 0) {
        (host->*operations.byIndex)(0, CWeaponsGroup::kFireAll);
        return 0;
    }
    std::string group = args.GetAt(0).ToString();
    TrimLeft(group);
    TrimRight(group);
    if (group == "1" || group == "2" || group == "3")
        (host->*operations.byIndex)(static_cast<uint32_t>(group[0] - '1'), CWeaponsGroup::kFireAll);
    else
        (host->*operations.byName)(group, CWeaponsGroup::kFireAll);
    return 0;
}

// The message of a group that became current, or of having none.
void ReportSelection(const CWeaponsGroup* group)
{
    if (group)
        LogInfo("Weapons group \"%s\" selected.", host::CShownText(group->GetName()).c_str());
    else
        Log(kLogError, "No weapons group found.");
}

}  // namespace

int32_t SelectWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 1) {
        LogString("Weapon name not specified.", kLogError);
        return 1;
    }
    CWeaponsHost* host = AsWeaponsHost(object);
    if (!host) return 0;
    const std::string name = args.GetAt(0).ToString();
    if (host->SelectGroupByName(name))
        LogInfo("Weapons group \"%s\" selected.", host::CShownText(name).c_str());
    else
        Log(kLogError, "Weapons group \"%s\" not found.", host::CShownText(name).c_str());
    return 0;
}

int32_t SelectNextWeaponMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CWeaponsHost* host = AsWeaponsHost(object)) ReportSelection(host->SelectNextGroup());
    return 0;
}

int32_t SelectPrevWeaponMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CWeaponsHost* host = AsWeaponsHost(object)) ReportSelection(host->SelectPrevGroup());
    return 0;
}

int32_t FireWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    return FireGroup(object, args, {&CWeaponsHost::FireWeaponGroup, &CWeaponsHost::FireWeaponGroupByName});
}

int32_t BeginFireWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    return FireGroup(object, args, {&CWeaponsHost::BeginFireWeaponGroup, &CWeaponsHost::BeginFireWeaponGroupByName});
}

int32_t EndFireWeaponMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    return FireGroup(object, args, {&CWeaponsHost::EndFireWeaponGroup, &CWeaponsHost::EndFireWeaponGroupByName});
}

int32_t SetAngularVelocityMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    auto* actor = dynamic_cast<CActor*>(object);
    if (!actor) return 0;
    float degrees[3] = {0.0f, 0.0f, 0.0f};
    bool usable = args.GetCount() == 3;
    for (uint32_t i = 0; usable && i < 3; ++i) {
        degrees[i] = args.GetAt(i).AsFloat();
        // A rate that is no finite number would spread into the attitude.
        usable = std::isfinite(degrees[i] * kDegreesToRadians);
    }
    if (!usable) {
        Log(kLogWarning, "This method takes 3 args and 3 args only: pitch, roll, yaw, all in degrees/sec.");
        return 0;
    }
    actor->SetAngularVelocity(
        CVector3(degrees[0] * kDegreesToRadians, degrees[1] * kDegreesToRadians, degrees[2] * kDegreesToRadians));
    LogInfo("Angular velocity set to %f, %f, %f.", degrees[0], degrees[1], degrees[2]);
    return 0;
}

int32_t RechargeWeaponsMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CWeaponsHost* host = AsWeaponsHost(object)) host->RechargeWeapons();
    return 0;
}
