#include "engine3d/ModelNode.h"

#include "core/Factory.h"
#include "engine3d/MeshNode.h"

CModelNode::~CModelNode() {
    std::vector<SLOD> lods;
    lods.swap(mLODs);
    for (const SLOD& lod : lods) {
        if (lod.node->GetParent() == this) RemoveChild(lod.node);
        lod.node->Release();
    }
}

void CModelNode::AddLODChild(CMeshNode* meshNode, float nearDistance, float farDistance) {
    if (!meshNode) return;
    for (const SLOD& lod : mLODs)
        if (lod.node == meshNode) return;
    meshNode->AddRef();
    if (meshNode->GetParent() != this) AddChild(meshNode);
    mLODs.push_back(SLOD{meshNode, nearDistance, farDistance});
    MarkSubtreeChanged();
}

bool CModelNode::RemoveLODChild(CMeshNode* meshNode) {
    for (auto it = mLODs.begin(); it != mLODs.end(); ++it) {
        if (it->node != meshNode) continue;
        mLODs.erase(it);
        if (meshNode->GetParent() == this) RemoveChild(meshNode);
        meshNode->Release();
        MarkSubtreeChanged();
        return true;
    }
    return false;
}

CAbsMesh* CModelNode::GetMesh() { return mLODs.empty() ? nullptr : mLODs.front().node->GetMesh(); }

void CModelNode::VisitAlphaMeshes(const std::function<void(CAbsMesh&)>& visit, bool recursive) {
    for (const SLOD& lod : mLODs) visit(*lod.node->GetMesh());
    if (!recursive || !GetChildren()) return;
    for (CSGNode* child : *GetChildren()) {
        bool isLevel = false;
        for (const SLOD& lod : mLODs) isLevel = isLevel || lod.node == child;
        if (!isLevel) child->VisitAlphaMeshes(visit, true);
    }
}

void CModelNode::SetLODDistances(const std::vector<float>& distances, bool recursive, float farDistance) {
    const float last = distances.empty() ? 0.0f : distances.back();
    for (size_t i = 0; i < mLODs.size(); ++i) {
        if (i < distances.size()) {
            mLODs[i].nearDistance = i == 0 ? 0.0f : distances[i - 1];
            mLODs[i].farDistance = distances[i];
        } else {
            mLODs[i].nearDistance = last;
            mLODs[i].farDistance = farDistance;
        }
    }
    CWorldNode::SetLODDistances(distances, recursive, farDistance);
}

void CModelNode::CopyNodeData(const CSGNode& prototype) {
    CWorldNode::CopyNodeData(prototype);
    if (prototype.IsKindOf(CModelNode::kClassID)) mFlags = static_cast<const CModelNode&>(prototype).mFlags;
}
