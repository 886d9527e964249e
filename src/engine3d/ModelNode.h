#pragma once
// A world node that draws one of its level-of-detail mesh nodes, chosen by
// distance. Each level is also a child, and the model node holds one
// reference per level, so a level survives as long as another holder keeps
// it and is released when the model node goes.
#include <vector>

#include "engine3d/WorldNode.h"

class CMeshNode;

// Model-node flags.
enum : uint8_t {
    kModelNodeCollidable = 0x01,
    kModelNodeSprite = 0x02,
};

class CModelNode : public CWorldNode {
public:
    static constexpr uint32_t kClassID = 15020;

    struct SLOD {
        CMeshNode* node;
        float nearDistance;
        float farDistance;
    };

    CModelNode() = default;
    // Releases the levels (see the class comment).
    ~CModelNode() override;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CWorldNode::IsKindOf(classID); }

    // Appends the mesh node as a child (unless it is one) and a level, taking a reference.
    // near = far = 0: always drawn. A node already a level is ignored.
    void AddLODChild(CMeshNode* meshNode, float nearDistance, float farDistance);
    // Unlinks and releases the level; false when it is not one.
    bool RemoveLODChild(CMeshNode* meshNode);
    const std::vector<SLOD>& GetLODs() const { return mLODs; }

    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }

    CAbsMesh* GetMesh() override;
    // The levels' meshes, then (recursive) the children that are no level.
    void VisitAlphaMeshes(const std::function<void(CAbsMesh&)>& visit, bool recursive) override;
    // Level i gets near = distances[i - 1] (0 for i = 0), far = distances[i];
    // levels beyond the list get [last distance, farDistance].
    void SetLODDistances(const std::vector<float>& distances, bool recursive, float farDistance) override;
    void CopyNodeData(const CSGNode& prototype) override;

private:
    std::vector<SLOD> mLODs;
    uint8_t mFlags = 0;
};
