#pragma once
// The meta-behaviour filters: each creates one meta-behaviour from a node
// of a brain's "metaBehaviors" list, reads its fields and gives it to the
// brain. Every filter is one row over the base, which is not registered.
#include <cstdint>

#include "ai/filters/RowFilter.h"
#include "storage/VrmlFilter.h"

class CMetaBehavior;

class CMetaBehaviorFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 20207;

    ~CMetaBehaviorFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // The brain appends the meta-behaviour unless it holds it already, and
    // owns it then: 0. A parent that is no brain answers 1 and the
    // meta-behaviour is deleted; 100 for none.
    static int32_t AddToBrain(CMetaBehavior* metaBehavior, CZOVObject* parent);
};

ZOV_FILTER_ROW(STerrainMetaBehavior2Row, 20214, "terrainmetabehavior2");
ZOV_FILTER_ROW(SAvoidTerrainMetaBehaviorRow, 20217, "avoidterrainmetabehavior");

using CTerrainMetaBehavior2Filter = CRowFilter<STerrainMetaBehavior2Row, CMetaBehaviorFilter>;
using CAvoidTerrainMetaBehaviorFilter = CRowFilter<SAvoidTerrainMetaBehaviorRow, CMetaBehaviorFilter>;
