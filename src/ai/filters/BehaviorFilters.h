#pragma once
// The behaviour filters: each creates one steering behaviour, reads its
// weight and own fields and hands it to the enclosing agent, brain,
// sub-brain or behaviour thinker. Every filter is one row over its base.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/BehaviorFilter.h"
#include "ai/filters/RowFilter.h"

ZOV_FILTER_ROW(SAlignBehaviorRow, 20201, "alignbehavior");
ZOV_FILTER_ROW(SCohereBehaviorRow, 20202, "coherebehavior");
ZOV_FILTER_ROW(SEvadeBehaviorRow, 20203, "evadebehavior");
ZOV_FILTER_ROW(SPointBehaviorRow, 20204, "pointbehavior");
ZOV_FILTER_ROW(SCollideeAvoidBehaviorRow, 20211, "collideeavoidbehavior");
ZOV_FILTER_ROW(SAvoidTargetBehaviorRow, 20215, "avoidtargetbehavior");

using CAlignBehaviorFilter = CRowFilter<SAlignBehaviorRow, CGroupBehaviorFilter>;
using CCohereBehaviorFilter = CRowFilter<SCohereBehaviorRow, CGroupBehaviorFilter>;
using CEvadeBehaviorFilter = CRowFilter<SEvadeBehaviorRow, CBehaviorFilter>;
using CPointBehaviorFilter = CRowFilter<SPointBehaviorRow, CBehaviorFilter>;
using CCollideeAvoidBehaviorFilter = CRowFilter<SCollideeAvoidBehaviorRow, CBehaviorFilter>;
using CAvoidTargetBehaviorFilter = CRowFilter<SAvoidTargetBehaviorRow, CBehaviorFilter>;
