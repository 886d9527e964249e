#include "core/ClassMetadata.h"

#include <new>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "platform/host/ShownText.h"
#include "storage/Storage.h"

// ---------------------------------------------------------------------------

void CMetadataEntity::Clear() {}
CMetadataEntity::~CMetadataEntity() = default;

// ---------------------------------------------------------------------------

CVariableInfo::CVariableInfo() = default;
CVariableInfo::~CVariableInfo() = default;

void CVariableInfo::Reset()
{
    m_name.clear();
    m_type = 0;
    m_flags = 0;
    m_pTypeName.reset();
    m_defaultValue.Clear();
}

void CVariableInfo::Clear() { Reset(); }

const std::string& CVariableInfo::GetTypeName() const
{
    static const std::string kNone;
    return m_pTypeName ? *m_pTypeName : kNone;
}

void CVariableInfo::SetTypeName(const std::string& typeName)
{
    m_pTypeName = std::make_unique<std::string>(NormalizedKey(typeName));
}

CMetadataEntity* CVariableInfo::Clone() const
{
    CVariableInfo* copy = new (std::nothrow) CVariableInfo();
    if (!copy) return nullptr;
    copy->m_name = m_name;
    copy->m_type = m_type;
    copy->m_flags = m_flags;
    if (m_pTypeName) copy->m_pTypeName = std::make_unique<std::string>(*m_pTypeName);
    copy->m_defaultValue = m_defaultValue;
    return copy;
}

int32_t CVariableInfo::Write(CStorage& storage) const
{
    int32_t result = WriteTextRecord(storage, m_name);
    if (result == 0) result = WriteByteRecord(storage, m_type);
    if (result == 0) result = WriteByteRecord(storage, m_flags);
    if (result == 0 && m_type == kTypeNamed) result = WriteTextRecord(storage, GetTypeName());
    if (result == 0) result = storage.WriteValue(m_defaultValue);
    return result;
}

int32_t CVariableInfo::Read(CStorage& storage, uint8_t, uint8_t)
{
    Clear();
    int32_t result = storage.ReadLine(m_name);
    if (result == 0) result = storage.ReadByte(m_type);
    if (result == 0) result = storage.ReadByte(m_flags);
    if (result == 0 && m_type == kTypeNamed) {
        std::string typeName;
        result = storage.ReadLine(typeName);
        if (result == 0) m_pTypeName = std::make_unique<std::string>(typeName);
    }
    if (result == 0) result = ReadValueRecord(storage, m_defaultValue);
    return result;
}

// ---------------------------------------------------------------------------

CClassInfo::CClassInfo() = default;

CClassInfo::~CClassInfo() { DestroyDetails(); }

void CClassInfo::DestroyDetails()
{
    if (!m_pDetails) return;
    CZOVObject* object = m_pDetails;
    m_pDetails = nullptr;
    if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
    else delete object;
}

void CClassInfo::Reset()
{
    m_name.clear();
    m_baseClassName.clear();
    m_sourcePath.clear();
    m_pBaseClass = nullptr;
    m_origin = 0;
    m_scripted = 1;
    m_variables.clear();
    DestroyDetails();
}

void CClassInfo::Clear() { Reset(); }

void CClassInfo::SetDetails(CClassInfoDetails* details)
{
    if (details == m_pDetails) return;
    DestroyDetails();
    m_pDetails = details;
    if (m_pDetails) m_pDetails->SetClassInfo(this);
}

uint32_t CClassInfo::GetNativeClassID() const
{
    const CClassInfo* info = this;
    for (int depth = 0; info && depth < kMaxBaseDepth; ++depth) {
        if (!info->IsScripted()) return info->m_classID;
        info = info->m_pBaseClass;
    }
    return 0;
}

CVariableInfo* CClassInfo::FindVariable(const std::string& name) const
{
    const CClassInfo* info = this;
    for (int depth = 0; info && depth < kMaxBaseDepth; ++depth) {
        auto it = info->m_variables.find(name);
        if (it != info->m_variables.end()) return it->second.get();
        info = info->m_pBaseClass;
    }
    return nullptr;
}

