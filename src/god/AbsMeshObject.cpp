#include "god/AbsMeshObject.h"

#include "core/ClassManager.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/WorldNode.h"

namespace {
const CVector3 kAxisY(0.0f, 1.0f, 0.0f);
}  // namespace

bool MakeSingleMeshModel(CModelNode*& modelNode, CMeshNode*& meshNode)
{
    modelNode = CreateObjectAs<CModelNode>(CModelNode::kClassID);
    meshNode = CreateObjectAs<CMeshNode>(CMeshNode::kClassID);
    if (!modelNode || !meshNode) {
        if (modelNode) modelNode->Release();
        if (meshNode) meshNode->Release();
        modelNode = nullptr;
        meshNode = nullptr;
        return false;
    }
    meshNode->GetAnimatedMesh()->AddSubMesh();
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    return true;
}

bool CAbsMeshObject::MakeOwnModel()
{
    CModelNode* modelNode = nullptr;
    CMeshNode* meshNode = nullptr;
    if (!MakeSingleMeshModel(modelNode, meshNode)) return false;
    mpMeshNode = meshNode;
    mpMesh = meshNode->GetAnimatedMesh();
    SetNode(modelNode);
    return true;
}

int32_t CAbsMeshObject::LoadDefaultModel()
{
    if (!MakeOwnModel()) return 1;
    if (CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine")) {
        if (CSGNode* root = engine->GetDynamicRootNode()) root->AddChild(GetNode());
    }
    RebuildMesh();
    // The build may have replaced the model node (and so freed it with the
    // mesh node): from here on only the object's node as it now stands.
    RefreshMeshNode();
    if (CSGNode* node = GetNode()) node->SetHiddenFlag(IsHidden());
    return 0;
}

void CAbsMeshObject::GiveBareNode()
{
    if (!mpMeshNode && GetNode()) return;
    CWorldNode* node = CreateObjectAs<CWorldNode>(CWorldNode::kClassID);
    if (!node) return;
    mpMesh = nullptr;
    mpMeshNode = nullptr;
    SetNode(node);
}

void CAbsMeshObject::Cleanup()
{
    // The mesh node and its mesh go with the model node.
    mpMesh = nullptr;
    mpMeshNode = nullptr;
    CActor::Cleanup();
}

void CAbsMeshObject::RefreshMeshNode()
{
    if (!mpMeshNode) return;
    mpMeshNode->UpdateRadiusFromMesh();
    if (CSGNode* node = GetNode()) node->RecalcBound();
}

bool CAbsMeshObject::ContainsPoint(const CVector3&) { return false; }

CVector3 CAbsMeshObject::GetCrossingNormal(const CVector3&, const CVector3&) { return kAxisY; }
