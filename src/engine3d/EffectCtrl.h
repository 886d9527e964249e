#pragma once
// The effect controller the start-up creates as "_EffectCtrl" and
// activates. Its constructor listens for objects of class 15007, the
// texture effects; no such class is built, so the subscription is refused
// (answer 1) and the controller does no work.
#include <cstdint>

#include "god/Controller.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;

class CEffectCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 15008;
    static constexpr uint32_t kEffectClassID = 15007;

    CEffectCtrl();
    ~CEffectCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return 0; }

    // The answer of the subscription made by the constructor.
    int32_t GetSubscriptionResult() const { return mSubscription; }
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

private:
    int32_t mSubscription = 1;
    CAbsGameObjectDB* mpDatabase = nullptr;
};
