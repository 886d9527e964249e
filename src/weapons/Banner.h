#pragma once
// A banner: a plain actor shown for its animations. Its class is its mark:
// the banner manager removes it from the database once its last running
// animation has ended, and the animation controller runs its animations on
// the banner clock.
#include <cstdint>

#include "god/Actor.h"

class CBanner : public CActor {
public:
    static constexpr uint32_t kClassID = 16100;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }
};
