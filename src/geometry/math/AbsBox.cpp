#include "geometry/math/AbsBox.h"

#include <algorithm>
#include <cmath>

#include "geometry/math/BallisticArc.h"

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

bool AABoxIntersectsSegment(const CVector3& centre, const CVector3& halfExtents, const CVector3& from,
                            const CVector3& to, CVector3& entry) {
    const float c[3] = {centre.x, centre.y, centre.z};
    const float h[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    const float f[3] = {from.x, from.y, from.z};
    const float dir[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    float tmin = 0.0f, tmax = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float lo = c[i] - h[i], hi = c[i] + h[i];
        if (std::fabs(dir[i]) < 1e-20f) {
            if (f[i] < lo || f[i] > hi) return false;
            continue;
        }
        float t1 = (lo - f[i]) / dir[i];
        float t2 = (hi - f[i]) / dir[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (!(tmin <= tmax)) return false;
    }
    entry = tmin > 0.0f ? from + CVector3(dir[0], dir[1], dir[2]) * tmin : from;
    return true;
}

bool AABoxIntersectsSegment(const CAbsBox& box, const CVector3& from, const CVector3& to, CVector3& entry) {
    return AABoxIntersectsSegment(box.GetCenter(), box.GetHalfExtents(), from, to, entry);
}

bool AABoxIntersectsQuery(const CAbsBox& box, const CBallisticArc& arc) {
    if (!(arc.t0 <= arc.t1)) return false;
    for (int i = 0; i < 3; ++i) {
        const float s = arc.start[i], v = arc.velocity[i], g = arc.gravity[i];
        auto at = [&](float t) { return s + v * t + 0.5f * g * t * t; };
        float lo = std::min(at(arc.t0), at(arc.t1));
        float hi = std::max(at(arc.t0), at(arc.t1));
        if (g != 0.0f) {
            const float apex = -v / g;
            if (apex > arc.t0 && apex < arc.t1) {
                lo = std::min(lo, at(apex));
                hi = std::max(hi, at(apex));
            }
        }
        if (hi < box.min[i] || lo > box.max[i]) return false;
    }
    return true;
}

CVector3 BoxContactNormal(const CAbsBox& box, const CVector3& point) {
    const CVector3 c = box.GetCenter();
    const float dir[3] = {point.x - c.x, point.y - c.y, point.z - c.z};
    float half[3];
    box.GetHalfExtents(half[0], half[1], half[2]);
    // How far out each face pair is reached along the ray: the largest ratio
    // of offset to half extent is the face the ray leaves through.
    float ratio[3];
    for (int i = 0; i < 3; ++i) {
        const float a = std::fabs(dir[i]);
        ratio[i] = half[i] > 0.0f ? a / half[i] : (a > 0.0f ? INFINITY : 0.0f);
    }
    const float top = std::max({ratio[0], ratio[1], ratio[2]});
    CVector3 n(0.0f, 0.0f, 1.0f);
    if (!(top > 0.0f)) return n;
    for (int i = 0; i < 3; ++i) {
        if (ratio[i] >= top - 0.001f) {
            float v[3] = {0.0f, 0.0f, 0.0f};
            v[i] = dir[i] < 0.0f ? -1.0f : 1.0f;
            return CVector3(v[0], v[1], v[2]);
        }
    }
    return n;
}
