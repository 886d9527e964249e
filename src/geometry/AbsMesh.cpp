#include "geometry/AbsMesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "geometry/math/BallisticArc.h"
#include "geometry/math/Triangle.h"

namespace {

std::atomic<uint32_t> gNextRevision{1};

uint32_t NextRevision() { return gNextRevision.fetch_add(1, std::memory_order_relaxed); }

// Rounding of the sides' projections, per unit of the coordinates' size.
constexpr float kSideTolerance = 4e-6f;

// Seen from above, b reaches into a more than tolerance from a's sides: no
// side of either separates them with that much overlap allowed. A b whose
// points all lie within tolerance of a's border does not reach in.
bool ReachesInto(const float a[3][2], const float b[3][2], float tolerance) {
    const float (*shapes[2])[2] = {a, b};
    for (const auto* shape : shapes)
        for (int k = 0; k < 3; ++k) {
            const float nx = shape[k][1] - shape[(k + 1) % 3][1];
            const float ny = shape[(k + 1) % 3][0] - shape[k][0];
            const float length = std::sqrt(nx * nx + ny * ny);
            if (!(length > 0.0f)) continue;
            float aLow = INFINITY, aHigh = -INFINITY, bLow = INFINITY, bHigh = -INFINITY;
            for (int v = 0; v < 3; ++v) {
                const float pa = nx * a[v][0] + ny * a[v][1], pb = nx * b[v][0] + ny * b[v][1];
                aLow = std::min(aLow, pa);
                aHigh = std::max(aHigh, pa);
                bLow = std::min(bLow, pb);
                bHigh = std::max(bHigh, pb);
            }
            const float slack = tolerance * length;
            if (aHigh <= bLow + slack || bHigh <= aLow + slack) return false;
        }
    return true;
}

// Visits the collision triangles a query may touch: the leaves of the
// sub-mesh's tree whose boxes pass the test, or every triangle of a
// sub-mesh too small for a tree. visit answers false to stop.
template <class BoxTest, class Visit>
bool WalkTriangles(const CAbsSubMesh& sub, const BoxTest& boxTest, const Visit& visit) {
    const CBBox* root = sub.GetCollisionTree();
    if (!root) {
        for (uint32_t i = 0; i < sub.GetNumCollisionTriangles(); ++i)
            if (!visit(i)) return false;
        return true;
    }
    const CBBox* stack[64];
    int top = 0;
    stack[top++] = root;
    while (top > 0) {
        const CBBox* node = stack[--top];
        if (!boxTest(node->box)) continue;
        if (node->IsLeaf()) {
            for (uint32_t i = node->first; i < node->first + node->count; ++i)
                if (!visit(i)) return false;
            continue;
        }
        // The tree is balanced by leaf count, so 64 levels are never reached.
        stack[top++] = node->children[1];
        stack[top++] = node->children[0];
    }
    return true;
}

} // namespace

CAbsMesh::~CAbsMesh() { RemoveAllSubMeshes(); }

CAbsSubMesh* CAbsMesh::Adopt(CAbsSubMesh* subMesh) {
    ++subMesh->mShareCount;
    if (!subMesh->mpOwner) subMesh->mpOwner = this;
    mSubMeshes.push_back(subMesh);
    return subMesh;
}

void CAbsMesh::ReleaseShare(CAbsSubMesh* subMesh) {
    if (subMesh->mShareCount > 1) {
        --subMesh->mShareCount;
        return;
    }
    delete subMesh;
}

CAbsSubMesh* CAbsMesh::GetSubMesh(uint32_t i) const { return i < mSubMeshes.size() ? mSubMeshes[i] : nullptr; }

CAbsSubMesh* CAbsMesh::GetWritableSubMesh(uint32_t i) {
    if (i >= mSubMeshes.size()) return nullptr;
    CAbsSubMesh* current = mSubMeshes[i];
    if (current->mShareCount > 1) {
        CAbsSubMesh* copy = current->Clone();
        copy->mShareCount = 1;
        copy->mpOwner = this;
        ReleaseShare(current);
        mSubMeshes[i] = copy;
        return copy;
    }
    // The last holder of a sub-mesh made by another mesh takes it over.
    current->mpOwner = this;
    return current;
}

CAbsSubMesh* CAbsMesh::AddSubMesh(CMaterial* material) {
    mPrepared = 0;
    CAbsSubMesh* subMesh = Adopt(new CSubMesh);
    subMesh->SetMaterial(material);
    return subMesh;
}

