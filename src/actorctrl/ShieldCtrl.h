#pragma once
// Carries the short-lived shield effects along with the crafts they were
// made for. Whoever makes an effect asks IsAtShieldLimit first and hands
// the effect over with AttachShield; from then on the controller owns it,
// advances it every frame of game time, moves it with its craft, and
// destroys it when it reports the end, when its craft leaves the database,
// or at clean-up. The game subscribes it to the lifecycle events of the
// destructibles; it listens itself for its effects' own, so an effect
// destroyed by someone else is let go of rather than touched again.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CAbsShield;
class CActor;

class CShieldCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16103;
    static constexpr uint32_t kDefaultMaxCraftShields = 4;
    static constexpr uint32_t kFinishedSlots = 750;
    static constexpr uint32_t kUpdatePriority = 500;

    CShieldCtrl();
    // Destroys every effect still attached.
    ~CShieldCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    uint32_t GetUpdatePriority() override { return kUpdatePriority; }

    // Takes the effect over for the craft; no limit is checked here.
    void AttachShield(CAbsShield* effect, CActor* craft);
    // The craft carries as many effects as "maxcraftshields" allows.
    bool IsAtShieldLimit(CActor* craft) const;
    // Through the database when the effect is in it, else deleted.
    void DestroyEffect(CAbsShield* effect);
    // Destroys every attached effect.
    void Cleanup() override;

    // Joins the lifecycle events of the shield effects.
    void OnAddedToDatabase() override;

    // With game time: each effect advances; a running one is put at its
    // craft's world position and rotation, a finished one destroyed. A
    // standing clock changes nothing. 0.
    int32_t Update(float realMs, float gameMs) override;

    // A destructible leaving the database takes its effects with it; an
    // effect leaving it is forgotten. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);

    // "maxcraftshields", then the game object's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    uint32_t GetMaxCraftShields() const { return mulMaxCraftShields; }
    size_t GetNumShields() const { return mShields.size(); }
    size_t CountShields(CActor* craft) const { return mShields.count(craft); }
    size_t GetFinishedCapacity() const { return mFinished.capacity(); }

private:
    // Drops the entry of the effect without destroying it; false when the
    // effect is not attached.
    bool Forget(CAbsShield* effect);

    std::multimap<CActor*, CAbsShield*> mShields;
    uint32_t mulMaxCraftShields = kDefaultMaxCraftShields;
    std::vector<CAbsShield*> mFinished;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mEffectEvents;

    static CStaticNameSet msBuiltinNames;
};
