#pragma once
// The root of a scene graph or a grouping node: identity transform, no
// setters; its world transform is its parent's.
#include "engine3d/SGNode.h"

class CRootNode : public CSGNode {
public:
    static constexpr uint32_t kClassID = 15027;

    CRootNode() = default;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGNode::IsKindOf(classID); }
};
