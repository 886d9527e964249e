#include "actorctrl/ShieldCtrl.h"

#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "weapons/Shield.h"

namespace {
const char kMaxCraftShields[] = "maxcraftshields";
}  // namespace

CShieldCtrl::CShieldCtrl()
{
    mFinished.reserve(kFinishedSlots);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CShieldCtrl::~CShieldCtrl() { Cleanup(); }

void CShieldCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kMaxCraftShields);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CShieldCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CShieldCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name != kMaxCraftShields) return CController::GetBuiltinProperty(name, value);
    value.SetULong(mulMaxCraftShields);
    return kPropertyHandled;
}

uint8_t CShieldCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name != kMaxCraftShields) return CController::SetBuiltinProperty(name, value);
    mulMaxCraftShields = value.AsULong();
    return kPropertyHandled;
}

void CShieldCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kMaxCraftShields] = CValue(mulMaxCraftShields);
    CController::GetBuiltinProperties(properties);
}

void CShieldCtrl::AttachShield(CAbsShield* effect, CActor* craft)
{
    if (effect) mShields.emplace(craft, effect);
}

bool CShieldCtrl::IsAtShieldLimit(CActor* craft) const { return mShields.count(craft) >= mulMaxCraftShields; }

void CShieldCtrl::DestroyEffect(CAbsShield* effect)
{
    if (!effect) return;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (effect->IsInDatabase() && database) database->DestroyObjectByNetID(effect->GetNetID());
    else delete effect;
}

bool CShieldCtrl::Forget(CAbsShield* effect)
{
    for (auto it = mShields.begin(); it != mShields.end(); ++it) {
        if (it->second == effect) {
            mShields.erase(it);
            return true;
        }
    }
    return false;
}

void CShieldCtrl::Cleanup()
{
    // Emptied first: destroying an effect reports back here.
    std::multimap<CActor*, CAbsShield*> shields;
    shields.swap(mShields);
    for (auto& entry : shields) DestroyEffect(entry.second);
}

void CShieldCtrl::OnAddedToDatabase()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && !mEffectEvents.GetTarget() && database->AddLifecycleSink(CAbsShield::kClassID, &mEffectEvents) == 0) {
        mEffectEvents.SetTarget(this);
        mEffectEvents.SetDatabase(database);
    }
    CController::OnAddedToDatabase();
}

int32_t CShieldCtrl::Update(float, float gameMs)
{
    if (!(gameMs > 0.0f) || mShields.empty()) return 0;
    for (auto& [craft, effect] : mShields) {
        if (effect->Update(gameMs) == 0) {
            mFinished.push_back(effect);
            continue;
        }
        CSGNode* node = craft ? craft->GetNode() : nullptr;
        if (!node) continue;
        if (const float* position = GetNodeWorldPosition(node)) effect->SetPosition(CVector3::FromArray(position));
        if (const CMatrix3* rotation = GetNodeWorldOrientation(node)) effect->SetWorldRotation(*rotation);
    }
    for (CAbsShield* effect : mFinished) {
        if (Forget(effect)) DestroyEffect(effect);
    }
    mFinished.clear();
    return 0;
}

bool CShieldCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (source == &mEffectEvents) {
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) Forget(dynamic_cast<CAbsShield*>(event.pObject));
        return true;
    }
    return HandleGOBLifecycleEvent(event);
}

bool CShieldCtrl::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return true;
    auto* craft = dynamic_cast<CActor*>(event.pObject);
    auto [first, last] = mShields.equal_range(craft);
    if (first == last) return true;
    std::vector<CAbsShield*> effects;
    for (auto it = first; it != last; ++it) effects.push_back(it->second);
    mShields.erase(first, last);
    for (CAbsShield* effect : effects) DestroyEffect(effect);
    return true;
}
