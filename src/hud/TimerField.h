#pragma once
// CTimerField shows seconds as minutes:seconds ("1:30"), counting up from
// its initial value or down to 0 from it. It does not run by itself: its
// driver adds seconds or sets "currentvalue".
#include <cstdint>

#include "hud/TextField.h"

class CTimerField : public CTextField {
public:
    static constexpr uint32_t kClassID = 16131;

    CTimerField();

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTextField::IsKindOf(classID); }

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // "currentvalue", "initialvalue" (unsigned seconds), "countdown" (bool),
    // then the text field's. Only "currentvalue" changes the text.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // Starts at 0; a timer field has no background model.
    void ApplyProperties() override;

    // Nothing when unchanged; else the text of the time shown.
    void SetCurrentValue(uint32_t value);
    uint32_t GetCurrentValue() const { return mValue; }

    static CStaticNameSet msBuiltinNames;

private:
    uint32_t mValue = 0xFFFFFFFFu;  // any first value is a change
    uint8_t mCountDown = 0;
    uint32_t mInitialValue = 0;
};
