#pragma once
// CBarrelRollCtrl takes over badly damaged crafts: each craft handed to it
// spirals in a barrel roll, falls under the scene's gravity while its nose
// turns into its direction of flight, and after 14 seconds of game time is
// killed by setting its hit points to zero (again every frame while it
// still exists). It is bound to no actor and takes no input; it counts as
// active from its creation and moves every craft on its list each frame.
// A craft leaves the list when it is removed or destroyed, even while the
// list is being walked.
#include <cstdint>
#include <vector>

#include "god/Controller.h"
#include "god/GameObjectClass.h"
#include "motion/MotionUnits.h"

class CAbsGameObjectDB;
class CCraft;

class CBarrelRollCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 21037;
    static constexpr float kRollSeconds = 14.0f;

    // Joins the crafts' lifecycle events of the installed database.
    CBarrelRollCtrl();
    // Leaves those events while that database is still the installed one.
    ~CBarrelRollCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // Degrees; numbers that are not finite are ignored.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "rollangularvelocity", "allowedangularacceleration",
    // "facevelocityangularvelocity", then the game object's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Rolls every listed craft; nothing while paused or empty. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Per-frame updates only.
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // A destroyed craft leaves the list. Always true.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // Appends the craft with 14 seconds left; a listed craft keeps its time.
    void InsertCraft(CCraft* craft);
    // Takes the craft's entry off the list when it has one.
    void RemoveCraft(CCraft* craft);
    // The seconds left of the craft; below 0 when it is not listed.
    float GetTimeLeft(const CCraft* craft) const;
    uint32_t GetCraftCount() const;

    float GetRollRate() const { return mRollRate; }
    float GetAllowedAcceleration() const { return mAllowedAcceleration; }
    float GetFaceVelocityRate() const { return mFaceVelocityRate; }

private:
    struct SEntry {
        CCraft* pCraft;  // null once removed while the list is walked
        float timeLeft;
    };
    void Roll(CCraft& craft, float dt, float gravity);

    std::vector<SEntry> mEntries;
    bool mbWalking = false;
    float mAllowedAcceleration = 40.0f * kDegreesToRadians;
    float mRollRate = 120.0f * kDegreesToRadians;
    float mFaceVelocityRate = 30.0f * kDegreesToRadians;
    // The database whose crafts' events this controller hears.
    CAbsGameObjectDB* mpSinkDatabase = nullptr;

    static CStaticNameSet msBuiltinNames;
};
