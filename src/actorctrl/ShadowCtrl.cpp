#include "actorctrl/ShadowCtrl.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "core/StorageMedium.h"
#include "craft/Craft.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "storage/ResourceManager.h"

namespace {

constexpr char kShadowHeight[] = "shadowheight";
constexpr char kStartAlphaHeight[] = "startalphaheight";
constexpr char kEndAlphaHeight[] = "endalphaheight";
constexpr char kMinScale[] = "minscale";
constexpr char kBaseScale[] = "basescale";
constexpr size_t kReservedShadows = 300;
// A caster that moved less than 0.1 units keeps its shadow where it is.
constexpr float kMinMoveSquared = 0.01f;
constexpr float kMinAxisSquared = 1e-7f;

CAbs3DEngine* ShadowEngine() { return FindNamedObject<CAbs3DEngine>("3DEngine"); }

// The model of that name with one reference taken; none for a name that is
// not a packed model or a resource that is not a model.
CModel* AcquireShadowModel(const std::string& name)
{
    if (GetPathExtension(name) != "pmdl") return nullptr;
    auto* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return nullptr;
    CResource* resource = nullptr;
    if (manager->GetResource(name, resource, nullptr, nullptr) != 0 || !resource) return nullptr;
    if (!CModel::IsModel(resource)) {
        manager->ReleaseResource(resource);
        return nullptr;
    }
    return static_cast<CModel*>(resource);
}

void ReleaseShadowModel(CModel* model)
{
    CResource* resource = model;
    if (auto* manager = FindNamedObject<CResourceManager>("ResMgr")) manager->ReleaseResource(resource);
}

// The length of v with its part along the unit normal n taken away.
float ProjectedLength(const CVector3& v, const CVector3& n) { return (v - n * CVector3::Dot(v, n)).Length(); }

}  // namespace

// --- One shadow ---

CShadowCtrl::CShadow::~CShadow()
{
    if (mpNode) mpNode->Release();
}

void CShadowCtrl::CShadow::SetStartAlphaHeight(float height)
{
    mfStartAlpha = height;
    UpdateSlope();
}

void CShadowCtrl::CShadow::SetEndAlphaHeight(float height)
{
    mfEndAlpha = height;
    UpdateSlope();
}

void CShadowCtrl::CShadow::UpdateSlope() { mfFadeSlope = mfEndAlpha > mfStartAlpha ? 1.0f / (mfEndAlpha - mfStartAlpha) : 0.0f; }

// --- The controller ---

CShadowCtrl::CShadowCtrl()
{
    mShadows.reserve(kReservedShadows);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CShadowCtrl::~CShadowCtrl()
{
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->RemoveLifecycleSink(this);
    LeaveScene();
    mShadows.clear();
}

void CShadowCtrl::OnAddedToDatabase()
{
    if (!mpScene)
        if (auto* scene = FindNamedObject<CScene>("Scene")) {
            mpScene = scene;
            scene->AddSink(this);
        }
    CController::OnAddedToDatabase();
}

void CShadowCtrl::OnRemovedFromDatabase()
{
    LeaveScene();
    CController::OnRemovedFromDatabase();
}

void CShadowCtrl::LeaveScene()
{
    if (mpScene) mpScene->RemoveSink(this);
    mpScene = nullptr;
}

void CShadowCtrl::Cleanup()
{
    mShadows.clear();
    CController::Cleanup();
}

bool CShadowCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* craft = dynamic_cast<CCraft*>(event.pObject);
    if (!craft) return true;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // Whatever the activation: no shadow may outlive its caster.
        std::erase_if(mShadows, [craft](const std::unique_ptr<CShadow>& shadow) { return shadow->mpActor == craft; });
    }
    else if (event.ucKind == CGOBLifecycleEvent::kAdded && IsActive()) {
        const CValue& model = craft->GetProperty("shadowmodel");
        if (!model.IsEmpty() && !model.ToString().empty()) CreateShadow(craft);
    }
    return true;
}

