#pragma once
// The shield that sends lasers back where they hurt: a laser striking the
// holder is turned at the holder's current target (led by the target's
// motion), or, when the target is on the holder's side, at the laser's
// owner, or, when that is on the holder's side too, straight back along
// its path; "redirectatfriendly" allows aiming at the holder's own side.
// With "stratchangeowner" (the default) the holder becomes the laser's
// owner. With "track" (the default) and a target, a tracker missile takes
// the laser's place: it flies the laser's course reflected off the holder,
// homes on the target and deals the laser's "maxdamage", and the laser is
// spent; when no missile can be made the laser is turned instead. Anything
// but a laser is left to the holder.
#include <cstdint>
#include <string>

#include "collision/CollisionStrategy.h"

class CRedirectCollisionStrategy : public CCollisionStrategy {
public:
    static constexpr uint32_t kClassID = 16170;

    CRedirectCollisionStrategy() = default;
    ~CRedirectCollisionStrategy() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CCollisionStrategy::IsKindOf(classID);
    }

    // For a laser: goOn and notify from "stratcontinue" and "stratnotify";
    // for anything else both true. 0.
    int32_t HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn, bool& notify) override;
    // "track", "stratcontinue", "stratnotify", "stratchangeowner",
    // "redirectatfriendly" (booleans); other names are ignored. 0.
    int32_t ReadProperties(const std::string& name, const CValue& value) override;
    // The power that installed the strategy hears of each deflection; none
    // by default.
    void SetSource(CDeflectionSource* source) { mpSource = source; }
    CDeflectionSource* GetSource() const { return mpSource; }

    bool GetTrack() const { return mbTrack; }
    bool GetContinue() const { return mbContinue; }
    bool GetNotify() const { return mbNotify; }
    bool GetChangeOwner() const { return mbChangeOwner; }
    bool GetRedirectAtFriendly() const { return mbRedirectAtFriendly; }

private:
    CDeflectionSource* mpSource = nullptr;
    bool mbTrack = true;
    bool mbContinue = false;
    bool mbNotify = false;
    bool mbChangeOwner = true;
    bool mbRedirectAtFriendly = false;
};
