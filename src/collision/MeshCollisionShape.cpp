#include "collision/MeshCollisionShape.h"

#include <cmath>

#include "collision/CollisionRecord.h"
#include "engine3d/MeshNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/math/BallisticArc.h"
#include "geometry/math/BBox.h"
#include "god/Actor.h"

namespace {

bool IsIdentity(const CMatrix3& m) { return m == CMatrix3(); }

}  // namespace

void CMeshCollisionShape::Attach(CMeshNode* node, CGameObject* worldObject)
{
    Release();
    mpNode = node;
    mpWorldObject = worldObject;
    if (!node) return;
    node->GetMesh()->Prepare();
    node->AddRef();
    mpParent = node->GetParent();
    if (mpParent) mpParent->AddRef();
    CacheInverse();
}

void CMeshCollisionShape::Release()
{
    // Both references go back in every case: a node that another holder
    // keeps alive must not keep its parent counted by a shape that is gone.
    // A node still hanging in the scene stays there.
    CSGNode* node = mpNode;
    CSGNode* parent = mpParent;
    mpNode = nullptr;
    mpParent = nullptr;
    if (node) node->DropReference();
    if (parent) parent->DropReference();
}

CAbsMesh* CMeshCollisionShape::GetMesh() const { return mpNode ? mpNode->GetMesh() : nullptr; }

const CBBox* CMeshCollisionShape::GetBoxTree() const
{
    CAbsMesh* mesh = GetMesh();
    return mesh ? mesh->GetBoxTree() : nullptr;
}

const CMatrix3& CMeshCollisionShape::GetNodeRotation() const { return *GetNodeWorldOrientation(mpNode); }

CVector3 CMeshCollisionShape::GetNodePosition() const { return CVector3::FromArray(GetNodeWorldPosition(mpNode)); }

void CMeshCollisionShape::CacheInverse() const
{
    const CMatrix3& r = GetNodeRotation();
    CMatrix3::Transpose(mInverse, r);
    // Only the identity lets the tests skip the turn into the local frame:
    // a half turn is its own transpose too, yet turns every point.
    mSymmetric = (mInverse == r && IsIdentity(r)) ? 1 : 0;
}

CVector3 CMeshCollisionShape::ToLocalPoint(const CVector3& p, const CVector3& origin, bool rotate) const
{
    const CVector3 d = p - origin;
    return rotate ? mInverse.Transform(d) : d;
}

bool CMeshCollisionShape::GetHeightAt(float& height, CVector3& normal, uint32_t& subMesh, float x, float y,
                                      SHeightProbeCell* cell) const
{
    if (!mpNode || !(mpNode->GetFlags() & kMeshNodeHeightProbes)) return false;
    const CVector3 p = GetNodePosition();
    const CVector3 local = mInverse.Transform(CVector3(x - p.x, y - p.y, 0.0f));
    float h = 0.0f;
    CVector3 localNormal;
    CAbsMesh* mesh = mpNode->GetMesh();
    if (!(cell && mesh->GetHeightInCell(*cell, local.x, local.y, h, localNormal, subMesh)) &&
        !mesh->GetHeightAt(local.x, local.y, h, localNormal, subMesh, cell))
        return false;
    const CMatrix3& r = GetNodeRotation();
    height = p.z + local.x * r.m[0][2] + local.y * r.m[1][2] + h * r.m[2][2];
    // Callers tilt by the normal in the world; the mesh gives it in its frame.
    normal = r.Transform(localNormal);
    return true;
}

bool CMeshCollisionShape::SweepRecord(CCollisionRecord* record, float& distance)
{
    CAbsMesh* mesh = GetMesh();
    if (!mesh || !mesh->GetBoxTree() || !record->GetObject()) return false;
    const CMatrix3& r = GetNodeRotation();
    const CVector3 p = GetNodePosition();
    if (mpOwner) CacheInverse();
    const CVector3 end = mInverse.Transform(CollisionRecordWorldPosition(record) - p);
    const CVector3 start = mInverse.Transform(record->GetStoredPosition() - p);
    const CVector3 motion = end - start;
    const float length = motion.Length();
    // A record that has not moved has no direction to lengthen its path by.
    if (!(length >= kMinShapeMotion)) return false;
    const CVector3 extended = end + motion * (record->GetObject()->GetBoundingRadius() / length);
    float d = distance;
    CVector3 localNormal;
    if (!mesh->IntersectSegment(start, extended, d, localNormal, true) || !(d < distance)) return false;
    distance = d;
    const CVector3 local = start + CVector3::Normalize(extended - start) * d;
    mHitPoint = p + r.Transform(local);
    mHitNormal = r.Transform(localNormal);
    return true;
}

