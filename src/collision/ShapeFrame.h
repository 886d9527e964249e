#pragma once
// The world frame of a shape's scene node, read once for one question: its
// world position P and rotation rows r0, r1, r2, brought up to date first.
// A world point p lies at local ((p - P).r0, (p - P).r1, (p - P).r2). A
// shape without a node stands at the world origin, unturned.
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

class CSGNode;

class CShapeFrame {
public:
    explicit CShapeFrame(CSGNode* node);

    const CVector3& GetPosition() const { return mPosition; }
    // Row i: the local axis i in world terms.
    CVector3 GetAxis(int i) const { return mRotation.GetRow(i); }
    CVector3 ToLocal(const CVector3& world) const { return mRotation.TransformTransposed(world - mPosition); }

private:
    CVector3 mPosition;
    CMatrix3 mRotation;
};
