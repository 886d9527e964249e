#pragma once
// The player-steered orbit camera: keeps its actor on a sphere round the
// focus at a heading, an elevation and a distance that the mouse turns and
// keys or console commands zoom (exponentially in the distance); the actor
// looks at the focus, or copies its orientation. The view manager's focus
// and target views use it as "_orbit". Its four zoom commands are
// registered with the script engine while it is in the game-object
// database.
#include <cstdint>
#include <string>

#include "core/ImplementsCommands.h"
#include "god/BindableController.h"

class CAbstractOrbitCtrl : public CBindableController, public CImplementsCommands {
public:
    static constexpr uint32_t kClassID = 21015;
    static constexpr uint32_t kCaps = kCapsFrameUpdate | kCapsHookKeyboard | kCapsHookMouse;

    CAbstractOrbitCtrl() = default;
    ~CAbstractOrbitCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    void Cleanup() override;
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // dt is real time: the orbit also turns while the game is paused.
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource* source) override;
    bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource* source) override;
    int32_t Bind(const std::string& roleName, CActor* actor) override;
    int32_t Unbind(const std::string& roleName) override;
    // "BeginZoomIn", "EndZoomIn", "BeginZoomOut", "EndZoomOut".
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    // --- Script methods and commands ---
    void OrientWithFocus(bool on);
    void ActivateFixedPos(bool on);
    // The distance from a whole number (or a text holding one); any other
    // argument is reported and changes nothing.
    void SetOrbitDistance(const CValueList& args);
    void BeginZoom(float rate);
    void EndZoom() { mZoomDamping = 0.9f; }

    CActor* GetFocus() const { return mpFocus; }
    float GetDistance() const { return mDistance; }
    float GetHeading() const { return mHeading; }
    float GetElevation() const { return mElevation; }
    float GetHeadingRate() const { return mHeadingRate; }
    float GetElevationRate() const { return mElevationRate; }
    float GetZoomRate() const { return mZoomRate; }
    float GetZoomDamping() const { return mZoomDamping; }
    bool IsOrientedWithFocus() const { return mbOrientWithFocus != 0; }
    bool IsFixedPosition() const { return mbFixedPosition != 0; }
    void SetAngles(float heading, float elevation)
    {
        mHeading = heading;
        mElevation = elevation;
    }

private:
    CActor* mpFocus = nullptr;
    float mDistance = 18.0f;
    float mHeading = 0.0f;
    float mElevation = 0.0f;
    float mElevationRate = 0.0f;
    float mHeadingRate = 0.0f;
    float mZoomRate = 0.0f;
    float mZoomDamping = 0.9f;
    float mMouseDivisor = 1.0f;
    uint8_t mbOrientWithFocus = 0;
    uint8_t mbFixedPosition = 1;
};
