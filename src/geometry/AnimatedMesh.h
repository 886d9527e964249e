#pragma once
// The mesh a mesh node owns. Built empty (procedural geometry) or over a
// source mesh resource whose sub-meshes it shares until one is written
// through GetWritableSubMesh (copy on write), so many instances of one model
// share their geometry. While it shares from a source it holds one reference
// on that CMesh, so the mesh resource stays while an instance uses it.
#include "geometry/AbsMesh.h"

class CMesh;

class CAnimatedMesh final : public CAbsMesh {
public:
    CAnimatedMesh() = default;
    // Gives the source back.
    ~CAnimatedMesh() override;
    // Shares every sub-mesh of source and copies its radius, box and flags;
    // any previous sub-meshes and source are dropped. The source mesh is
    // source itself when it is a CMesh, or the source of another animated
    // mesh.
    void InitFromSource(const CAbsMesh& source);
    // Drops every sub-mesh and gives the source back.
    void Detach();
    // The mesh resource shared from; none for geometry built at run time.
    CMesh* GetSourceMesh() const { return mpSource; }
    // True when sub-mesh i is still shared with another mesh.
    bool IsSubMeshShared(uint32_t i) const;

private:
    CMesh* mpSource = nullptr;
};
