#pragma once
// Triggers when every sub-condition has fired: a sub-condition counts while
// its fired flag is set (from its last execution until it starts again),
// and for ever once it has used up its repeats (it then leaves the list).
// An AND holding a sub-condition parked for the player count never triggers.
#include "mission/ListCompoundCondition.h"

class CAndCondition : public CListCompoundCondition {
protected:
    void HandleSubEvent(uint8_t kind, CMissionCondition* sub) override;
};
