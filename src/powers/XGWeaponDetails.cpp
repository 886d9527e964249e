#include "powers/XGWeaponDetails.h"

#include <new>

CXGWeaponDetails::CXGWeaponDetails() = default;

CXGWeaponDetails::~CXGWeaponDetails() { Clear(); }

void CXGWeaponDetails::Clear() { mProperties.clear(); }

CMetadataEntity* CXGWeaponDetails::Clone() const
{
    std::unique_ptr<CXGWeaponDetails> copy(new (std::nothrow) CXGWeaponDetails());
    if (!copy || !CloneDetailVariables(mProperties, copy->mProperties)) return nullptr;
    return copy.release();
}

int32_t CXGWeaponDetails::Write(CStorage& storage) const { return WriteDetailVariables(storage, mProperties); }

int32_t CXGWeaponDetails::Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion)
{
    Clear();
    return ReadDetailVariables(storage, majorVersion, minorVersion, mProperties);
}

void CXGWeaponDetails::AddProperty(std::unique_ptr<CVariableInfo> variable)
{
    AddDetailVariable(mProperties, std::move(variable));
}
