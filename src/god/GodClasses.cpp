// Registrations of the game-object classes module, in the order they run
// during the start-up registration of static classes (see
// ClassRegistration.h): each creatable class gets its class record
// (category "GOBClass") and its place under its base in the database's
// class registry; abstract classes get only the registry entry, with their
// name; the classes that keep their own built-in property names get their
// static name set. Rows of this module that belong to other subsystems
// (weapons, collision primitives, the component) are listed in those folders'
// functions.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "engine3d/SGGameObject.h"
#include "god/AbsGameObjectDB.h"
#include "god/AbsMeshObject.h"
#include "god/Actor.h"
#include "god/BindableController.h"
#include "god/Camera.h"
#include "god/Controller.h"
#include "god/GameObjectClass.h"
#include "god/Light.h"
#include "god/SimpleGameObject.h"

CStaticNameSet CActor::msBuiltinNames;
CStaticNameSet CLight::msBuiltinNames;

void EnlistGodClasses()
{
    // Abstract: the class registry knows its name and its base, the input
    // controller, but no class record makes one.
    static CGameObjectClassLink bindableControllerLink(CInputController::GetStaticClassID(),
                                                       CBindableController::kClassID, "CBindableController");
    // The controller base is abstract too, under the game object.
    static CGameObjectClassLink controllerLink(CGameObject::kClassID, CController::kClassID, "CController");

    // 1. "CAbsMeshObject": class registry only, under "CActor".
    static CGameObjectClassLink absMeshObjectLink(CActor::kClassID, CAbsMeshObject::kClassID, "CAbsMeshObject");

    // 2. "CActor", base "CSGGameObject".
    static CStdGameObjectClass<CActor, CActor::kClassID, CSGGameObject> actorClass("CActor", "CSGGameObject");
    static CGameObjectClassLink actorLink(CSGGameObject::kClassID, CActor::kClassID);
    static CFactoryCategoryTag actorTag(actorClass, "GOBClass");

    // 10. "CCamera", base "CActor"; no name set of its own.
    static CStdGameObjectClass<CCamera, CCamera::kClassID, CActor> cameraClass("CCamera", "CActor");
    static CGameObjectClassLink cameraLink(CActor::kClassID, CCamera::kClassID);
    static CFactoryCategoryTag cameraTag(cameraClass, "GOBClass");

    // 18. "CLight", base "CActor".
    static CStdGameObjectClass<CLight, CLight::kClassID, CActor> lightClass("CLight", "CActor");
    static CGameObjectClassLink lightLink(CActor::kClassID, CLight::kClassID);
    static CFactoryCategoryTag lightTag(lightClass, "GOBClass");

    // The class object (class manager), its place under CGameObject in the
    // database's class registry, and its category.
    static CStdGameObjectClass<CSimpleGameObject, CSimpleGameObject::kClassID, CGameObject> simpleGameObjectClass(
        "CSimpleGameObject", "CGameObject");
    static CGameObjectClassLink simpleGameObjectLink(CGameObject::kClassID, CSimpleGameObject::kClassID);
    static CFactoryCategoryTag simpleGameObjectCategory(simpleGameObjectClass, "GOBClass");
}
