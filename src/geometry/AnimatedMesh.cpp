#include "geometry/AnimatedMesh.h"

#include "geometry/Mesh.h"
#include "geometry/ResourceRefs.h"

CAnimatedMesh::~CAnimatedMesh() { Detach(); }

void CAnimatedMesh::InitFromSource(const CAbsMesh& source) {
    if (&source == this) return;
    CMesh* mesh = nullptr;
    if (const auto* resource = dynamic_cast<const CMesh*>(&source))
        mesh = const_cast<CMesh*>(resource);
    else if (const auto* animated = dynamic_cast<const CAnimatedMesh*>(&source))
        mesh = animated->mpSource;
    HoldResource(mesh);
    ShareFrom(source);
    GiveBack(mpSource);
    mpSource = mesh;
}

void CAnimatedMesh::Detach() {
    RemoveAllSubMeshes();
    GiveBack(mpSource);
}

bool CAnimatedMesh::IsSubMeshShared(uint32_t i) const {
    const CAbsSubMesh* s = GetSubMesh(i);
    return s && s->GetShareCount() > 1;
}
