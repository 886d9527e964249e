#pragma once
// Special-power test objects:
// - CTestZenthPower: a power that records Activate, Deactivate and Update
//   with their arguments, answers what the test sets (CanActivate too),
//   reads one parameter keyword ("charge", a float), and reports an event
//   through its host's craft on Report.
// - CTestEffectActor (and a second class of it): a plain actor with a node
//   that counts its "play" and "reset" script methods.
// EnlistZenthTestObjects registers the three classes under IDs of the
// tests' own.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Factory.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthPower.h"
#include "powers/ZenthPowerEvents.h"

class CTestZenthPower : public CZenthPower, public CZenthPowerSource {
public:
    static constexpr uint32_t kClassID = 99300;

    struct SCall {
        CZenthHost* host;
        std::string key;
        float realSeconds;
        float gameSeconds;
    };

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZenthPower::IsKindOf(classID); }

    bool CanActivate(CZenthHost*) override { return canActivate; }
    int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) override
    {
        activations.push_back({host, entry->key, 0.0f, 0.0f});
        return activateAnswer;
    }
    int32_t Deactivate(CZenthHost* host, ZenthPowerEntry* entry) override
    {
        deactivations.push_back({host, entry->key, 0.0f, 0.0f});
        return 0;
    }
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds) override
    {
        updates.push_back({host, entry->key, realSeconds, gameSeconds});
        return framesToRun < 0 || static_cast<int>(updates.size()) < framesToRun;
    }
    int32_t ReadParameters(const std::string& name, const CValue& value) override
    {
        if (name == "charge") charges.push_back(value.AsFloat());
        return CZenthPower::ReadParameters(name, value);
    }

    // Sends the event through the host's craft, as a power reports.
    void Report(CZenthHost& host, ZenthPowerEntry& entry, uint32_t detail)
    {
        CZenthPowerEvent event;
        event.pCraft = host.GetCraft();
        event.ucPowerKind = CZenthPowerEvent::kLightning;
        event.ucEventKind = CZenthPowerEvent::kReport;
        event.ucLevel = GetActivationLevel(entry.key);
        event.ulDetail = detail;
        if (host.GetCraft()) host.GetCraft()->HandleZenthPowerEvent(event, this);
    }

    bool canActivate = true;
    int32_t activateAnswer = 0;
    int framesToRun = -1;  // Update answers true for fewer frames than this; -1 always
    std::vector<SCall> activations;
    std::vector<SCall> deactivations;
    std::vector<SCall> updates;
    std::vector<float> charges;  // every "charge" read, in order
};

template <uint32_t ID>
class TTestEffectActor : public CActor {
public:
    static constexpr uint32_t kClassID = ID;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }
    void OnCreate() override
    {
        CActor::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
    int32_t RegisterDispatchMethods() override
    {
        RegisterMethod("play", &Play);
        RegisterMethod("reset", &Reset);
        return CActor::RegisterDispatchMethods();
    }

    int plays = 0;
    int resets = 0;

private:
    static int32_t Play(CImplementsDispatchMethods* object, const CValueList&)
    {
        if (auto* effect = dynamic_cast<TTestEffectActor*>(object)) ++effect->plays;
        return 0;
    }
    static int32_t Reset(CImplementsDispatchMethods* object, const CValueList&)
    {
        if (auto* effect = dynamic_cast<TTestEffectActor*>(object)) ++effect->resets;
        return 0;
    }
};
using CTestEffectActor = TTestEffectActor<99301>;
using CTestOtherEffectActor = TTestEffectActor<99302>;

inline void EnlistZenthTestObjects()
{
    static CStdObjectFactory<CTestZenthPower, CTestZenthPower::kClassID> powerFactory("CTestZenthPower",
                                                                                        "CZenthPower");
    static CStdGameObjectClass<CTestEffectActor, CTestEffectActor::kClassID, CActor> effectClass("CTestEffectActor",
                                                                                                 "CActor");
    static CGameObjectClassLink effectLink(CActor::kClassID, CTestEffectActor::kClassID, "CTestEffectActor");
    static CFactoryCategoryTag effectTag(effectClass, "GOBClass");
    static CStdGameObjectClass<CTestOtherEffectActor, CTestOtherEffectActor::kClassID, CActor> otherClass(
        "CTestOtherEffectActor", "CActor");
    static CGameObjectClassLink otherLink(CActor::kClassID, CTestOtherEffectActor::kClassID, "CTestOtherEffectActor");
    static CFactoryCategoryTag otherTag(otherClass, "GOBClass");
}
