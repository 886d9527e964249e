#pragma once
// A scene-graph node: a place in a tree with a local transform (identity
// unless the class offers setters), a world transform and a world bound
// computed on demand (dirty bits), draw flags, a name, optional user data
// and an uncounted owner. Ownership: a node has a 16-bit reference count; a
// parent does not count its plain children. Release at count 0 unlinks and
// deletes (a release never underflows). A dying node deletes its plain
// children whose count is 0 and orphans the referenced ones, so no node is
// deleted while a holder keeps a reference. Callers never delete nodes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ZOVObject.h"
#include "geometry/math/BoundingSphere.h"
#include "geometry/math/Matrix3.h"

class CAbsMesh;
class CMeshNode;
class CPropertySet;
class CSGGameObject;

// Dirty bits.
enum : uint8_t {
    kNodeDirtyTransform = 0x07,   // world position, rotation, scale
    kNodeDirtyOrientation = 0x08, // set together with 0x07
    kNodeDirtyWorld = 0x0F,
    kNodeDirtyBound = 0x10,
    kNodeDirtyAll = 0x1F,
};

// Draw flags.
enum : uint8_t { kNodeHidden = 0x02 };

class CSGNode : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 15004;

    CSGNode();
    CSGNode(const CSGNode&) = delete;
    CSGNode& operator=(const CSGNode&) = delete;
    // Unlinks from the parent, deletes the plain children whose count is 0
    // and orphans the others (see the class comment).
    ~CSGNode() override;

    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    // Whether the node is a CWorldNode (or derives from one): the same answer
    // as IsKindOf(CWorldNode::kClassID), read from a tag that the world
    // node's constructor sets, so that the actors that move their node every
    // frame tell its type without a virtual call.
    bool IsWorldNode() const { return mbWorldNode; }

    // --- Reference count ---
    // Asserts rather than wrap past 65535.
    uint16_t AddRef();
    // Answers the new count; at 0 the node is unlinked and deleted.
    uint16_t Release();
    // Gives back a reference taken on a node that may hang in a tree: at 0
    // a node that still has a parent stays there (its parent keeps its
    // plain children uncounted); only a parentless node is deleted.
    uint16_t DropReference();
    uint16_t GetRefCount() const { return mRefCount; }

    // --- Tree ---
    // Unlinks child from any old parent and appends it; marks the child's
    // subtree stale and this node's bound stale. Takes no reference.
    void AddChild(CSGNode* child);
    // Unlinks only (the child is not released); false when not a child.
    bool RemoveChild(CSGNode* child);
    void ReserveChildren(uint32_t n);
    // Unlinks every child and releases each.
    void ReleaseAllChildren();
    // Unlinks every child, releases nothing.
    void DetachAllChildren();
    // The children in order, or null when there is none.
    const std::vector<CSGNode*>* GetChildren() const {
        return mpChildren && !mpChildren->empty() ? mpChildren : nullptr;
    }
    uint32_t GetNumChildren() const { return mpChildren ? static_cast<uint32_t>(mpChildren->size()) : 0; }
    CSGNode* GetParent() const { return mpParent; }
    // Changes whenever a node joins or leaves this node's subtree (a model
    // node's levels included), so whoever keeps what it found under the node
    // can tell whether that still holds.
    uint32_t GetSubtreeSerial() const { return mSubtreeSerial; }
    // The first node of that name in the subtree (this node included),
    // depth first; none when absent.
    CSGNode* FindNode(const std::string& name);

    void SetName(const std::string& name) { mName = name; }
    const std::string& GetName() const { return mName; }

    // --- Transforms and bounds ---
    // Brings what the bits name up to date: any of 0x0F the world transform
    // (ancestors first), 0x10 the world bound.
    void Refresh(uint8_t bits);
    uint8_t GetDirtyBits() const { return mDirty; }
    const float* GetLocalPosition() const { return mLocalPos; }
    const CMatrix3& GetLocalRotation() const { return mLocalRot; }
    const float* GetLocalScale() const { return mLocalScale; }
    // The stored world values; call Refresh first when the bits say stale.
    const float* GetWorldPosition() const { return mWorldPos; }
    const CMatrix3& GetWorldRotation() const { return mWorldRot; }
    const float* GetWorldScale() const { return mWorldScale; }
    // A point of this node's frame in world coordinates (refreshes).
    CVector3 LocalToWorld(const CVector3& p) {
        if (mDirty & kNodeDirtyWorld) Refresh(kNodeDirtyWorld);
        const CVector3 scaled(p.x * mWorldScale[0], p.y * mWorldScale[1], p.z * mWorldScale[2]);
        return CVector3::FromArray(mWorldPos) + mWorldRot.Transform(scaled);
    }

    // The world bound, recomputed first when stale.
    const CBoundingSphere& GetBoundingSphere() {
        if (mDirty & kNodeDirtyBound) RecalcBound();
        return mWorldBound;
    }
    // The world bound as last computed, without bringing it up to date.
    const CBoundingSphere& GetStoredBoundingSphere() const { return mWorldBound; }
    // The node's own bound, centre in its own frame; marks the bounds of
    // this node and its ancestors stale when it changes.
    void SetBoundingSphere(float cx, float cy, float cz, float r);
    const CBoundingSphere& GetOwnBound() const { return mOwnBound; }
    // World bound := own bound merged with the children's world bounds.
    void RecalcBound();

    // --- Meshes and levels of detail ---
    // The node's mesh: a mesh node's own, a model node's first level's.
    virtual CAbsMesh* GetMesh() { return nullptr; }
    // Opacity to this node's mesh(es), and every descendant's when recursive.
    void SetAlpha(uint8_t opacity, uint8_t flag = 0, bool recursive = false);
    // Hands each mesh SetAlpha reaches to visit, in the order SetAlpha sets
    // them: the node's own mesh, then (recursive) its children's.
    virtual void VisitAlphaMeshes(const std::function<void(CAbsMesh&)>& visit, bool recursive);
    // Model nodes take the distances; every node passes the call on to its
    // children when recursive.
    virtual void SetLODDistances(const std::vector<float>& distances, bool recursive, float farDistance);
    // Mesh nodes append themselves; other nodes look at their direct
    // children, or at the whole subtree when recursive.
    virtual void CollectMeshNodes(std::vector<CMeshNode*>& list, bool recursive);
    // Every node of the subtree, this one first (depth first).
    void CollectNodes(std::vector<CSGNode*>& list);

    // --- Owner, user data, draw flags ---
    // Asks the object; a non-zero answer makes it the node's owner.
    void AddOwner(CSGGameObject* object);
    CSGGameObject* GetOwner() const { return mpOwner; }
    void SetOwner(CSGGameObject* object) { mpOwner = object; }
    // None until user data was given.
    CPropertySet* GetUserData() const { return mpUserData; }
    CPropertySet& EnsureUserData();

    void SetHiddenFlag(bool on);
    bool IsHidden() const { return (mDrawFlags & kNodeHidden) != 0; }
    uint8_t GetDrawFlags() const { return mDrawFlags; }
    void SetDrawFlags(uint8_t flags) { mDrawFlags = flags; }

    // --- Instancing ---
    // Copies what a model instance takes from its prototype (name, flags,
    // transform, bound, user data); classes add their own data.
    virtual void CopyNodeData(const CSGNode& prototype);

