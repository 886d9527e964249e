#include "engine3d/NodeBounds.h"

#include <cmath>
#include <vector>

#include "engine3d/MeshNode.h"
#include "engine3d/SGNode.h"
#include "geometry/AbsMesh.h"

namespace {
// A centre or extent whose square is at most this counts as zero.
constexpr float kBoundsTinySquared = 0.000001f;
}  // namespace

void ExtendBoundsOverMeshes(CSGNode* node, CAbsBox& box)
{
    if (!node) return;
    const CVector3 origin = CVector3::FromArray(GetNodeWorldPosition(node));
    const CMatrix3& rotation = *GetNodeWorldOrientation(node);
    std::vector<CMeshNode*> meshNodes;
    node->CollectMeshNodes(meshNodes, true);
    for (CMeshNode* meshNode : meshNodes) {
        CAbsMesh* mesh = meshNode->GetMesh();
        if (!mesh) continue;
        const CVector3 offset =
            rotation.TransformTransposed(CVector3::FromArray(GetNodeWorldPosition(meshNode)) - origin);
        const CAbsBox& meshBox = mesh->GetBoundingBox();
        box.Extend(meshBox.GetMin() + offset);
        box.Extend(meshBox.GetMax() + offset);
    }
}

CVector3 BoundsCentreInWorld(CSGNode* node, const CAbsBox& box)
{
    if (!node) return CVector3();
    const CVector3 world = CVector3::FromArray(GetNodeWorldPosition(node));
    const CVector3 centre = box.GetCenter();
    if (centre.LengthSquared() <= kBoundsTinySquared) return world;
    return GetNodeWorldOrientation(node)->Transform(centre) + world;
}

float BoundsRadius(const CAbsBox& box)
{
    const float squared = box.GetHalfExtents().LengthSquared();
    return squared <= kBoundsTinySquared ? 0.0f : std::sqrt(squared);
}
