// The mission files' registration objects (see ClassRegistration.h): every
// mission node filter, a factory under its class name and base name in the
// category the application fills its filter manager from. Each family of
// condition nodes adds its rows here.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "mission/filters/ActionFilters.h"
#include "mission/filters/CollisionFilters.h"
#include "mission/filters/CompoundFilters.h"
#include "mission/filters/CreateInstanceFilter.h"
#include "mission/filters/DamageFilters.h"
#include "mission/filters/LoadSceneFilter.h"
#include "mission/filters/PropertyFilters.h"
#include "storage/VrmlFilterRegistration.h"

void EnlistMissionFiltersClasses()
{
    static SVrmlFilterRegistration<CAndConditionFilter> andCondition("CAndConditionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<CChainEventActionFilter> chainEvent("CChainEventActionFilter", "CActionFilter");
    static SVrmlFilterRegistration<CDoItemActionFilter> doItem("CDoItemActionFilter", "CActionFilter");
    static SVrmlFilterRegistration<CDestroyEventFilter> destroyEvent("CDestroyEventFilter", "CActionFilter");
    static SVrmlFilterRegistration<CNotConditionFilter> notCondition("CNotConditionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnEventProxyFilter> eventProxy("COnEventProxyFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COrConditionFilter> orCondition("COrConditionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<CScriptActionFilter> scriptAction("CScriptActionFilter", "CActionFilter");
    static SVrmlFilterRegistration<CSetPropertyFilter> setProperty("CSetPropertyFilter", "CActionFilter");
    static SVrmlFilterRegistration<CSequentialAndConditionFilter> sequentialAnd("CSequentialAndConditionFilter",
                                                                                   "CConditionFilter");
    static SVrmlFilterRegistration<COnActorDamagedFilter> actorDamaged("COnActorDamagedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnActorDamagedHPFilter> actorDamagedHP("COnActorDamagedHPFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnActorDestroyedFilter> actorDestroyed("COnActorDestroyedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnAmmoChangeFilter> ammoChange("COnAmmoChangeFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnAnimationStatusFilter> animationStatus("COnAnimationStatusFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnCloserThanFilter> closerThan("COnCloserThanFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnFurtherThanFilter> furtherThan("COnFurtherThanFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnCumulativeDamageFilter> cumulativeDamage("COnCumulativeDamageFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnDamagedByFilter> damagedBy("COnDamagedByFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnDamagedByHPFilter> damagedByHP("COnDamagedByHPFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnDamagedByProjectileFilter> damagedByProjectile("COnDamagedByProjectileFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnDamagedByProjectileHPFilter> damagedByProjectileHP("COnDamagedByProjectileHPFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnPercentageDestroyedFilter> percentageDestroyed("COnPercentageDestroyedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnPercentageDestroyedByFilter> percentageDestroyedBy("COnPercentageDestroyedByFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnPropertyCompareFilter> propertyCompare("COnPropertyCompareFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnPropertyCompare2Filter> propertyCompare2("COnPropertyCompare2Filter", "CConditionFilter");
    static SVrmlFilterRegistration<COnTargettedFilter> targetted("COnTargettedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnTractorBeamFilter> tractorBeam("COnTractorBeamFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnTractorBeamCatchFilter> tractorBeamCatch("COnTractorBeamCatchFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnTractorBeamReleaseFilter> tractorBeamRelease("COnTractorBeamReleaseFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnWingDestroyedFilter> wingDestroyed("COnWingDestroyedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnTimerFilter> timer("COnTimerFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnMissionClockFilter> missionClock("COnMissionClockFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnMissionStartFilter> missionStart("COnMissionStartFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnMissionLoadFilter> missionLoad("COnMissionLoadFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnItemEndFilter> itemEnd("COnItemEndFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnPlayerDeathFilter> playerDeath("COnPlayerDeathFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnCraftCollisionFilter> craftCollision("COnCraftCollisionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnProjectileCollisionFilter> projectileCollision("COnProjectileCollisionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnTerrainCollisionFilter> terrainCollision("COnTerrainCollisionFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnConstraintsExitedFilter> constraintsExited("COnConstraintsExitedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnWaypointReachedFilter> waypointReached("COnWaypointReachedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnWaypointExitedFilter> waypointExited("COnWaypointExitedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnOneReachesWPFilter> oneReachesWP("COnOneReachesWPFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnRedToBlueFilter> redToBlue("COnRedToBlueFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnBlueToRedFilter> blueToRed("COnBlueToRedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthLightningActivatedFilter> zenthLightningActivated("COnZenthLightningActivatedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthShieldActivatedFilter> zenthShieldActivated("COnZenthShieldActivatedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthReflexActivatedFilter> zenthReflexActivated("COnZenthReflexActivatedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthShockwaveActivatedFilter> zenthShockwaveActivated("COnZenthShockwaveActivatedFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthLightningNoTargetFilter> zenthLightningNoTarget("COnZenthLightningNoTargetFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthLightningFriendlyFilter> zenthLightningFriendly("COnZenthLightningFriendlyFilter", "CConditionFilter");
    static SVrmlFilterRegistration<COnZenthLightningInvalidTargetFilter> zenthLightningInvalidTarget("COnZenthLightningInvalidTargetFilter", "CConditionFilter");
    static SVrmlFilterRegistration<CCreateInstanceFilter> createInstance("CCreateInstanceFilter", "CVrmlFilter");
    static SVrmlFilterRegistration<CLoadSceneFilter> loadScene("CLoadSceneFilter", "CVrmlFilter");
}
