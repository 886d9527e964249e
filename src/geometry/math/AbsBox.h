#pragma once
// An axis-aligned box given by its minimum and maximum corners, both 0 when
// constructed. The setters are virtual so that boxes with derived state (the
// collision sectors) can follow changes. AABoxContainsPoint counts the lower
// faces as outside and the upper faces as inside.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include "geometry/math/Vector3.h"

class CAbsBox {
public:
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};

    CAbsBox() = default;
    CAbsBox(const CVector3& lo, const CVector3& hi) { Assign(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z); }
    CAbsBox(const CAbsBox&) = default;
    CAbsBox& operator=(const CAbsBox&) = default;
    virtual ~CAbsBox() = default;

    virtual void SetBox(const CVector3& lo, const CVector3& hi);
    virtual void SetBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);

    CVector3 GetMin() const { return CVector3(min[0], min[1], min[2]); }
    CVector3 GetMax() const { return CVector3(max[0], max[1], max[2]); }
    // (min + max) / 2.
    CVector3 GetCenter() const;
    // (max - min) / 2 per axis.
    void GetHalfExtents(float& x, float& y, float& z) const;
    CVector3 GetHalfExtents() const;
    // The shortest edge.
    float GetMinDimension() const;
    // min x, y, z then max x, y, z.
    void GetBounds(float bounds[6]) const;
    // Per axis: below the minimum lowers it, else above the maximum raises it.
    void Extend(const CVector3& p);

private:
    void Assign(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
};

struct CBallisticArc;

// min < p <= max on every axis.
inline bool AABoxContainsPoint(const CAbsBox& box, const CVector3& p) {
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
        if (!(box.min[i] < v[i] && v[i] <= box.max[i])) return false;
    return true;
}

// The segment meets the closed box (given by its centre and half extents, or
// as a box); entry is the first point of the segment inside it (from itself
// when the segment starts inside).
bool AABoxIntersectsSegment(const CVector3& centre, const CVector3& halfExtents, const CVector3& from,
                            const CVector3& to, CVector3& entry);
bool AABoxIntersectsSegment(const CAbsBox& box, const CVector3& from, const CVector3& to, CVector3& entry);

// The box overlaps the axis-aligned bounds of the arc over its time window
// (conservative: the arc itself may pass by a corner).
bool AABoxIntersectsQuery(const CAbsBox& box, const CBallisticArc& arc);

// The outward normal (+-1 on one axis) of the face through which the ray
// from the box centre towards the point leaves the box. Faces reached within
// 0.001 of each other are decided x first, then y, then z; a point at the
// centre gives +z.
CVector3 BoxContactNormal(const CAbsBox& box, const CVector3& point);