bool CShadowCtrl::HandleEvent(CSceneChangeEvent& event, CSceneChangeSource*)
{
    if (event.pScene && event.pScene->GetTerrainFlag()) RaiseActivation();
    else
        while (IsActive()) LowerActivation();
    return true;
}

bool CShadowCtrl::CreateShadow(CCraft* craft)
{
    if (!craft) return false;
    const CValue& property = craft->GetProperty("shadowmodel");
    std::string name = property.IsEmpty() ? std::string() : property.ToString();
    if (name.empty()) name = "default.pmdl";
    CModel* model = AcquireShadowModel(name);
    if (!model) return false;
    // Each shadow takes its own copy of the model's node.
    CWorldNode* node = CModel::FindWorldNode(model, nullptr, nullptr);
    ReleaseShadowModel(model);
    if (!node) return false;
    node->AddRef();
    if (CAbs3DEngine* engine = ShadowEngine())
        if (CSGNode* root = engine->GetWorldRootNode()) root->AddChild(node);
    node->SetHiddenFlag(true);
    auto shadow = std::make_unique<CShadow>(craft);
    shadow->mpNode = node;
    CopySettings(*shadow);
    mShadows.push_back(std::move(shadow));
    return true;
}

void CShadowCtrl::CopySettings(CShadow& shadow) const
{
    shadow.mfHeight = mfShadowHeight;
    shadow.SetStartAlphaHeight(mfStartAlphaHeight);
    shadow.SetEndAlphaHeight(mfEndAlphaHeight);
    shadow.mfMinScale = mfMinScale;
    shadow.mfBaseScale = mfBaseScale;
}

const CShadowCtrl::CShadow* CShadowCtrl::FindShadow(const CCraft* craft) const
{
    for (const auto& shadow : mShadows)
        if (shadow->mpActor == craft) return shadow.get();
    return nullptr;
}

int32_t CShadowCtrl::Update(float, float gameMs)
{
    if (gameMs == 0.0f || mShadows.empty()) return 0;
    CAbs3DEngine* engine = ShadowEngine();
    if (!engine) return 0;
    const uint32_t views = std::clamp<uint32_t>(engine->CountActiveViewports(), 1, CAbs3DEngine::kNumPlayerPanels);
    CViewport* viewports[CAbs3DEngine::kNumPlayerPanels] = {};
    for (uint32_t i = 0; i < views; ++i) viewports[i] = engine->GetViewport(i);
    for (const auto& shadow : mShadows) {
        CSGNode* casterNode = shadow->mpActor->GetNode();
        if (!casterNode || !shadow->mpNode) continue;
        const CVector3 top = CVector3::FromArray(GetNodeWorldPosition(casterNode));
        const CVector3 bottom = top - CVector3(0.0f, 0.0f, mfEndAlphaHeight);
        bool visible = false;
        for (uint32_t i = 0; i < views && !visible; ++i) {
            const CViewport* viewport = viewports[i];
            visible = viewport && viewport->view.eye[2] >= bottom.z &&
                      CViewFrustum::SegmentVisible(viewport->view.frustum, top, bottom);
        }
        if (!visible) {
            shadow->mpNode->SetHiddenFlag(true);
            continue;
        }
        // A shadow hidden by its placement stays hidden while its caster
        // stands still: only a fresh placement may show it.
        shadow->mpNode->SetHiddenFlag(shadow->mbPlacementHidden);
        PlaceShadow(*shadow);
    }
    return 0;
}

