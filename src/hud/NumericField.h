#pragma once
// CNumericField shows an unsigned counter as its decimal text. Scripts add
// to it with "AddToCurrentValue", which also tells the field's listeners
// that "currentvalue" changed; setting the property tells no one.
#include <cstdint>

#include "hud/TextField.h"

class CNumericField : public CTextField {
public:
    static constexpr uint32_t kClassID = 16130;

    CNumericField();

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTextField::IsKindOf(classID); }

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // "currentvalue" (unsigned), then the text field's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The value and its text.
    void SetCurrentValue(uint32_t value);
    // 32-bit unsigned arithmetic, then the attribute change.
    void AddToCurrentValue(int32_t amount);
    uint32_t GetCurrentValue() const { return mValue; }

    static CStaticNameSet msBuiltinNames;

private:
    uint32_t mValue = 0;
};
