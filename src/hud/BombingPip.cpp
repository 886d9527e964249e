#include "hud/BombingPip.h"

#include <cmath>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "craft/Craft.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/BallisticArc.h"
#include "script/scene/Scene.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

constexpr const char* kPipOffset = "offset";
constexpr const char* kPipUse3D = "use3d";
constexpr const char* kPipWeapon = "weapon";
constexpr const char* kPipWhichFrame = "whichframe";
constexpr const char* kPipperModel = "PipperModel";
constexpr const char* kDefaultPipper = "default.pmdl";
constexpr const char* kMuzzleVelocity[3] = {"muzzlevelx", "muzzlevely", "muzzlevelz"};
constexpr float kFlatOrientationLimit = 0.000001f;

CNamedObjectCache<CCollisionTask>& PipCollisionTask()
{
    static CNamedObjectCache<CCollisionTask> task{"CollisionTask"};
    return task;
}
CNamedObjectCache<CAbs3DEngine>& PipEngine()
{
    static CNamedObjectCache<CAbs3DEngine> engine{"3DEngine"};
    return engine;
}
CNamedObjectCache<CScene>& PipScene()
{
    static CNamedObjectCache<CScene> scene{"Scene"};
    return scene;
}

CWorldNode* PipNode(CSGGameObject& object) { return dynamic_cast<CWorldNode*>(object.GetNode()); }

} // namespace

CBombingPip::CBombingPip()
{
    if (CClassManager* manager = GetClassManager()) {
        if (auto* node = dynamic_cast<CWorldNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
            SetNode(node);
    }
    AddProperty(kPipperModel, CValue(kDefaultPipper));
}

CBombingPip::~CBombingPip()
{
    CSGNode* node = GetNode();
    if (mbUse3D && node && node->GetParent()) node->GetParent()->RemoveChild(node);
}

// --- Properties ---

uint8_t CBombingPip::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kPipOffset) value.SetFloat(mfOffset);
    else if (name == kPipUse3D) value.SetBool(mbUse3D != 0);
    else if (name == kPipWeapon) value.SetULong(static_cast<uint32_t>(mbWeaponIndex) + 1);
    else if (name == kPipWhichFrame) value.SetULong(muPredictEvery);
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CBombingPip::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kPipOffset) {
        mfOffset = value.AsFloat();
    } else if (name == kPipUse3D) {
        mbUse3D = value.AsBool() ? 1 : 0;
    } else if (name == kPipWeapon) {
        mbWeaponIndex = static_cast<uint8_t>(value.AsULong() - 1);
        if (mpCraft) ReadMuzzleVelocity();
    } else if (name == kPipWhichFrame) {
        // The interval divides the counter: 0 would stop every prediction.
        const uint32_t every = value.AsULong();
        if (every == 0) return kPropertyRefused;
        muPredictEvery = every;
        muFrameCounter %= every;
    } else {
        return CScreenWidget::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CBombingPip::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kPipOffset] = CValue(mfOffset);
    properties[kPipUse3D] = CValue(mbUse3D != 0);
    properties[kPipWeapon] = CValue(static_cast<uint32_t>(mbWeaponIndex) + 1);
    properties[kPipWhichFrame] = CValue(muPredictEvery);
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CBombingPip::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Set-up ---

void CBombingPip::ApplyProperties()
{
    const CValue& model = GetProperty(kPipperModel);
    if (model.IsEmpty()) return;
    CWorldNode* instance = LoadModelNode(model.ToString());
    SetNode(instance);
}

void CBombingPip::SetCraft(CCraft* craft)
{
    mpCraft = craft;
    if (craft) ReadMuzzleVelocity();
}

void CBombingPip::ReadMuzzleVelocity()
{
    if (!mpCraft) return;
    CWeaponsGroup* group = mpCraft->GetWeaponGroup(mbWeaponIndex);
    if (!group || group->GetWeapons().empty() || !group->GetWeapons().front()) return;
    const CWeapon& weapon = *group->GetWeapons().front();
    float* components[3] = {&mMuzzleVelocity.x, &mMuzzleVelocity.y, &mMuzzleVelocity.z};
    for (int i = 0; i < 3; ++i) {
        CValue value;
        weapon.GetProperty(kMuzzleVelocity[i], value);
        if (value.IsEmpty()) continue;
        const float number = value.AsFloat();
        if (std::isfinite(number)) *components[i] = number;
    }
}

int32_t CBombingPip::Show(int32_t panel)
{
    muViewport = panel < 0 ? 0u : static_cast<uint32_t>(panel);
    ReadMuzzleVelocity();
    if (!mbUse3D) return CScreenWidget::Show(panel);
    CAbs3DEngine* engine = PipEngine().Get();
    if (IsHidden()) SetHidden(false);
    CSGNode* root = engine ? engine->GetDynamicRootNode() : nullptr;
    if (CSGNode* node = GetNode(); node && root && node->GetParent() != root) root->AddChild(node);
    return GetLayoutViewportCount();
}

