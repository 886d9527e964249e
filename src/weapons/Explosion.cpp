#include "weapons/Explosion.h"

#include <cmath>

#include "core/Utilities.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Vector3.h"

namespace {
const char kDuration[] = "duration";
const char kFadeDelay[] = "fadedelay";
const char kFadeTime[] = "fadetime";
const char* const kExpansion[3] = {"xexpansion", "yexpansion", "zexpansion"};
const char kRecursiveScale[] = "recursivescale";
const char kExpendable[] = "expendable";

int ExpansionAxis(const std::string& name)
{
    for (int axis = 0; axis < 3; ++axis)
        if (name == kExpansion[axis]) return axis;
    return -1;
}
}  // namespace

CExplosion::CExplosion()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CExplosion::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kDuration, kFadeDelay, kFadeTime, kExpansion[0], kExpansion[1], kExpansion[2],
                             kRecursiveScale, kExpendable})
        names.insert(name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CExplosion::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CExplosion::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (const int axis = ExpansionAxis(name); axis >= 0) {
        const float factor = FastExp(mafLogExpansion[axis]);
        if (!std::isfinite(factor)) return kPropertyPassOn;
        value.SetFloat(factor);
    } else if (name == kDuration) {
        value.SetFloat(mfDuration);
    } else if (name == kFadeTime) {
        value.SetFloat(mfFadeTime);
    } else if (name == kFadeDelay) {
        value.SetFloat(mfFadeDelay);
    } else if (name == kRecursiveScale) {
        value.SetBool(mbRecursiveScale);
    } else if (name == kExpendable) {
        value.SetBool(mbExpendable);
    } else {
        return CActor::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CExplosion::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    // An expansion of 0 or less has no finite logarithm; the update turns
    // the scale it gives into (0, 0, 0).
    if (const int axis = ExpansionAxis(name); axis >= 0) mafLogExpansion[axis] = std::log(value.AsFloat());
    else if (name == kDuration) mfDuration = value.AsFloat();
    else if (name == kFadeTime) mfFadeTime = value.AsFloat();
    else if (name == kFadeDelay) mfFadeDelay = value.AsFloat();
    else if (name == kRecursiveScale) mbRecursiveScale = value.AsBool();
    else if (name == kExpendable) mbExpendable = value.AsBool();
    else return CActor::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CExplosion::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kDuration] = CValue(mfDuration);
    properties[kFadeTime] = CValue(mfFadeTime);
    properties[kFadeDelay] = CValue(mfFadeDelay);
    for (int axis = 0; axis < 3; ++axis) {
        const float factor = FastExp(mafLogExpansion[axis]);
        if (std::isfinite(factor)) properties[kExpansion[axis]] = CValue(factor);
    }
    properties[kRecursiveScale] = CValue(mbRecursiveScale);
    properties[kExpendable] = CValue(mbExpendable);
    CActor::GetBuiltinProperties(properties);
}

void CExplosion::Restart()
{
    mfAge = 0.0f;
    if (GetOpacity() != 255) SetTransparency(255, 1, true);
    if (mafLogExpansion[0] == 0.0f && mafLogExpansion[1] == 0.0f && mafLogExpansion[2] == 0.0f) return;
    if (auto* node = dynamic_cast<CWorldNode*>(GetNode())) node->SetScale(CVector3(1.0f, 1.0f, 1.0f), mbRecursiveScale);
}

bool CExplosion::Update(float ms)
{
    if (IsHidden()) return true;
    mfAge += 0.001f * ms;
    if (mfDuration != 0.0f && mfAge > mfDuration) return false;
    if (mfFadeTime != 0.0f && mfAge > mfFadeDelay)
        SetTransparency(ClampOpacity(255.0f * (1.0f - (mfAge - mfFadeDelay) / mfFadeTime)), 1, true);
    if (mafLogExpansion[0] == 0.0f && mafLogExpansion[1] == 0.0f && mafLogExpansion[2] == 0.0f) return true;
    CVector3 scale(FastExp(mafLogExpansion[0] * mfAge), FastExp(mafLogExpansion[1] * mfAge),
                   FastExp(mafLogExpansion[2] * mfAge));
    if (!std::isfinite(scale.x) || !std::isfinite(scale.y) || !std::isfinite(scale.z)) scale = CVector3(0, 0, 0);
    // The node's own scale, given to every node below it as well when the
    // growth is recursive.
    if (auto* node = dynamic_cast<CWorldNode*>(GetNode())) node->SetScale(scale, mbRecursiveScale);
    return true;
}
