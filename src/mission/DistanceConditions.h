#pragma once
// The polled distance conditions: COnCloserThan fires when one of its first
// actors comes closer to the second actor than the distance, COnFurtherThan
// when one gets at least that far. Each first actor keeps whether it met
// the test at its last poll, so they fire on the transition only, at most
// one actor a poll (the earliest in list order). Squared distances are
// compared, against the threshold squared once by the filter.
//
// Losing the second actor raises status kind 6 and quiets the condition
// until an object of its name is added. Bindings are dropped at stop (the
// inside flags stay) and made again at start.
#include <cstdint>
#include <string>

#include "god/Actor.h"
#include "mission/NameBinding.h"

struct CDistanceEntry : CNameBound<CActor> {
    bool inside = false;
};

class CDistanceCondition : public CNameBoundCondition {
public:
    int32_t Start() override;
    int32_t Stop() override;
    bool IsPolled() const override { return true; }

    // Appends a first actor (unbound, not inside) unless listed.
    void AddActor1(const std::string& name);
    // Stores the second actor's name and binds it at once.
    void SetActor2(const std::string& name);
    void SetSquaredDistance(float squared) { mSquaredDistance = squared; }

    float GetSquaredDistance() const { return mSquaredDistance; }
    const std::string& GetActor2() const { return mActor2.name; }
    const CNameBoundList<CDistanceEntry>& GetActors1() const { return mActors1; }

protected:
    // further: inside means at least the distance away.
    explicit CDistanceCondition(bool further) : mFurther(further) {}
    // 1 when an entry fired, else 0.
    int32_t PollDistance();
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;

private:
    CNameBoundList<CDistanceEntry> mActors1;
    CNameBound<CActor> mActor2;
    float mSquaredDistance = 0.0f;
    bool mFurther;
    bool mPlayerFlag = false;
    bool mUnresolved = false;
};

class COnCloserThan : public CDistanceCondition {
public:
    COnCloserThan() : CDistanceCondition(false) {}
    int32_t Poll() override { return PollDistance(); }
};

class COnFurtherThan : public CDistanceCondition {
public:
    COnFurtherThan() : CDistanceCondition(true) {}
    int32_t Poll() override { return PollDistance(); }
};