protected:
    // For CWorldNode's constructor alone.
    struct SWorldNodeTag {};
    explicit CSGNode(SWorldNodeTag) : CSGNode() { mbWorldNode = true; }

    // Marks this node's subtree world-stale (bounds too) and the bounds of
    // this node's ancestors stale.
    void MarkTransformChanged();
    // The same marks, for a change of the local position alone: the world
    // rotations and scales of the subtree still hold and are not computed
    // again.
    void MarkPositionChanged();
    // Marks this node's and its ancestors' bounds stale.
    void MarkBoundChanged();
    // A new subtree serial for this node and each of its ancestors.
    void MarkSubtreeChanged();

    // What a move reads and writes (the local position, the type tag, the
    // marks, parent and children) comes first: 48 bytes, one cache line of
    // a world node, which is aligned to a line, so that moving the many
    // bolts of a fight touches one line of each node.
    float mLocalPos[3] = {0, 0, 0};

private:
    uint16_t mRefCount = 0;
    uint8_t mDrawFlags = 0;
    uint8_t mDirty = kNodeDirtyAll;
    // The world rotation and scale need computing when the world transform
    // does; not so after moves alone. Set only with the world bits, and on
    // the whole subtree, like them.
    uint8_t mFrameStale = 1;
    bool mbWorldNode = false;
    uint32_t mSubtreeSerial = 0;
    CSGNode* mpParent = nullptr;
    std::vector<CSGNode*>* mpChildren = nullptr;

    // Then a line for each of the world transform, the local transform
    // and the bounds (each begins on a 16-byte boundary, a line's in a
    // world node): the world position ends the first line, the world
    // rotation and scale fill the second, the local rotation and scale the
    // third (a rotation never straddles two lines), the world and own
    // bounds start the fourth, the name and the owner after them. A
    // refresh of the world values reads and writes the first three lines
    // of each node, a bound computed over a model's nodes the first, the
    // second and the fourth, a cull the first and the fourth, and a craft
    // steered by its AI the first three. With thousands of nodes a frame
    // these lines come from memory, not the cache.
    float mWorldPos[3] = {0, 0, 0};
    alignas(16) CMatrix3 mWorldRot;
    float mWorldScale[3] = {1, 1, 1};

protected:
    alignas(16) CMatrix3 mLocalRot;
    float mLocalScale[3] = {1, 1, 1};

private:
    alignas(16) CBoundingSphere mWorldBound;

protected:
    CBoundingSphere mOwnBound;

private:
    // frame: the world rotations and scales are stale too.
    void MarkSubtreeStale(bool frame = true);
    void MarkWorldChanged(bool frame);
    void ComputeWorld();

    std::string mName;
    CPropertySet* mpUserData = nullptr;
    CSGGameObject* mpOwner = nullptr;
};

// The node's world position / rotation, refreshed first when stale.
inline const float* GetNodeWorldPosition(CSGNode* node) {
    if (node->GetDirtyBits() & kNodeDirtyTransform) node->Refresh(kNodeDirtyTransform);
    return node->GetWorldPosition();
}
inline const CMatrix3* GetNodeWorldOrientation(CSGNode* node) {
    if (node->GetDirtyBits() & kNodeDirtyOrientation) node->Refresh(kNodeDirtyOrientation);
    return &node->GetWorldRotation();
}
