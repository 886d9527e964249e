#pragma once
// The node that draws one mesh, which it owns (an animated mesh: procedural,
// or sharing a model's geometry until written). Its own transform stays
// identity, so its world transform is its parent's. The mesh-node flag byte
// tells the collision task and the renderer how to treat it.
#include "engine3d/SGNode.h"
#include "geometry/AnimatedMesh.h"

class CMeshCollisionShape;
class CPlanarCollisionShape;

// Mesh-node flags.
enum : uint8_t {
    kMeshNodeHeightProbes = 0x01,
    kMeshNodeFlatPath = 0x02,
    kMeshNodeBoxTreeLevel = 0x04,
    kMeshNodeCollidable = 0x08,
};

class CMeshNode : public CSGNode {
public:
    static constexpr uint32_t kClassID = 15019;

    CMeshNode() = default;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGNode::IsKindOf(classID); }

    CAbsMesh* GetMesh() override { return &mMesh; }
    CAnimatedMesh* GetAnimatedMesh() { return &mMesh; }

    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }

    // Written and owned by the collision task.
    CMeshCollisionShape* GetCollisionShape() const { return mpCollisionShape; }
    void SetCollisionShape(CMeshCollisionShape* shape) { mpCollisionShape = shape; }
    CPlanarCollisionShape* GetPlanarShape() const { return mpPlanarShape; }
    void SetPlanarShape(CPlanarCollisionShape* shape) { mpPlanarShape = shape; }

    // Own bound := centre 0, radius of the mesh; bounds stale up the chain.
    void UpdateRadiusFromMesh();

    void CollectMeshNodes(std::vector<CMeshNode*>& list, bool recursive) override;
    // Shares the prototype's geometry and copies its flags.
    void CopyNodeData(const CSGNode& prototype) override;

private:
    CAnimatedMesh mMesh;
    uint8_t mFlags = 0;
    CMeshCollisionShape* mpCollisionShape = nullptr;
    CPlanarCollisionShape* mpPlanarShape = nullptr;
};