void CClassInfo::AddVariable(std::unique_ptr<CVariableInfo> variable)
{
    if (!variable) return;
    const std::string name = variable->GetName();
    m_variables[name] = std::move(variable);
}

CMetadataEntity* CClassInfo::Clone() const
{
    std::unique_ptr<CClassInfo> copy(new (std::nothrow) CClassInfo());
    if (!copy) return nullptr;
    copy->m_classID = m_classID;
    copy->m_name = m_name;
    copy->m_baseClassName = m_baseClassName;
    copy->m_pBaseClass = m_pBaseClass;
    copy->m_origin = m_origin;
    copy->m_scripted = m_scripted;
    copy->m_sourcePath = m_sourcePath;
    for (const auto& [name, variable] : m_variables) {
        std::unique_ptr<CMetadataEntity> clone(variable->Clone());
        auto* variableCopy = dynamic_cast<CVariableInfo*>(clone.get());
        if (!variableCopy) return nullptr;
        clone.release();
        copy->m_variables[name].reset(variableCopy);
    }
    if (m_pDetails) {
        CMetadataEntity* clone = m_pDetails->Clone();
        auto* details = dynamic_cast<CClassInfoDetails*>(clone);
        if (!details) {
            delete clone;
            return nullptr;
        }
        copy->SetDetails(details);
    }
    return copy.release();
}

int32_t CClassInfo::Write(CStorage& storage) const
{
    int32_t result = WriteTextRecord(storage, m_name);
    if (result == 0) result = WriteTextRecord(storage, m_baseClassName);
    // The count is one byte: a class file holds at most 255 variables.
    const uint8_t count = m_variables.size() > 255 ? 255 : static_cast<uint8_t>(m_variables.size());
    if (result == 0) result = WriteByteRecord(storage, count);
    uint8_t written = 0;
    for (auto it = m_variables.begin(); result == 0 && written < count; ++it, ++written)
        result = it->second->Write(storage);
    if (result == 0) result = WriteDwordRecord(storage, m_pDetails ? m_pDetails->GetClassID() : 0);
    if (result == 0 && m_pDetails) result = m_pDetails->Write(storage);
    return result;
}

int32_t CClassInfo::Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion)
{
    Clear();
    int32_t result = storage.ReadLine(m_name);
    if (result == 0) result = storage.ReadLine(m_baseClassName);
    uint8_t count = 0;
    if (result == 0) result = storage.ReadByte(count);
    if (result != 0) return result;

    for (uint8_t i = 0; i < count; ++i) {
        std::unique_ptr<CVariableInfo> variable(new (std::nothrow) CVariableInfo());
        if (!variable) return 100;
        result = variable->Read(storage, majorVersion, minorVersion);
        if (result != 0) return result;
        if (variable->GetName() == "readonlyprops") continue;
        AddVariable(std::move(variable));
    }

    uint32_t detailsID = 0;
    result = storage.ReadDword(detailsID);
    if (result != 0) return result;
    if (detailsID == 0) return 0;

    // The ID comes from a file: only a details factory may be asked to
    // create anything for it.
    CClassManager* manager = GetClassManager();
    CFactory* factory = manager ? manager->FindFactory(detailsID) : nullptr;
    const bool isDetailsClass = factory && factory->HasCategory(CClassInfoDetails::kCategory);
    CZOVObject* object = isDetailsClass ? manager->CreateObject(detailsID, nullptr) : nullptr;
    auto* details = dynamic_cast<CClassInfoDetails*>(object);
    if (!details) {
        // The record cannot be read without its class; the class itself is
        // still usable.
        if (object) manager->DestroyObject(object);
        Log(kLogWarning, "CClassInfo: class \"%s\" names unknown details class %lu", host::CShownText(m_name).c_str(),
            static_cast<unsigned long>(detailsID));
        return 0;
    }
    SetDetails(details);
    details->Read(storage, majorVersion, minorVersion);
    return 0;
}
