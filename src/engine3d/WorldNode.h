#pragma once
// A scene-graph node with a settable transform: local position, rotation and
// scale, world setters that convert through the parent, LookAt, and the
// fresh-instance mark a model instance's root carries. Every setter marks the
// node's subtree world-stale and the bounds of the node and its ancestors
// stale (see CSGNode).
#include "engine3d/SGNode.h"

class CAnimationRes;

// Node state bits.
enum : uint8_t { kWorldNodeFreshInstance = 0x01 };

// Aligned to a cache line: the fields a move touches are the node's first
// line (see CSGNode).
class alignas(64) CWorldNode : public CSGNode {
public:
    static constexpr uint32_t kClassID = 15024;

    CWorldNode() : CSGNode(SWorldNodeTag{}) {}
    // Gives the animation reference back.
    ~CWorldNode() override;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGNode::IsKindOf(classID); }

    // Stores only when the value differs.
    void SetLocalPosition(const CVector3& p);
    void SetLocalPosition(float x, float y, float z) { SetLocalPosition(CVector3(x, y, z)); }
    void SetLocalRotation(const CMatrix3& m);
    // The local value that puts the node at this world position/rotation.
    void SetWorldPosition(const CVector3& p);
    void SetWorldRotation(const CMatrix3& m);
    // The local scale; recursive gives every descendant world node the same.
    void SetScale(const CVector3& s, bool recursive = false);
    // Turns the node's +Y towards the world point; up is (0, 0, 1) unless
    // given ((0, 1, 0) when forward is parallel to it). Nothing when the
    // point is the node's own position.
    void LookAt(const CVector3& point, const CVector3* up = nullptr);

    // The animation resource attached by the model. The node holds one
    // reference: setting takes one on the new resource and gives the old one
    // back through "ResMgr"; an instance takes its own.
    CAnimationRes* GetAnimation() const { return mpAnimation; }
    void SetAnimation(CAnimationRes* animation);

    bool IsFreshInstance() const { return (mNodeState & kWorldNodeFreshInstance) != 0; }
    void SetFreshInstance() { mNodeState |= kWorldNodeFreshInstance; }
    void ClearFreshInstance() { mNodeState &= static_cast<uint8_t>(~kWorldNodeFreshInstance); }
    uint8_t GetNodeState() const { return mNodeState; }

    void CopyNodeData(const CSGNode& prototype) override;

private:
    CAnimationRes* mpAnimation = nullptr;
    uint8_t mNodeState = 0;
};
