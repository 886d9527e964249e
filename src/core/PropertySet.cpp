#include "core/PropertySet.h"

#include <vector>

#include "core/Utilities.h"

namespace {
constexpr uint32_t kTempValueCount = 20;
constexpr float kMaxLoadFactor = 2.0f;
constexpr size_t kGrowthFactor = 4;

struct TempValueRing {
    CValue slots[kTempValueCount];
    uint32_t ulNext = 0;
};

TempValueRing& GetRing()
{
    static TempValueRing s_ring;
    return s_ring;
}
}  // namespace

CPropertySet::~CPropertySet() { RemoveAllProperties(); }

CValue& CPropertySet::NextTempValue()
{
    TempValueRing& ring = GetRing();
    CValue& slot = ring.slots[ring.ulNext];
    ring.ulNext = (ring.ulNext + 1) % kTempValueCount;
    return slot;
}

void ClearPropertyValueRing()
{
    for (CValue& slot : GetRing().slots) slot.Reset(true);
}

CPropertyMap& CPropertySet::EnsureMap()
{
    if (!m_pProperties) {
        m_pProperties = std::make_unique<CPropertyMap>();
        m_pProperties->max_load_factor(kMaxLoadFactor);
    }
    return *m_pProperties;
}

CValue* CPropertySet::FindStored(const std::string& normalName)
{
    if (!m_pProperties) return nullptr;
    auto found = m_pProperties->find(normalName);
    return found == m_pProperties->end() ? nullptr : &found->second;
}

void CPropertySet::Store(const std::string& normalName, const CValue& value)
{
    CPropertyMap& map = EnsureMap();
    // Grow by four at a time rather than the library's doubling.
    if (static_cast<float>(map.size() + 1) > kMaxLoadFactor * static_cast<float>(map.bucket_count()))
        map.rehash(map.bucket_count() * kGrowthFactor);
    map.insert_or_assign(normalName, value);
}

int32_t CPropertySet::AddProperty(const std::string& name, const CValue& value)
{
    const std::string key = NormalizedKey(name);
    EnsureMap();
    switch (AddBuiltinProperty(key, value)) {
    case kPropertyRefused:
        return 1;
    case kPropertyHandled:
        OnPropertyChanged(key, value);
        return 0;
    case kPropertyPassOn:
        if (FindStored(key)) return 1;
        Store(key, value);
        OnPropertyChanged(key, value);
        return 0;
    default:
        return 1;
    }
}

int32_t CPropertySet::SetProperty(const std::string& name, const CValue& value)
{
    const std::string key = NormalizedKey(name);
    if (CValue* stored = FindStored(key)) {
        const uint8_t kind = stored->GetType();
        *stored = value;
        if (value.GetType() == kValueString) stored->ConvertTo(kind);
        OnPropertyChanged(key, value);
        return 0;
    }
    switch (SetBuiltinProperty(key, value)) {
    case kPropertyRefused:
        return 1;
    case kPropertyHandled:
        OnPropertyChanged(key, value);
        return 0;
    case kPropertyPassOn:
        Store(key, value);
        OnPropertyChanged(key, value);
        return 0;
    default:
        return 0;
    }
}

CValue& CPropertySet::GetProperty(const std::string& name)
{
    const std::string key = NormalizedKey(name);
    if (CValue* stored = FindStored(key)) return *stored;
    CValue& slot = NextTempValue();
    switch (GetBuiltinProperty(key, slot)) {
    case kPropertyHandled:
        return slot;
    case kPropertyPassOn:
        if (GetDefaultProperty(key, slot) == kPropertyHandled) return slot;
        break;
    default:
        break;
    }
    slot.SetInvalid();
    return slot;
}

int32_t CPropertySet::RemoveProperty(const std::string& name)
{
    const std::string key = NormalizedKey(name);
    if (CValue* stored = FindStored(key)) {
        OnPropertyRemoved(key, *stored);
        // The hook may have changed the map; look again before erasing.
        if (m_pProperties) m_pProperties->erase(key);
    }
    return 0;
}

void CPropertySet::GetAllPropertyNames(CPropertyNameSet& names)
{
    names.clear();
    if (m_pProperties)
        for (const auto& [key, value] : *m_pProperties) names.insert(key);
    GetPropertyNames(names);
}

uint32_t CPropertySet::GetPropertyCount()
{
    CPropertyNameSet names;
    GetAllPropertyNames(names);
    return static_cast<uint32_t>(names.size());
}

void CPropertySet::GetProperties(CPropertyMap& properties)
{
    properties.clear();
    if (m_pProperties)
        for (const auto& [key, value] : *m_pProperties) properties.insert_or_assign(key, value);
    GetBuiltinProperties(properties);
}

int32_t CPropertySet::CopyProperties(const CPropertySet& source, uint8_t copyAll)
{
    if (!source.m_pProperties) return 0;
    if (!copyAll && !m_pProperties) return 0;
    OnCopyProperties(source, copyAll);
    // Work on a snapshot: the hooks SetProperty calls may change either map
    // (or both, when a set copies onto itself).
    const std::vector<std::pair<std::string, CValue>> snapshot(source.m_pProperties->begin(),
                                                               source.m_pProperties->end());
    for (const auto& [key, value] : snapshot) {
        if (copyAll || FindStored(key)) SetProperty(key, value);
    }
    OnPropertiesCopied();
    return 0;
}

void CPropertySet::RemoveAllProperties()
{
    OnRemoveAllProperties();
    m_pProperties.reset();
}

void CPropertySet::OnPropertyChanged(const std::string&, const CValue&) {}

uint8_t CPropertySet::GetBuiltinProperty(const std::string&, CValue&) { return kPropertyPassOn; }

uint8_t CPropertySet::GetDefaultProperty(const std::string&, CValue&) { return kPropertyPassOn; }

uint8_t CPropertySet::AddBuiltinProperty(const std::string&, const CValue&) { return kPropertyPassOn; }

uint8_t CPropertySet::SetBuiltinProperty(const std::string&, const CValue&) { return kPropertyPassOn; }

void CPropertySet::OnPropertyRemoved(const std::string&, const CValue&) {}

void CPropertySet::GetPropertyNames(CPropertyNameSet&) {}

void CPropertySet::GetBuiltinProperties(CPropertyMap&) {}

void CPropertySet::OnRemoveAllProperties() {}

void CPropertySet::OnCopyProperties(const CPropertySet&, uint8_t) {}

void CPropertySet::OnPropertiesCopied() {}
