#pragma once
// A model: a prototype node tree (a world node or subclass at its root) with,
// per prototype node, an optional game-object class name. Instancing clones
// the tree through the class manager: each mesh node shares the prototype's
// geometry (copy on write), levels of detail keep their distances, and with
// an owner game object every node that names a class brings a child game
// object of that class along. The model holds one reference on its root.
// A model is a resource ("Model" or "Packed Model"): the resource manager
// shares it by reference count and callers never delete one.
#include <cstdint>
#include <map>
#include <string>

#include "storage/Resource.h"

class CMeshNode;
class CSGGameObject;
class CSGNode;
class CWorldNode;

class CModel : public CResource {
public:
    static constexpr uint16_t kResTypeModel = 0x0403;       // "mdl"
    static constexpr uint16_t kResTypePackedModel = 0x0404; // "pmdl"

    explicit CModel(uint16_t resType = kResTypeModel) : mResType(resType) {}
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;
    ~CModel() override;

    uint16_t GetResTypeID() const override { return mResType; }
    // Drops the prototype tree and the object classes.
    void Unload() override;
    // Named meshes and animations are given back (their prototype nodes keep
    // only the names), and the inline meshes that nothing else holds give back their
    // own dependencies; true.
    bool ReleaseDependencies() override;
    // Makes the prototype whole again: named meshes and animations acquired
    // by name.
    void LoadDependencies(CPackage* package) override;
    // True for a resource of either model type.
    static bool IsModel(const CResource* resource);

    // Takes a reference on root and releases the previous one.
    void SetRoot(CWorldNode* root);
    CWorldNode* GetRoot() const { return mpRoot; }
    // The game-object class a node of the prototype tree creates on
    // instancing for an owner; an empty name clears it.
    void SetObjectClass(const CSGNode* prototypeNode, const std::string& className);
    const std::string* GetObjectClass(const CSGNode* prototypeNode) const;
    // True when an instance made for an owner makes game objects too.
    bool HasObjectClasses() const { return !mObjectClasses.empty(); }
    // The resource name a prototype mesh node's mesh was read under; none
    // for an inline mesh.
    void SetMeshName(const CMeshNode* prototypeNode, const std::string& name);
    const std::string* GetMeshName(const CMeshNode* prototypeNode) const;
    // The animation name a prototype world node names (resolved or not).
    void SetAnimationName(const CWorldNode* prototypeNode, const std::string& name);
    const std::string* GetAnimationName(const CWorldNode* prototypeNode) const;

    // Whether a class named in a model may be instanced for it: only
    // classes deriving from CSGGameObject (followed through the factories'
    // base-class names) qualify.
    enum : uint8_t { kClassQualifies = 0, kClassUnknown = 1, kClassNotSceneObject = 2 };
    static uint8_t CheckObjectClass(const std::string& className);

    // A new instance with count 0 (the caller takes a reference), its root
    // marked fresh and its transforms and bounds up to date; none when the
    // model has no root or a node cannot be made.
    static CWorldNode* CreateInstance(CModel* model, CSGGameObject* owner);
    // A new copy, made as CreateInstance makes it, of the named world node's
    // subtree (the root when name is null); none when not found.
    static CWorldNode* FindWorldNode(CModel* model, const char* name, CSGGameObject* owner);

private:
    CWorldNode* Instantiate(const CSGNode* prototype, CSGGameObject* owner) const;

    uint16_t mResType;
    CWorldNode* mpRoot = nullptr;
    std::map<const CSGNode*, std::string> mObjectClasses;
    std::map<const CMeshNode*, std::string> mMeshNames;
    std::map<const CWorldNode*, std::string> mAnimationNames;
};
