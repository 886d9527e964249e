#include "geometry/AbsMesh.h"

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
    CAbsSubMesh* subMesh = Adopt(new CSubMesh);
    subMesh->SetMaterial(material);
    return subMesh;
}

CAbsSubMesh* CAbsMesh::AddSubMeshFrom(CAbsSubMesh* source) {
    if (!source) return AddSubMesh();
    return Adopt(source);
}

void CAbsMesh::RemoveAllSubMeshes() {
    for (CAbsSubMesh* s : mSubMeshes) {
        if (s->mpOwner == this) s->mpOwner = nullptr;
        ReleaseShare(s);
    }
    mSubMeshes.clear();
}

void CAbsMesh::ShareFrom(const CAbsMesh& source) {
    RemoveAllSubMeshes();
    for (CAbsSubMesh* s : source.mSubMeshes) Adopt(s);
    mRadius = source.mRadius;
    mBox = source.mBox;
    mBoxValid = source.mBoxValid;
    mFlags = source.mFlags;
    mAlpha = source.mAlpha;
}

void CAbsMesh::ResetSubMeshes() {
    for (uint32_t i = 0; i < mSubMeshes.size(); ++i) GetWritableSubMesh(i)->Reset();
    mRadius = 0.0f;
    mBoxValid = 0;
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
