#include "geometry/Model.h"

#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/PropertySet.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/SGGameObject.h"
#include "geometry/Animation.h"
#include "geometry/Mesh.h"
#include "geometry/ResourceRefs.h"
#include "god/AbsGameObjectDB.h"

namespace {

struct SCloneContext {
    const std::map<const CSGNode*, std::string>* classes;
    CSGGameObject* owner;
    bool failed = false;
};

// Whether the class of the name, which has no factory, has CSGGameObject
// along its bases in the database's class registry (bounded against a
// cycle). The plain game object is no scene-graph object; another name is
// unknown without a database or when the registry does not know it.
uint8_t CheckDatabaseChain(const std::string& className) {
    if (className == "CGameObject") return CModel::kClassNotSceneObject;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    uint32_t classID = database ? database->GetClassIDByName(className) : 0;
    if (classID == 0) return CModel::kClassUnknown;
    for (int depth = 0; classID != 0 && depth < 64; ++depth) {
        if (classID == CSGGameObject::kClassID) return CModel::kClassQualifies;
        classID = database->GetBaseClassID(classID);
    }
    return CModel::kClassNotSceneObject;
}

CSGNode* MakeNode(uint32_t classID) {
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager ? manager->CreateObject(classID, nullptr) : nullptr;
    if (object && object->IsKindOf(CSGNode::kClassID)) return static_cast<CSGNode*>(object);
    if (object) manager->DestroyObject(object);
    return nullptr;
}

// The game object a cloned node with an object class brings along: a child
// of objectParent named after the node, holding the node, with the node's
// user data as properties. None when the class does not qualify (checked
// before anything is made, so no other kind of object is ever constructed
// for a file) or the database refuses the object, which is then destroyed
// without ever having held the node.
CSGGameObject* MakeNodeObject(const std::string& className, CSGNode* node, CSGGameObject* objectParent) {
    const uint8_t check = CModel::CheckObjectClass(className);
    if (check != CModel::kClassQualifies) {
        Log(kLogWarning, "Model node %s: class %s is %s", node->GetName().c_str(), className.c_str(),
            check == CModel::kClassUnknown ? "not known" : "not a scene-graph object");
        return nullptr;
    }
    CClassManager* manager = GetClassManager();
    CZOVObject* created = manager->CreateObjectByNameOrID(className, nullptr);
    if (!created || !created->IsKindOf(CSGGameObject::kClassID)) {
        // A factory that made something else than its class says.
        Log(kLogWarning, "Model node %s: can't create an object of class %s", node->GetName().c_str(),
            className.c_str());
        if (created) manager->DestroyObject(created);
        return nullptr;
    }
    auto* object = static_cast<CSGGameObject*>(created);
    object->SetName(node->GetName());
    if (CPropertySet* userData = node->GetUserData()) object->CopyProperties(*userData, 1);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && objectParent->IsInDatabase()) {
        if (database->AddObject(object, objectParent) != 0) {
            Log(kLogWarning, "Model node %s: couldn't add its object to the game database",
                node->GetName().c_str());
            objectParent->RemoveChild(object);
            manager->DestroyObject(object);
            return nullptr;
        }
    } else {
        // Registered together with the parent when the parent is added.
        objectParent->AddChild(object);
    }
    object->SetNode(node);
    return object;
}

