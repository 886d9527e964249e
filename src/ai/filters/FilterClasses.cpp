// The AI definition files' registration objects (see ClassRegistration.h):
// the generator of the "ai" resource type, then every AI node filter, in
// the order of their class IDs, each a factory under its class name and
// base name in the category the application fills its filter manager from.
#include "ai/filters/AgentFilter.h"
#include "ai/filters/BehaviorFilters.h"
#include "ai/filters/BrainFilter.h"
#include "ai/filters/DoNothingFilter.h"
#include "ai/filters/MetaBehaviorFilters.h"
#include "ai/filters/MoverFilters.h"
#include "ai/filters/SubBrainFilter.h"
#include "ai/filters/ThinkerFilters.h"
#include "ai/filters/TransitionFilters.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "storage/VrmlFilterRegistration.h"

void EnlistAIFiltersClasses()
{
    static SVrmlFilterRegistration<CBrainFilter> brain("CBrainFilter", "CVrmlFilter");
    static SVrmlFilterRegistration<CAgentFilter> agent("CAgentFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CYawMover2DFilter> yawMover2D("CYawMover2DFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CPurePursuitFilter> purePursuit("CPurePursuitFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CFollowWPRouteFilter> followWPRoute("CFollowWPRouteFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CJinkerFilter> jinker("CJinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CBehaviorThinkerFilter> behaviorThinker("CBehaviorThinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CFiringLeaderFilter> gunsPursuit("CFiringLeaderFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CFleeThinkerFilter> fleeThinker("CFleeThinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CDarterFilter> darter("CDarterFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CPushThinkerFilter> pushState("CPushThinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CPopThinkerFilter> popState("CPopThinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CAttackOtherThinkerFilter> attackOther("CAttackOtherThinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CSubBrainFilter> subBrain("CSubBrainFilter", "CVrmlFilter");
    static SVrmlFilterRegistration<CExtendInPlaneFilter> extendInPlane("CExtendInPlaneFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CTargetSelectionFilter> targetSelection("CTargetSelectionFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CTargetNotDestroyedFilter> targetNotDestroyed("CTargetNotDestroyedFilter",
                                                                             "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<COnTargetTargetedFilter> onTargetTargeted("COnTargetTargetedFilter",
                                                                         "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<COnTargetingOpponentInRangeFilter> targetingOpponentInRange(
        "COnTargetingOpponentInRangeFilter", "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<COnOpponentInRangeFilter> opponentInRange("COnOpponentInRangeFilter",
                                                                         "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CBombingRunFilter> bombingRun("CBombingRunFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CDoNothingFilter> doNothing("CDoNothingFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CFiringThinkerFilter> fireOnTarget("CFiringThinkerFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CStationaryTurretFilter> stationaryTurret("CStationaryTurretFilter", "CThinkerFilter");
    static SVrmlFilterRegistration<CThrottleMoverFilter> throttleMover("CThrottleMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CStickMoverFilter> stickMover("CStickMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CTriggerMoverFilter> triggerMover("CTriggerMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CVorboThrottleMoverFilter> vorboThrottleMover("CVorboThrottleMoverFilter",
                                                                             "CMoverFilter");
    static SVrmlFilterRegistration<CTurretMoverFilter> turretMover("CTurretMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CRotorMoverFilter> rotorMover("CRotorMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CZUpMoverFilter> zUpMover("CZUpMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CHeightMoverFilter> heightMover("CHeightMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CBombTriggerFilter> bombTrigger("CBombTriggerFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CBoostMoverFilter> boostMover("CBoostMoverFilter", "CMoverFilter");
    static SVrmlFilterRegistration<CAlignBehaviorFilter> alignBehavior("CAlignBehaviorFilter", "CGroupBehaviorFilter");
    static SVrmlFilterRegistration<CCohereBehaviorFilter> cohereBehavior("CCohereBehaviorFilter", "CGroupBehaviorFilter");
    static SVrmlFilterRegistration<CEvadeBehaviorFilter> evadeBehavior("CEvadeBehaviorFilter", "CBehaviorFilter");
    static SVrmlFilterRegistration<CPointBehaviorFilter> pointBehavior("CPointBehaviorFilter", "CBehaviorFilter");
    static SVrmlFilterRegistration<CCollideeAvoidBehaviorFilter> collideeAvoidBehavior("CCollideeAvoidBehaviorFilter", "CBehaviorFilter");
    static SVrmlFilterRegistration<CTerrainMetaBehavior2Filter> terrainMetaBehavior2("CTerrainMetaBehavior2Filter",
                                                                              "CMetaBehaviorFilter");
    static SVrmlFilterRegistration<CAvoidTargetBehaviorFilter> avoidTargetBehavior("CAvoidTargetBehaviorFilter", "CBehaviorFilter");
    static SVrmlFilterRegistration<CAvoidTerrainMetaBehaviorFilter> avoidTerrainMetaBehavior(
        "CAvoidTerrainMetaBehaviorFilter", "CMetaBehaviorFilter");
    static SVrmlFilterRegistration<CSimpleTransitionFilter> simpleTransition("CSimpleTransitionFilter",
                                                                         "CAIConditionFilter");
    static SVrmlFilterRegistration<CWithinRangeTransitionFilter> withinRange("CWithinRangeTransitionFilter",
                                                                         "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CWithoutRangeTransitionFilter> withoutRange("CWithoutRangeTransitionFilter",
                                                                           "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CTargetExistsConditionFilter> targetExists("CTargetExistsConditionFilter",
                                                                          "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CWeightedTransitionFilter> weighted("CWeightedTransitionFilter",
                                                                   "CAIConditionFilter");
    static SVrmlFilterRegistration<CRandomTimeTransitionFilter> randomTime("CRandomTimeTransitionFilter",
                                                                       "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CBehindTargetTransitionFilter> behindTarget("CBehindTargetTransitionFilter",
                                                                           "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<COnDamagedTransitionFilter> onDamaged("COnDamagedTransitionFilter",
                                                                     "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<COnTargetDestroyedFilter> onTargetDestroyed("COnTargetDestroyedFilter",
                                                                           "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<COnSignalFlagFilter> onSignalFlag("COnSignalFlagFilter", "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CIsGroundTargetFilter> isGroundTarget("CIsGroundTargetFilter",
                                                                     "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CIsAirTargetFilter> isAirTarget("CIsAirTargetFilter", "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CWithoutRangeTarget2TransitionFilter> withoutRangeTarget2(
        "CWithoutRangeTarget2TransitionFilter", "CSimpleTransitionFilter");
    static SVrmlFilterRegistration<CTargetIsPlayerFilter> targetIsPlayer("CTargetIsPlayerFilter",
                                                                      "CSimpleTransitionFilter");
}
