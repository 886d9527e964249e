#pragma once
// A laser bolt that never flies straight for long: at random intervals it
// re-aims, at its own speed, at a random point offset from where a straight
// flight from its launch would be, so a volley spreads into an erratic
// cluster. It does not split.
#include <cstdint>
#include <string>

#include "weapons/Laser.h"

class CClusterMissile : public CLaser {
public:
    static constexpr uint32_t kClassID = 16195;

    CClusterMissile();
    ~CClusterMissile() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CLaser::IsKindOf(classID); }

    // --- Properties: "minradius", "maxradius", "adjustinterval",
    // "adjustintervalvariance"; a value is kept only when it is a finite
    // number above 0. Then the laser's. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The laser's reset, then the cluster defaults.
    void ResetForReuse() override;
    // Launch on the first update; the laser's flight; a re-aim when the
    // interval is up.
    void Update(float gameMs) override;
    bool FliesStraight() const override { return false; }
    // The straight path starts here, along the forward direction; the
    // first update re-aims.
    virtual void Launch();

    const CVector3& GetPathPoint() const { return mPathPoint; }
    float GetCurrentInterval() const { return mCurrentInterval; }
    const CVector3& GetLaunchDirection() const { return mLaunchDirection; }
    const CVector3& GetAimPoint() const { return mAimPoint; }
    bool IsLaunched() const { return mbLaunched; }

private:
    void ReAim(float speed);

    CVector3 mPathPoint;
    CVector3 mLaunchDirection;
    CVector3 mAimPoint;
    float mMinOffset = 0.0f;
    float mMaxOffset = 30.0f;
    float mAdjustInterval = 1.0f;
    float mAdjustVariance = 1.0f;
    float mCurrentInterval = 0.0f;
    float mSinceReAim = 0.0f;
    bool mbLaunched = false;

    static CStaticNameSet msBuiltinNames;
};
