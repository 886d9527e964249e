#pragma once
// The collision shape of one collidable mesh node. Every test runs in the
// mesh's own frame: the world position P and rotation R are the node's
// (a mesh node's transform is its parent world node's), and the inverse
// rotation of static scenery is computed once when the shape is attached.
// The shape holds a reference on the node and one on the node's parent, and
// gives both back when it is released or deleted, whether or not the node
// survives them.
#include <cstdint>

#include "geometry/math/AbsBox.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

class CActor;
class CAbsMesh;
class CCollisionRecord;
class CGameObject;
class CMeshNode;
class CSGNode;
struct CBallisticArc;
struct CBBox;
struct SHeightProbeCell;

class CMeshCollisionShape {
public:
    CMeshCollisionShape() = default;
    ~CMeshCollisionShape() { Release(); }
    CMeshCollisionShape(const CMeshCollisionShape&) = delete;
    CMeshCollisionShape& operator=(const CMeshCollisionShape&) = delete;

    // Stores node and world object, references the node and its parent,
    // prepares the mesh and caches the inverse rotation.
    void Attach(CMeshNode* node, CGameObject* worldObject);
    // Gives back both references and forgets the node.
    void Release();

    CMeshNode* GetNode() const { return mpNode; }
    CAbsMesh* GetMesh() const;
    // The mesh's box tree; none when the mesh has none.
    const CBBox* GetBoxTree() const;
    // The node's world rotation and position, brought up to date.
    const CMatrix3& GetNodeRotation() const;
    CVector3 GetNodePosition() const;
    CGameObject* GetWorldObject() const { return mpWorldObject; }
    CActor* GetOwner() const { return mpOwner; }
    void SetOwner(CActor* owner) { mpOwner = owner; }
    void GetHit(CVector3& point, CVector3& normal) const { point = mHitPoint; normal = mHitNormal; }
    bool IsHidden() const { return mHidden != 0; }
    void SetHidden(bool hidden) { mHidden = hidden ? 1 : 0; }
    bool IsRotationSymmetric() const { return mSymmetric != 0; }

    // Vertical probe at world (x, y) of a node that answers height probes:
    // the world height, the surface's world normal and the sub-mesh. With a
    // cell, a probe that stays inside the cell's triangle answers from it
    // without searching the mesh, and a searching probe that hits refills it.
    bool GetHeightAt(float& height, CVector3& normal, uint32_t& subMesh, float x, float y,
                     SHeightProbeCell* cell = nullptr) const;
    // The record's motion of this pass, lengthened by the object's radius,
    // against the mesh; a hit nearer than distance lowers it and leaves the
    // contact in the shape's hit point and normal. A motion shorter than
    // 1e-5 never hits.
    bool SweepRecord(CCollisionRecord* record, float& distance);
    // A hit strictly nearer than distance lowers it and gives the world normal.
    bool ClipSegment(const CVector3& from, const CVector3& to, float& distance, CVector3& normal) const;
    // A hit of the arc before time lowers it; point and world normal.
    bool IntersectArc(const CBallisticArc& arc, float& time, CVector3& point, CVector3& normal) const;

    // The world box outside of which SweepRecord and ClipSegment find no
    // hit: the mesh's bounding box, which those tests ask a segment to enter
    // before any triangle, turned out of the frame they test in, padded well
    // over their rounding. Empty (each min above its max) for a shape
    // without a mesh, which never hits; false when that frame is not a
    // rotation, whose turn back the box could not follow.
    bool ComputeTestBox(CAbsBox& box) const;
    // The world box of the box tree's root as placed when the shape entered
    // the sector tree (the tree keeps static shapes by it).
    bool ComputeWorldBox(CAbsBox& box) const;
    const CAbsBox& GetTreeBox() const { return mTreeBox; }
    void SetTreeBox(const CAbsBox& box) { mTreeBox = box; }
    // Whether a record's look-ahead ever named the shape as its predicted
    // hit: only then may a record still hold it when it goes (a moving
    // shape never is, the look-ahead tests the static world alone).
    bool WasPredicted() const { return mPredicted != 0; }
    void MarkPredicted() { mPredicted = 1; }
    // Marks the shape as seen by the query of that number; false when it was.
    bool Visit(uint32_t query)
    {
        if (mVisitedQuery == query) return false;
        mVisitedQuery = query;
        return true;
    }

private:
    void CacheInverse() const;
    // A world point or direction in the mesh's frame.
    CVector3 ToLocalPoint(const CVector3& p, const CVector3& origin, bool rotate) const;

    CMeshNode* mpNode = nullptr;
    CSGNode* mpParent = nullptr;
    CVector3 mHitPoint;
    CVector3 mHitNormal;
    mutable CMatrix3 mInverse;
    mutable uint8_t mSymmetric = 1;
    uint8_t mHidden = 0;
    uint8_t mPredicted = 0;
    CGameObject* mpWorldObject = nullptr;
    CActor* mpOwner = nullptr;
    CAbsBox mTreeBox;
    uint32_t mVisitedQuery = 0;
};
