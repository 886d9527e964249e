#pragma once
// The camera shake: a controller that hears the explosion manager's shake
// events from its construction to its destruction and, for a shake of its
// player's object that asks for the camera, activates itself on that
// object through the controller manager. While active it adds a random
// rotation to its actor every frame, after the ordinary controllers have
// set theirs, at most the shake angle times the shake's strength, fading
// to nothing over the duration when "decreaseovertime" is set; when the
// duration has passed it lowers its own activation, and the controller
// task lets it go. It stands while the game clock stands. Each frame takes
// the last frame's rotation off again before it adds the next: a flight
// model that turns its craft on from the rotation it finds would otherwise
// carry every frame's shake on, and a boost would send the craft off its
// course.
#include <cstdint>
#include <string>

#include "core/NamedObjectCache.h"
#include "geometry/math/Matrix3.h"
#include "god/BindableController.h"
#include "weapons/ExplosionManager.h"

class CRandom;

class CShakeCtrl : public CBindableController, public CShakeSink {
public:
    static constexpr uint32_t kClassID = 21023;
    static constexpr uint32_t kCaps = kCapsFrameUpdate;
    static constexpr uint32_t kUpdatePriority = 400;
    static constexpr float kDefaultShakeAngle = 0.13002703f;

    // Joins the shake source of the "ExplosionMgr" registered now (none:
    // it hears no shakes).
    CShakeCtrl();
    // Leaves the source it joined while that manager is still registered.
    ~CShakeCtrl() override;
    CShakeCtrl(const CShakeCtrl&) = delete;
    CShakeCtrl& operator=(const CShakeCtrl&) = delete;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    // --- Properties: "duration" (seconds), "amplitude" (degrees),
    // "decreaseovertime"; values that are not finite numbers are ignored ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // "SetPlayerNum", "SetShakeAngle", then the input controller's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint32_t GetCaps() override { return kCaps; }
    uint32_t GetInputEventMask() override { return kCaps & 0x3FF; }
    uint32_t GetUpdatePriority() override { return kUpdatePriority; }
    // Each activation starts the shake from its beginning.
    int32_t SetActor(CActor* actor) override;
    int32_t Update(float realMs, float gameMs) override;
    bool HandleEvent(CShakeEvent& event, CShakeSink::SourceType* source) override;
    using CBindableController::HandleEvent;

    // --- Script methods: exactly one argument, else 1; 0 ---
    // The player number counts from 1.
    int32_t SetPlayerNum(const CValueList& args);
    // Degrees.
    int32_t SetShakeAngle(const CValueList& args);

    float GetElapsed() const { return mfElapsed; }
    float GetDuration() const { return mfDuration; }
    float GetStrength() const { return mfStrength; }
    float GetShakeAngle() const { return mfShakeAngle; }
    bool IsDecreasingOverTime() const { return mbDecreaseOverTime != 0; }
    uint32_t GetPlayerIndex() const { return mPlayerIndex; }

private:
    float mfElapsed = 0.0f;
    float mfDuration = 1.0f;
    float mfStrength = 1.0f;
    float mfShakeAngle = kDefaultShakeAngle;
    uint8_t mbDecreaseOverTime = 1;
    uint32_t mPlayerIndex = 0;
    // The rotation the last frame of this activation added, while it stands.
    CMatrix3 mLastShake;
    bool mbShakeAdded = false;
    CNamedObjectCache<CRandom> mRandom{"Random"};
    CExplosionManager* mpJoined = nullptr;

    static CStaticNameSet msBuiltinNames;
};