CSGNode* CloneTree(const CSGNode* prototype, SCloneContext& ctx, CSGGameObject* objectParent) {
    CSGNode* node = MakeNode(prototype->GetClassID());
    if (!node) {
        ctx.failed = true;
        return nullptr;
    }
    node->CopyNodeData(*prototype);
    if (ctx.owner) node->AddOwner(ctx.owner);

    CSGGameObject* childObjectParent = objectParent;
    if (objectParent) {
        auto it = ctx.classes->find(prototype);
        if (it != ctx.classes->end())
            if (CSGGameObject* object = MakeNodeObject(it->second, node, objectParent)) childObjectParent = object;
    }

    std::map<const CSGNode*, CMeshNode*> clonedLevels;
    const CModelNode* protoModel =
        prototype->IsKindOf(CModelNode::kClassID) ? static_cast<const CModelNode*>(prototype) : nullptr;
    if (const std::vector<CSGNode*>* children = prototype->GetChildren()) {
        node->ReserveChildren(static_cast<uint32_t>(children->size()));
        for (const CSGNode* child : *children) {
            CSGNode* copy = CloneTree(child, ctx, childObjectParent);
            if (!copy) break;
            node->AddChild(copy);
            if (protoModel && copy->IsKindOf(CMeshNode::kClassID))
                clonedLevels[child] = static_cast<CMeshNode*>(copy);
        }
    }
    if (protoModel && !ctx.failed) {
        auto* model = static_cast<CModelNode*>(node);
        for (const CModelNode::SLOD& lod : protoModel->GetLODs()) {
            CMeshNode* level = nullptr;
            auto it = clonedLevels.find(lod.node);
            if (it != clonedLevels.end()) {
                level = it->second;
            } else {
                // A level that is not also a child of the prototype.
                CSGNode* copy = CloneTree(lod.node, ctx, childObjectParent);
                if (!copy) break;
                level = static_cast<CMeshNode*>(copy);
            }
            model->AddLODChild(level, lod.nearDistance, lod.farDistance);
        }
    }
    return node;
}

// Brings every transform and bound of a new tree up to date.
void RefreshTree(CSGNode* node) {
    node->Refresh(kNodeDirtyAll);
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) RefreshTree(child);
}

} // namespace

CModel::~CModel() { SetRoot(nullptr); }

uint8_t CModel::CheckObjectClass(const std::string& className) {
    CClassManager* manager = GetClassManager();
    const CFactory* factory = manager ? manager->FindFactoryByNameOrID(className) : nullptr;
    if (!factory) return kClassUnknown;
    // Base-class names lead up the hierarchy; the bound stops a cycle of
    // names from looping.
    for (int depth = 0; factory && depth < 64; ++depth) {
        if (factory->GetClassID() == CSGGameObject::kClassID) return kClassQualifies;
        const char* base = factory->GetBaseClassName();
        if (!base || !*base) break;
        const CFactory* next = manager->FindFactoryByName(base);
        // An abstract base (such as the particle systems') has no factory:
        // the database's class registry knows the rest of the chain.
        if (!next) return CheckDatabaseChain(base);
        factory = next;
    }
    return kClassNotSceneObject;
}

void CModel::Unload() { SetRoot(nullptr); }

bool CModel::IsModel(const CResource* resource) {
    if (!resource) return false;
    const uint16_t type = resource->GetResTypeID();
    return type == kResTypeModel || type == kResTypePackedModel;
}

void CModel::SetRoot(CWorldNode* root) {
    if (root) root->AddRef();
    if (mpRoot) mpRoot->Release();
    mpRoot = root;
    mObjectClasses.clear();
    mMeshNames.clear();
    mAnimationNames.clear();
}

void CModel::SetAnimationName(const CWorldNode* prototypeNode, const std::string& name) {
    if (name.empty())
        mAnimationNames.erase(prototypeNode);
    else
        mAnimationNames[prototypeNode] = name;
}

const std::string* CModel::GetAnimationName(const CWorldNode* prototypeNode) const {
    auto it = mAnimationNames.find(prototypeNode);
    return it == mAnimationNames.end() ? nullptr : &it->second;
}

void CModel::SetMeshName(const CMeshNode* prototypeNode, const std::string& name) {
    if (name.empty())
        mMeshNames.erase(prototypeNode);
    else
        mMeshNames[prototypeNode] = name;
}

const std::string* CModel::GetMeshName(const CMeshNode* prototypeNode) const {
    auto it = mMeshNames.find(prototypeNode);
    return it == mMeshNames.end() ? nullptr : &it->second;
}

