// The AI folder's registration objects (see ClassRegistration.h): the
// thinker base, entered in the database's class registry without a class
// object of its own, then the creatable thinker and brain classes, each a
// game-object class under its base, and the avoid box and the waypoints
// under their procedural shapes.
#include "ai/AIVrmlGenerator.h"
#include "ai/Agent.h"
#include "ai/AttackOtherThinker.h"
#include "ai/AvoidBox.h"
#include "ai/BehaviorThinker.h"
#include "ai/BombingRun.h"
#include "ai/Brain.h"
#include "ai/Darter.h"
#include "ai/DoNothingThinker.h"
#include "ai/ExtendInPlaneTargetRelative.h"
#include "ai/FiringLeader.h"
#include "ai/FiringThinker.h"
#include "ai/FleeThinker.h"
#include "ai/FollowRoute.h"
#include "ai/FollowWPPlanes.h"
#include "ai/Jinker.h"
#include "ai/LandZThinker.h"
#include "ai/PurePursuit.h"
#include "ai/PushThinker.h"
#include "ai/StationaryTurretThinker.h"
#include "ai/SubBrain.h"
#include "ai/TargetSelectionThinker.h"
#include "ai/Thinker.h"
#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CAvoidBox::msBuiltinNames;
CStaticNameSet CWaypointPlane::msBuiltinNames;

