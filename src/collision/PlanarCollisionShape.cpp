#include "collision/PlanarCollisionShape.h"

#include "collision/CollisionRecord.h"
#include "engine3d/SGNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/math/BallisticArc.h"
#include "geometry/SubMesh.h"
#include "gl/GL.h"
#include "god/Actor.h"

namespace {

constexpr float kUnboundedExtent = 1e9f;

}  // namespace

void CPlanarCollisionShape::Build(CSGNode* node)
{
    mpNode = node;
    CVector3 corners[4];
    if (mFlags & kPlanarUnbounded) {
        const float h = node ? GetNodeWorldPosition(node)[2] : 0.0f;
        corners[0] = CVector3(-kUnboundedExtent, -kUnboundedExtent, h);
        corners[1] = CVector3(kUnboundedExtent, -kUnboundedExtent, h);
        corners[2] = CVector3(kUnboundedExtent, kUnboundedExtent, h);
        corners[3] = CVector3(-kUnboundedExtent, kUnboundedExtent, h);
        mTriangles[0].Build(corners[0], corners[1], corners[3]);
        mTriangles[1].Build(corners[1], corners[2], corners[3]);
        mBox.SetBox(-kUnboundedExtent, -kUnboundedExtent, -kUnboundedExtent, kUnboundedExtent, kUnboundedExtent,
                    kUnboundedExtent);
        return;
    }
    // The x/y extent of every vertex in the node's frame; a mesh without
    // vertices spans the node's origin alone.
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool first = true;
    auto extend = [&](const float* v) {
        if (first) {
            minX = maxX = v[0];
            minY = maxY = v[1];
            first = false;
            return;
        }
        if (v[0] < minX) minX = v[0];
        else if (v[0] > maxX) maxX = v[0];
        if (v[1] < minY) minY = v[1];
        else if (v[1] > maxY) maxY = v[1];
    };
    CAbsMesh* mesh = node ? node->GetMesh() : nullptr;
    for (uint32_t s = 0; mesh && s < mesh->GetNumSubMeshes(); ++s) {
        CAbsSubMesh* sub = mesh->GetSubMesh(s);
        // A captured list is read back as drawn (its id is the sub-mesh's
        // own: one the renderer released reads 0); triangles without area
        // or with coordinates that are not finite stay out, as they do of
        // every other collision test.
        if (const uint32_t list = sub->GetDisplayList()) {
            ZglListCursor cursor;
            const GLfloat *a = nullptr, *b = nullptr, *c = nullptr;
            for (bool more = zglFirstListTriangle(list, &cursor, &a, &b, &c); more;
                 more = zglNextListTriangle(&cursor, &a, &b, &c)) {
                CTriangle triangle;
                if (!triangle.Build(CVector3::FromArray(a), CVector3::FromArray(b), CVector3::FromArray(c))) continue;
                for (const GLfloat* v : {a, b, c}) extend(v);
            }
            continue;
        }
        const uint32_t n = sub->GetNumActiveVertices();
        const float* v = n ? sub->GetPositions(0) : nullptr;
        for (uint32_t i = 0; i < n; ++i, v += 3) extend(v);
    }
    const CVector3 local[4] = {CVector3(minX, minY, 0), CVector3(maxX, minY, 0), CVector3(maxX, maxY, 0),
                               CVector3(minX, maxY, 0)};
    CVector3 p;
    CMatrix3 r;
    if (node) {
        p = CVector3::FromArray(GetNodeWorldPosition(node));
        r = *GetNodeWorldOrientation(node);
    }
    for (int i = 0; i < 4; ++i) corners[i] = p + r.Transform(local[i]);
    mTriangles[0].Build(corners[0], corners[1], corners[3]);
    mTriangles[1].Build(corners[1], corners[2], corners[3]);
    mBox.SetBox(corners[0], corners[0]);
    for (int i = 1; i < 4; ++i) mBox.Extend(corners[i]);
}

bool CPlanarCollisionShape::GetHeightAt(float& height, CVector3& normal, float x, float y) const
{
    for (const CTriangle& tri : mTriangles)
        if (GetTriangleHeightAt(tri, x, y, height, normal)) return true;
    return false;
}

bool CPlanarCollisionShape::ClipSegment(const CVector3& from, const CVector3& to, float& distance,
                                        CVector3& normal) const
{
    bool lowered = false;
    for (const CTriangle& tri : mTriangles) {
        CVector3 hit;
        if (!tri.IntersectSegment(from, to, hit)) continue;
        const float d = (hit - from).Length();
        if (d < distance) {
            distance = d;
            normal = tri.GetNormal();
            lowered = true;
        }
    }
    return lowered;
}

bool CPlanarCollisionShape::IntersectArc(const CBallisticArc& arc, float& time, CVector3& point,
                                         CVector3& normal) const
{
    bool found = false;
    for (const CTriangle& tri : mTriangles) {
        float t = time;
        CVector3 at;
        if (!tri.IntersectRay(arc, t, at)) continue;
        time = t;
        point = arc.GetPointAt(t);
        normal = tri.GetNormal();
        found = true;
    }
    return found;
}

bool CPlanarCollisionShape::SweepRecord(CCollisionRecord* record, float& distance, CVector3& point,
                                        CVector3& normal) const
{
    CActor* object = record->GetObject();
    if (!object) return false;
    const CBoundingSphere& sphere = record->GetSweptSphere();
    for (int axis = 0; axis < 3; ++axis) {
        const float c = sphere.centre[axis];
        if (!(c > mBox.min[axis] - sphere.radius && c <= mBox.max[axis] + sphere.radius)) return false;
    }
    const CVector3 now = CollisionRecordWorldPosition(record);
    const CVector3 before = record->GetStoredPosition();
    const CVector3 motion = now - before;
    // The centre's own path through a face it moves against.
    for (const CTriangle& tri : mTriangles) {
        if (CVector3::Dot(motion, tri.GetNormal()) > 0.0f) continue;
        CVector3 hit;
        if (!tri.IntersectSegment(before, now, hit)) continue;
        const float d = (hit - before).Length();
        if (d < distance) {
            distance = d;
            point = hit;
            normal = tri.GetNormal();
            return true;
        }
    }
    if (record->IsPredicting()) return false;
    // The object's sphere, confirmed by its own mesh.
    const float length = motion.Length();
    const float radius = object->GetBoundingRadius();
    CSGNode* node = object->GetNode();
    for (const CTriangle& tri : mTriangles) {
        CVector3 contact;
        if (!SweepSphereAgainstTriangle(tri, before, now, motion, radius, length, contact)) continue;
        if (length > kMinShapeMotion) {
            CVector3 back;
            if (!SweepSphereAgainstTriangle(tri, now, before, -motion, radius, length, back)) continue;
            contact = (contact + back) * 0.5f;
        }
        if (CVector3::Dot(motion, tri.GetNormal()) > 0.0f) continue;
        const CMatrix3 r = node ? *GetNodeWorldOrientation(node) : CMatrix3();
        CTriangle local;
        if (!local.Build(r.TransformTransposed(tri.GetVertex(0) - contact), r.TransformTransposed(tri.GetVertex(1) - contact),
                         r.TransformTransposed(tri.GetVertex(2) - contact)))
            continue;
        const float d = (contact - before).Length();
        if (record->IntersectsTriangle(local) && d < distance) {
            point = contact;
            normal = tri.GetNormal();
            distance = d;
            return true;
        }
    }
    return false;
}
