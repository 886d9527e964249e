#pragma once
// The list of live bomblets of every kind. Bomblets enter it when they are
// made and leave it when they are disarmed or destroyed; the manager never
// makes or destroys one. Registered as "BombletMgr".
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ZOVObject.h"
#include "geometry/math/Vector3.h"

class CBombletSuperClass;

class CBombletManager : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 16192;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || classID == CZOVObject::kClassID; }

    CBombletManager() { mBomblets.reserve(kReserved); }

    // Each bomblet once.
    void Add(CBombletSuperClass* bomblet)
    {
        auto at = std::lower_bound(mBomblets.begin(), mBomblets.end(), bomblet, std::less<>());
        if (at == mBomblets.end() || *at != bomblet) mBomblets.insert(at, bomblet);
    }
    void Remove(CBombletSuperClass* bomblet)
    {
        auto at = std::lower_bound(mBomblets.begin(), mBomblets.end(), bomblet, std::less<>());
        if (at != mBomblets.end() && *at == bomblet) mBomblets.erase(at);
    }
    bool Contains(CBombletSuperClass* bomblet) const
    {
        return std::binary_search(mBomblets.begin(), mBomblets.end(), bomblet, std::less<>());
    }
    const std::vector<CBombletSuperClass*>& GetBomblets() const { return mBomblets; }

    // The nearest shown bomblet at least minDistanceSquared (squared) from
    // the point; of equally near ones the later in the walk.
    CBombletSuperClass* FindNearestBomblet(const CVector3& point, float minDistanceSquared) const;
    // The nearest shown bomblet without an owner or with an owner of the
    // affiliation, farther than minDistanceSquared (squared); of equally
    // near ones the first in the walk.
    CBombletSuperClass* FindNearestBombletOfOwnerAffiliation(const CVector3& point, uint8_t affiliation,
                                                             float minDistanceSquared) const;

private:
    // Room for a raid's bomblets before the list grows.
    static constexpr size_t kReserved = 256;
    // Kept in address order and walked in it (the searches' tie rules
    // depend on the order); contiguous, so a search each frame of every
    // chaff cloud and turret stays cheap.
    std::vector<CBombletSuperClass*> mBomblets;
};
