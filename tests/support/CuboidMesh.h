#pragma once
// A closed box mesh made in code, for the tests and the fuzz targets (which
// do not link the test fixtures).
#include <cstdint>

#include "engine3d/MeshNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/math/Vector3.h"

namespace collisionfixture {

// A closed box between the two corners (12 triangles).
inline CMeshNode* MakeCuboidMeshNode(const CVector3& lo, const CVector3& hi, uint8_t meshNodeFlags)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    for (int i = 0; i < 8; ++i) sub->AddVertex((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    static const uint16_t kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                           {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : kFaces) sub->AddTriangle(f[0], f[1], f[2]);
    node->UpdateRadiusFromMesh();
    node->SetFlags(meshNodeFlags);
    return node;
}

}  // namespace collisionfixture
