#pragma once
// CAbsMeshObject is the abstract actor whose geometry is built in code: when
// created it makes a model node holding one mesh node with one empty
// sub-mesh, hangs the model node in the engine's dynamic scene graph, and
// lets the derived class fill the mesh (RebuildMesh). The model node is the
// actor's node; the mesh node and its mesh belong to the model node. It also
// declares the three tests the constraint volumes answer.
#include <cstdint>

#include "geometry/math/Vector3.h"
#include "god/Actor.h"

class CAnimatedMesh;
class CMeshNode;
class CModelNode;

// Makes a model node holding one new mesh node whose mesh has one empty
// sub-mesh: the start of any geometry built in code. False, with nothing
// left behind, when either node class cannot be made.
bool MakeSingleMeshModel(CModelNode*& modelNode, CMeshNode*& meshNode);

class CAbsMeshObject : public CActor {
public:
    static constexpr uint32_t kClassID = 16028;

    CAbsMeshObject() = default;
    ~CAbsMeshObject() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // Makes new model and mesh nodes (replacing any node the object had),
    // hangs the model node under the dynamic scene graph's root, builds the
    // mesh and refreshes the bound. 0; 1 when the node classes cannot be made.
    // A build that gave the object a bare node leaves the made nodes gone.
    int32_t LoadDefaultModel() override;
    // Forgets the mesh and mesh node, then releases the node.
    void Cleanup() override;

    // --- Tests of the constraint volumes (a plain shape answers no) ---
    virtual bool IsConstraintVolume() { return false; }
    virtual bool ContainsPoint(const CVector3& point);
    // The world normal of the face the segment crosses; the y axis here.
    virtual CVector3 GetCrossingNormal(const CVector3& from, const CVector3& to);
    // Builds the object's geometry into the mesh.
    virtual void RebuildMesh() = 0;

    // The mesh node takes the mesh's radius, then the model node recomputes
    // its bound. Call after every change of the geometry.
    void RefreshMeshNode();

    CAnimatedMesh* GetMesh() const { return mpMesh; }
    CMeshNode* GetMeshNode() const { return mpMeshNode; }

protected:
    // New model and mesh nodes become the object's node, its mesh node and
    // mesh, hung nowhere yet. False when the node classes cannot be made.
    bool MakeOwnModel();
    // For shapes that are never drawn: the object's node becomes a new bare
    // world node in place of the model node, and the mesh and mesh node,
    // which go with the model node, are forgotten. An object that has its
    // bare node already keeps it, with its place and turn. Without the node
    // class the object keeps what it has.
    void GiveBareNode();

private:
    CAnimatedMesh* mpMesh = nullptr;
    CMeshNode* mpMeshNode = nullptr;
};
