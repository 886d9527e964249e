#pragma once
// The thinker filters: each creates one thinker, names it and queues its
// preconditions (with the thinker as their parent), reads its own fields
// and hands it to the enclosing agent. Every filter is one row: keyword,
// class ID and the node's processing, which unlike the transition and
// mover rows needs the database and the queue of nested nodes.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/ThinkerFilter.h"

template <class TRow>
class CThinkerRowFilter : public CThinkerFilter {
public:
    static constexpr uint32_t kClassID = TRow::kClassID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinkerFilter::IsKindOf(classID); }

    int32_t HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB* database,
                       std::vector<CVrmlNode*>& children, CZOVObject*& childContext, CZOVObject* parent,
                       CZOVObject*& childParent) override
    {
        childContext = nullptr;
        return TRow::Process(node, parent, database, children, childParent);
    }
    void GetKeyword(std::string& keyword) const override { keyword = TRow::kKeyword; }
};

#define ZOV_THINKER_ROW(Row, id, keyword)                                                                   \
    struct Row {                                                                                            \
        static constexpr uint32_t kClassID = id;                                                            \
        static constexpr const char* kKeyword = keyword;                                                    \
        static int32_t Process(CVrmlNode& node, CZOVObject* parent, CAbsGameObjectDB* database,             \
                               std::vector<CVrmlNode*>& children, CZOVObject*& created);                   \
    }

ZOV_THINKER_ROW(SPurePursuitRow, 20111, "purepursuit");
ZOV_THINKER_ROW(SFollowWPRouteRow, 20112, "followwproute");
ZOV_THINKER_ROW(SJinkerRow, 20115, "jinker");
ZOV_THINKER_ROW(SBehaviorThinkerRow, 20116, "behaviorthinker");
ZOV_THINKER_ROW(SFiringLeaderRow, 20117, "gunspursuit");
ZOV_THINKER_ROW(SFleeThinkerRow, 20119, "fleethinker");
ZOV_THINKER_ROW(SDarterRow, 20120, "darter");
ZOV_THINKER_ROW(SPushThinkerRow, 20121, "pushstate");
ZOV_THINKER_ROW(SPopThinkerRow, 20122, "popstate");
ZOV_THINKER_ROW(SAttackOtherThinkerRow, 20123, "attackother");
ZOV_THINKER_ROW(SExtendInPlaneRow, 20125, "extendinplanetargetrelative");
ZOV_THINKER_ROW(STargetSelectionRow, 20126, "targetselection");
ZOV_THINKER_ROW(SBombingRunRow, 20133, "bombingrun");
ZOV_THINKER_ROW(SFiringThinkerRow, 20137, "fireontarget");
ZOV_THINKER_ROW(SStationaryTurretRow, 20138, "stationaryturret");

using CPurePursuitFilter = CThinkerRowFilter<SPurePursuitRow>;
using CFollowWPRouteFilter = CThinkerRowFilter<SFollowWPRouteRow>;
using CJinkerFilter = CThinkerRowFilter<SJinkerRow>;
using CBehaviorThinkerFilter = CThinkerRowFilter<SBehaviorThinkerRow>;
using CFiringLeaderFilter = CThinkerRowFilter<SFiringLeaderRow>;
using CFleeThinkerFilter = CThinkerRowFilter<SFleeThinkerRow>;
using CDarterFilter = CThinkerRowFilter<SDarterRow>;
using CPushThinkerFilter = CThinkerRowFilter<SPushThinkerRow>;
using CPopThinkerFilter = CThinkerRowFilter<SPopThinkerRow>;
using CAttackOtherThinkerFilter = CThinkerRowFilter<SAttackOtherThinkerRow>;
using CExtendInPlaneFilter = CThinkerRowFilter<SExtendInPlaneRow>;
using CTargetSelectionFilter = CThinkerRowFilter<STargetSelectionRow>;
using CBombingRunFilter = CThinkerRowFilter<SBombingRunRow>;
using CFiringThinkerFilter = CThinkerRowFilter<SFiringThinkerRow>;
using CStationaryTurretFilter = CThinkerRowFilter<SStationaryTurretRow>;
