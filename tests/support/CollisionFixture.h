#pragma once
// Shared set-up of the collision tests: the program's classes, the game's
// database with a 3D engine, a collision task registered as
// "CollisionTask" and wired to the actors' lifecycle events as the game
// does, and builders for meshes made in code: boxes, flat grids of
// triangles (terrain tiles) and planar quads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "collision/CollisionTask.h"
#include "engine3d/3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Scenegraph.h"
#include "god/Actor.h"
#include "support/CuboidMesh.h"

#include "game/VoskarGOD.h"

namespace collisionfixture {

// The flags of an actor that collides and is collided with.
constexpr uint8_t kBoth = kActorCollider | kActorCollidee;

// A closed box of half extent `half` round the node's origin (12 triangles).
CMeshNode* MakeBoxMeshNode(float half, uint8_t meshNodeFlags);
// A model node whose one level is such a box.
CModelNode* MakeBoxModel(float half, uint8_t meshNodeFlags);
// A square grid of cells x cells quads (two triangles each) of side
// `size`, its lower corner at (x0, y0), at height z.
CMeshNode* MakeGridMeshNode(float x0, float y0, float size, int cells, float z, uint8_t meshNodeFlags);
// A two-triangle quad from (x0, y0) to (x1, y1) at height z, marked planar.
CMeshNode* MakePlanarMeshNode(float x0, float y0, float x1, float y1, float z);

}  // namespace collisionfixture

class CollisionFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An actor with the collision flags and node, placed at the position,
    // then added to the database (so the task hears of it).
    CActor* AddActor(const std::string& name, uint8_t flags, CSGNode* node, const CVector3& position);
    // A scene graph with the root; not terrain until "terrain" is set.
    CScenegraph* AddScenegraph(const std::string& name, CSGNode* root);
    // Sets a boolean property of the object as a script would.
    static void SetFlag(CGameObject* object, const char* name, bool on);
    void DestroyTask();

    CVoskarGOD* db = nullptr;
    std::unique_ptr<C3DEngine> engine;
    CCollisionTask* task = nullptr;
};
