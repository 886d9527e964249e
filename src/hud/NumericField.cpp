#include "hud/NumericField.h"

#include <string>

namespace {

constexpr const char* kNumericValue = "currentvalue";

int32_t AddToNumericValueMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    auto* field = dynamic_cast<CNumericField*>(object);
    if (!field) return 1;
    field->AddToCurrentValue(args.GetAt(0).AsLong());
    return 0;
}

} // namespace

CNumericField::CNumericField()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kNumericValue);
        CTextField::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CPropertyNameSet& CNumericField::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CNumericField::RegisterDispatchMethods()
{
    RegisterMethod("AddToCurrentValue", &AddToNumericValueMethod);
    return CTextField::RegisterDispatchMethods();
}

int32_t CNumericField::UnregisterDispatchMethods()
{
    UnregisterMethod("AddToCurrentValue");
    return CTextField::UnregisterDispatchMethods();
}

void CNumericField::SetCurrentValue(uint32_t value)
{
    mValue = value;
    SetText(std::to_string(value));
}

void CNumericField::AddToCurrentValue(int32_t amount)
{
    SetCurrentValue(mValue + static_cast<uint32_t>(amount));
    // The game object's own change notice: the text field sends none.
    CGameObject::OnPropertyChanged(kNumericValue, CValue(mValue));
}

uint8_t CNumericField::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name != kNumericValue) return CTextField::GetBuiltinProperty(name, value);
    value.SetULong(mValue);
    return kPropertyHandled;
}

uint8_t CNumericField::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name != kNumericValue) return CTextField::SetBuiltinProperty(name, value);
    SetCurrentValue(value.AsULong());
    return kPropertyHandled;
}

void CNumericField::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kNumericValue] = CValue(mValue);
    CTextField::GetBuiltinProperties(properties);
}
