#pragma once
// Game objects that stand in for the game's controllers in tests of the
// commands that list, bind, activate and drive them:
//  - CTestBindableCtrl<ID>: a bindable controller that the frame task
//    updates and that takes no input;
//  - CRumbleProbe: stands in for a pad-vibration controller; every call of
//    its "SetAmplitudeMultiplier" method is recorded with the object's name.
// A test registers the classes it uses under the names and bases it needs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/DispatchMethods.h"
#include "core/ValueList.h"
#include "god/BindableController.h"
#include "god/GameObject.h"

template <uint32_t ID>
class CTestBindableCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = ID;
    static uint32_t GetStaticClassID() { return ID; }
    uint32_t GetClassID() const override { return ID; }
    bool IsKindOf(uint32_t id) const override { return id == ID || CBindableController::IsKindOf(id); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    uint32_t GetInputEventMask() override { return 0; }
};

class CRumbleProbe : public CGameObject {
public:
    static constexpr uint32_t kClassID = 99152;  // apart from the kind-test objects (KindTestObjects.h)
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CGameObject::IsKindOf(id); }
    int32_t RegisterDispatchMethods() override
    {
        RegisterMethod("setamplitudemultiplier", [](CImplementsDispatchMethods* self, const CValueList& args) {
            Multipliers().emplace_back(static_cast<CRumbleProbe*>(self)->GetName(), args.GetAt(0).AsFloat());
            return 0;
        });
        return CGameObject::RegisterDispatchMethods();
    }
    // Every multiplier set on any probe, with the probe's name, in order.
    static std::vector<std::pair<std::string, float>>& Multipliers()
    {
        static std::vector<std::pair<std::string, float>> multipliers;
        return multipliers;
    }
};
