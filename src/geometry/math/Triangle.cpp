#include "geometry/math/Triangle.h"

#include <algorithm>
#include <cmath>

#include "geometry/math/BallisticArc.h"

namespace {

constexpr float kMinMotion = 1e-5f;

bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The real roots of a*s^2 + b*s + c = 0 in ascending order (a linear
// equation when a is about 0); answers how many.
int SolveQuadratic(float a, float b, float c, float roots[2]) {
    int n = 0;
    if (std::fabs(a) < 1e-12f) {
        if (std::fabs(b) < 1e-12f) return 0;
        roots[n++] = -c / b;
    } else {
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f) return 0;
        const float q = -0.5f * (b + std::copysign(std::sqrt(disc), b));
        roots[n++] = q / a;
        if (q != 0.0f) roots[n++] = c / q;
        if (n == 2 && roots[1] < roots[0]) std::swap(roots[0], roots[1]);
    }
    return n;
}

// Smallest root in [lo, hi], or false.
bool SmallestRoot(float a, float b, float c, float lo, float hi, float& root) {
    float r[2];
    const int n = SolveQuadratic(a, b, c, r);
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(r[i]) || r[i] < lo || r[i] > hi) continue;
        root = r[i];
        return true;
    }
    return false;
}

// Earliest s in [0, 1] at which the moving point from + D*s is within radius
// of the segment a-b (the capsule side, ends excluded), or false.
bool SweepPointAgainstEdge(const CVector3& from, const CVector3& D, float r, const CVector3& a, const CVector3& b,
                           float& s) {
    const CVector3 e = b - a;
    const float ee = CVector3::Dot(e, e);
    if (ee <= 0.0f) return false;
    const CVector3 w = from - a;
    const float ed = CVector3::Dot(e, D);
    const float ew = CVector3::Dot(e, w);
    // Distance to the infinite line: |w + D s|^2 - ((e.(w + D s))^2 / ee) = r^2.
    const float qa = ee * CVector3::Dot(D, D) - ed * ed;
    const float qb = 2.0f * (ee * CVector3::Dot(D, w) - ed * ew);
    const float qc = ee * (CVector3::Dot(w, w) - r * r) - ew * ew;
    float root;
    if (!SmallestRoot(qa, qb, qc, 0.0f, 1.0f, root)) return false;
    const float along = (ew + ed * root) / ee;
    if (along < 0.0f || along > 1.0f) return false;
    s = root;
    return true;
}

bool SweepPointAgainstVertex(const CVector3& from, const CVector3& D, float r, const CVector3& v, float& s) {
    const CVector3 w = from - v;
    float root;
    if (!SmallestRoot(CVector3::Dot(D, D), 2.0f * CVector3::Dot(D, w), CVector3::Dot(w, w) - r * r, 0.0f, 1.0f,
                      root))
        return false;
    s = root;
    return true;
}

} // namespace

bool CTriangle::Build(const CVector3& a, const CVector3& b, const CVector3& c) {
    a.ToArray(v0);
    b.ToArray(v1);
    c.ToArray(v2);
    CVector3 n = CVector3::Cross(b - a, c - a);
    const float area2 = n.Length();
    const float scale = std::max((b - a).LengthSquared(), (c - a).LengthSquared());
    if (!Finite(a) || !Finite(b) || !Finite(c) || !std::isfinite(area2) || area2 <= 1e-6f * scale ||
        area2 <= 0.0f) {
        CVector3().ToArray(normal);
        d = 0.0f;
        return false;
    }
    n *= 1.0f / area2;
    n.ToArray(normal);
    d = CVector3::Dot(n, a);
    return true;
}

bool CTriangle::ContainsPlanePoint(const CVector3& p) const {
    if (IsDegenerate()) return false;
    const CVector3 n = GetNormal();
    const CVector3 v[3] = {GetVertex(0), GetVertex(1), GetVertex(2)};
    for (int i = 0; i < 3; ++i) {
        const CVector3 e = v[(i + 1) % 3] - v[i];
        // Signed distance of p from the edge's line, inwards positive.
        const float len = e.Length();
        const float dist = CVector3::Dot(CVector3::Cross(e, p - v[i]), n) / len;
        if (dist < -1e-5f * (1.0f + len)) return false;
    }
    return true;
}

