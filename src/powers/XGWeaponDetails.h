#pragma once
// The detail record of a weapon class: named variables whose default
// values are weapon properties, applied to every weapon built from the
// class. Layout in a class file: a count byte, then the variables.
#include <cstdint>
#include <memory>
#include <string>

#include "powers/DetailVariables.h"

class CXGWeaponDetails : public CClassInfoDetails {
public:
    static constexpr uint32_t kClassID = 10001;

    CXGWeaponDetails();
    ~CXGWeaponDetails() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    void Cleanup() override { Clear(); }

    // Deletes every variable.
    void Clear() override;
    // A copy with a clone of every variable; null when the record or one
    // variable cannot be copied (never a partial copy).
    CMetadataEntity* Clone() const override;
    // See WriteDetailVariables: 1 and nothing written for more than 255.
    int32_t Write(CStorage& storage) const override;
    // Empties the record, then as ReadDetailVariables.
    int32_t Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion) override;

    const XGVariableMap& GetProperties() const { return mProperties; }
    // Takes the variable, replacing one of the same name.
    void AddProperty(std::unique_ptr<CVariableInfo> variable);

private:
    XGVariableMap mProperties;
};
