#include "geometry/AnimatedMesh.h"

void CAnimatedMesh::InitFromSource(const CAbsMesh& source) {
    if (&source == this) return;
    ShareFrom(source);
}

bool CAnimatedMesh::IsSubMeshShared(uint32_t i) const {
    const CAbsSubMesh* s = GetSubMesh(i);
    return s && s->GetShareCount() > 1;
}
