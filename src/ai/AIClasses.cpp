// The AI folder's registration objects (see ClassRegistration.h): the
// thinker base, entered in the database's class registry without a class
// object of its own, then the creatable thinker and brain classes, each a
// game-object class under its base.
#include "ai/AIVrmlGenerator.h"
#include "ai/Agent.h"
#include "ai/Brain.h"
#include "ai/DoNothingThinker.h"
#include "ai/SubBrain.h"
#include "ai/Thinker.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

void EnlistAIClasses()
{
    static CGameObjectClassLink thinkerLink(CGameObject::kClassID, CThinker::kClassID, "CThinker");

    static CStdGameObjectClass<CAgent, CAgent::kClassID, CThinker> agentClass("CAgent", "CThinker");
    static CGameObjectClassLink agentLink(CThinker::kClassID, CAgent::kClassID, "CAgent");
    static CFactoryCategoryTag agentTag(agentClass, "GOBClass");

    static CStdGameObjectClass<CBrain, CBrain::kClassID, CAgent> brainClass("CBrain", "CAgent");
    static CGameObjectClassLink brainLink(CAgent::kClassID, CBrain::kClassID, "CBrain");
    static CFactoryCategoryTag brainTag(brainClass, "GOBClass");

    static CStdGameObjectClass<CSubBrain, CSubBrain::kClassID, CBrain> subBrainClass("CSubBrain", "CBrain");
    static CGameObjectClassLink subBrainLink(CBrain::kClassID, CSubBrain::kClassID, "CSubBrain");
    static CFactoryCategoryTag subBrainTag(subBrainClass, "GOBClass");

    static CStdGameObjectClass<CDoNothingThinker, CDoNothingThinker::kClassID, CThinker> doNothingClass(
        "CDoNothingThinker", "CThinker");
    static CGameObjectClassLink doNothingLink(CThinker::kClassID, CDoNothingThinker::kClassID, "CDoNothingThinker");
    static CFactoryCategoryTag doNothingTag(doNothingClass, "GOBClass");

    // The AI definition files' generator, under the resource generators.
    static CStdObjectFactory<CAIVrmlGenerator, CAIVrmlGenerator::kClassID> aiGenerator("CAIVrmlGenerator",
                                                                                        "CResourceGenerator");
    static CFactoryCategoryTag aiGeneratorCategory(aiGenerator, "Resource");
}
