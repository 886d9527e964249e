#include "collision/ConstraintBox.h"

#include "collision/ShapeFrame.h"

CConstraintBox::CConstraintBox() { mContainment.SetBox(GetMin(), GetMax()); }

uint8_t CConstraintBox::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const uint8_t result = CProceduralBox::SetBuiltinProperty(name, value);
    if (result == kPropertyRefused) return result;
    int axis = 0;
    bool isMax = false;
    if (FindBound(name, axis, isMax)) mContainment.SetBox(GetMin(), GetMax());
    return result;
}

bool CConstraintBox::ContainsPoint(const CVector3& point)
{
    return AABoxContainsPoint(mContainment, CShapeFrame(GetNode()).ToLocal(point));
}

CVector3 CConstraintBox::GetCrossingNormal(const CVector3& from, const CVector3& to)
{
    const CShapeFrame frame(GetNode());
    const CVector3 local[2] = {frame.ToLocal(from), frame.ToLocal(to)};
    const float a[3] = {local[0].x, local[0].y, local[0].z};
    const float b[3] = {local[1].x, local[1].y, local[1].z};
    const float lo[3] = {GetMin().x, GetMin().y, GetMin().z};
    const float hi[3] = {GetMax().x, GetMax().y, GetMax().z};
    for (int i = 0; i < 3; ++i) {
        if (a[i] > lo[i] && b[i] < lo[i]) return frame.GetAxis(i);
        if (a[i] < hi[i] && b[i] > hi[i]) return -frame.GetAxis(i);
    }
    return CVector3(0.0f, 0.0f, 1.0f);
}

void CConstraintBox::RebuildMesh() { GiveBareNode(); }
