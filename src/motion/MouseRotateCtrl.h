#pragma once
// The inspection camera's mouse turn: each of the two mouse axes turns the
// bound actor about the axis it is mapped to (yaw, pitch, roll or none),
// one degree per "sensitivity" mouse units, optionally reversed and
// optionally only while the left button is held. It has no per-frame work:
// everything happens in its mouse and button handlers. The application
// registers one as "_MouseRotate"; "MouseRotate" and "MouseLook" bind it.
#include <cstdint>
#include <string>

#include "god/BindableController.h"
#include "motion/MouseAxes.h"

class CMouseRotateCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21016;
    static constexpr uint32_t kCaps = kCapsHookMouse;

    // What a mouse axis turns.
    enum : uint8_t { kMapNone = 0, kMapPitch = 1, kMapYaw = 2, kMapRoll = 3 };
    // Reverse flags.
    enum : uint8_t { kReverseAxis1 = CMouseAxes::kReverseAxis1, kReverseAxis2 = CMouseAxes::kReverseAxis2 };

    // The class record makes it with 1.0 and no reversed axis; the
    // application passes zeros, and a sensitivity of 0 counts as 1.0, so
    // mouse input is never divided by zero.
    explicit CMouseRotateCtrl(float sensitivity = 1.0f, uint8_t reverseFlags = 0);
    ~CMouseRotateCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    // "SetSensitivity", "MapAxis1", "MapAxis2", "ReverseAxis1",
    // "ReverseAxis2", "RequireLMB", then the input controller's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // Adds "InvertAxis1", "InvertAxis2" and "Sensitivity".
    void GetDebugInfo(CPropertyMap& info) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource* source) override;
    // Button 0 (the left button) only.
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource* source) override;

    // --- Script methods (the answers are the methods' results) ---
    int32_t SetSensitivity(const CValueList& args);
    int32_t MapAxis(int axis, const CValueList& args);
    int32_t ReverseAxis(int axis, const CValueList& args);
    int32_t RequireLMB(const CValueList& args);

    float GetSensitivity() const { return mAxes.GetSensitivity(); }
    uint8_t GetReverseFlags() const { return mAxes.GetReverseFlags(); }
    uint8_t GetAxisMap(int axis) const { return mAxes.GetMap(axis); }
    bool IsLeftButtonRequired() const { return mAxes.IsLeftButtonRequired(); }
    bool IsLeftButtonDown() const { return mbLeftButtonDown != 0; }

private:
    void Turn(uint8_t map, float degrees);

    CMouseAxes mAxes;
    uint8_t mbLeftButtonDown = 0;
};
