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

    ZOV_GOB_NAMED_CLASS(CAgent, CThinker);

    ZOV_GOB_NAMED_CLASS(CPurePursuit, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CBrain, CAgent);

    ZOV_GOB_NAMED_CLASS(CFollowRoute, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CJinker, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CBehaviorThinker, CThinker);

    ZOV_GOB_NAMED_CLASS(CFiringLeader, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CFleeThinker, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CDarter, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CPushThinker, CThinker);

    ZOV_GOB_NAMED_CLASS(CPopThinker, CThinker);

    ZOV_GOB_NAMED_CLASS(CAttackOtherThinker, CPushThinker);

    ZOV_GOB_NAMED_CLASS(CSubBrain, CBrain);

    ZOV_GOB_NAMED_CLASS(CExtendInPlaneTargetRelative, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CTargetSelectionThinker, CThinker);

    ZOV_GOB_NAMED_CLASS(CBombingRun, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CLandZThinker, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CDoNothingThinker, CThinker);

    ZOV_GOB_NAMED_CLASS(CFiringThinker, CBehaviorThinker);

    ZOV_GOB_NAMED_CLASS(CStationaryTurretThinker, CThinker);

    ZOV_GOB_NAMED_CLASS(CFollowWPPlanes, CBehaviorThinker);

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
