#include "god/ComponentRegistry.h"

#include <list>
#include <new>

#include "core/Configuration.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/ValueList.h"

CComponents::CComponents()
{
    m_records.max_load_factor(2.0f);
}

CComponents::~CComponents() { Clear(); }

void CComponents::Clear()
{
    for (auto& entry : m_records) delete entry.second;
    m_records.clear();
}

int32_t CComponents::ReadConfiguration(CConfiguration& configuration, const std::string& key)
{
    std::list<std::string> subkeys;
    const int32_t listed = configuration.GetSubkeyNames(key, subkeys, kConfigReadOnly);
    if (listed != 0) return listed;

    for (const std::string& subkey : subkeys) {
        const std::string name = NormalizedKey(GetPathFileName(subkey, '\\'));

        CValue description;
        if (configuration.GetValue(subkey, "Description", description, kConfigBoth) != 0) description.Clear();

        CValue platformValue;
        if (configuration.GetPlatformValue(subkey, platformValue) != 0) continue;
        CValueList items;
        items.Split(platformValue.ToString(), ',', 1, 0);
        std::string library;
        uint32_t classID = 0;
        if (items.GetCount() == 2) {
            library = NormalizedKey(items.GetAt(0).ToString(), 1);
            classID = items.GetAt(1).AsULong();
        } else if (items.GetCount() == 1) {
            classID = items.GetAt(0).AsULong();
        } else {
            continue;
        }

        ComponentRecord* record = new (std::nothrow) ComponentRecord;
        if (!record) return 100;
        record->name = name;
        record->description = description.ToString();
        record->library = library;
        record->ulClassID = classID;
        // A later subkey with the same class ID wins; the earlier record
        // would be unreachable, so it goes now.
        // The map grows fourfold once it holds two records a bucket.
        if (m_records.size() + 1 > m_records.bucket_count() * m_records.max_load_factor())
            m_records.rehash(m_records.bucket_count() * 4);
        auto [it, inserted] = m_records.emplace(classID, record);
        if (!inserted) {
            delete it->second;
            it->second = record;
        }
    }
    return m_records.empty() ? 1 : 0;
}

ComponentRecord* CComponents::FindByName(const std::string& name) const
{
    for (const auto& entry : m_records)
        if (entry.second->name == name) return entry.second;
    return nullptr;
}
