#pragma once
// A game object that stands in the scene through one scene-graph node, which
// it holds by reference. Its node hangs under its parent object's node, or
// under the engine's dynamic graph when no parent has one, and follows the
// object when it is re-parented. Hiding the object hides the node.
#include <cstdint>
#include <string>

#include "geometry/math/BoundingSphere.h"
#include "geometry/math/Vector3.h"
#include "god/GameObject.h"

class CSGNode;

class CSGGameObject : public CGameObject {
public:
    static constexpr uint32_t kClassID = 15005;

    CSGGameObject() = default;
    ~CSGGameObject() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CGameObject::IsKindOf(classID); }
    // Releases the node, then the game object's clean-up.
    void Cleanup() override;
    // The game object's hook, then LoadDefaultModel.
    void OnCreate() override;
    // Re-hangs the node under the new parent's node (the dynamic root when
    // there is none); always allows the move.
    int32_t OnSetParent(CGameObject* newParent) override;
    // Hide counting, then the node's hidden flag follows the count.
    void SetHidden(bool hide) override;

    // 0 when a node exists; else loads the model that the class-details
    // record of the object's class names, or failing that the one named by
    // the "geometry" property (scaled by "scale"); 1 when nothing names a
    // model.
    virtual int32_t LoadDefaultModel();
    // Instances the named model (from "ResMgr") for this object, makes it
    // the node and hangs it in the scene; the child objects the previous
    // model brought along are destroyed first. 0, or the lookup's result (1
    // when no model results).
    virtual int32_t LoadModel(const std::string& name);

    CSGNode* GetNode() const { return mpNode; }
    // References the new node, releases the old one.
    void SetNode(CSGNode* node);

    // World direction of the node's +Y (0, 1, 0 without a node).
    void GetForwardVector(CVector3& out) const;
    // The node's world bound; radius -1 without a node.
    CBoundingSphere GetBoundingSphere() const;
    // Distance between the two nodes' world positions; 0 without nodes.
    float DistanceTo(const CSGGameObject* other) const;
    // The node's local scale along x (1 without a node).
    float GetNodeScale() const;
    // The same scale on every axis (the vector form).
    void SetScale(float scale, bool recursive) { SetScale(CVector3(scale, scale, scale), recursive); }
    // A world node takes the scale as its local scale. A node's world scale
    // is its parent's times its own, so scaling the top scales the subtree:
    // recursive asks for nothing more. Other nodes are left alone.
    virtual void SetScale(const CVector3& scale, bool recursive);
    // Whether the scene's level-of-detail lists apply to this object.
    virtual bool TakesSceneLODs() { return true; }
    // Asked when a model instance names this object its nodes' owner; a
    // non-zero answer makes it the owner.
    virtual int32_t OnNodeOwnerAdded(CSGNode* node);

protected:
    // Destroys the child objects whose nodes the current node's model
    // instance made (nodes of its subtree owned by this object).
    void DestroyModelObjects();
    // Hangs the node under the parent's node or the engine's dynamic root.
    void HangNode(CGameObject* parent);

private:
    CSGNode* mpNode = nullptr;
};
