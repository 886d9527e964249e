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

// A mover filter over its row: kClassID, kKeyword and Process (node,
// parent), which makes and reads the mover and hands it to the brain.
template <class TRow>
class CMoverFilterOf : public CMoverFilter {
public:
    static constexpr uint32_t kClassID = TRow::kClassID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CMoverFilter::IsKindOf(classID); }

    int32_t HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                       std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                       CZOVObject*& childParent) override
    {
        childContext = nullptr;
        childParent = nullptr;
        return TRow::Process(node, parent);
    }
    void GetKeyword(std::string& keyword) const override { keyword = TRow::kKeyword; }
};

#define ZOV_MOVER_ROW(Row, id, keyword)                              \
    struct Row {                                                     \
        static constexpr uint32_t kClassID = id;                     \
        static constexpr const char* kKeyword = keyword;             \
        static int32_t Process(CVrmlNode& node, CZOVObject* parent); \
    }

ZOV_MOVER_ROW(SBoostMoverRow, 20162, "boostmover");
ZOV_MOVER_ROW(SHeightMoverRow, 20159, "heightmover");
ZOV_MOVER_ROW(SRotorMoverRow, 20157, "rotormover");
ZOV_MOVER_ROW(SStickMoverRow, 20152, "stickmover");
ZOV_MOVER_ROW(SThrottleMoverRow, 20150, "throttlemover");
ZOV_MOVER_ROW(STriggerMoverRow, 20154, "triggermover");
ZOV_MOVER_ROW(STurretMoverRow, 20156, "turretmover");
ZOV_MOVER_ROW(SVorboThrottleMoverRow, 20155, "vorbothrottlemover");
ZOV_MOVER_ROW(SYawMover2DRow, 20110, "yawmover2d");
ZOV_MOVER_ROW(SZUpMoverRow, 20158, "zupmover");
ZOV_MOVER_ROW(SBombTriggerRow, 20160, "bombtrigger");

#undef ZOV_MOVER_ROW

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
