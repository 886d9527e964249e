#include "geometry/AbsMesh.h"

#include <algorithm>

#include "geometry/BallisticArc.h"
#include "geometry/Triangle.h"

namespace {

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

void CAbsMesh::SetAlpha(uint8_t alpha, uint8_t flag) {
    mAlpha = alpha;
    if (flag != 1) return;
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) {
        if (!mSubMeshes[i]->HasVertexColors()) continue;
        CAbsSubMesh* s = GetWritableSubMesh(i);
        for (uint32_t v = 0; v < s->GetNumVertices(); ++v)
            s->SetVertexColor(v, (s->GetVertexColor(v) & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
        s->DropDisplayList();
        if (alpha < 255) s->SetVertexAlpha(true);
    }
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

bool CAbsMesh::GetHeightAt(float x, float y, float& height, CVector3& normal, uint32_t& subMeshIndex) {
    Prepare();
    constexpr float kSlack = 0.01f; // the vertex snap reaches this far out
    bool found = false;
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
            }
            return true;
        });
    }
    return found;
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
