#pragma once
// The shield that bounces lasers: a laser striking the holder is reflected
// off the direction from the laser to the holder's centre, at its own
// speed, and turned to face its new course; with "stratchangeowner" (the
// default) the holder becomes the laser's owner, so the laser spares it
// and counts as the holder's shot. Anything but a laser is left to the
// holder.
#include <cstdint>
#include <string>

#include "collision/CollisionStrategy.h"

class CRicochetCollisionStrategy : public CCollisionStrategy {
public:
    static constexpr uint32_t kClassID = 16169;

    CRicochetCollisionStrategy() = default;
    ~CRicochetCollisionStrategy() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CCollisionStrategy::IsKindOf(classID);
    }

    // For a laser: goOn and notify from "stratcontinue" and "stratnotify";
    // for anything else both true. 0.
    int32_t HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn, bool& notify) override;
    // "stratcontinue", "stratnotify", "stratchangeowner" (booleans); other
    // names are ignored. 0.
    int32_t ReadProperties(const std::string& name, const CValue& value) override;
    // The power that installed the strategy hears of each deflection; none
    // by default.
    void SetSource(CDeflectionSource* source) { mpSource = source; }
    CDeflectionSource* GetSource() const { return mpSource; }

    bool GetContinue() const { return mbContinue; }
    bool GetNotify() const { return mbNotify; }
    bool GetChangeOwner() const { return mbChangeOwner; }

private:
    CDeflectionSource* mpSource = nullptr;
    bool mbContinue = false;
    bool mbNotify = false;
    bool mbChangeOwner = true;
};