// --- Per frame ---

void CBombingPip::HideByPip()
{
    if (mbHiddenByPip) return;
    SetHidden(true);
    mbHiddenByPip = 1;
}

void CBombingPip::UnhideByPip()
{
    if (!mbHiddenByPip) return;
    SetHidden(false);
    mbHiddenByPip = 0;
}

void CBombingPip::Predict()
{
    mPreviousPoint = mImpactPoint;
    CSGNode* craftNode = mpCraft->GetNode();
    const CVector3 start = CVector3::FromArray(GetNodeWorldPosition(craftNode));
    const CMatrix3& rotation = *GetNodeWorldOrientation(craftNode);
    mLaunchVelocity = mpCraft->GetVelocity() + rotation.GetRow(0) * mMuzzleVelocity.x +
                      rotation.GetRow(1) * mMuzzleVelocity.y + rotation.GetRow(2) * mMuzzleVelocity.z;
    CBallisticArc arc;
    CBallisticArc::Init(arc, start, mLaunchVelocity, mfArcDuration, kGravity);
    CVector3 point;
    CVector3 normal;
    CCollisionTask* task = PipCollisionTask().Get();
    mbHit = task && task->FindHit(arc, point, normal) ? 1 : 0;
    if (!mbHit) return;
    mImpactPoint = point + normal * kSurfaceLift;
    mImpactNormal = normal;
}

void CBombingPip::Orient(const CVector3& normal)
{
    CWorldNode* node = PipNode(*this);
    if (!node) return;
    const CVector3 forward = GetNodeWorldOrientation(mpCraft->GetNode())->GetRow(1);
    CVector3 along = forward - normal * CVector3::Dot(forward, normal);
    if (along.LengthSquared() <= kFlatOrientationLimit) return;
    along.Normalize();
    CMatrix3 rotation;
    rotation.SetRow(0, CVector3::Cross(along, normal));
    rotation.SetRow(1, along);
    rotation.SetRow(2, normal);
    node->SetLocalRotation(rotation);
}

void CBombingPip::PlaceOverlay(const CVector3& point, bool predicted)
{
    CAbs3DEngine* engine = PipEngine().Get();
    const CViewport* viewport = engine ? engine->GetViewport(muViewport) : nullptr;
    CWorldNode* node = PipNode(*this);
    if (!viewport || !node || !CCameraView::IsPointVisible(viewport->view, point)) {
        HideByPip();
        return;
    }
    CVector3 view;
    CVector3 screen;
    CCameraView::WorldToView(view, viewport->view, point);
    if (!CCameraView::ProjectToScreen(screen, viewport->view, view)) {
        HideByPip();
        return;
    }
    node->SetLocalPosition(screen.x, screen.y, GetDepth());
    if (predicted) {
        CCollisionTask* task = PipCollisionTask().Get();
        const CVector3 from = CVector3::FromArray(GetNodeWorldPosition(mpCraft->GetNode()));
        // The task answers 1 for a clear segment.
        mbBlocked = task && task->IsSegmentBlockedIgnoring(from, point, mpCraft, true) == 0 ? 1 : 0;
    }
    const float scale = mbBlocked ? kBlockedScale : kClearScale;
    node->SetScale(CVector3(scale, scale, scale), false);
}

void CBombingPip::Update(float, float gameMs)
{
    if (!GetNode() || !mpCraft || !mpCraft->GetNode() || !(gameMs > 0.0f)) return;
    CScene* scene = PipScene().Get();
    if (!scene || !scene->GetTerrainFlag() || scene->GetInnerRadius() != -1.0f) {
        HideByPip();
        return;
    }
    const uint32_t every = muPredictEvery;
    const uint32_t counter = muFrameCounter;
    const bool predicted = counter % every == 0;
    CVector3 shown = mPreviousPoint;
    if (predicted) {
        Predict();
        shown = mPreviousPoint;
    } else if (mbHit && counter >= every) {
        const float t = static_cast<float>(counter % every) / static_cast<float>(every);
        shown = mImpactPoint * t + mPreviousPoint * (1.0f - t);
    }
    if (mbHit) {
        UnhideByPip();
        if (mbUse3D) {
            if (CWorldNode* node = PipNode(*this)) node->SetLocalPosition(shown);
            Orient(mImpactNormal);
        } else {
            PlaceOverlay(shown, predicted);
        }
    } else {
        HideByPip();
    }
    ++muFrameCounter;
}
