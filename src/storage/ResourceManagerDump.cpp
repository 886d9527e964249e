// The resource manager's diagnostics: the trace of a name through the
// packages and the dumps of the live table, the cache and the packages.
// They write to the log and change nothing.
#include <map>

#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "platform/host/ShownText.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"

bool CResourceManager::TraceSearch(const std::string& name, uint16_t type)
{
    CStorage* item = nullptr;
    CPackage* package = nullptr;
    if (FindInPackages(name, type, item, package, 1) != 0) return false;
    package->CloseItem(item);
    return true;
}

void CResourceManager::TraceResource(const std::string& name, uint16_t type)
{
    LogString("", kLogInfo);
    LogInfo("Beginning trace on resource \"%s\" -", host::CShownText(name).c_str());
    LogString("", kLogInfo);

    CResGeneratorRecord* record = nullptr;
    if (type != 0) {
        LogInfo("    Looking up generator for resource type %d...", static_cast<int>(type));
        record = FindGeneratorByType(type);
    } else {
        const std::string extension = NormalizedKey(GetPathExtension(name));
        LogInfo("    Looking up generator for extension \"%s\"...", host::CShownText(extension).c_str());
        record = FindGeneratorByExtension(extension);
        if (record) type = record->pGenerator->GetResTypeID();
    }
    if (!record) {
        LogString("    Generator not found.", kLogError);
        LogString("    Trace complete.", kLogInfo);
        return;
    }
    CResourceGenerator* generator = record->pGenerator;
    LogInfo("    Generator found. Resource type is \"%s\", ID = %d", generator->GetTypeName(), static_cast<int>(type));

    bool found = TraceSearch(name, type);
    if (!found) {
        const std::string& defaultName = generator->GetDefaultResourceName();
        if (!defaultName.empty()) {
            LogInfo("    Trying for default resource \"%s\".", host::CShownText(defaultName).c_str());
            found = TraceSearch(defaultName, type);
        } else {
            LogString("    This generator has no registered default resource.", kLogInfo);
        }
        if (!found) {
            const std::string lastChance = std::string("Default.") + generator->GetExtension();
            LogInfo("    Last chance. Trying for default resource \"%s\".", host::CShownText(lastChance).c_str());
            found = TraceSearch(lastChance, type);
        }
    }
    if (!found) LogString("    Resource manager failed to find the item.", kLogError);
}

void CResourceManager::WalkResources(const std::function<void(const CResource&)>& visit) const
{
    // The table's walk is not const only because its visitors may write the
    // stored values; this one hands out the resources for reading.
    const_cast<TTwoTierStringHash<CResource*>&>(m_live).Walk([&visit](CResource*& resource) {
        if (resource) visit(*resource);
    });
}

void CResourceManager::DumpHeap()
{
    LogString("", kLogInfo);
    LogString("Resource Heap - ", kLogInfo);
    LogString("", kLogInfo);

    std::map<std::string, uint32_t> bytesByType;  // ascending, bytewise
    uint32_t count = 0;
    WalkResources([&](const CResource& resource) {
        ++count;
        const uint16_t refs = resource.GetRefCount();
        LogInfo(refs == 1 ? "     \"%s\", %d bytes, %d ref" : "     \"%s\", %d bytes, %d refs",
                resource.GetNameText().c_str(), static_cast<int>(resource.GetSize()), static_cast<int>(refs));
        CResourceGenerator* generator = resource.GetGenerator();
        bytesByType[generator ? generator->GetTypeName() : ""] += resource.GetSize();
    });
    if (count == 0) LogString("     The resource heap is empty.", kLogInfo);

    LogString("", kLogInfo);
    LogString("Memory Usage by Type:", kLogInfo);
    for (const auto& [typeName, bytes] : bytesByType)
        LogInfo("     %s : %d bytes", typeName.c_str(), static_cast<int>(bytes));

    LogString("", kLogInfo);
    LogString("Summary:", kLogInfo);
    LogInfo("     Heap has %d items", static_cast<int>(count));
    LogInfo("     %d bytes total", static_cast<int>(m_ulLiveBytes));
    LogString("", kLogInfo);
}

void CResourceManager::DumpCache(uint8_t verbose)
{
    LogString("", kLogInfo);
    LogString("Resource Cache - ", kLogInfo);
    if (mucCaching == 0) {
        LogString("", kLogInfo);
        LogString("     Resource caching is disabled.", kLogInfo);
        LogString("", kLogInfo);
        return;
    }

    uint32_t count = 0;
    m_cache.Walk([&count](SCacheEntry*& entry) {
        if (entry) ++count;
    });
    LogString("", kLogInfo);
    if (count == 0) {
        LogString("     The resource cache is empty.", kLogInfo);
    } else {
        LogString("     Main Cache", kLogInfo);
        m_cache.Walk([](SCacheEntry*& entry) {
            if (!entry) return;
            LogInfo("         \"%s\", %d bytes", host::CShownText(entry->pResource->GetNameText()).c_str(),
                static_cast<int>(entry->pResource->GetSize()));
        });
    }

    if (verbose == 1) {
        LogString("", kLogInfo);
        if (m_lru.empty()) {
            LogString("     The LRU list is empty.", kLogInfo);
        } else {
            LogString("     LRU List", kLogInfo);
            for (CResource* resource : m_lru)
                LogInfo("         \"%s\", %d bytes", host::CShownText(resource->GetNameText()).c_str(),
                    static_cast<int>(resource->GetSize()));
        }
    }

    LogString("", kLogInfo);
    LogString("Summary:", kLogInfo);
    LogInfo("     Main Cache has %d items", static_cast<int>(count));
    LogInfo("     LRU List has %d items", static_cast<int>(m_lru.size()));
    LogInfo("     %d bytes total", static_cast<int>(m_ulCacheBytes));
    LogString("", kLogInfo);
}

void CResourceManager::DumpPackages()
{
    if (m_packageList.empty()) {
        LogString("There are no resource packages loaded.", kLogInfo);
        return;
    }
    LogString("", kLogInfo);
    LogInfo("Loaded packages (%d total) -", static_cast<int>(m_packageList.size()));
    for (const CResPackageRecord* record : m_packageList) {
        LogString("", kLogInfo);
        LogInfo("    Package \"%s\"", host::CShownText(record->name).c_str());
        if (!record->description.empty()) LogInfo("        Description: \"%s\"",
            host::CShownText(record->description).c_str());
        LogInfo("        Priority: %d", static_cast<int>(record->ulPriority));
        LogInfo("        Filename: \"%s\"", host::CShownText(record->fileName).c_str());
        LogInfo("        Locked: %s", record->ucLocked ? "True" : "False");
        if (record->resourcePaths.empty()) {
            LogString("        This package has no resource paths.", kLogInfo);
            continue;
        }
        for (const auto& [type, directories] : record->resourcePaths) {
            LogInfo("        Paths for resource ID %d:", static_cast<int>(type));
            for (const std::string& directory : directories) LogInfo("            \"%s\"",
                host::CShownText(directory).c_str());
        }
    }
    LogString("", kLogInfo);
}