CAbsSubMesh* CAbsMesh::AddSubMeshFrom(CAbsSubMesh* source) {
    if (!source) return AddSubMesh();
    mPrepared = 0;
    return Adopt(source);
}

void CAbsMesh::RemoveAllSubMeshes() {
    for (CAbsSubMesh* s : mSubMeshes) {
        if (s->mpOwner == this) s->mpOwner = nullptr;
        ReleaseShare(s);
    }
    mSubMeshes.clear();
    mPrepared = 0;
    mRevision = NextRevision();
    mBoxTree.Clear();
}

void CAbsMesh::ShareFrom(const CAbsMesh& source) {
    RemoveAllSubMeshes();
    for (CAbsSubMesh* s : source.mSubMeshes) Adopt(s);
    mRadius = source.mRadius;
    mBox = source.mBox;
    mBoxValid = source.mBoxValid;
    mFlags = source.mFlags;
    mAlpha = source.mAlpha;
    mPrepared = source.mPrepared;
    mBoxTreeLevel = source.mBoxTreeLevel;
    mBoxTree = source.mBoxTree;
    mRevision = NextRevision();
}

void CAbsMesh::ResetSubMeshes() {
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) GetWritableSubMesh(i)->Reset();
    mRadius = 0.0f;
    mBoxValid = 0;
    mPrepared = 0;
    mBoxTree.Clear();
}

const CAbsBox& CAbsMesh::GetBoundingBox() {
    if (mBoxValid) return mBox;
    bool any = false;
    for (CAbsSubMesh* s : mSubMeshes) {
        const uint32_t n = s->GetNumActiveVertices() < s->GetNumVertices() ? s->GetNumActiveVertices()
                                                                           : s->GetNumVertices();
        for (uint32_t v = 0; v < n; ++v) {
            const CVector3 p = CVector3::FromArray(s->GetVertexPosition(v));
            if (!any) {
                mBox.SetBox(p, p);
                any = true;
            } else {
                mBox.Extend(p);
            }
        }
    }
    if (!any) mBox.SetBox(0, 0, 0, 0, 0, 0);
    mBoxValid = 1;
    return mBox;
}

void CAbsMesh::SetBoundingBox(const CVector3& lo, const CVector3& hi) {
    mBox.SetBox(lo, hi);
    mBoxValid = 1;
}

uint32_t CAbsMesh::GetFaceCount() const {
    uint32_t n = 0;
    for (const CAbsSubMesh* s : mSubMeshes) n += s->GetNumActivePrimitives();
    return n;
}

namespace {

// Whether writing alpha into every vertex colour would leave the sub-mesh
// as it is: every vertex has that alpha already, and an alpha below 255
// finds the sub-mesh marked translucent.
bool AlphaWriteChangesNothing(const CAbsSubMesh& subMesh, uint8_t alpha) {
    if (alpha < 255 && !subMesh.HasVertexAlpha()) return false;
    for (uint32_t v = 0; v < subMesh.GetNumVertices(); ++v)
        if ((subMesh.GetVertexColor(v) >> 24) != alpha) return false;
    return true;
}

} // namespace

void CAbsMesh::WriteVertexAlpha(uint8_t alpha) {
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) {
        if (!mSubMeshes[i]->HasVertexColors()) continue;
        // A fade writes every frame, most often the alpha it wrote the
        // frame before (a widget or a model at full opacity): a write that
        // would change nothing leaves the sub-mesh as it is, shared or not,
        // and its display list with it, rather than have the next draw
        // compile the same list again.
        if (AlphaWriteChangesNothing(*mSubMeshes[i], alpha)) continue;
        CAbsSubMesh* s = GetWritableSubMesh(i);
        for (uint32_t v = 0; v < s->GetNumVertices(); ++v)
            s->SetVertexColor(v, (s->GetVertexColor(v) & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
        s->DropDisplayList();
        if (alpha < 255) s->SetVertexAlpha(true);
    }
}

uint32_t CAbsMesh::OwnFadingSubMeshes() {
    uint32_t made = 0;
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) {
        if (!mSubMeshes[i]->HasVertexColors() || mSubMeshes[i]->GetShareCount() <= 1) continue;
        GetWritableSubMesh(i);
        ++made;
    }
    return made;
}

