#pragma once
// Triggers on each execution of any sub-condition.
#include "mission/ListCompoundCondition.h"

class COrCondition : public CListCompoundCondition {
protected:
    void HandleSubEvent(uint8_t kind, CMissionCondition* sub) override;
};
