#pragma once
// The mesh resource ("Meshes", "msh"): sub-meshes with their materials, read
// from a file or built in code (a model's inline meshes are CMeshes the
// model holds). Animated meshes of mesh nodes share its sub-meshes and hold
// a reference on it while they do. Its dependencies are the materials it
// names, and the textures of its inline materials.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/AbsMesh.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CMesh : public CResource, public CAbsMesh {
public:
    static constexpr uint16_t kResType = 0x0501;

    CMesh() = default;
    ~CMesh() override = default;

    uint16_t GetResTypeID() const override { return kResType; }
    // No sub-meshes, radius 0, flags 0, box invalid.
    void Unload() override;
    // Gives back the named materials and the textures of inline materials
    // that nothing else holds; true.
    bool ReleaseDependencies() override;
    void LoadDependencies(CPackage* package) override;

    // The resource name the sub-mesh's material was read under ("" for an
    // inline material or none).
    void SetMaterialName(uint32_t subMesh, const std::string& name);
    const std::string& GetMaterialName(uint32_t subMesh) const;

private:
    std::vector<std::string> mMaterialNames;
};

class CMeshGenerator : public CStdResGenerator<CMesh> {
public:
    static constexpr uint32_t kClassID = 15013;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Meshes"; }
    uint16_t GetResTypeID() const override { return CMesh::kResType; }
    const char* GetExtension() const override { return "msh"; }

    // A refused file logs "<file>: <reason>" at level 6 and answers 1.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
