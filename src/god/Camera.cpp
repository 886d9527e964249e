#include "god/Camera.h"

#include "core/ClassManager.h"
#include "core/Log.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraNode.h"
#include "geometry/math/Angles.h"

namespace {

const char kNearZ[] = "near z";
const char kFarZ[] = "far z";
const char kFOV[] = "fov";

bool IsCameraProperty(const std::string& name) { return name == kNearZ || name == kFarZ || name == kFOV; }
}  // namespace

CCameraNode* CCamera::GetCameraNode() const
{
    CSGNode* node = GetNode();
    return node && node->IsKindOf(CCameraNode::kClassID) ? static_cast<CCameraNode*>(node) : nullptr;
}

int32_t CCamera::LoadDefaultModel()
{
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager ? manager->CreateObject(CCameraNode::kClassID, nullptr) : nullptr;
    CCameraNode* node = dynamic_cast<CCameraNode*>(object);
    if (!node) {
        if (object) manager->DestroyObject(object);
        return 1;
    }
    SetNode(node);
    if (CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine")) {
        if (CSGNode* root = engine->GetDynamicRootNode()) root->AddChild(node);
    }
    node->SetHiddenFlag(IsHidden());
    return 0;
}

float CCamera::GetFOV() const
{
    const CCameraNode* node = GetCameraNode();
    return node ? node->GetFOV() : 0.0f;
}

int32_t CCamera::SetFOV(float radians)
{
    CCameraNode* node = GetCameraNode();
    if (!node) return 1;
    node->SetFOV(radians);
    return 0;
}

float CCamera::GetNearClip() const
{
    const CCameraNode* node = GetCameraNode();
    return node ? node->GetNearZ() : 0.0f;
}

float CCamera::GetFarClip() const
{
    const CCameraNode* node = GetCameraNode();
    return node ? node->GetFarZ() : 0.0f;
}

void CCamera::SetNearClip(float distance)
{
    if (CCameraNode* node = GetCameraNode()) node->SetNearZ(distance);
}

void CCamera::SetFarClip(float distance)
{
    if (CCameraNode* node = GetCameraNode()) node->SetFarZ(distance);
}

uint8_t CCamera::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kNearZ) {
        value.SetFloat(GetNearClip());
        return kPropertyHandled;
    }
    if (name == kFarZ) {
        value.SetFloat(GetFarClip());
        return kPropertyHandled;
    }
    if (name == kFOV) {
        value.SetFloat(GetFOV() * kRadiansToDegrees);
        return kPropertyHandled;
    }
    return CActor::GetBuiltinProperty(name, value);
}

uint8_t CCamera::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kNearZ) {
        SetNearClip(value.AsFloat());
        return kPropertyHandled;
    }
    if (name == kFarZ) {
        SetFarClip(value.AsFloat());
        return kPropertyHandled;
    }
    if (name == kFOV) {
        const float degrees = value.AsFloat();
        // Written so that a value that is not a number is refused too.
        if (!(degrees > 0.0f && degrees < 180.0f)) {
            LogInfo("Field of view angle must be between 0 and 180 degrees.");
            return kPropertyRefused;
        }
        SetFOV(degrees * kDegreesToRadians);
        return kPropertyHandled;
    }
    return CActor::SetBuiltinProperty(name, value);
}

uint8_t CCamera::AddBuiltinProperty(const std::string& name, const CValue& value)
{
    if (IsCameraProperty(name)) return kPropertyRefused;
    return CGameObject::AddBuiltinProperty(name, value);
}

void CCamera::GetPropertyNames(CPropertyNameSet& names)
{
    names.insert(kNearZ);
    names.insert(kFarZ);
    names.insert(kFOV);
    CGameObject::GetPropertyNames(names);
}

void CCamera::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kNearZ] = CValue(GetNearClip());
    properties[kFarZ] = CValue(GetFarClip());
    properties[kFOV] = CValue(GetFOV() * kRadiansToDegrees);
    CActor::GetBuiltinProperties(properties);
}
