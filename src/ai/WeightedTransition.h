#pragma once
// Always fires; the thinker it leads to is drawn at random by weight from
// the standard library's generator (one sequence shared with every other
// user of it). The weights are not normalised: when they sum to less than
// 1.0 a draw may end without a thinker, when to more the later entries get
// less than their weight. Data relies on both.
#include <string>
#include <vector>

#include "ai/Condition.h"

class CWeightedTransition : public CCondition {
public:
    bool Test(CBrainState* state) override;
    CThinker* GetTargetThinker() override;

    // Appends the thinker the database holds under the name now (none when
    // there is none); the entry is not looked up again later.
    void AddTarget(const std::string& fullName, float weight);
    size_t GetTargetCount() const { return mTargets.size(); }
    float GetTargetWeight(size_t index) const { return mTargets[index].weight; }

private:
    struct STarget {
        float weight;
        CThinker* pThinker;
    };
    std::vector<STarget> mTargets;
};
