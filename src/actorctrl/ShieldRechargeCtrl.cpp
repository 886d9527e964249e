#include "actorctrl/ShieldRechargeCtrl.h"

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"

namespace {
const char kRechargeTime[] = "rechargetime";
}  // namespace

CShieldRechargeCtrl::CShieldRechargeCtrl()
{
    mpCraftMgr = FindNamedObject<CCraftManager>("CraftMgr");
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    RaiseActivation();
}

void CShieldRechargeCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kRechargeTime);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CShieldRechargeCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CShieldRechargeCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name != kRechargeTime) return CController::GetBuiltinProperty(name, value);
    value.SetFloat(mfRechargeTime);
    return kPropertyHandled;
}

uint8_t CShieldRechargeCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name != kRechargeTime) return CController::SetBuiltinProperty(name, value);
    mfRechargeTime = value.AsFloat();
    return kPropertyHandled;
}

void CShieldRechargeCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kRechargeTime] = CValue(mfRechargeTime);
    CController::GetBuiltinProperties(properties);
}

int32_t CShieldRechargeCtrl::Update(float, float gameMs)
{
    mfElapsed += 0.001f * gameMs;
    if (mfElapsed <= mfRechargeTime) return 0;
    if (!mpCraftMgr) mpCraftMgr = FindNamedObject<CCraftManager>("CraftMgr");
    if (mpCraftMgr) {
        for (CCraft* craft : mpCraftMgr->GetCrafts()) {
            const float rate = craft->GetHullHitPoints() == craft->GetHullMaxHitPoints()
                                   ? craft->GetShieldRechargeRate()
                                   : craft->GetShieldDepletedRechargeRate();
            float shield = craft->GetShieldHitPoints() + rate * mfElapsed;
            if (shield > craft->GetShieldMaxHitPoints()) shield = craft->GetShieldMaxHitPoints();
            craft->SetShieldHitPoints(shield);
        }
    }
    mfElapsed = 0.0f;
    return 0;
}
