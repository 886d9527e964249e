#pragma once
// The mesh a mesh node owns. Built empty (procedural geometry) or over a
// source mesh whose sub-meshes it shares until one is written through
// GetWritableSubMesh (copy on write), so many instances of one model share
// their geometry.
#include "geometry/AbsMesh.h"

class CAnimatedMesh final : public CAbsMesh {
public:
    CAnimatedMesh() = default;
    // Shares every sub-mesh of source and copies its radius, box and flags;
    // any previous sub-meshes are dropped.
    void InitFromSource(const CAbsMesh& source);
    // True when sub-mesh i is still shared with another mesh.
    bool IsSubMeshShared(uint32_t i) const;
};
