#include "geometry/Mesh.h"

#include "core/Factory.h"
#include "geometry/GeometryReader.h"
#include "geometry/Material.h"
#include "geometry/ResourceRefs.h"

namespace {
const std::string kNoName;
} // namespace

void CMesh::Unload() {
    RemoveAllSubMeshes();
    SetRadius(0.0f);
    SetFlags(0);
    SetBoxValid(false);
    mMaterialNames.clear();
}

void CMesh::SetMaterialName(uint32_t subMesh, const std::string& name) {
    if (mMaterialNames.size() <= subMesh) mMaterialNames.resize(subMesh + 1);
    mMaterialNames[subMesh] = name;
}

const std::string& CMesh::GetMaterialName(uint32_t subMesh) const {
    return subMesh < mMaterialNames.size() ? mMaterialNames[subMesh] : kNoName;
}

bool CMesh::ReleaseDependencies() {
    for (uint32_t i = 0; i < GetNumSubMeshes(); ++i) {
        CAbsSubMesh* s = GetSubMesh(i);
        if (!GetMaterialName(i).empty()) {
            s->SetMaterial(nullptr);
        } else if (CMaterial* inlineMaterial = s->GetMaterial()) {
            // Shared with a live copy: its textures stay with it.
            if (inlineMaterial->GetRefCount() == 1) inlineMaterial->ReleaseDependencies();
        }
    }
    return true;
}

void CMesh::LoadDependencies(CPackage* package) {
    for (uint32_t i = 0; i < GetNumSubMeshes(); ++i) {
        CAbsSubMesh* s = GetSubMesh(i);
        const std::string& name = GetMaterialName(i);
        if (!name.empty() && !s->GetMaterial()) {
            CResource* found = nullptr;
            if (AcquireNamedResource(name, CMaterial::kResType, package, found) == 0) {
                s->SetMaterial(static_cast<CMaterial*>(found));
                GiveBackResource(found);
            }
        } else if (CMaterial* inlineMaterial = s->GetMaterial()) {
            if (name.empty()) inlineMaterial->LoadDependencies(package);
        }
    }
}

int32_t CMeshGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                     uint8_t) {
    auto* mesh = dynamic_cast<CMesh*>(resource);
    if (!mesh) return kResourceFailed;
    return GeometryReader::ReadMeshFile(item, *mesh, package);
}
