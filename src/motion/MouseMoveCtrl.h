#pragma once
// Drags its actor through the world with the mouse: each mouse axis moves
// the actor along the world axis it is mapped to (x, y, z or none), with a
// sensitivity, optional reversal, an optional left-button requirement and
// a right-button mode that moves along the third axis. An actor bound as
// "actorrelative" lends its own axes as the directions of movement; it is
// not owned and is forgotten when its binding goes (Unbind, and Cleanup on
// every deactivation, also when a bound actor is destroyed). Terrain mode
// keeps the actor on the ground. There is no per-frame work: everything
// happens in the mouse and button handlers. The application registers one
// as "_MouseMove"; "MouseMove" binds it.
#include <cstdint>
#include <string>

#include "god/BindableController.h"
#include "motion/MouseAxes.h"


class CMouseMoveCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21018;
    static constexpr uint32_t kCaps = kCapsHookMouse;

    // The world axis a mouse axis moves along.
    enum : uint8_t { kMapNone = 0, kMapX = 1, kMapY = 2, kMapZ = 3 };
    // Reverse flags.
    enum : uint8_t { kReverseAxis1 = CMouseAxes::kReverseAxis1, kReverseAxis2 = CMouseAxes::kReverseAxis2 };

    // The class record makes it with 1.0 and no reversed axis; the
    // application passes zeros, and a sensitivity of 0 counts as 1.0, so
    // mouse input is never divided by zero.
    explicit CMouseMoveCtrl(float sensitivity = 1.0f, uint8_t reverseFlags = 0);
    ~CMouseMoveCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    void Cleanup() override;
    // "SetSensitivity", "MapAxis1", "MapAxis2", "ReverseAxis1",
    // "ReverseAxis2", "RequireLMB", "SetTerrainMode", then the input
    // controller's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // The controller's entries, then "InvertAxis1", "InvertAxis2" and
    // "Sensitivity".
    void GetDebugInfo(CPropertyMap& info) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource* source) override;
    // Buttons 0 (left) and 1 (right).
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource* source) override;
    int32_t Bind(const std::string& roleName, CActor* actor) override;
    int32_t Unbind(const std::string& roleName) override;

    // --- Script methods (the answers are the methods' results) ---
    int32_t SetSensitivity(const CValueList& args);
    int32_t MapAxis(int axis, const CValueList& args);
    int32_t ReverseAxis(int axis, const CValueList& args);
    int32_t RequireLMB(const CValueList& args);
    int32_t SetTerrainMode(const CValueList& args);

    float GetSensitivity() const { return mAxes.GetSensitivity(); }
    uint8_t GetReverseFlags() const { return mAxes.GetReverseFlags(); }
    uint8_t GetAxisMap(int axis) const { return mAxes.GetMap(axis); }
    bool IsLeftButtonRequired() const { return mAxes.IsLeftButtonRequired(); }
    bool IsLeftButtonHeld() const { return mbLeftButtonHeld != 0; }
    bool IsRightButtonHeld() const { return mbRightButtonHeld != 0; }
    bool IsTerrainMode() const { return mbTerrainMode != 0; }
    CActor* GetRelativeActor() const { return mpRelativeActor; }

private:
    // Moves the actor along the world axis (a map value) by the amount.
    void Move(uint8_t axis, float amount);
    bool IsMapped(uint8_t axis) const { return mAxes.GetMap(1) == axis || mAxes.GetMap(2) == axis; }
    void KeepOnTerrain();

    CMouseAxes mAxes;
    uint8_t mbLeftButtonHeld = 0;
    uint8_t mbRightButtonHeld = 0;
    uint8_t mbTerrainMode = 0;
    CActor* mpRelativeActor = nullptr;
};
