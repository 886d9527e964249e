#pragma once
// Flies a craft through a list of waypoint planes: an embedded plane
// behaviour points at the current plane, which is passed when the craft's
// step between two thinks crosses it (either way). After the last plane
// the think leaves the desired point as it is. A destroyed plane leaves
// the route: the thinker hears the destruction of every procedural plane
// from its first bind or route until its destructor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/BehaviorThinker.h"
#include "ai/WaypointBehavior.h"
#include "geometry/math/Vector3.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CProceduralPlane;

class CFollowWPPlanes : public CBehaviorThinker, public CEventSink<CGOBLifecycleEvent> {
public:
    static constexpr uint32_t kClassID = 20049;
    static constexpr float kBehaviorWeight = 15.0f;

    CFollowWPPlanes();
    ~CFollowWPPlanes() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // The named planes, in order; a name that names no plane is skipped
    // with a warning. The route starts again from its first entry.
    void SetRoute(const std::vector<std::string>& names);

    int32_t Bind(CBrainState* state) override;
    int32_t Enter(CBrainState* state) override;
    // The crossing, the next plane, then the blend; 1 without a craft.
    int32_t Think(CBrainState* state) override;
    int32_t Exit(CBrainState* state) override;
    // A destroyed plane leaves the route. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    const std::vector<CProceduralPlane*>& GetRoute() const { return mRoute; }
    CProceduralPlane* GetCurrentPlane() const { return mpCurrent; }
    size_t GetNextIndex() const { return mNext; }
    const CWaypointPlaneBehavior& GetPlaneBehavior() const { return mPlaneBehavior; }

private:
    // Hears the destruction of every procedural plane, once.
    void Subscribe();

    std::vector<CProceduralPlane*> mRoute;
    CProceduralPlane* mpCurrent = nullptr;
    size_t mNext = 0;
    CWaypointPlaneBehavior mPlaneBehavior;
    CVector3 mPrevious{0.0f, 0.0f, 0.0f};
    CAbsGameObjectDB* mpDatabase = nullptr;
};
