#pragma once
// The list of live bomblets of every kind. Bomblets enter it when they are
// made and leave it when they are disarmed or destroyed; the manager never
// makes or destroys one. Registered as "BombletMgr".
#include <cstdint>
#include <set>

#include "core/ZOVObject.h"
#include "geometry/Vector3.h"

class CBombletSuperClass;

class CBombletManager : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 16192;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || classID == CZOVObject::kClassID; }

    void Add(CBombletSuperClass* bomblet) { mBomblets.insert(bomblet); }
    void Remove(CBombletSuperClass* bomblet) { mBomblets.erase(bomblet); }
    bool Contains(CBombletSuperClass* bomblet) const { return mBomblets.count(bomblet) != 0; }
    const std::set<CBombletSuperClass*>& GetBomblets() const { return mBomblets; }

    // The nearest shown bomblet at least minDistanceSquared (squared) from
    // the point; of equally near ones the later in the walk.
    CBombletSuperClass* FindNearestBomblet(const CVector3& point, float minDistanceSquared) const;
    // The nearest shown bomblet without an owner or with an owner of the
    // affiliation, farther than minDistanceSquared (squared); of equally
    // near ones the first in the walk.
    CBombletSuperClass* FindNearestBombletOfOwnerAffiliation(const CVector3& point, uint8_t affiliation,
                                                             float minDistanceSquared) const;

private:
    std::set<CBombletSuperClass*> mBomblets;  // walked in address order
};
