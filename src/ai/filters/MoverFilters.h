#pragma once
// The mover filters: each creates one mover, sets it up from the node's
// fields and adds it to the enclosing brain or sub-brain. Every filter is
// one row: keyword, class ID and the node's processing; the class names
// are those registered with the class manager. The order of the "movers"
// list is the order in which the brain runs its movers.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/MoverFilter.h"
#include "ai/filters/RowFilter.h"

// A mover filter over its row: its Process makes and reads the mover and
// hands it to the brain.
template <class TRow>
using CMoverFilterOf = CRowFilter<TRow, CMoverFilter>;

ZOV_FILTER_ROW(SBoostMoverRow, 20162, "boostmover");
ZOV_FILTER_ROW(SHeightMoverRow, 20159, "heightmover");
ZOV_FILTER_ROW(SRotorMoverRow, 20157, "rotormover");
ZOV_FILTER_ROW(SStickMoverRow, 20152, "stickmover");
ZOV_FILTER_ROW(SThrottleMoverRow, 20150, "throttlemover");
ZOV_FILTER_ROW(STriggerMoverRow, 20154, "triggermover");
ZOV_FILTER_ROW(STurretMoverRow, 20156, "turretmover");
ZOV_FILTER_ROW(SVorboThrottleMoverRow, 20155, "vorbothrottlemover");
ZOV_FILTER_ROW(SYawMover2DRow, 20110, "yawmover2d");
ZOV_FILTER_ROW(SZUpMoverRow, 20158, "zupmover");
ZOV_FILTER_ROW(SBombTriggerRow, 20160, "bombtrigger");


using CBoostMoverFilter = CMoverFilterOf<SBoostMoverRow>;
using CHeightMoverFilter = CMoverFilterOf<SHeightMoverRow>;
using CRotorMoverFilter = CMoverFilterOf<SRotorMoverRow>;
using CStickMoverFilter = CMoverFilterOf<SStickMoverRow>;
using CThrottleMoverFilter = CMoverFilterOf<SThrottleMoverRow>;
using CTriggerMoverFilter = CMoverFilterOf<STriggerMoverRow>;
using CTurretMoverFilter = CMoverFilterOf<STurretMoverRow>;
using CVorboThrottleMoverFilter = CMoverFilterOf<SVorboThrottleMoverRow>;
using CYawMover2DFilter = CMoverFilterOf<SYawMover2DRow>;
using CZUpMoverFilter = CMoverFilterOf<SZUpMoverRow>;
using CBombTriggerFilter = CMoverFilterOf<SBombTriggerRow>;
