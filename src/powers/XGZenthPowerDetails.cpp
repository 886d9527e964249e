#include "powers/XGZenthPowerDetails.h"

#include <new>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "storage/Storage.h"

namespace {
// The class ID of the factory registered under the name, or 0.
uint32_t FactoryClassID(const std::string& name)
{
    CClassManager* manager = GetClassManager();
    CFactory* factory = manager && !name.empty() ? manager->FindFactoryByName(name) : nullptr;
    return factory ? factory->GetClassID() : 0;
}
}  // namespace

CXGZenthPowerDetails::CXGZenthPowerDetails() = default;

CXGZenthPowerDetails::~CXGZenthPowerDetails() { Clear(); }

void CXGZenthPowerDetails::Clear()
{
    mPowerClassName.clear();
    mPowerClassID = 0;
    mProperties.clear();
}

CMetadataEntity* CXGZenthPowerDetails::Clone() const
{
    std::unique_ptr<CXGZenthPowerDetails> copy(new (std::nothrow) CXGZenthPowerDetails());
    if (!copy) return nullptr;
    try {
        copy->mPowerClassName = mPowerClassName;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    copy->mPowerClassID = mPowerClassID;
    if (!CloneDetailVariables(mProperties, copy->mProperties)) return nullptr;
    return copy.release();
}

int32_t CXGZenthPowerDetails::Write(CStorage& storage) const
{
    // Every count is checked before the first byte goes out.
    if (mProperties.size() > 255) return 1;
    const int32_t result = WriteTextRecord(storage, mPowerClassName);
    if (result != 0) return result;
    return WriteDetailVariables(storage, mProperties);
}

int32_t CXGZenthPowerDetails::Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion)
{
    Clear();
    std::string name;
    const int32_t result = storage.ReadLine(name);
    if (result != 0) return result;
    SetPowerClassName(name);
    return ReadDetailVariables(storage, majorVersion, minorVersion, mProperties);
}

void CXGZenthPowerDetails::SetPowerClassName(const std::string& name)
{
    mPowerClassName = NormalizedKey(name);
    if (const uint32_t classID = FactoryClassID(mPowerClassName)) mPowerClassID = classID;
}

uint32_t CXGZenthPowerDetails::ResolveOwnClass()
{
    if (mPowerClassID == 0) mPowerClassID = FactoryClassID(mPowerClassName);
    return mPowerClassID;
}

uint32_t CXGZenthPowerDetails::GetPowerClass()
{
    if (const uint32_t classID = ResolveOwnClass()) return classID;
    const CClassInfo* info = GetClassInfo();
    for (int depth = 0; info && depth < CClassInfo::kMaxBaseDepth; ++depth) {
        info = info->GetBaseClass();
        if (!info) break;
        // Only a record of this kind names a power class; a base carrying
        // another kind of record (or none) is passed over.
        auto* base = dynamic_cast<CXGZenthPowerDetails*>(info->GetDetails());
        if (!base) continue;
        if (const uint32_t classID = base->ResolveOwnClass()) return classID;
    }
    return 0;
}

void CXGZenthPowerDetails::AddProperty(std::unique_ptr<CVariableInfo> variable)
{
    AddDetailVariable(mProperties, std::move(variable));
}
