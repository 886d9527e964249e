// The collision folder's registration objects (see ClassRegistration.h):
// the shapes built in code, each under the mesh-object base, and the
// constraint volumes under the box and the sphere. Each gets its class
// record (category "GOBClass") and its place under its base in the
// database's class registry; the three shapes have their own sets of
// built-in property names, which the volumes keep. The collision strategies
// come under their abstract base, which has no factory of its own.
#include "collision/ConstraintBox.h"
#include "collision/ConstraintSphere.h"
#include "collision/ProceduralBox.h"
#include "collision/ProceduralPlane.h"
#include "collision/ProceduralSphere.h"
#include "collision/RedirectCollisionStrategy.h"
#include "collision/RicochetCollisionStrategy.h"
#include "collision/ScriptCollisionStrategy.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CProceduralBox::msBuiltinNames;
CStaticNameSet CProceduralPlane::msBuiltinNames;
CStaticNameSet CProceduralSphere::msBuiltinNames;

void EnlistCollisionClasses()
{
    ZOV_GOB_CLASS(CProceduralBox, CAbsMeshObject);

    ZOV_GOB_CLASS(CProceduralPlane, CAbsMeshObject);

    ZOV_GOB_CLASS(CProceduralSphere, CAbsMeshObject);

    // Constraint volumes.
    static CStdGameObjectClass<CConstraintBox, CConstraintBox::kClassID, CProceduralBox> constraintBoxClass(
        "CConstraintBox", "CProceduralBox");
    static CGameObjectClassLink constraintBoxLink(CProceduralBox::GetStaticClassID(), CConstraintBox::kClassID);
    static CFactoryCategoryTag constraintBoxTag(constraintBoxClass, "GOBClass");

    static CStdGameObjectClass<CConstraintSphere, CConstraintSphere::kClassID, CProceduralSphere>
        constraintSphereClass("CConstraintSphere", "CProceduralSphere");
    static CGameObjectClassLink constraintSphereLink(CProceduralSphere::GetStaticClassID(),
                                                     CConstraintSphere::kClassID);
    static CFactoryCategoryTag constraintSphereTag(constraintSphereClass, "GOBClass");

    // Collision strategies.
    static CStdObjectFactory<CRicochetCollisionStrategy, CRicochetCollisionStrategy::kClassID> ricochetStrategy(
        "CRicochetCollisionStrategy", "CCollisionStrategy");
    static CStdObjectFactory<CRedirectCollisionStrategy, CRedirectCollisionStrategy::kClassID> redirectStrategy(
        "CRedirectCollisionStrategy", "CCollisionStrategy");
    static CStdObjectFactory<CScriptCollisionStrategy, CScriptCollisionStrategy::kClassID> scriptStrategy(
        "CScriptCollisionStrategy", "CCollisionStrategy");
}
