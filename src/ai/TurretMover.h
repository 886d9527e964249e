#pragma once
// Points a turret (or any one-axis mount) at the aim point with one joystick
// axis, configured from the bound turret controller: the rotation axis
// chooses which angle of the aim point (elevation, roll or heading, or the
// craft's own attitude without a target) is driven to zero, the joystick
// axis where the command goes. The command is limited in how fast it may
// change (slew rate 8.0 per second).
//
// The axes follow the controller's reading of the event: joystick axis 0
// writes X, 1 Y, 2 the third axis T (without the stick factor) and 3 the
// rotation about z, Z; rotation axes 3 to 5 ("-x", "-y", "-z") select the
// angle as 0 to 2 do. The angle limits are copied and not used: the
// controller applies them.
//
// The controller is held from Init to Shutdown and dropped when it is
// destroyed; the destructor ends the subscriptions still held.
#include <cstdint>

#include "ai/Mover.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CTurretCtrl;

class CTurretMover : public CMover, public CAttributeChangeSink, public CGOBLifecycleSink {
public:
    CTurretMover() = default;
    ~CTurretMover() override;
    CTurretMover(const CTurretMover&) = delete;
    CTurretMover& operator=(const CTurretMover&) = delete;

    // 1 when the brain state's controller is not a turret controller (the
    // mover keeps its values); else copies its values and subscribes to its
    // attribute changes and to the lifecycle events of turret controllers.
    int32_t Init(CBrainState* state) override;
    // Ends the attribute subscription and drops the controller.
    int32_t Shutdown(CBrainState* state) override;
    // 1 for a rotation axis outside 0 to 5.
    int32_t Apply(CBrainState* state) override;

    // A turret controller's change copies its values again. True.
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource* source) override;
    // The held controller's destruction drops it. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    void SetDeadZone(float radians) { mDeadZone = radians; }
    CTurretCtrl* GetTurretCtrl() const { return mpTurretCtrl; }
    uint8_t GetAxis() const { return mAxis; }
    uint8_t GetJoystickAxis() const { return mJoystickAxis; }
    float GetMinAngle() const { return mMinAngle; }
    float GetMaxAngle() const { return mMaxAngle; }
    float GetRotationRate() const { return mRotationRate; }
    float GetLastCommand() const { return mLastCommand; }

private:
    void CopyParameters(const CTurretCtrl& controller);
    void EndAttributeSubscription();

    uint8_t mAxis = 0;
    uint8_t mJoystickAxis = 1;
    float mMinAngle = -3.1415927f;
    float mMaxAngle = 3.1415927f;
    float mRotationRate = 0.7853982f;
    float mDeadZone = 0.0f;
    float mLastCommand = 0.0f;
    float mSlewRate = 8.0f;
    CTurretCtrl* mpTurretCtrl = nullptr;
    CAbsGameObjectDB* mpDatabase = nullptr;  // while subscribed to the class's events
};
