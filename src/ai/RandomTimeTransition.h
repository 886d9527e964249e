#pragma once
// Fires once a random time has passed since its thinker was entered: the
// centre time plus or minus the spread times a uniform draw of "Random"
// (between 3 and 7 seconds with the defaults). Without "Random" it never
// fires.
#include <cstdint>

#include "ai/Condition.h"

class CRandomTimeTransition : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;
    // Draws the time limit and restarts the clock.
    int32_t Start(CBrainState* state) override;

    // Seconds.
    void SetCentreTime(float value) { mCentreTime = value; }
    void SetTimeSpread(float value) { mTimeSpread = value; }
    float GetCentreTime() const { return mCentreTime; }
    float GetTimeSpread() const { return mTimeSpread; }
    float GetTimeLimit() const { return mTimeLimit; }

private:
    float mTimeLimit = -1.0f;
    float mElapsed = -1.0f;
    float mCentreTime = 5.0f;
    float mTimeSpread = 2.0f;
    bool mbDrawn = true;
};
