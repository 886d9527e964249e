// The actor-controller folder's registration objects (see
// ClassRegistration.h), in the order of the class tables: the controllers
// (the halo among them),
// the data-graph generator, then the director and the hidden-object manager.
#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/DataGraph2D.h"
#include "actorctrl/Director.h"
#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/Halo.h"
#include "actorctrl/HaloCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/LeadinCtrl.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "actorctrl/ShieldRechargeCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CShieldRechargeCtrl::msBuiltinNames;
CStaticNameSet CShieldCtrl::msBuiltinNames;
CStaticNameSet CExplosionCtrl::msBuiltinNames;
CStaticNameSet CShadowCtrl::msBuiltinNames;
CStaticNameSet CHalo::msBuiltinNames;

void EnlistActorCtrlClasses()
{
    ZOV_GOB_CLASS(CShadowCtrl, CController);
    ZOV_GOB_CLASS(CExplosionCtrl, CController);
    ZOV_GOB_CLASS(CSimpleMoveCtrl, CController);
    ZOV_GOB_CLASS(CForceFeedbackCtrl, CController);
    ZOV_GOB_CLASS(CActiveObjectCtrl, CController);
    ZOV_GOB_CLASS(CLeadinCtrl, CBindableController);
    ZOV_GOB_CLASS(COutOfWorldCtrl, CController);
    ZOV_GOB_CLASS(CShieldRechargeCtrl, CController);
    ZOV_GOB_CLASS(CShieldCtrl, CController);
    ZOV_GOB_CLASS(CHalo, CActor);
    ZOV_GOB_CLASS(CHaloCtrl, CController);
    ZOV_GOB_CLASS(CLightningCtrl, CController);
    ZOV_GOB_CLASS(CLittleLerperCtrl, CController);
    ZOV_GOB_CLASS(CGlobalGlueCtrl, CController);
    ZOV_GOB_CLASS(CSurfaceCtrl, CController);

    static CStdObjectFactory<CDataGraph2DGenerator, CDataGraph2DGenerator::kClassID> dataGraphGenerator(
        "CDataGraph2DGenerator", "CResourceGenerator");
    static CFactoryCategoryTag dataGraphGeneratorTag(dataGraphGenerator, "Resource");
    ZOV_GOB_CLASS(CDirector, CController);
    ZOV_GOB_CLASS(CHiddenObjectManager, CGameObject);
}
