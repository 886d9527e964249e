#pragma once
// The detail record of a special-power class: the native power class to
// create (by name, normalised, and the class ID it resolves to) and named
// variables whose default values are the power's parameters. A class that
// names no power class the program knows takes its base class's. Layout in
// a class file: the power class name, a count byte, then the variables.
#include <cstdint>
#include <memory>
#include <string>

#include "powers/DetailVariables.h"

class CXGZenthPowerDetails : public CClassInfoDetails {
public:
    static constexpr uint32_t kClassID = 10002;

    CXGZenthPowerDetails();
    ~CXGZenthPowerDetails() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    void Cleanup() override { Clear(); }

    // Empties the name, forgets the class ID, deletes every variable.
    void Clear() override;
    // A copy of the name, the class ID and a clone of every variable; null
    // when the record or one variable cannot be copied.
    CMetadataEntity* Clone() const override;
    // The stored (normalised) name, then the variables; 1 and nothing
    // written for more than 255 variables.
    int32_t Write(CStorage& storage) const override;
    // Empties the record; reads the name (through SetPowerClassName), then
    // the variables as ReadDetailVariables. The storage's result when the
    // name cannot be read.
    int32_t Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion) override;

    // Stores the name trimmed and lower-cased; when the class manager has a
    // factory of that name its class ID is stored too, otherwise the ID
    // keeps its value.
    void SetPowerClassName(const std::string& name);
    const std::string& GetPowerClassName() const { return mPowerClassName; }
    // The power's class ID: the stored one; else the factory of the stored
    // name's (then kept); else the same asked of the power record of each
    // base class in turn (an ID resolved there is kept there). 0 when the
    // chain ends or the record is linked to no class.
    uint32_t GetPowerClass();
    // The ID stored so far (0 until resolved).
    uint32_t GetPowerClassID() const { return mPowerClassID; }

    const XGVariableMap& GetProperties() const { return mProperties; }
    // Takes the variable, replacing one of the same name.
    void AddProperty(std::unique_ptr<CVariableInfo> variable);

private:
    // The stored ID, or the one the stored name resolves to (then kept).
    uint32_t ResolveOwnClass();

    uint32_t mPowerClassID = 0;
    std::string mPowerClassName;
    XGVariableMap mProperties;
};
