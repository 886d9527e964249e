#pragma once
// A flat collision shape: two triangles spanning the x/y extent of a node's
// mesh in the node's frame (or, for an unbounded plane, a huge square at
// the node's height), with the world box round them. Built once; a changed
// surface is removed and added again.
#include <cstdint>

#include "geometry/math/AbsBox.h"
#include "geometry/math/Triangle.h"

class CCollisionRecord;
class CSGNode;
struct CBallisticArc;

enum : uint8_t {
    kPlanarHidden = 0x01,
    kPlanarUnbounded = 0x02,
};

class CPlanarCollisionShape {
public:
    CPlanarCollisionShape() = default;

    void Build(CSGNode* node);
    CSGNode* GetNode() const { return mpNode; }
    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }
    bool IsHidden() const { return (mFlags & kPlanarHidden) != 0; }
    void SetHidden(bool hidden)
    {
        mFlags = hidden ? (mFlags | kPlanarHidden) : (mFlags & static_cast<uint8_t>(~kPlanarHidden));
    }
    const CAbsBox& GetBox() const { return mBox; }
    const CTriangle& GetTriangle(int i) const { return mTriangles[i]; }

    // The first triangle under (x, y) gives the height and its normal.
    bool GetHeightAt(float& height, CVector3& normal, float x, float y) const;
    // A triangle crossed nearer than distance lowers it and gives its normal.
    bool ClipSegment(const CVector3& from, const CVector3& to, float& distance, CVector3& normal) const;
    // A triangle met by the arc before time lowers it; point and normal.
    bool IntersectArc(const CBallisticArc& arc, float& time, CVector3& point, CVector3& normal) const;
    // The record's motion of this pass against the plane: the centre's path
    // first, then (outside prediction) the object's sphere and mesh.
    bool SweepRecord(CCollisionRecord* record, float& distance, CVector3& point, CVector3& normal) const;

private:
    CSGNode* mpNode = nullptr;
    uint8_t mFlags = 0;
    CAbsBox mBox;
    CTriangle mTriangles[2];
};
