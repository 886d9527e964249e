#include "hud/TargetTextField.h"

#include "god/GameObject.h"

namespace {

constexpr const char* kAllyColor = "allycolor";
constexpr const char* kOpponentColor = "opponentcolor";

bool SameSide(uint8_t a, uint8_t b)
{
    return (a == kAffiliationFriendly && b == kAffiliationFriendly) ||
           (a == kAffiliationHostile && b == kAffiliationHostile);
}

} // namespace

CTargetTextField::CTargetTextField()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kAllyColor);
        msBuiltinNames.insert(kOpponentColor);
        CTextField::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CPropertyNameSet& CTargetTextField::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CTargetTextField::SetReferenceObject(CGameObject* object) { mReference = CGameObjectHandle(object); }

void CTargetTextField::UpdateTargetColor(CGameObject* target)
{
    CGameObject* reference = mReference.Get();
    if (!target || !reference) return;
    SetColor(SameSide(reference->GetAffiliation(), target->GetAffiliation()) ? mAllyColour : mOpponentColour);
}

uint8_t CTargetTextField::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kAllyColor) value.SetULong(mAllyColour);
    else if (name == kOpponentColor) value.SetULong(mOpponentColour);
    else return CTextField::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTargetTextField::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kAllyColor) mAllyColour = value.AsULong();
    else if (name == kOpponentColor) mOpponentColour = value.AsULong();
    else return CTextField::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CTargetTextField::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kAllyColor] = CValue(mAllyColour);
    properties[kOpponentColor] = CValue(mOpponentColour);
    CTextField::GetBuiltinProperties(properties);
}
