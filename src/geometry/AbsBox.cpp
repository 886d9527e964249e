#include "geometry/AbsBox.h"

#include <algorithm>

void CAbsBox::Assign(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    min[0] = minX; min[1] = minY; min[2] = minZ;
    max[0] = maxX; max[1] = maxY; max[2] = maxZ;
}

void CAbsBox::SetBox(const CVector3& lo, const CVector3& hi) { Assign(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z); }

void CAbsBox::SetBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    Assign(minX, minY, minZ, maxX, maxY, maxZ);
}

CVector3 CAbsBox::GetCenter() const {
    return CVector3((min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f);
}

void CAbsBox::GetHalfExtents(float& x, float& y, float& z) const {
    x = (max[0] - min[0]) * 0.5f;
    y = (max[1] - min[1]) * 0.5f;
    z = (max[2] - min[2]) * 0.5f;
}

CVector3 CAbsBox::GetHalfExtents() const {
    CVector3 h;
    GetHalfExtents(h.x, h.y, h.z);
    return h;
}

float CAbsBox::GetMinDimension() const {
    return std::min({max[0] - min[0], max[1] - min[1], max[2] - min[2]});
}

void CAbsBox::GetBounds(float bounds[6]) const {
    for (int i = 0; i < 3; ++i) {
        bounds[i] = min[i];
        bounds[i + 3] = max[i];
    }
}

void CAbsBox::Extend(const CVector3& p) {
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        if (v[i] < min[i])
            min[i] = v[i];
        else if (v[i] > max[i])
            max[i] = v[i];
    }
}

bool AABoxContainsPoint(const CAbsBox& box, const CVector3& p) {
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
        if (!(box.min[i] < v[i] && v[i] <= box.max[i])) return false;
    return true;
}
