#pragma once
// Detours round the avoid boxes the AI task knows. A detour once chosen is
// followed on every call until the craft reaches or passes its point; the
// search for a new one runs on one call in three, consecutive instances
// taking consecutive slots so that their searches spread over frames. The
// search reuses its two point arrays from call to call.
#include <cstdint>
#include <vector>

#include "ai/MetaBehavior.h"
#include "geometry/math/Vector3.h"

class CCraft;

class CTerrainAvoidMetaBehavior : public CMetaBehavior {
public:
    static constexpr uint8_t kSlots = 3;

    // Takes the next frame slot.
    CTerrainAvoidMetaBehavior();

    bool AdjustGoal(CVector3& goal, CActor* actor) override;
    // Reached (within the craft's bounding radius) or passed.
    static bool IsDetourDone(CCraft* craft, const CVector3& position);

    uint8_t GetFrameSlot() const { return mFrameSlot; }
    uint8_t GetFrameCounter() const { return mFrameCounter; }

private:
    uint8_t mFrameSlot = 0;
    uint8_t mFrameCounter = 0;
    std::vector<CVector3> mHits;
    std::vector<CVector3> mDetours;

    static inline uint8_t msConstructions = 0;
};