void EnlistAIClasses()
{
    static CGameObjectClassLink thinkerLink(CGameObject::kClassID, CThinker::kClassID, "CThinker");

    static CStdGameObjectClass<CAgent, CAgent::kClassID, CThinker> agentClass("CAgent", "CThinker");
    static CGameObjectClassLink agentLink(CThinker::kClassID, CAgent::kClassID, "CAgent");
    static CFactoryCategoryTag agentTag(agentClass, "GOBClass");

    static CStdGameObjectClass<CPurePursuit, CPurePursuit::kClassID, CBehaviorThinker> purePursuitClass("CPurePursuit", "CBehaviorThinker");
    static CGameObjectClassLink purePursuitLink(CBehaviorThinker::kClassID, CPurePursuit::kClassID, "CPurePursuit");
    static CFactoryCategoryTag purePursuitTag(purePursuitClass, "GOBClass");

    static CStdGameObjectClass<CBrain, CBrain::kClassID, CAgent> brainClass("CBrain", "CAgent");
    static CGameObjectClassLink brainLink(CAgent::kClassID, CBrain::kClassID, "CBrain");
    static CFactoryCategoryTag brainTag(brainClass, "GOBClass");

    static CStdGameObjectClass<CFollowRoute, CFollowRoute::kClassID, CBehaviorThinker> followRouteClass("CFollowRoute", "CBehaviorThinker");
    static CGameObjectClassLink followRouteLink(CBehaviorThinker::kClassID, CFollowRoute::kClassID, "CFollowRoute");
    static CFactoryCategoryTag followRouteTag(followRouteClass, "GOBClass");

    static CStdGameObjectClass<CJinker, CJinker::kClassID, CBehaviorThinker> jinkerClass("CJinker", "CBehaviorThinker");
    static CGameObjectClassLink jinkerLink(CBehaviorThinker::kClassID, CJinker::kClassID, "CJinker");
    static CFactoryCategoryTag jinkerTag(jinkerClass, "GOBClass");

    static CStdGameObjectClass<CBehaviorThinker, CBehaviorThinker::kClassID, CThinker> behaviorThinkerClass("CBehaviorThinker", "CThinker");
    static CGameObjectClassLink behaviorThinkerLink(CThinker::kClassID, CBehaviorThinker::kClassID, "CBehaviorThinker");
    static CFactoryCategoryTag behaviorThinkerTag(behaviorThinkerClass, "GOBClass");

    static CStdGameObjectClass<CFiringLeader, CFiringLeader::kClassID, CBehaviorThinker> firingLeaderClass("CFiringLeader", "CBehaviorThinker");
    static CGameObjectClassLink firingLeaderLink(CBehaviorThinker::kClassID, CFiringLeader::kClassID, "CFiringLeader");
    static CFactoryCategoryTag firingLeaderTag(firingLeaderClass, "GOBClass");

    static CStdGameObjectClass<CFleeThinker, CFleeThinker::kClassID, CBehaviorThinker> fleeThinkerClass("CFleeThinker", "CBehaviorThinker");
    static CGameObjectClassLink fleeThinkerLink(CBehaviorThinker::kClassID, CFleeThinker::kClassID, "CFleeThinker");
    static CFactoryCategoryTag fleeThinkerTag(fleeThinkerClass, "GOBClass");

    static CStdGameObjectClass<CDarter, CDarter::kClassID, CBehaviorThinker> darterClass("CDarter", "CBehaviorThinker");
    static CGameObjectClassLink darterLink(CBehaviorThinker::kClassID, CDarter::kClassID, "CDarter");
    static CFactoryCategoryTag darterTag(darterClass, "GOBClass");

    static CStdGameObjectClass<CPushThinker, CPushThinker::kClassID, CThinker> pushThinkerClass("CPushThinker", "CThinker");
    static CGameObjectClassLink pushThinkerLink(CThinker::kClassID, CPushThinker::kClassID, "CPushThinker");
    static CFactoryCategoryTag pushThinkerTag(pushThinkerClass, "GOBClass");

    static CStdGameObjectClass<CPopThinker, CPopThinker::kClassID, CThinker> popThinkerClass("CPopThinker", "CThinker");
    static CGameObjectClassLink popThinkerLink(CThinker::kClassID, CPopThinker::kClassID, "CPopThinker");
    static CFactoryCategoryTag popThinkerTag(popThinkerClass, "GOBClass");

    static CStdGameObjectClass<CAttackOtherThinker, CAttackOtherThinker::kClassID, CPushThinker> attackOtherClass("CAttackOtherThinker", "CPushThinker");
    static CGameObjectClassLink attackOtherLink(CPushThinker::kClassID, CAttackOtherThinker::kClassID, "CAttackOtherThinker");
    static CFactoryCategoryTag attackOtherTag(attackOtherClass, "GOBClass");

    static CStdGameObjectClass<CSubBrain, CSubBrain::kClassID, CBrain> subBrainClass("CSubBrain", "CBrain");
    static CGameObjectClassLink subBrainLink(CBrain::kClassID, CSubBrain::kClassID, "CSubBrain");
    static CFactoryCategoryTag subBrainTag(subBrainClass, "GOBClass");

    static CStdGameObjectClass<CExtendInPlaneTargetRelative, CExtendInPlaneTargetRelative::kClassID, CBehaviorThinker> extendInPlaneClass("CExtendInPlaneTargetRelative", "CBehaviorThinker");
    static CGameObjectClassLink extendInPlaneLink(CBehaviorThinker::kClassID, CExtendInPlaneTargetRelative::kClassID, "CExtendInPlaneTargetRelative");
    static CFactoryCategoryTag extendInPlaneTag(extendInPlaneClass, "GOBClass");

    static CStdGameObjectClass<CTargetSelectionThinker, CTargetSelectionThinker::kClassID, CThinker> targetSelectionClass("CTargetSelectionThinker", "CThinker");
    static CGameObjectClassLink targetSelectionLink(CThinker::kClassID, CTargetSelectionThinker::kClassID, "CTargetSelectionThinker");
    static CFactoryCategoryTag targetSelectionTag(targetSelectionClass, "GOBClass");

    static CStdGameObjectClass<CBombingRun, CBombingRun::kClassID, CBehaviorThinker> bombingRunClass("CBombingRun", "CBehaviorThinker");
    static CGameObjectClassLink bombingRunLink(CBehaviorThinker::kClassID, CBombingRun::kClassID, "CBombingRun");
    static CFactoryCategoryTag bombingRunTag(bombingRunClass, "GOBClass");

    static CStdGameObjectClass<CLandZThinker, CLandZThinker::kClassID, CBehaviorThinker> landZClass("CLandZThinker", "CBehaviorThinker");
    static CGameObjectClassLink landZLink(CBehaviorThinker::kClassID, CLandZThinker::kClassID, "CLandZThinker");
    static CFactoryCategoryTag landZTag(landZClass, "GOBClass");

    static CStdGameObjectClass<CDoNothingThinker, CDoNothingThinker::kClassID, CThinker> doNothingClass(
        "CDoNothingThinker", "CThinker");
    static CGameObjectClassLink doNothingLink(CThinker::kClassID, CDoNothingThinker::kClassID, "CDoNothingThinker");
    static CFactoryCategoryTag doNothingTag(doNothingClass, "GOBClass");

    static CStdGameObjectClass<CFiringThinker, CFiringThinker::kClassID, CBehaviorThinker> firingThinkerClass("CFiringThinker", "CBehaviorThinker");
    static CGameObjectClassLink firingThinkerLink(CBehaviorThinker::kClassID, CFiringThinker::kClassID, "CFiringThinker");
    static CFactoryCategoryTag firingThinkerTag(firingThinkerClass, "GOBClass");

    static CStdGameObjectClass<CStationaryTurretThinker, CStationaryTurretThinker::kClassID, CThinker> stationaryTurretClass("CStationaryTurretThinker", "CThinker");
    static CGameObjectClassLink stationaryTurretLink(CThinker::kClassID, CStationaryTurretThinker::kClassID, "CStationaryTurretThinker");
    static CFactoryCategoryTag stationaryTurretTag(stationaryTurretClass, "GOBClass");

    static CStdGameObjectClass<CFollowWPPlanes, CFollowWPPlanes::kClassID, CBehaviorThinker> followWPPlanesClass("CFollowWPPlanes", "CBehaviorThinker");
    static CGameObjectClassLink followWPPlanesLink(CBehaviorThinker::kClassID, CFollowWPPlanes::kClassID, "CFollowWPPlanes");
    static CFactoryCategoryTag followWPPlanesTag(followWPPlanesClass, "GOBClass");

    static CStdGameObjectClass<CAvoidBox, CAvoidBox::kClassID, CProceduralBox> avoidBoxClass("CAvoidBox", "CProceduralBox");
    static CGameObjectClassLink avoidBoxLink(CProceduralBox::GetStaticClassID(), CAvoidBox::kClassID, "CAvoidBox");
    static CFactoryCategoryTag avoidBoxTag(avoidBoxClass, "GOBClass");

    // The places the AI steers by.
    static CStdGameObjectClass<CWaypoint, CWaypoint::kClassID, CProceduralSphere> waypointClass("CWaypoint", "CProceduralSphere");
    static CGameObjectClassLink waypointLink(CProceduralSphere::GetStaticClassID(), CWaypoint::kClassID, "CWaypoint");
    static CFactoryCategoryTag waypointTag(waypointClass, "GOBClass");

    static CStdGameObjectClass<CWaypointPlane, CWaypointPlane::kClassID, CProceduralPlane> waypointPlaneClass("CWaypointPlane", "CProceduralPlane");
    static CGameObjectClassLink waypointPlaneLink(CProceduralPlane::GetStaticClassID(), CWaypointPlane::kClassID, "CWaypointPlane");
    static CFactoryCategoryTag waypointPlaneTag(waypointPlaneClass, "GOBClass");

    // The AI definition files' generator, under the resource generators.
    static CStdObjectFactory<CAIVrmlGenerator, CAIVrmlGenerator::kClassID> aiGenerator("CAIVrmlGenerator",
                                                                                        "CResourceGenerator");
    static CFactoryCategoryTag aiGeneratorCategory(aiGenerator, "Resource");
}
