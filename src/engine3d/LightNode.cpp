#include "engine3d/LightNode.h"

#include "core/Factory.h"

void CLightNode::CopyNodeData(const CSGNode& prototype) {
    CWorldNode::CopyNodeData(prototype);
    if (!prototype.IsKindOf(CLightNode::kClassID)) return;
    const auto& proto = static_cast<const CLightNode&>(prototype);
    mType = proto.mType;
    mColor = proto.mColor;
    mIntensity = proto.mIntensity;
    mSpotCutoff = proto.mSpotCutoff;
    for (int i = 0; i < 3; ++i) mAttenuation[i] = proto.mAttenuation[i];
    // A copy starts switched off: slots belong to the lights that took them.
}
