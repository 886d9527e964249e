#pragma once
// A world node a view looks through, along its +Y: horizontal field of view
// in radians and the near and far clipping distances.
#include "engine3d/WorldNode.h"

class CCameraNode : public CWorldNode {
public:
    static constexpr uint32_t kClassID = 15016;
    static constexpr float kDefaultFOV = 1.2217305f; // 70 degrees
    static constexpr float kDefaultNearZ = 1.0f;
    static constexpr float kDefaultFarZ = 10000.0f;

    CCameraNode() = default;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CWorldNode::IsKindOf(classID); }

    float GetFOV() const { return mFOV; }
    void SetFOV(float radians) { mFOV = radians; }
    float GetNearZ() const { return mNearZ; }
    void SetNearZ(float z) { mNearZ = z; }
    float GetFarZ() const { return mFarZ; }
    void SetFarZ(float z) { mFarZ = z; }

    void CopyNodeData(const CSGNode& prototype) override;

private:
    float mFOV = kDefaultFOV;
    float mNearZ = kDefaultNearZ;
    float mFarZ = kDefaultFarZ;
};
