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
    ZOV_GOB_CLASS(CActor, CSGGameObject);

    // 10. "CCamera", base "CActor"; no name set of its own.
    ZOV_GOB_CLASS(CCamera, CActor);

    // 18. "CLight", base "CActor".
    ZOV_GOB_CLASS(CLight, CActor);

    // The class object (class manager), its place under CGameObject in the
    // database's class registry, and its category.
    ZOV_GOB_CLASS(CSimpleGameObject, CGameObject);
}
