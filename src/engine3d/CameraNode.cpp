#include "engine3d/CameraNode.h"

#include "core/Factory.h"

void CCameraNode::CopyNodeData(const CSGNode& prototype) {
    CWorldNode::CopyNodeData(prototype);
    if (!prototype.IsKindOf(CCameraNode::kClassID)) return;
    const auto& proto = static_cast<const CCameraNode&>(prototype);
    mFOV = proto.mFOV;
    mNearZ = proto.mNearZ;
    mFarZ = proto.mFarZ;
}
