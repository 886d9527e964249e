#pragma once
// CComponent is a separately destructible part of a larger object (a gun,
// an engine, a section of a structure), placed as a child in that object's
// tree. While it is in the database it is listed with the topmost object of
// its tree (not the nearest destructible: a component on a sub-object of a
// craft belongs to the craft), which registers it with the collision task,
// and it is in the target manager's lists while its flags and affiliation
// make it a target. It stands beside its base, CDestructible, among the
// weapons' destructible objects.
#include <cstdint>

#include "weapons/Destructible.h"

class CComponent : public CDestructible {
public:
    static constexpr uint32_t kClassID = 16182;

    CComponent() = default;
    ~CComponent() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CDestructible::IsKindOf(classID); }

    // The destructible's work, then the attachment to the top object of its
    // tree when that is a destructible (nothing otherwise), then the target
    // manager's lists.
    void OnAddedToDatabase() override;
    // Leaves the database, detaches from the top object and leaves the
    // target lists.
    void OnRemovedFromDatabase() override;

    const char* GetHitItemKey() override { return "objecthititem"; }
    const char* GetScrapeItemKey() override { return "objectscrapeitem"; }
    const char* GetExplosionClassKey() override { return "explosionclass"; }
    uint8_t GetDestructibleKind() override { return 0; }

private:
    // The top object of the tree as a destructible; none without a parent
    // or when the top is no destructible.
    CDestructible* FindTopDestructible() const;
};
