// The AI definition files' registration objects (see ClassRegistration.h):
// the generator of the "ai" resource type, then every AI node filter, in
// the order of their class IDs, each a factory under its class name and
// base name in the category the application fills its filter manager from.
#include "ai/AIVrmlGenerator.h"
#include "ai/filters/AgentFilter.h"
#include "ai/filters/BrainFilter.h"
#include "ai/filters/DoNothingFilter.h"
#include "ai/filters/MoverFilters.h"
#include "ai/filters/SubBrainFilter.h"
#include "ai/filters/TransitionFilters.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"

namespace {

// One filter class: its factory and its category tag.
template <class T>
struct SFilterRegistration {
    SFilterRegistration(const char* className, const char* baseName)
        : factory(className, baseName), category(factory, "VrmlFilter")
    {
    }
    CStdObjectFactory<T, T::kClassID> factory;
    CFactoryCategoryTag category;
};

}  // namespace

void EnlistAIFiltersClasses()
{
    static CStdObjectFactory<CAIVrmlGenerator, CAIVrmlGenerator::kClassID> aiGenerator("CAIVrmlGenerator",
                                                                                        "CResourceGenerator");
    static CFactoryCategoryTag aiGeneratorCategory(aiGenerator, "Resource");

    static SFilterRegistration<CBrainFilter> brain("CBrainFilter", "CVrmlFilter");
    static SFilterRegistration<CAgentFilter> agent("CAgentFilter", "CThinkerFilter");
    static SFilterRegistration<CYawMover2DFilter> yawMover2D("CYawMover2DFilter", "CMoverFilter");
    static SFilterRegistration<CSubBrainFilter> subBrain("CSubBrainFilter", "CVrmlFilter");
    static SFilterRegistration<CTargetNotDestroyedFilter> targetNotDestroyed("CTargetNotDestroyedFilter",
                                                                             "CSimpleTransitionFilter");
    static SFilterRegistration<COnTargetTargetedFilter> onTargetTargeted("COnTargetTargetedFilter",
                                                                         "CSimpleTransitionFilter");
    static SFilterRegistration<COnTargetingOpponentInRangeFilter> targetingOpponentInRange(
        "COnTargetingOpponentInRangeFilter", "CSimpleTransitionFilter");
    static SFilterRegistration<COnOpponentInRangeFilter> opponentInRange("COnOpponentInRangeFilter",
                                                                         "CSimpleTransitionFilter");
    static SFilterRegistration<CDoNothingFilter> doNothing("CDoNothingFilter", "CThinkerFilter");
    static SFilterRegistration<CThrottleMoverFilter> throttleMover("CThrottleMoverFilter", "CMoverFilter");
    static SFilterRegistration<CStickMoverFilter> stickMover("CStickMoverFilter", "CMoverFilter");
    static SFilterRegistration<CTriggerMoverFilter> triggerMover("CTriggerMoverFilter", "CMoverFilter");
    static SFilterRegistration<CVorboThrottleMoverFilter> vorboThrottleMover("CVorboThrottleMoverFilter",
                                                                             "CMoverFilter");
    static SFilterRegistration<CTurretMoverFilter> turretMover("CTurretMoverFilter", "CMoverFilter");
    static SFilterRegistration<CRotorMoverFilter> rotorMover("CRotorMoverFilter", "CMoverFilter");
    static SFilterRegistration<CZUpMoverFilter> zUpMover("CZUpMoverFilter", "CMoverFilter");
    static SFilterRegistration<CHeightMoverFilter> heightMover("CHeightMoverFilter", "CMoverFilter");
    static SFilterRegistration<CBombTriggerFilter> bombTrigger("CBombTriggerFilter", "CMoverFilter");
    static SFilterRegistration<CBoostMoverFilter> boostMover("CBoostMoverFilter", "CMoverFilter");
    static SFilterRegistration<CSimpleTransitionFilter> simpleTransition("CSimpleTransitionFilter",
                                                                         "CAIConditionFilter");
    static SFilterRegistration<CWithinRangeTransitionFilter> withinRange("CWithinRangeTransitionFilter",
                                                                         "CSimpleTransitionFilter");
    static SFilterRegistration<CWithoutRangeTransitionFilter> withoutRange("CWithoutRangeTransitionFilter",
                                                                           "CSimpleTransitionFilter");
    static SFilterRegistration<CTargetExistsConditionFilter> targetExists("CTargetExistsConditionFilter",
                                                                          "CSimpleTransitionFilter");
    static SFilterRegistration<CWeightedTransitionFilter> weighted("CWeightedTransitionFilter",
                                                                   "CAIConditionFilter");
    static SFilterRegistration<CRandomTimeTransitionFilter> randomTime("CRandomTimeTransitionFilter",
                                                                       "CSimpleTransitionFilter");
    static SFilterRegistration<CBehindTargetTransitionFilter> behindTarget("CBehindTargetTransitionFilter",
                                                                           "CSimpleTransitionFilter");
    static SFilterRegistration<COnDamagedTransitionFilter> onDamaged("COnDamagedTransitionFilter",
                                                                     "CSimpleTransitionFilter");
    static SFilterRegistration<COnTargetDestroyedFilter> onTargetDestroyed("COnTargetDestroyedFilter",
                                                                           "CSimpleTransitionFilter");
    static SFilterRegistration<COnSignalFlagFilter> onSignalFlag("COnSignalFlagFilter", "CSimpleTransitionFilter");
    static SFilterRegistration<CIsGroundTargetFilter> isGroundTarget("CIsGroundTargetFilter",
                                                                     "CSimpleTransitionFilter");
    static SFilterRegistration<CIsAirTargetFilter> isAirTarget("CIsAirTargetFilter", "CSimpleTransitionFilter");
    static SFilterRegistration<CWithoutRangeTarget2TransitionFilter> withoutRangeTarget2(
        "CWithoutRangeTarget2TransitionFilter", "CSimpleTransitionFilter");
    static SFilterRegistration<CTargetIsPlayerFilter> targetIsPlayer("CTargetIsPlayerFilter",
                                                                      "CSimpleTransitionFilter");
}
