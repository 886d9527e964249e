#include "hud/TimerField.h"

#include <cstdio>

namespace {

constexpr const char* kTimerValue = "currentvalue";
constexpr const char* kTimerInitial = "initialvalue";
constexpr const char* kTimerCountDown = "countdown";

int32_t AddToTimerValueMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    auto* field = dynamic_cast<CTimerField*>(object);
    if (!field) return 1;
    field->SetCurrentValue(field->GetCurrentValue() + static_cast<uint32_t>(args.GetAt(0).AsLong()));
    return 0;
}

} // namespace

CTimerField::CTimerField()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : {kTimerValue, kTimerInitial, kTimerCountDown}) msBuiltinNames.insert(name);
        CTextField::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CPropertyNameSet& CTimerField::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CTimerField::RegisterDispatchMethods()
{
    RegisterMethod("AddToCurrentValue", &AddToTimerValueMethod);
    return CTextField::RegisterDispatchMethods();
}

int32_t CTimerField::UnregisterDispatchMethods()
{
    UnregisterMethod("AddToCurrentValue");
    return CTextField::UnregisterDispatchMethods();
}

void CTimerField::ApplyProperties() { SetCurrentValue(0); }

void CTimerField::SetCurrentValue(uint32_t value)
{
    if (value == mValue) return;
    mValue = value;
    uint32_t shown = mInitialValue + value;
    if (mCountDown) shown = value > mInitialValue ? 0 : mInitialValue - value;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", shown / 60, shown % 60);
    SetText(text);
}

uint8_t CTimerField::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kTimerValue) value.SetULong(mValue);
    else if (name == kTimerInitial) value.SetULong(mInitialValue);
    else if (name == kTimerCountDown) value.SetBool(mCountDown != 0);
    else return CTextField::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTimerField::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kTimerValue) SetCurrentValue(value.AsULong());
    else if (name == kTimerInitial) mInitialValue = value.AsULong();
    else if (name == kTimerCountDown) mCountDown = value.AsBool() ? 1 : 0;
    else return CTextField::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CTimerField::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : {kTimerValue, kTimerInitial, kTimerCountDown}) GetBuiltinProperty(name, properties[name]);
    CTextField::GetBuiltinProperties(properties);
}