bool CModel::ReleaseDependencies() {
    if (!mpRoot) return true;
    std::vector<CSGNode*> nodes;
    mpRoot->CollectNodes(nodes);
    for (CSGNode* node : nodes) {
        if (node->IsKindOf(CWorldNode::kClassID) && GetAnimationName(static_cast<CWorldNode*>(node)))
            static_cast<CWorldNode*>(node)->SetAnimation(nullptr);
        if (!node->IsKindOf(CMeshNode::kClassID)) continue;
        auto* meshNode = static_cast<CMeshNode*>(node);
        if (GetMeshName(meshNode)) {
            meshNode->GetAnimatedMesh()->Detach();
        } else if (CMesh* mesh = meshNode->GetAnimatedMesh()->GetSourceMesh()) {
            // An inline mesh that instances still use keeps its materials.
            if (mesh->GetRefCount() == 1) mesh->ReleaseDependencies();
        }
    }
    return true;
}

void CModel::LoadDependencies(CPackage* package) {
    if (!mpRoot) return;
    std::vector<CSGNode*> nodes;
    mpRoot->CollectNodes(nodes);
    for (CSGNode* node : nodes) {
        if (node->IsKindOf(CWorldNode::kClassID)) {
            auto* world = static_cast<CWorldNode*>(node);
            const std::string* name = GetAnimationName(world);
            if (name && !world->GetAnimation()) {
                CResource* found = nullptr;
                if (AcquireNamedResource(*name, CAnimationRes::kResType, package, found) == 0) {
                    world->SetAnimation(static_cast<CAnimationRes*>(found));
                    GiveBackResource(found);
                } else {
                    Log(kLogWarning, "%s: animation %s is not available; the model loads without it",
                        GetNameText().c_str(), name->c_str());
                }
            }
        }
        if (!node->IsKindOf(CMeshNode::kClassID)) continue;
        auto* meshNode = static_cast<CMeshNode*>(node);
        CAnimatedMesh* animated = meshNode->GetAnimatedMesh();
        if (const std::string* name = GetMeshName(meshNode)) {
            if (animated->GetSourceMesh()) continue;
            CResource* found = nullptr;
            if (AcquireNamedResource(*name, CMesh::kResType, package, found) != 0) {
                Log(kLogWarning, "%s: mesh %s not found", GetNameText().c_str(), name->c_str());
                continue;
            }
            animated->InitFromSource(*static_cast<CMesh*>(found));
            GiveBackResource(found);
            meshNode->UpdateRadiusFromMesh();
        } else if (CMesh* mesh = animated->GetSourceMesh()) {
            mesh->LoadDependencies(package);
        }
    }
}

void CModel::SetObjectClass(const CSGNode* prototypeNode, const std::string& className) {
    if (className.empty())
        mObjectClasses.erase(prototypeNode);
    else
        mObjectClasses[prototypeNode] = className;
}

const std::string* CModel::GetObjectClass(const CSGNode* prototypeNode) const {
    auto it = mObjectClasses.find(prototypeNode);
    return it == mObjectClasses.end() ? nullptr : &it->second;
}

CWorldNode* CModel::Instantiate(const CSGNode* prototype, CSGGameObject* owner) const {
    SCloneContext ctx{&mObjectClasses, owner};
    CSGNode* node = CloneTree(prototype, ctx, owner);
    if (!node) return nullptr;
    if (ctx.failed || !node->IsKindOf(CWorldNode::kClassID)) {
        // Nobody holds the partial tree: releasing the root deletes it.
        node->Release();
        return nullptr;
    }
    auto* root = static_cast<CWorldNode*>(node);
    root->SetFreshInstance();
    RefreshTree(root);
    return root;
}

CWorldNode* CModel::CreateInstance(CModel* model, CSGGameObject* owner) {
    if (!model || !model->mpRoot) return nullptr;
    return model->Instantiate(model->mpRoot, owner);
}

CWorldNode* CModel::FindWorldNode(CModel* model, const char* name, CSGGameObject* owner) {
    if (!model || !model->mpRoot) return nullptr;
    if (!name) return model->Instantiate(model->mpRoot, owner);
    const CSGNode* found = model->mpRoot->FindNode(name);
    if (!found || !found->IsKindOf(CWorldNode::kClassID)) return nullptr;
    return model->Instantiate(found, owner);
}
