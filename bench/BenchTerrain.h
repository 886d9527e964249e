#pragma once
// The benchmarks' terrain: 10 x 10 tiles of 1 km, each a mesh of 10 x 10
// cells of two triangles over rolling hills (20,000 triangles in all, one
// mesh shape per tile), the box models that stand for crafts and
// projectiles, and the crafts' level flight over it.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "collision/CollisionTask.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Vector3.h"

namespace benchterrain {

constexpr int kTiles = 10;  // per side
constexpr int kCells = 10;  // per tile side; 2 triangles each
constexpr float kTileSize = 1000.0f;
constexpr float kExtent = kTiles * kTileSize;

inline float Hill(float x, float y) { return 40.0f * std::sin(x * 0.003f) * std::cos(y * 0.002f); }

// The tile whose lower corner is at (x0, y0), collidable and probed for heights.
inline CMeshNode* MakeTile(float x0, float y0)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    const float step = kTileSize / kCells;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            const float x = x0 + step * i, y = y0 + step * j;
            sub->AddVertex(x, y, Hill(x, y));
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const auto a = static_cast<uint16_t>(j * (kCells + 1) + i);
            sub->AddTriangle(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + kCells + 2));
            sub->AddTriangle(a, static_cast<uint16_t>(a + kCells + 2), static_cast<uint16_t>(a + kCells + 1));
        }
    node->UpdateRadiusFromMesh();
    node->SetFlags(kMeshNodeHeightProbes | kMeshNodeCollidable);
    return node;
}

// Every tile under one world node, each tile's mesh registered with the
// task as collision geometry. The caller holds the one reference taken.
inline CWorldNode* MakeRegisteredTerrain(CCollisionTask& task)
{
    auto* terrain = new CWorldNode;
    terrain->AddRef();
    for (int j = 0; j < kTiles; ++j)
        for (int i = 0; i < kTiles; ++i) terrain->AddChild(MakeTile(i * kTileSize, j * kTileSize));
    std::vector<CSGNode*> nodes;
    terrain->CollectNodes(nodes);
    for (CSGNode* node : nodes) task.RegisterModelNode(node, nullptr, nullptr);
    return terrain;
}

// A model whose one level is a closed box of half extent h.
inline CModelNode* MakeBox(float h)
{
    auto* mesh = new CMeshNode;
    CAbsSubMesh* sub = mesh->GetMesh()->AddSubMesh();
    for (int i = 0; i < 8; ++i) sub->AddVertex((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    const uint16_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) sub->AddTriangle(f[0], f[1], f[2]);
    mesh->UpdateRadiusFromMesh();
    auto* model = new CModelNode;
    model->AddLODChild(mesh, 0, 0);
    return model;
}

// Crafts flying level at one altitude and speed in straight lines from
// random places and headings, turning back at the margin of the terrain:
// the same flight for the crafts and their baselines.
struct SFlight {
    std::vector<CVector3> positions;
    std::vector<CVector3> velocities;
    float margin;

    SFlight(int count, float altitude, float speed, float edge) : margin(edge)
    {
        std::mt19937 random(17);
        std::uniform_real_distribution<float> across(margin, kExtent - margin);
        std::uniform_real_distribution<float> heading(0.0f, 6.2831853f);
        for (int i = 0; i < count; ++i) {
            positions.emplace_back(across(random), across(random), altitude);
            const float a = heading(random);
            velocities.emplace_back(speed * std::cos(a), speed * std::sin(a), 0.0f);
        }
    }
    void Move(float seconds)
    {
        for (size_t i = 0; i < positions.size(); ++i) {
            CVector3& p = positions[i];
            CVector3& v = velocities[i];
            p += v * seconds;
            if (p.x < margin || p.x > kExtent - margin) v.x = -v.x;
            if (p.y < margin || p.y > kExtent - margin) v.y = -v.y;
        }
    }
};

}  // namespace benchterrain