CVector3 CTriangle::ClosestPoint(const CVector3& p) const {
    // Voronoi regions of the vertices, edges and face.
    const CVector3 a = GetVertex(0), b = GetVertex(1), c = GetVertex(2);
    const CVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = CVector3::Dot(ab, ap), d2 = CVector3::Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const CVector3 bp = p - b;
    const float d3 = CVector3::Dot(ab, bp), d4 = CVector3::Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const CVector3 cp = p - c;
    const float d5 = CVector3::Dot(ab, cp), d6 = CVector3::Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool CTriangle::IntersectSegment(const CVector3& from, const CVector3& to, CVector3& hit) const {
    if (IsDegenerate()) return false;
    const CVector3 n = GetNormal();
    const CVector3 dir = to - from;
    const float denom = CVector3::Dot(n, dir);
    if (std::fabs(denom) < 1e-12f) return false;
    const float u = (d - CVector3::Dot(n, from)) / denom;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const CVector3 p = from + dir * u;
    if (!ContainsPlanePoint(p)) return false;
    hit = p;
    return true;
}

bool CTriangle::IntersectRay(const CBallisticArc& arc, float& t, CVector3& point) const {
    if (IsDegenerate()) return false;
    const CVector3 n = GetNormal();
    const float a = 0.5f * CVector3::Dot(n, arc.GetGravity());
    const float b = CVector3::Dot(n, arc.GetVelocity());
    const float c = CVector3::Dot(n, arc.GetStart()) - d;
    const float hi = std::min(arc.t1, t);
    float roots[2];
    const int count = SolveQuadratic(a, b, c, roots);
    for (int i = 0; i < count; ++i) {
        const float r = roots[i];
        if (!std::isfinite(r) || r < arc.t0 || !(r < hi)) continue;
        const CVector3 p = arc.GetPointAt(r);
        if (!ContainsPlanePoint(p)) continue;
        t = r;
        point = p;
        return true;
    }
    return false;
}

bool GetTriangleHeightAt(const CTriangle& tri, float x, float y, float& height, CVector3& normal) {
    if (tri.IsDegenerate()) return false;
    for (int i = 0; i < 3; ++i) {
        const CVector3 v = tri.GetVertex(i);
        const float dx = x - v.x, dy = y - v.y;
        if (dx * dx + dy * dy <= kTriangleVertexSnap * kTriangleVertexSnap) {
            height = v.z;
            normal = tri.GetNormal();
            return true;
        }
    }
    const CVector3 n = tri.GetNormal();
    if (std::fabs(n.z) < 1e-6f) return false;
    const float h = (tri.d - n.x * x - n.y * y) / n.z;
    if (!std::isfinite(h) || !tri.ContainsPlanePoint(CVector3(x, y, h))) return false;
    height = h;
    normal = n;
    return true;
}

bool SweepSphereAgainstTriangle(const CTriangle& tri, const CVector3& from, const CVector3& to,
                                const CVector3& motion, float radius, float motionLength, CVector3& contact) {
    (void)motion; // the caller's to - from; the path is taken from the two ends
    if (tri.IsDegenerate() || !(motionLength >= kMinMotion) || !(radius >= 0.0f)) return false;
    const CVector3 D = to - from;

    // Touching already at the start.
    const CVector3 nearest = tri.ClosestPoint(from);
    if ((nearest - from).LengthSquared() <= radius * radius) {
        contact = nearest;
        return true;
    }

    bool found = false;
    float best = 2.0f;
    CVector3 bestContact;

    // The face: the sphere's front reaches the plane inside the edges.
    const CVector3 n = tri.GetNormal();
    const float p0 = CVector3::Dot(n, from) - tri.d;
    const float pd = CVector3::Dot(n, D);
    if (std::fabs(pd) > 1e-12f && std::fabs(p0) > radius && (p0 > 0.0f) != (pd > 0.0f)) {
        const float side = p0 > 0.0f ? 1.0f : -1.0f;
        const float s = (side * radius - p0) / pd;
        if (s >= 0.0f && s <= 1.0f) {
            const CVector3 q = from + D * s - n * (side * radius);
            if (tri.ContainsPlanePoint(q)) {
                found = true;
                best = s;
                bestContact = q;
            }
        }
    }
    // The edges and vertices.
    for (int i = 0; i < 3; ++i) {
        const CVector3 a = tri.GetVertex(i), b = tri.GetVertex((i + 1) % 3);
        float s;
        if (SweepPointAgainstEdge(from, D, radius, a, b, s) && s < best) {
            found = true;
            best = s;
            const CVector3 e = b - a;
            const float along = CVector3::Dot(from + D * s - a, e) / CVector3::Dot(e, e);
            bestContact = a + e * std::clamp(along, 0.0f, 1.0f);
        }
        if (SweepPointAgainstVertex(from, D, radius, a, s) && s < best) {
            found = true;
            best = s;
            bestContact = a;
        }
    }
    if (found) contact = bestContact;
    return found;
}
