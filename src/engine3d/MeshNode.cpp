#include "engine3d/MeshNode.h"

#include "core/Factory.h"

void CMeshNode::UpdateRadiusFromMesh() { SetBoundingSphere(0.0f, 0.0f, 0.0f, mMesh.GetRadius()); }

void CMeshNode::CollectMeshNodes(std::vector<CMeshNode*>& list, bool) { list.push_back(this); }

void CMeshNode::CopyNodeData(const CSGNode& prototype) {
    CSGNode::CopyNodeData(prototype);
    if (!prototype.IsKindOf(CMeshNode::kClassID)) return;
    auto& proto = const_cast<CMeshNode&>(static_cast<const CMeshNode&>(prototype));
    mMesh.InitFromSource(*proto.GetAnimatedMesh());
    mFlags = proto.mFlags;
}
