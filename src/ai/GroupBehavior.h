#pragma once
// Behaviours over a group of crafts named in the AI file: the members are
// tracked through the database's craft lifecycle events, so that a
// destroyed member stops counting and a name whose craft does not exist
// yet joins when that craft is created. The cohere behaviour heads for the
// group's mean position, the align behaviour flies the group's mean
// heading. Both count the actor's current target with the members and,
// with a radius, only what lies within it.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/Behavior.h"
#include "geometry/math/Vector3.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CCraft;

class CGroupBehavior : public CBehavior, public CGOBLifecycleSink {
public:
    CGroupBehavior() = default;
    CGroupBehavior(const CGroupBehavior&) = delete;
    CGroupBehavior& operator=(const CGroupBehavior&) = delete;
    // Leaves the database's events while that database is still installed.
    ~CGroupBehavior() override;

    // The craft of that name joins the members, or the name waits for its
    // craft. The first name subscribes the behaviour to the crafts'
    // lifecycle events.
    void AddTarget(const std::string& name);
    // Destroyed: the first matching member leaves. Added: the first pending
    // name equal to the object's name is dropped and a craft joins. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    const std::vector<CCraft*>& GetMembers() const { return mMembers; }
    const std::vector<std::string>& GetPendingNames() const { return mPendingNames; }
    // 0: no limit.
    float GetRadiusSquared() const { return mRadiusSquared; }
    void SetRadiusSquared(float radiusSquared) { mRadiusSquared = radiusSquared; }

protected:
    // Sums what `read` gives for the target and every member that count
    // (within the radius of the actor, with one); the number counted.
    template <class TRead>
    int CountMembers(CActor* actor, CGameObject* target, CVector3& sum, TRead read);

private:
    std::vector<CCraft*> mMembers;
    std::vector<std::string> mPendingNames;
    CAbsGameObjectDB* mpDatabase = nullptr;
    float mRadiusSquared = 0.0f;
};

class CCohereBehavior : public CGroupBehavior {
public:
    // The mean position of what counts; declines when nothing does.
    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;
};

class CAlignBehavior : public CGroupBehavior, public Aligned16<CAlignBehavior> {
public:
    // The actor's position plus the mean heading of what counts, turned in
    // the actor's own frame by the offset angle about the offset axis;
    // declines when nothing counts.
    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    const CVector3& GetOffsetAxis() const { return mOffsetAxis; }
    float GetOffsetAngle() const { return mOffsetAngle; }
    // The axis of unit length, in the actor's frame; the angle in radians.
    void SetOffset(const CVector3& axis, float angle)
    {
        mOffsetAxis = axis;
        mOffsetAngle = angle;
    }

private:
    float mOffsetAngle = 0.0f;
    CVector3 mOffsetAxis{1.0f, 0.0f, 0.0f};
};