bool CMeshCollisionShape::ClipSegment(const CVector3& from, const CVector3& to, float& distance,
                                      CVector3& normal) const
{
    CAbsMesh* mesh = GetMesh();
    if (!mesh) return false;
    const CVector3 p = GetNodePosition();
    const bool rotate = mpOwner || !mSymmetric;
    if (mpOwner) {
        // A moving shape's frame changes between passes.
        CacheInverse();
    }
    float d = distance;
    CVector3 localNormal;
    if (!mesh->IntersectSegment(ToLocalPoint(from, p, rotate), ToLocalPoint(to, p, rotate), d, localNormal, true) ||
        !(d < distance))
        return false;
    normal = GetNodeRotation().Transform(localNormal);
    distance = d;
    return true;
}

bool CMeshCollisionShape::IntersectArc(const CBallisticArc& arc, float& time, CVector3& point,
                                       CVector3& normal) const
{
    CAbsMesh* mesh = GetMesh();
    if (!mesh) return false;
    const CVector3 p = GetNodePosition();
    if (mpOwner) CacheInverse();
    CBallisticArc local = arc;
    local.Translate(-p);
    if (mpOwner || !mSymmetric) local.Rotate(mInverse);
    float t = time;
    CVector3 localNormal;
    if (!mesh->IntersectSphere(local, t, localNormal) || !(t < time)) return false;
    time = t;
    normal = GetNodeRotation().Transform(localNormal);
    point = arc.GetPointAt(t);
    return true;
}

bool CMeshCollisionShape::ComputeTestBox(CAbsBox& box) const
{
    CAbsMesh* mesh = GetMesh();
    if (!mesh) {
        box.SetBox(1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f);
        return true;
    }
    // The frame the tests turn into, as they have it.
    if (mpOwner) CacheInverse();
    const CMatrix3& m = mInverse;
    // A local point l is the world point p + M l only while the tests' turn
    // M^T is a rotation: each row of unit length, the rows at right angles.
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const float dot = m.m[i][0] * m.m[j][0] + m.m[i][1] * m.m[j][1] + m.m[i][2] * m.m[j][2];
            if (!(std::fabs(dot - (i == j ? 1.0f : 0.0f)) < 1e-4f)) return false;
        }
    const CAbsBox& local = mesh->GetBoundingBox();
    const CVector3 centre = local.GetCenter();
    const CVector3 half = local.GetHalfExtents();
    const CVector3 p = GetNodePosition();
    const CVector3 at = p + m.TransformTransposed(centre);
    // A box whose ends are swapped on an axis still lets a segment through
    // there (its slab is walked from either end): its sides as their size.
    const float h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    // The turn back is exact to about the rotation's own error, the tests'
    // sums to a few roundings of the coordinates: a pad far over both.
    const float size = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) + std::fabs(centre.x) +
                       std::fabs(centre.y) + std::fabs(centre.z) + h[0] + h[1] + h[2];
    const float pad = 1e-3f * size + 1e-3f;
    float lo[3], hi[3];
    const float c[3] = {at.x, at.y, at.z};
    for (int i = 0; i < 3; ++i) {
        const float reach = std::fabs(m.m[i][0]) * h[0] + std::fabs(m.m[i][1]) * h[1] + std::fabs(m.m[i][2]) * h[2];
        lo[i] = c[i] - reach - pad;
        hi[i] = c[i] + reach + pad;
    }
    box.SetBox(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    return true;
}

bool CMeshCollisionShape::ComputeWorldBox(CAbsBox& box) const
{
    const CBBox* tree = GetBoxTree();
    if (!tree) return false;
    const CMatrix3& r = GetNodeRotation();
    const CVector3 p = GetNodePosition();
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const CVector3 corner((i & 1) ? tree->box.max[0] : tree->box.min[0], (i & 2) ? tree->box.max[1] : tree->box.min[1],
                              (i & 4) ? tree->box.max[2] : tree->box.min[2]);
        const CVector3 w = p + r.Transform(corner);
        if (first) {
            box.SetBox(w, w);
            first = false;
        } else {
            box.Extend(w);
        }
    }
    return true;
}