void CAbsMesh::SetVertexColor(uint32_t colour, bool keepAlpha) {
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) {
        CAbsSubMesh* s = GetWritableSubMesh(i);
        s->EnableVertexColors(true);
        bool translucent = false;
        for (uint32_t v = 0; v < s->GetNumVertices(); ++v) {
            const uint32_t word =
                keepAlpha ? (colour & 0x00FFFFFFu) | (s->GetVertexColor(v) & 0xFF000000u) : colour;
            s->SetVertexColor(v, word);
            if ((word >> 24) < 255 && v < s->GetNumActiveVertices()) translucent = true;
        }
        if (translucent) s->SetVertexAlpha(true);
        s->DropDisplayList();
    }
}

void CAbsMesh::Prepare() {
    // A sub-mesh reset since (and so emptied of its collision data) asks for
    // a new preparation as well.
    if (mPrepared && std::all_of(mSubMeshes.begin(), mSubMeshes.end(),
                                 [](const CAbsSubMesh* s) { return s->IsCollisionPrepared(); }))
        return;
    mPrepared = 1;
    mRevision = NextRevision();
    std::vector<CBoxTree> smallOnes; // one-leaf trees of sub-meshes too small for their own
    smallOnes.reserve(mSubMeshes.size());
    std::vector<const CBoxTree*> parts;
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) {
        CAbsSubMesh* sub = mSubMeshes[i];
        sub->PrepareCollision(i);
        const uint32_t n = sub->GetNumCollisionTriangles();
        if (sub->GetCollisionTree()) {
            parts.push_back(&sub->GetCollisionTreeStore());
        } else if (n > 0) {
            CAbsBox box;
            const SCollisionTriangle* recs = sub->GetCollisionTriangles();
            for (uint32_t k = 0; k < n; ++k)
                for (int v = 0; v < 3; ++v) {
                    const CVector3 p = CVector3::FromArray(sub->GetVertexPosition(recs[k].v[v]));
                    if (k == 0 && v == 0)
                        box.SetBox(p, p);
                    else
                        box.Extend(p);
                }
            smallOnes.emplace_back();
            smallOnes.back().BuildLeaf(box, i, n);
            parts.push_back(&smallOnes.back());
        }
    }
    mBoxTree.Join(parts);
}

bool CAbsMesh::GetHeightAt(float x, float y, float& height, CVector3& normal, uint32_t& subMeshIndex,
                           SHeightProbeCell* cell) {
    Prepare();
    constexpr float kSlack = kTriangleVertexSnap; // the vertex snap reaches this far out
    bool found = false;
    CTriangle best;
    uint32_t bestIndex = 0;
    auto boxTest = [&](const CAbsBox& b) {
        return x >= b.min[0] - kSlack && x <= b.max[0] + kSlack && y >= b.min[1] - kSlack &&
               y <= b.max[1] + kSlack && (!found || b.max[2] > height);
    };
    for (uint32_t s = 0; s < mSubMeshes.size(); ++s) {
        const CAbsSubMesh& sub = *mSubMeshes[s];
        WalkTriangles(sub, boxTest, [&](uint32_t i) {
            CTriangle tri;
            float h;
            CVector3 n;
            if (sub.GetCollisionTriangle(i, tri) && GetTriangleHeightAt(tri, x, y, h, n) && (!found || h > height)) {
                found = true;
                height = h;
                normal = n;
                subMeshIndex = s;
                if (cell) {
                    best = tri;
                    bestIndex = i;
                }
            }
            return true;
        });
    }
    if (found && cell) FillCell(*cell, subMeshIndex, bestIndex, best);
    return found;
}

