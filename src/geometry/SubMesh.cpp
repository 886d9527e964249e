#include "geometry/SubMesh.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "geometry/AbsMesh.h"
#include "geometry/Material.h"
#include "geometry/ResourceRefs.h"
#include "geometry/math/Triangle.h"

void CAbsSubMesh::Reset() {
    mActiveVertices = 0;
    mActivePrimitives = 0;
    DropDisplayList();
    mCollisionPrepared = 0;
    mNumCollisionTriangles = 0;
    mCollisionTriangles.clear();
    mCollisionTree.Clear();
}

void CAbsSubMesh::PrepareCollision(uint32_t subMeshIndex) {
    if (mCollisionPrepared) return;
    mCollisionPrepared = 1;
    mCollisionTriangles.clear();
    mCollisionTree.Clear();
    if (mPrimitiveType == kPrimTriangles) {
        const uint32_t limit = std::min(mActiveVertices, mVertexCapacity);
        const uint32_t n = std::min<uint32_t>(mActivePrimitives, static_cast<uint32_t>(mIndices.size() / 3));
        mCollisionTriangles.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t* idx = &mIndices[3u * i];
            if (idx[0] >= limit || idx[1] >= limit || idx[2] >= limit) continue;
            // A vertex that is not a number would upset the tree's ordering;
            // such a triangle could never be hit anyway.
            bool finite = true;
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c) finite = finite && std::isfinite(mPositions[3u * idx[k] + c]);
            if (!finite) continue;
            mCollisionTriangles.push_back({{idx[0], idx[1], idx[2]}});
        }
    }
    mNumCollisionTriangles = static_cast<uint32_t>(mCollisionTriangles.size());
    if (mNumCollisionTriangles < 3) return;
    std::vector<CAbsBox> boxes(mNumCollisionTriangles);
    for (uint32_t i = 0; i < mNumCollisionTriangles; ++i) {
        const SCollisionTriangle& t = mCollisionTriangles[i];
        const CVector3 a = CVector3::FromArray(&mPositions[3u * t.v[0]]);
        boxes[i].SetBox(a, a);
        boxes[i].Extend(CVector3::FromArray(&mPositions[3u * t.v[1]]));
        boxes[i].Extend(CVector3::FromArray(&mPositions[3u * t.v[2]]));
    }
    std::vector<uint32_t> order;
    mCollisionTree.Build(boxes, subMeshIndex, order);
    // The records in leaf order, so each leaf's range is contiguous.
    std::vector<SCollisionTriangle> sorted(mNumCollisionTriangles);
    for (uint32_t i = 0; i < mNumCollisionTriangles; ++i) sorted[i] = mCollisionTriangles[order[i]];
    mCollisionTriangles.swap(sorted);
}

bool CAbsSubMesh::GetCollisionTriangle(uint32_t i, CTriangle& tri) const {
    ZOV_ASSERT(i < mCollisionTriangles.size(), "SubMesh");
    const SCollisionTriangle& t = mCollisionTriangles[i];
    return tri.Build(CVector3::FromArray(&mPositions[3u * t.v[0]]), CVector3::FromArray(&mPositions[3u * t.v[1]]),
                     CVector3::FromArray(&mPositions[3u * t.v[2]]));
}

void CAbsSubMesh::Grow(uint32_t n) {
    mPositions.resize(3u * n);
    for (auto& set : mTexCoords) set.resize(2u * n);
    if (mHasColors) mColors.resize(n);
    if (mHasNormals) mNormals.resize(3u * n);
    mVertexCapacity = n;
}

bool CAbsSubMesh::SetVertexCapacity(uint32_t n) {
    if (n > kMaxVertices) return false;
    if (n > mVertexCapacity) Grow(n);
    return true;
}

void CAbsSubMesh::SetIndexCapacity(uint32_t nIndices) {
    if (nIndices > mIndices.size()) mIndices.resize(nIndices);
}

int32_t CAbsSubMesh::AddVertex(const CVector3& pos) {
    if (mActiveVertices >= kMaxVertices) return -1;
    if (mActiveVertices >= mVertexCapacity) {
        uint32_t n = mVertexCapacity < 8 ? 8 : mVertexCapacity * 2;
        if (n > kMaxVertices) n = kMaxVertices;
        Grow(n);
    }
    const uint32_t i = mActiveVertices++;
    pos.ToArray(&mPositions[3u * i]);
    if (mpOwner) mpOwner->RaiseRadius(pos.Length());
    return static_cast<int32_t>(i);
}

void CAbsSubMesh::AddTriangle(uint16_t a, uint16_t b, uint16_t c) {
    const size_t at = 3u * mActivePrimitives;
    if (at + 3 > mIndices.size()) mIndices.resize(at < 8 ? 24 : (at + 3) * 2);
    mIndices[at] = a;
    mIndices[at + 1] = b;
    mIndices[at + 2] = c;
    ++mActivePrimitives;
}

