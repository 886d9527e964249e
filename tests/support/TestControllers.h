#pragma once
// Game objects that stand in for the game's controllers in tests of the
// commands that list, bind, activate and drive them:
//  - CTestBindableCtrl<ID>: a bindable controller that the frame task
//    updates and that takes no input.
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

