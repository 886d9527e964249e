#pragma once
// Stands in for the object the game registers as "ProjectileCtrl": counts
// the clean-ups it is asked for (the scene's rollback asks for one).
#include <cstdint>

#include "core/ZOVObject.h"

struct FakeProjectileCtrl : CZOVObject {
    uint32_t GetClassID() const override { return 16900; }
    bool IsKindOf(uint32_t id) const override { return id == 16900 || CZOVObject::IsKindOf(id); }
    void Cleanup() override { ++cleanups; }
    int cleanups = 0;
};
