#pragma once
// A steering behaviour: asked once per think step, it proposes one world
// point for the controlled actor to head for, or declines. Behaviours are
// plain objects owned by the agent or behaviour thinker that holds them;
// the brain state's active behaviours only point at them.
class CActor;
class CGameObject;
struct CVector3;

class CBehavior {
public:
    virtual ~CBehavior() = default;

    // True: head for the point written to `point`; false: no opinion this
    // step (the point is then left as it was). The target is the actor's
    // current target, or null.
    virtual bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) = 0;

    float GetWeight() const { return mWeight; }
    void SetWeight(float weight) { mWeight = weight; }

protected:
    float mWeight = 1.0f;
};
