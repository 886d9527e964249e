// The 3D engine's registration objects (see ClassRegistration.h): the scene-
// graph node classes, and the scene-graph game-object classes with their
// places in the game-object class registry and their category.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "engine3d/CameraNode.h"
#include "engine3d/EffectCtrl.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/RootNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/Texture.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

void EnlistEngine3DClasses()
{
    static CStdObjectFactory<CCameraNode, CCameraNode::kClassID> cameraNode("CCameraNode", "CWorldNode");
    static CStdObjectFactory<CLightNode, CLightNode::kClassID> lightNode("CLightNode", "CWorldNode");
    static CStdObjectFactory<CMeshNode, CMeshNode::kClassID> meshNode("CMeshNode", "CSGNode");
    static CStdObjectFactory<CModelNode, CModelNode::kClassID> modelNode("CModelNode", "CWorldNode");
    static CStdObjectFactory<CRootNode, CRootNode::kClassID> rootNode("CRootNode", "CSGNode");

    ZOV_GOB_NAMED_CLASS(CSGGameObject, CGameObject);

    ZOV_GOB_NAMED_CLASS(CScenegraph, CSGGameObject);

    static CStdObjectFactory<CWorldNode, CWorldNode::kClassID> worldNode("CWorldNode", "CSGNode");

    ZOV_GOB_NAMED_CLASS(CEffectCtrl, CController);

    static CStdObjectFactory<CPS2OpenGLRenderer, CPS2OpenGLRenderer::kClassID> platformRenderer(
        "CPS2OpenGLRenderer", "CRenderer");

    static CStdObjectFactory<CTexTextureGenerator, CTexTextureGenerator::kClassID> texGenerator(
        "CTexTextureGenerator", "CResourceGenerator");
    static CFactoryCategoryTag texGeneratorCategory(texGenerator, "Resource");
}
