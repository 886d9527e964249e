#include "engine3d/SGGameObject.h"

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "god/LinkEdits.h"
#include "powers/XGClassDetails.h"
#include "storage/ResourceManager.h"

namespace {
// The model of that name from the resource manager, with one reference
// taken; anything else under the name is given back and answers 1.
int32_t AcquireModel(CResourceManager* manager, const std::string& name, CModel*& model) {
    model = nullptr;
    if (!manager) return 1;
    CResource* resource = nullptr;
    const int32_t result = manager->GetResource(name, resource, nullptr, nullptr);
    if (result != 0) return result;
    if (!CModel::IsModel(resource)) {
        manager->ReleaseResource(resource);
        return 1;
    }
    model = static_cast<CModel*>(resource);
    return 0;
}

// The model name the class-details records of the object's class name, its
// own first, then its base classes'; empty when none names one.
const std::string& ClassModelName(const CGameObjectClass* gameObjectClass) {
    return CXGClassDetails::ModelNameOfClass(gameObjectClass ? gameObjectClass->GetClassInfo() : nullptr);
}

bool IsInSubtree(const CSGNode* node, const CSGNode* root) {
    for (; node; node = node->GetParent())
        if (node == root) return true;
    return false;
}

// Clears the owner of every node of the subtree that names this object, so
// nodes that outlive their object (held by others) never point at it.
void ForgetOwner(CSGNode* node, const CSGGameObject* object) {
    if (node->GetOwner() == object) node->SetOwner(nullptr);
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) ForgetOwner(child, object);
}

CSGNode* DynamicRoot() {
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    return engine ? engine->GetDynamicRootNode() : nullptr;
}
} // namespace

// Defined here: an owner is a scene-graph object.
void CSGNode::AddOwner(CSGGameObject* object) {
    if (object && object->OnNodeOwnerAdded(this) != 0) mpOwner = object;
}

CSGGameObject::~CSGGameObject() { SetNode(nullptr); }

void CSGGameObject::Cleanup() {
    SetNode(nullptr);
    CGameObject::Cleanup();
}

void CSGGameObject::OnCreate() {
    CGameObject::OnCreate();
    LoadDefaultModel();
}

int32_t CSGGameObject::LoadDefaultModel() {
    if (mpNode) return 0;
    // The class's detail record names the model first; that model is shown
    // as made, without the object's scale.
    const std::string& classModel = ClassModelName(GetClass());
    if (!classModel.empty()) return LoadModel(classModel);
    CValue& geometry = GetProperty("geometry");
    if (geometry.IsEmpty()) return 1;
    const std::string name = geometry.ToString();
    if (name.empty()) return 1;
    const int32_t result = LoadModel(name);
    if (result == 0 && mpNode) {
        CValue& scale = GetProperty("scale");
        if (!scale.IsEmpty()) SetScale(scale.AsFloat(), false);
    }
    return result;
}

int32_t CSGGameObject::LoadModel(const std::string& name) {
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    CModel* model = nullptr;
    const int32_t result = AcquireModel(manager, name, model);
    if (result != 0) return result;
    // The objects the current model brought along go with it, so the new
    // instance's objects take their names.
    DestroyModelObjects();
    CWorldNode* instance = CModel::CreateInstance(model, this);
    CResource* held = model;
    manager->ReleaseResource(held);
    if (!instance) return 1;
    SetNode(instance);
    HangNode(GetParent());
    return 0;
}

void CSGGameObject::DestroyModelObjects() {
    if (!mpNode || !GetChildren()) return;
    std::vector<CGameObject*> doomed;
    for (CGameObject* child : *GetChildren()) {
        if (!child->IsKindOf(kClassID)) continue;
        const CSGNode* node = static_cast<CSGGameObject*>(child)->GetNode();
        if (node && node->GetOwner() == this && IsInSubtree(node, mpNode)) doomed.push_back(child);
    }
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (CGameObject* child : doomed) {
        if (database && child->IsInDatabase()) {
            database->DestroyObjectByNetID(child->GetNetID());
        } else {
            RemoveChild(child);
            if (CClassManager* manager = GetClassManager()) manager->DestroyObject(child);
        }
    }
}

void CSGGameObject::SetNode(CSGNode* node) {
    if (node == mpNode) return;
    if (node) node->AddRef();
    CSGNode* old = mpNode;
    mpNode = node;
    CLinkEdits::Note();
    if (CGameObject* parent = GetParent()) parent->NoteChildEdit();
    if (old) {
        ForgetOwner(old, this);
        old->Release();
    }
}

void CSGGameObject::HangNode(CGameObject* parent) {
    if (!mpNode) return;
    CSGNode* parentNode = nullptr;
    for (CGameObject* p = parent; p && !parentNode; p = p->GetParent())
        if (p->IsKindOf(kClassID)) parentNode = static_cast<CSGGameObject*>(p)->GetNode();
    if (!parentNode) parentNode = DynamicRoot();
    if (!parentNode) return;
    if (mpNode->GetParent() != parentNode) parentNode->AddChild(mpNode);
}

int32_t CSGGameObject::OnSetParent(CGameObject* newParent) {
    HangNode(newParent);
    return 0;
}

void CSGGameObject::SetHidden(bool hide) {
    CGameObject::SetHidden(hide);
    if (mpNode) mpNode->SetHiddenFlag(IsHidden());
}

void CSGGameObject::GetForwardVector(CVector3& out) const {
    if (!mpNode) {
        out = CVector3(0.0f, 1.0f, 0.0f);
        return;
    }
    out = GetNodeWorldOrientation(mpNode)->GetRow(1);
}

CBoundingSphere CSGGameObject::GetBoundingSphere() const {
    if (!mpNode) return CBoundingSphere(0.0f, 0.0f, 0.0f, -1.0f);
    return mpNode->GetBoundingSphere();
}

float CSGGameObject::DistanceTo(const CSGGameObject* other) const {
    if (!mpNode || !other || !other->mpNode) return 0.0f;
    const CVector3 a = CVector3::FromArray(GetNodeWorldPosition(mpNode));
    const CVector3 b = CVector3::FromArray(GetNodeWorldPosition(other->mpNode));
    return CVector3::Length(b - a);
}

float CSGGameObject::GetNodeScale() const { return mpNode ? mpNode->GetLocalScale()[0] : 1.0f; }

void CSGGameObject::SetScale(const CVector3& scale, bool) {
    if (mpNode && mpNode->IsKindOf(CWorldNode::kClassID)) static_cast<CWorldNode*>(mpNode)->SetScale(scale, false);
}

int32_t CSGGameObject::OnNodeOwnerAdded(CSGNode*) { return 1; }