void CShadowCtrl::PlaceShadow(CShadow& shadow)
{
    CWorldNode* node = shadow.mpNode;
    if (!shadow.mpActor || !node) return;
    if (shadow.mpActor->IsHidden()) {
        node->SetHiddenFlag(true);
        return;
    }
    CSGNode* casterNode = shadow.mpActor->GetNode();
    if (!casterNode) return;
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(casterNode));
    if (shadow.mbPlaced && (position - shadow.mLastPos).LengthSquared() < kMinMoveSquared) return;
    shadow.mLastPos = position;
    shadow.mbPlaced = true;
    shadow.mbPlacementHidden = true;

    float ground = 0.0f;
    CVector3 normal(0.0f, 0.0f, 1.0f);
    if (shadow.mpActor->GetTerrainBelow(ground, normal) == 0) {
        node->SetHiddenFlag(true);
        return;
    }
    const float h = position.z - ground;
    if (h > shadow.mfEndAlpha || h < 0.0f) {
        node->SetHiddenFlag(true);
        return;
    }
    node->SetHiddenFlag(false);
    shadow.mbPlacementHidden = false;
    int alpha = 255;
    if (h > shadow.mfStartAlpha) {
        alpha = static_cast<int>(255.0f * (1.0f - shadow.mfFadeSlope * (h - shadow.mfStartAlpha)));
        alpha = std::clamp(alpha, 0, 255);
    }
    node->SetAlpha(static_cast<uint8_t>(alpha), 0, false);
    if (const auto* children = node->GetChildren())
        for (CSGNode* child : *children)
            if (child->GetMesh()) child->SetAlpha(static_cast<uint8_t>(alpha), 0, false);
    node->SetWorldPosition(CVector3(position.x, position.y, ground + shadow.mfHeight));

    const CMatrix3* rotation = GetNodeWorldOrientation(casterNode);
    const CVector3 r0 = rotation->GetRow(0);
    const CVector3 r1 = rotation->GetRow(1);
    const float l0 = std::max(ProjectedLength(r0, normal), shadow.mfMinScale);
    const float l1 = std::max(ProjectedLength(r1, normal), shadow.mfMinScale);
    node->SetScale(CVector3(l0 * shadow.mfBaseScale, l1 * shadow.mfBaseScale, 1.0f), true);

    CVector3 along = r1 - normal * CVector3::Dot(r1, normal);
    if (along.LengthSquared() <= kMinAxisSquared) return;
    along.Normalize();
    CMatrix3 turn;
    turn.SetRow(0, CVector3::Cross(along, normal));
    turn.SetRow(1, along);
    turn.SetRow(2, normal);
    node->SetLocalRotation(turn);
}

// --- Properties ---

void CShadowCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kShadowHeight);
    names.insert(kStartAlphaHeight);
    names.insert(kEndAlphaHeight);
    names.insert(kMinScale);
    names.insert(kBaseScale);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CShadowCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CShadowCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kShadowHeight) value.SetFloat(mfShadowHeight);
    else if (name == kStartAlphaHeight) value.SetFloat(mfStartAlphaHeight);
    else if (name == kEndAlphaHeight) value.SetFloat(mfEndAlphaHeight);
    else if (name == kMinScale) value.SetFloat(mfMinScale);
    else if (name == kBaseScale) value.SetFloat(mfBaseScale);
    else return CController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CShadowCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    float* setting = nullptr;
    if (name == kShadowHeight) setting = &mfShadowHeight;
    else if (name == kStartAlphaHeight) setting = &mfStartAlphaHeight;
    else if (name == kEndAlphaHeight) setting = &mfEndAlphaHeight;
    else if (name == kMinScale) setting = &mfMinScale;
    else if (name == kBaseScale) setting = &mfBaseScale;
    else return CController::SetBuiltinProperty(name, value);
    // A setting that is not a finite number is ignored: it would put every
    // shadow nowhere.
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return kPropertyHandled;
    *setting = number;
    for (const auto& shadow : mShadows) CopySettings(*shadow);
    return kPropertyHandled;
}

void CShadowCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kShadowHeight] = CValue(mfShadowHeight);
    properties[kStartAlphaHeight] = CValue(mfStartAlphaHeight);
    properties[kEndAlphaHeight] = CValue(mfEndAlphaHeight);
    properties[kMinScale] = CValue(mfMinScale);
    properties[kBaseScale] = CValue(mfBaseScale);
    CController::GetBuiltinProperties(properties);
}
