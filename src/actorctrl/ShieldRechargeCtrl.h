#pragma once
// Refills the shields of every craft in play over game time. Time gathers
// until it passes the recharge period ("rechargetime"); then each craft of
// the craft manager gains its recharge rate times all the gathered time:
// the full rate while its hull is whole, the depleted rate once the hull
// has taken damage, never beyond the shield maximum (a shield above it is
// lowered to it). Made from data; it counts itself active on construction,
// so it runs from its first frame. The craft manager is looked up at each
// step until found: a controller made before "CraftMgr" is published
// recharges nothing until then, rather than nothing for ever.
#include <cstdint>
#include <string>

#include "god/Controller.h"

class CCraftManager;

class CShieldRechargeCtrl : public CController {
public:
    static constexpr uint32_t kClassID = 16099;
    static constexpr float kDefaultRechargeTime = 0.1f;

    CShieldRechargeCtrl();
    ~CShieldRechargeCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // Gathers the game time and recharges once it exceeds the period. 0.
    int32_t Update(float realMs, float gameMs) override;

    // "rechargetime" (seconds), then the game object's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    float GetRechargeTime() const { return mfRechargeTime; }
    float GetElapsed() const { return mfElapsed; }

private:
    CCraftManager* mpCraftMgr = nullptr;
    float mfElapsed = 0.0f;
    float mfRechargeTime = kDefaultRechargeTime;

    static CStaticNameSet msBuiltinNames;
};