void CAbsSubMesh::AddLine(uint16_t a, uint16_t b) {
    const size_t at = 2u * mActivePrimitives;
    if (at + 2 > mIndices.size()) mIndices.resize(at < 8 ? 16 : (at + 2) * 2);
    mIndices[at] = a;
    mIndices[at + 1] = b;
    ++mActivePrimitives;
}

float* CAbsSubMesh::GetPositions(uint32_t first) {
    ZOV_ASSERT(first <= mVertexCapacity, "SubMesh");
    return mPositions.data() + 3u * first;
}

float* CAbsSubMesh::GetVertexPosition(uint32_t i) {
    ZOV_ASSERT(i < mVertexCapacity, "SubMesh");
    return &mPositions[3u * i];
}

uint16_t* CAbsSubMesh::GetIndices(uint32_t first) {
    ZOV_ASSERT(first <= mIndices.size(), "SubMesh");
    return mIndices.data() + first;
}

void CAbsSubMesh::EnableVertexColors(bool on) {
    if (on && !mHasColors) mColors.resize(mVertexCapacity, 0xFFFFFFFFu);
    mHasColors = on ? 1 : 0;
}

uint32_t* CAbsSubMesh::GetColors(uint32_t first) {
    ZOV_ASSERT(mHasColors && first <= mVertexCapacity, "SubMesh");
    return mColors.data() + first;
}

uint32_t CAbsSubMesh::GetVertexColor(uint32_t i) const {
    ZOV_ASSERT(mHasColors && i < mVertexCapacity, "SubMesh");
    return mColors[i];
}

void CAbsSubMesh::SetVertexColor(uint32_t i, uint32_t colour) {
    ZOV_ASSERT(mHasColors && i < mVertexCapacity, "SubMesh");
    mColors[i] = colour;
}

uint32_t CAbsSubMesh::AddTexCoordSet() {
    mTexCoords.emplace_back(2u * mVertexCapacity, 0.0f);
    return static_cast<uint32_t>(mTexCoords.size() - 1);
}

float* CAbsSubMesh::GetTexCoords(uint32_t set) {
    ZOV_ASSERT(set < mTexCoords.size(), "SubMesh");
    return mTexCoords[set].data();
}

void CAbsSubMesh::SetTexCoord(uint32_t vertex, uint32_t set, float u, float v) {
    ZOV_ASSERT(set < mTexCoords.size() && vertex < mVertexCapacity, "SubMesh");
    mTexCoords[set][2u * vertex] = u;
    mTexCoords[set][2u * vertex + 1] = v;
}

void CAbsSubMesh::SetHasNormals(bool on) {
    if (on && !mHasNormals) mNormals.resize(3u * mVertexCapacity, 0.0f);
    mHasNormals = on ? 1 : 0;
}

float* CAbsSubMesh::GetNormal(uint32_t i) {
    ZOV_ASSERT(mHasNormals && i < mVertexCapacity, "SubMesh");
    return &mNormals[3u * i];
}

void CAbsSubMesh::SetNormal(uint32_t i, const CVector3& n) { n.ToArray(GetNormal(i)); }

void CAbsSubMesh::AddFlags(uint32_t bits) {
    if ((mFlags | bits) != mFlags) DropDisplayList();
    mFlags |= bits;
}

CAbsSubMesh::~CAbsSubMesh() { GiveBack(mpMaterial); }

void CAbsSubMesh::SetMaterial(CMaterial* material) {
    if (material == mpMaterial) return;
    HoldResource(material);
    GiveBack(mpMaterial);
    mpMaterial = material;
}

void CAbsSubMesh::CopyInto(CAbsSubMesh& dst) const {
    dst.SetMaterial(mpMaterial);
    dst.mVertexCapacity = mVertexCapacity;
    dst.mActiveVertices = mActiveVertices;
    dst.mActivePrimitives = mActivePrimitives;
    dst.mFlags = mFlags;
    dst.mPrimitiveType = mPrimitiveType;
    dst.mTranslucent = mTranslucent;
    dst.mDisplayListEnabled = mDisplayListEnabled;
    dst.mDisplayList = 0; // a list belongs to the sub-mesh it was captured from
    dst.mFlushed = mFlushed;
    dst.mpPointSprite = mpPointSprite;
    dst.mNumCollisionTriangles = mNumCollisionTriangles;
    dst.mCollisionPrepared = mCollisionPrepared;
    dst.mCollisionTriangles = mCollisionTriangles;
    dst.mCollisionTree = mCollisionTree;
    dst.mHasColors = mHasColors;
    dst.mHasNormals = mHasNormals;
    dst.mPositions = mPositions;
    dst.mColors = mColors;
    dst.mNormals = mNormals;
    dst.mTexCoords = mTexCoords;
    dst.mIndices = mIndices;
}

CAbsSubMesh* CSubMesh::Clone() const {
    auto* copy = new CSubMesh;
    CopyInto(*copy);
    return copy;
}