void CAbsMesh::FillCell(SHeightProbeCell& cell, uint32_t subMesh, uint32_t index, const CTriangle& tri) {
    cell.pMesh = this;
    cell.revision = mRevision;
    cell.subMesh = subMesh;
    cell.triangle = tri;
    cell.alone = 0;
    const float corners[3][2] = {{tri.v0[0], tri.v0[1]}, {tri.v1[0], tri.v1[1]}, {tri.v2[0], tri.v2[1]}};
    // A wall, or a sliver seen from above, has no inner part worth keeping.
    if (!(std::fabs(tri.normal[2]) >= 1e-6f)) return;
    const float area2 = (corners[1][0] - corners[0][0]) * (corners[2][1] - corners[0][1]) -
                        (corners[1][1] - corners[0][1]) * (corners[2][0] - corners[0][0]);
    if (!(area2 != 0.0f)) return;
    float size = 1.0f;
    for (const auto& c : corners) size = std::max({size, std::fabs(c[0]), std::fabs(c[1])});
    const float tolerance = kSideTolerance * size;
    // Beyond the vertex snap, so neither a vertex of the triangle nor one of
    // any triangle kept out of the inner part can answer there instead.
    cell.margin = kTriangleVertexSnap + 2.0f * tolerance;
    for (int k = 0; k < 3; ++k) {
        const float* a = corners[k];
        const float* b = corners[(k + 1) % 3];
        float nx = a[1] - b[1], ny = b[0] - a[0];
        const float length = std::sqrt(nx * nx + ny * ny);
        if (!(length > 0.0f)) return;
        const float inward = (area2 > 0.0f ? 1.0f : -1.0f) / length;
        nx *= inward;
        ny *= inward;
        cell.sides[k][0] = nx;
        cell.sides[k][1] = ny;
        cell.sides[k][2] = nx * a[0] + ny * a[1];
    }
    // Every other triangle whose box reaches over the triangle's must stay
    // out of its inner part.
    float low[2] = {corners[0][0], corners[0][1]}, high[2] = {low[0], low[1]};
    for (const auto& c : corners)
        for (int axis = 0; axis < 2; ++axis) {
            low[axis] = std::min(low[axis], c[axis]);
            high[axis] = std::max(high[axis], c[axis]);
        }
    auto boxTest = [&](const CAbsBox& box) {
        return box.min[0] < high[0] && box.max[0] > low[0] && box.min[1] < high[1] && box.max[1] > low[1];
    };
    bool alone = true;
    for (uint32_t s = 0; alone && s < mSubMeshes.size(); ++s) {
        CAbsSubMesh& sub = *mSubMeshes[s];
        const SCollisionTriangle* records = sub.GetCollisionTriangles();
        WalkTriangles(sub, boxTest, [&](uint32_t i) {
            if (s == subMesh && i == index) return true;
            float other[3][2];
            for (int v = 0; v < 3; ++v) {
                const float* p = sub.GetVertexPosition(records[i].v[v]);
                other[v][0] = p[0];
                other[v][1] = p[1];
            }
            alone = !ReachesInto(corners, other, tolerance);
            return alone;
        });
    }
    cell.alone = alone ? 1 : 0;
}

bool CAbsMesh::GetHeightInCell(const SHeightProbeCell& cell, float x, float y, float& height, CVector3& normal,
                               uint32_t& subMeshIndex) {
    if (cell.pMesh != this || !cell.alone) return false;
    Prepare();
    if (cell.revision != mRevision) return false;
    for (const auto& side : cell.sides)
        if (!(side[0] * x + side[1] * y - side[2] > cell.margin)) return false;
    if (!GetTriangleHeightAt(cell.triangle, x, y, height, normal)) return false;
    subMeshIndex = cell.subMesh;
    return true;
}

bool CAbsMesh::IntersectSegment(const CVector3& from, const CVector3& to, float& distance, CVector3& normal,
                                bool nearest) {
    Prepare();
    CVector3 entry;
    if (mSubMeshes.empty() || !AABoxIntersectsSegment(GetBoundingBox(), from, to, entry)) return false;
    bool found = false;
    for (const CAbsSubMesh* sub : mSubMeshes) {
        const bool more = WalkTriangles(
            *sub,
            [&](const CAbsBox& b) {
                CVector3 e;
                return AABoxIntersectsSegment(b, from, to, e) && (e - from).Length() < distance;
            },
            [&](uint32_t i) {
                CTriangle tri;
                CVector3 hit;
                if (!sub->GetCollisionTriangle(i, tri) || !tri.IntersectSegment(from, to, hit)) return true;
                const float d = (hit - from).Length();
                if (!(d < distance)) return true;
                distance = d;
                normal = tri.GetNormal();
                found = true;
                return nearest;
            });
        if (!more) break;
    }
    return found;
}

bool CAbsMesh::IntersectSphere(const CBallisticArc& arc, float& time, CVector3& normal) {
    Prepare();
    if (mSubMeshes.empty()) return false;
    // The window ends at the best time so far, so later parts are pruned.
    CBallisticArc window = arc;
    window.t1 = std::min(arc.t1, time);
    if (!AABoxIntersectsQuery(GetBoundingBox(), window)) return false;
    bool found = false;
    for (const CAbsSubMesh* sub : mSubMeshes) {
        WalkTriangles(
            *sub, [&](const CAbsBox& b) { return AABoxIntersectsQuery(b, window); },
            [&](uint32_t i) {
                CTriangle tri;
                CVector3 point;
                if (sub->GetCollisionTriangle(i, tri) && tri.IntersectRay(arc, time, point)) {
                    normal = tri.GetNormal();
                    window.t1 = std::min(arc.t1, time);
                    found = true;
                }
                return true;
            });
    }
    return found;
}
