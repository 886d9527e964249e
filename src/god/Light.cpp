#include "god/Light.h"

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/LightNode.h"
#include "geometry/math/Angles.h"

namespace {
// A point light is a spotlight whose cut-off is a half turn.
constexpr float kPointCutoff = 3.1415927f;

const char kType[] = "type";
const char kColor[] = "color";
const char kIntensity[] = "intensity";
const char kSpotAngle[] = "spotangle";
const char* const kDropoffs[3] = {"dropoff1", "dropoff2", "dropoff3"};

// The attenuation factor a "dropoff" name stands for; -1 for other names.
int DropoffIndex(const std::string& name)
{
    for (int i = 0; i < 3; ++i)
        if (name == kDropoffs[i]) return i;
    return -1;
}

CAbs3DEngine* FindEngine() { return FindNamedObject<CAbs3DEngine>("3DEngine"); }
}  // namespace

CLight::CLight()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CLight::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kType);
    names.insert(kColor);
    names.insert(kIntensity);
    names.insert(kSpotAngle);
    for (const char* name : kDropoffs) names.insert(name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CLight::GetBuiltinPropertyNames() { return msBuiltinNames; }

CLightNode* CLight::GetLightNode() const
{
    CSGNode* node = GetNode();
    return node && node->IsKindOf(CLightNode::kClassID) ? static_cast<CLightNode*>(node) : nullptr;
}

int32_t CLight::LoadDefaultModel()
{
    if (GetLightNode()) return 0;
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager ? manager->CreateObject(CLightNode::kClassID, nullptr) : nullptr;
    CLightNode* node = dynamic_cast<CLightNode*>(object);
    if (!node) {
        if (object) manager->DestroyObject(object);
        return 1;
    }
    SetNode(node);
    if (CAbs3DEngine* engine = FindEngine()) {
        if (CSGNode* root = engine->GetDynamicRootNode()) root->AddChild(node);
    }
    node->SetHiddenFlag(IsHidden());
    return 0;
}

void CLight::SetHidden(bool hide)
{
    CSGGameObject::SetHidden(hide);
    CLightNode* node = GetLightNode();
    CAbs3DEngine* engine = FindEngine();
    if (engine && node) engine->EnableLight(node, GetHideCount() == 0);
}

void CLight::NotifyEngine(CLightNode* node)
{
    if (CAbs3DEngine* engine = FindEngine()) engine->UpdateLight(node);
}

std::string CLight::GetTypeText(const CLightNode* node) const
{
    switch (node->GetLightType()) {
    case kLightDirectional:
        return "Directional";
    case kLightSpot: {
        const float degrees = node->GetSpotCutoff() * kRadiansToDegrees;
        return degrees > 179.9f && degrees < 180.1f ? "Point" : "Spotlight";
    }
    default:
        return "Unknown";
    }
}

uint8_t CLight::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const int dropoff = DropoffIndex(name);
    const bool isLightName = name == kType || name == kColor || name == kIntensity || name == kSpotAngle || dropoff >= 0;
    if (!isLightName) return CActor::GetBuiltinProperty(name, value);
    const CLightNode* node = GetLightNode();
    if (!node) return kPropertyRefused;
    if (name == kType) value.SetString(GetTypeText(node));
    else if (name == kColor) value.SetULong(node->GetColor());
    else if (name == kIntensity) value.SetFloat(node->GetIntensity());
    else if (name == kSpotAngle) value.SetFloat(node->GetSpotCutoff() * kRadiansToDegrees);
    else value.SetFloat(node->GetAttenuation()[dropoff]);
    return kPropertyHandled;
}

uint8_t CLight::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const int dropoff = DropoffIndex(name);
    const bool isLightName = name == kType || name == kColor || name == kIntensity || name == kSpotAngle || dropoff >= 0;
    if (!isLightName) return CActor::SetBuiltinProperty(name, value);
    CLightNode* node = GetLightNode();
    if (!node) return kPropertyRefused;

    if (name == kType) {
        const std::string word = NormalizedKey(value.ToString());
        if (word == "directional") {
            node->SetLightType(kLightDirectional);
            NotifyEngine(node);
        } else if (word == "spotlight") {
            node->SetLightType(kLightSpot);
            NotifyEngine(node);
        } else if (word == "point") {
            node->SetLightType(kLightSpot);
            NotifyEngine(node);
            node->SetSpotCutoff(kPointCutoff);
            NotifyEngine(node);
        } else {
            return kPropertyRefused;
        }
        return kPropertyHandled;
    }
    if (name == kColor) {
        node->SetColor(value.AsULong());
    } else if (name == kIntensity) {
        node->SetIntensity(value.AsFloat());
    } else if (name == kSpotAngle) {
        const float degrees = value.AsFloat();
        // Written so that a value that is not a number is refused too.
        if (!(degrees >= 0.0f && degrees <= 90.0f)) {
            LogInfo("Light angle must be between 0 and 90 degrees.");
            return kPropertyRefused;
        }
        node->SetSpotCutoff(degrees * kDegreesToRadians);
    } else {
        float factors[3] = {node->GetAttenuation()[0], node->GetAttenuation()[1], node->GetAttenuation()[2]};
        factors[dropoff] = value.AsFloat();
        node->SetAttenuation(factors[0], factors[1], factors[2]);
    }
    NotifyEngine(node);
    return kPropertyHandled;
}

void CLight::GetBuiltinProperties(CPropertyMap& properties)
{
    if (const CLightNode* node = GetLightNode()) {
        properties[kType] = CValue(GetTypeText(node));
        properties[kColor] = CValue(node->GetColor());
        properties[kIntensity] = CValue(node->GetIntensity());
        properties[kSpotAngle] = CValue(node->GetSpotCutoff() * kRadiansToDegrees);
        for (int i = 0; i < 3; ++i) properties[kDropoffs[i]] = CValue(node->GetAttenuation()[i]);
    }
    CActor::GetBuiltinProperties(properties);
}
