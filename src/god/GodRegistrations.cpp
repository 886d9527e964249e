// Registrations of the game-object classes module, in the order they run
// during the start-up registration of static classes: each creatable class
// gets its class record (category "GOBClass") and its place under its base
// in the database's class registry; abstract classes get only the registry
// entry, with their name; the classes that keep their own built-in property
// names get their static name set. Rows of this module that belong to other
// subsystems (weapons, collision primitives, the bindable controller,
// components) are registered beside those classes' code, in the same order.
#include "core/Factory.h"
#include "engine3d/SGGameObject.h"
#include "god/AbsGameObjectDB.h"
#include "god/AbsMeshObject.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "god/GameObjectClass.h"
#include "god/Light.h"

namespace {
// 1. "CAbsMeshObject": class registry only, under "CActor".
CGameObjectClassLink g_absMeshObjectLink(CActor::kClassID, CAbsMeshObject::kClassID, "CAbsMeshObject");

// 2. "CActor", base "CSGGameObject".
CStdGameObjectClass<CActor, CActor::kClassID, CSGGameObject> g_actorClass("CActor", "CSGGameObject");
CGameObjectClassLink g_actorLink(CSGGameObject::kClassID, CActor::kClassID);
CFactoryCategoryTag g_actorTag(g_actorClass, "GOBClass");
}  // namespace
CStaticNameSet CActor::msBuiltinNames;

namespace {
// 10. "CCamera", base "CActor"; no name set of its own.
CStdGameObjectClass<CCamera, CCamera::kClassID, CActor> g_cameraClass("CCamera", "CActor");
CGameObjectClassLink g_cameraLink(CActor::kClassID, CCamera::kClassID);
CFactoryCategoryTag g_cameraTag(g_cameraClass, "GOBClass");

// 18. "CLight", base "CActor".
CStdGameObjectClass<CLight, CLight::kClassID, CActor> g_lightClass("CLight", "CActor");
CGameObjectClassLink g_lightLink(CActor::kClassID, CLight::kClassID);
CFactoryCategoryTag g_lightTag(g_lightClass, "GOBClass");
}  // namespace
CStaticNameSet CLight::msBuiltinNames;
