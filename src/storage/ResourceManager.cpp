// The resource manager's configuration, generators and packages; lookup and
// the cache are in ResourceManagerCache.cpp, the diagnostics in
// ResourceManagerDump.cpp.
#include "storage/ResourceManager.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/PumpMessages.h"
#include "platform/host/ShownText.h"
#include "storage/BinPackage.h"
#include "storage/FileProblem.h"
#include "storage/Package.h"

namespace {

const char* const kLookupName = "ResMgr";
const char* const kPackageInfoItem = "Package.info";

// A directory of a "path" line: normalised with '/' and ending in one.
std::string NormalizeResourceDirectory(const std::string& text)
{
    std::string directory = NormalizedKey(text, 1);
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory;
}

}  // namespace

CResourceManager::CResourceManager(uint8_t registerFlag)
    : CResourceEventSource(false),
      m_ucRegister(registerFlag),
      m_live(3200, 100, "ResHeap"),
      // Each cached resource takes a list node and a table node, and one more
      // when its name moves to the second tier.
      m_cacheNodes(kCacheNodeBytes, 3 * kCachePoolSize),
      m_cache(3200, 100, "ResCache", TNodePoolAllocator<SCacheEntry*>(&m_cacheNodes)),
      m_lru(TNodePoolAllocator<CResource*>(&m_cacheNodes))
{
}

CResourceManager::~CResourceManager()
{
    Cleanup();
    if (m_ucRegister == 1 && m_ucRegistered) {
        CClassManager* classManager = GetClassManager();
        if (classManager && classManager->FindObject(kLookupName) == this) classManager->UnregisterObject(kLookupName);
        m_ucRegistered = 0;
    }
}

// ---------------------------------------------------------------------------
// Configuration
// ---------------------------------------------------------------------------

int32_t CResourceManager::Configure()
{
    CConfiguration* config = FindNamedObject<CConfiguration>("Config");
    if (!config) {
        LogString("Resource Manager could not retrieve configuration object.", kLogError);
        return 1;
    }

    LoadAllGenerators();

    CValue value;
    if (config->GetValue("", "Packages", value, kConfigBoth) == 0) {
        m_packageListText = value.ToString();
        NormalizeKey(m_packageListText, 1);
    }
    for (uint32_t n = 1;; ++n) {
        std::string valueName;
        UnsignedToString(valueName, n);
        valueName.insert(0, "Packages");
        CValue more;
        if (config->GetValue("", valueName, more, kConfigBoth) != 0) break;
        std::string text = more.ToString();
        NormalizeKey(text, 0);
        if (text.empty()) break;
        if (!m_packageListText.empty()) m_packageListText += ';';
        m_packageListText += text;
    }

    CValueList files;
    files.Split(m_packageListText, ';', 1, 0);
    m_packsNotLoaded.clear();
    for (uint32_t i = 0; i < files.GetCount(); ++i) {
        const std::string file = files.GetAt(i).ToString();
        if (file.empty()) continue;
        CResPackageRecord* record = nullptr;
        // A failure is reported there; the owner decides what it means.
        if (LoadPackFile(file, std::string(), 0, record) != 0) m_packsNotLoaded.push_back(file);
    }
    SortPackageList();

    m_ulCacheLimit = kDefaultCacheLimit;
    CValue limit;
    if (config->GetValue("Resources", "MaxCache", limit, kConfigBoth) == 0) m_ulCacheLimit = limit.AsULong();
    LogInfo("Maximum resource cache size is %d", static_cast<int>(m_ulCacheLimit));

    if (m_ucRegister == 1) {
        CClassManager* classManager = GetClassManager();
        if (classManager && !classManager->FindObject(kLookupName)) {
            classManager->RegisterObject(kLookupName, this);
            m_ucRegistered = 1;
        }
    }
    m_ucActive = 1;
    return 0;
}

int32_t CResourceManager::Shutdown()
{
    const int32_t result = FlushCache(kAllCategories, 1);
    m_ucActive = 0;
    return result;
}

void CResourceManager::Cleanup()
{
    // Destroying a resource may release others through the manager: those
    // must be destroyed, not cached, and releases of resources already
    // destroyed here must not touch them again.
    const uint8_t active = m_ucActive;
    m_ucActive = 0;
    m_ucCleaningUp = 1;
    std::vector<std::pair<CResource*, std::string>> live;
    m_live.Walk([&live](CResource*& resource) {
        if (resource) live.emplace_back(resource, resource->GetNameText());
    });
    for (auto& [resource, name] : live) {
        // One destroyed earlier may have taken others with it.
        CResource** found = m_live.Find(name);
        if (!found || *found != resource) continue;
        const CNormalizedKey key(name);
        RemoveLive({key.Hash(), key.SecondaryHash()});
        if (m_ulLiveCount) --m_ulLiveCount;
        SubtractLiveBytes(resource->GetSize());
        Destroy(resource);
    }
    ClearLive();
    m_ulLiveBytes = 0;
    m_ulLiveCount = 0;

    FlushCache(kAllCategories, 1);

    CClassManager* classManager = GetClassManager();
    for (auto& record : m_generators) {
        if (record->ucOwned && record->pGenerator) {
            if (classManager)
                classManager->DestroyObject(record->pGenerator);
            else
                delete record->pGenerator;
        }
        record->pGenerator = nullptr;
        m_alternates.erase(record->extension);
    }
    m_generators.clear();
    m_generatorsByType.clear();
    m_generatorsByExtension.clear();

    while (!m_packageList.empty()) UnloadRecord(m_packageList.front(), 1);
    m_packagesByName.clear();

    ClearLive();
    m_cache.Clear();
    m_lru.clear();
    m_ulCacheBytes = 0;
    m_ulCacheCount = 0;
    m_destroyedInCleanup.clear();
    m_ucCleaningUp = 0;
    m_ucActive = active;
}

// ---------------------------------------------------------------------------
// Generators
// ---------------------------------------------------------------------------

int32_t CResourceManager::LoadAllGenerators()
{
    CClassManager* classManager = GetClassManager();
    if (!classManager) return 0;
    std::vector<CFactory*> factories;
    classManager->GetFactoriesInCategory("Resource", factories);
    for (CFactory* factory : factories) LoadGenerator(factory->GetClassID(), nullptr);
    return 0;
}

int32_t CResourceManager::LoadGenerator(uint32_t classID, const char* alternates)
{
    CClassManager* classManager = GetClassManager();
    if (!classManager) return 1;
    CZOVObject* object = classManager->CreateObject(classID, nullptr);
    CResourceGenerator* generator = dynamic_cast<CResourceGenerator*>(object);
    if (!generator) {
        if (object) classManager->DestroyObject(object);
        return 1;
    }
    const uint16_t type = generator->GetResTypeID();
    if (m_generatorsByType.count(type)) {
        classManager->DestroyObject(generator);
        return 1;
    }
    const std::string extension = NormalizedKey(generator->GetExtension() ? generator->GetExtension() : "");
    if (!extension.empty() && m_generatorsByExtension.count(extension)) {
        classManager->DestroyObject(generator);
        return 1;
    }

    auto record = std::unique_ptr<CResGeneratorRecord>(new (std::nothrow) CResGeneratorRecord);
    if (!record) {
        classManager->DestroyObject(generator);
        return kResourceOutOfMemory;
    }
    record->pGenerator = generator;
    record->extension = extension;
    record->ucOwned = 1;

    if (alternates) {
        std::string text = NormalizedKey(alternates);
        auto list = std::make_unique<CValueList>();
        list->Split(text, ';', 1, 0);
        m_alternates[extension] = std::move(list);
    }

    m_generatorsByType[type] = record.get();
    if (!extension.empty()) m_generatorsByExtension[extension] = record.get();
    m_generators.push_back(std::move(record));
    LogInfo("Loaded generator for resource \"%s\" (ResType %d, Extension \"%s\")", generator->GetTypeName(),
        static_cast<int>(type), host::CShownText(extension).c_str());
    return 0;
}

int32_t CResourceManager::AddExtensionAlternates(uint8_t platform, const std::string& extension,
                                                 const std::string& alternates)
{
    if (platform != kAllPlatforms && platform != GetPlatformID()) return 0;
    const std::string key = NormalizedKey(extension);
    m_alternates.erase(key);
    const std::string text = NormalizedKey(alternates);
    if (!text.empty()) {
        auto list = std::make_unique<CValueList>();
        list->Split(text, ';', 1, 0);
        m_alternates[key] = std::move(list);
    }
    return 0;
}

const CValueList* CResourceManager::FindExtensionAlternates(const std::string& extension) const
{
    auto found = m_alternates.find(NormalizedKey(extension));
    return found == m_alternates.end() ? nullptr : found->second.get();
}

CResGeneratorRecord* CResourceManager::FindGeneratorByType(uint16_t type) const
{
    auto found = m_generatorsByType.find(type);
    return found == m_generatorsByType.end() ? nullptr : found->second;
}

CResGeneratorRecord* CResourceManager::FindGeneratorByExtension(const std::string& extension) const
{
    auto found = m_generatorsByExtension.find(NormalizedKey(extension));
    return found == m_generatorsByExtension.end() ? nullptr : found->second;
}

int32_t CResourceManager::SetDefaultResourceByExtension(const std::string& name, const std::string& extension)
{
    CResGeneratorRecord* record = FindGeneratorByExtension(extension);
    if (!record) return 1;
    return SetDefaultResourceByType(name, record->pGenerator->GetResTypeID());
}

int32_t CResourceManager::SetDefaultResourceByType(const std::string& name, uint16_t type)
{
    CResGeneratorRecord* record = FindGeneratorByType(type);
    if (!record) return 1;
    CStorage* item = nullptr;
    CPackage* package = nullptr;
    if (FindInPackages(name, type, item, package, 0) != 0) return 1;
    package->CloseItem(item);
    record->pGenerator->SetDefaultResourceName(name);
    return 0;
}

int32_t CResourceManager::GetDefaultResourceByExtension(const std::string& extension, std::string& name) const
{
    CResGeneratorRecord* record = FindGeneratorByExtension(extension);
    if (!record) return 1;
    name = record->pGenerator->GetDefaultResourceName();
    return 0;
}

int32_t CResourceManager::GetDefaultResourceByType(uint16_t type, std::string& name) const
{
    CResGeneratorRecord* record = FindGeneratorByType(type);
    if (!record) return 1;
    name = record->pGenerator->GetDefaultResourceName();
    return 0;
}

// ---------------------------------------------------------------------------
// Packages
// ---------------------------------------------------------------------------

int32_t CResourceManager::LoadPackage(const std::string& fileName, std::string& name, uint8_t locked)
{
    CResPackageRecord* record = nullptr;
    const int32_t result = LoadPackFile(fileName, name, locked, record);
    if (result == 0) name = record->name;
    return result;
}

int32_t CResourceManager::LoadPackFile(const std::string& fileName, const std::string& name, uint8_t locked,
                                       CResPackageRecord*& out)
{
    if (GetPathExtension(fileName) != "pak") {
        LogString("Attempted to load a directory package on non-Windows platform.", kLogWarning);
        return 1;
    }
    LogInfo("Loading resource pakfile \"%s\"", host::CShownText(fileName).c_str());
    PumpMessages();

    CBinPackage* package = new (std::nothrow) CBinPackage(fileName, true, false);
    if (!package) return kResourceOutOfMemory;
    CResPackageRecord* record = new (std::nothrow) CResPackageRecord;
    if (!record) {
        delete package;
        return kResourceOutOfMemory;
    }
    record->ucLocked = locked;

    int32_t result = package->Open();
    // A pack that does not open is named with where it was looked for and
    // what is wrong with it; one that opened and was refused is not damaged.
    const std::string problem =
        result != 0 ? ": " + DescribeFileProblem(fileName, "damaged: not a whole pack file") : std::string();
    if (result == 0) result = RegisterPackage(package, record, name, fileName);
    if (result != 0) {
        delete package;
        delete record;
        Log(kLogError, "Error opening packfile. Err = %d%s", static_cast<int>(result), problem.c_str());
        return result;
    }
    out = record;
    return 0;
}

int32_t CResourceManager::RegisterPackage(CPackage* package, CResPackageRecord* record, const std::string& name,
                                          const std::string& fileName)
{
    record->fileName = NormalizedKey(fileName, 0);
    record->name = NormalizedKey(name, 0);
    record->pPackage = package;
    record->ulPriority = 50;

    CStorage* item = nullptr;
    if (package->OpenItem(kPackageInfoItem, item) == 0 && item) {
        const int32_t result = ReadPackageInfo(*item, *record);
        package->CloseItem(item);
        if (result != 0) return result;
    }

    if (record->name.empty()) record->name = GetPathFileTitle(record->fileName);
    if (m_packagesByName.count(record->name)) return 1;

    record->ullSequence = m_ullNextSequence++;
    m_packagesByName[record->name] = record;
    m_packageList.push_back(record);
    SortPackageList();
    return 0;
}

int32_t CResourceManager::ReadPackageInfo(CStorage& item, CResPackageRecord& record)
{
    CKeyValueMap lines;
    const int32_t result = ReadKeyValueLines(item, lines);
    if (result != 0) return result;

    for (auto it = lines.begin(); it != lines.end();) {
        const std::string key = it->first;
        auto range = lines.equal_range(key);
        for (auto line = range.first; line != range.second; ++line) {
            const std::string text = line->second.ToString();
            if (key == "name") {
                if (record.name.empty()) record.name = NormalizedKey(text);
            } else if (key == "priority") {
                record.ulPriority = line->second.AsULong();
            } else if (key == "description") {
                record.description = text;
            } else if (key == "path") {
                CValueList parts;
                parts.Split(text, ',', 1, 0);
                if (parts.GetCount() != 2) continue;
                const CValue& typePart = parts.GetAt(0);
                uint16_t type = 0;
                if (typePart.IsNumeric()) {
                    const uint32_t number = typePart.AsULong();
                    type = static_cast<uint16_t>(number);
                    if (!FindGeneratorByType(type)) {
                        Log(kLogError, "Bad resource ID (%ld) in Package.info", static_cast<long>(number));
                        continue;
                    }
                } else {
                    const std::string extension = NormalizedKey(typePart.ToString(), 1);
                    CResGeneratorRecord* generator = FindGeneratorByExtension(extension);
                    if (!generator) {
                        Log(kLogWarning, "Bad resource extension (\"%s\") in Package.info",
                            host::CShownText(extension).c_str());
                        continue;
                    }
                    type = generator->pGenerator->GetResTypeID();
                }
                auto existing = record.resourcePaths.find(type);
                if (existing != record.resourcePaths.end()) {
                    record.resourcePaths.erase(existing);
                    Log(kLogWarning, "Multiple paths for resource %d in Package.info", static_cast<int>(type));
                }
                std::vector<std::string>& directories = record.resourcePaths[type];
                CValueList parts2;
                parts2.Split(parts.GetAt(1).ToString(), ';', 1, 0);
                for (uint32_t i = 0; i < parts2.GetCount(); ++i)
                    directories.push_back(NormalizeResourceDirectory(parts2.GetAt(i).ToString()));
            }
        }
        it = range.second;
    }
    return 0;
}

void CResourceManager::SortPackageList()
{
    std::stable_sort(m_packageList.begin(), m_packageList.end(),
                     [](const CResPackageRecord* a, const CResPackageRecord* b) {
                         if (a->ulPriority != b->ulPriority) return a->ulPriority > b->ulPriority;
                         return a->ullSequence < b->ullSequence;
                     });
}

int32_t CResourceManager::UnloadPackage(const std::string& name)
{
    CResPackageRecord* record = FindPackage(name);
    if (!record) return 0;
    if (record->ucLocked) return 1;
    UnloadRecord(record, 0);
    return 0;
}

void CResourceManager::UnloadRecord(CResPackageRecord* record, uint8_t overrideLock)
{
    if (!record || (record->ucLocked && !overrideLock)) return;
    m_packageList.erase(std::remove(m_packageList.begin(), m_packageList.end(), record), m_packageList.end());
    auto found = m_packagesByName.find(record->name);
    if (found != m_packagesByName.end() && found->second == record) m_packagesByName.erase(found);
    record->resourcePaths.clear();
    delete record->pPackage;
    delete record;
}

int32_t CResourceManager::SetPackagePriority(const std::string& name, uint32_t priority)
{
    CResPackageRecord* record = FindPackage(name);
    if (!record) return 1;
    record->ulPriority = priority;
    SortPackageList();
    return 0;
}

int32_t CResourceManager::SetPackageResPath(const std::string& name, const std::string& extension,
                                            const std::vector<std::string>& directories)
{
    CResGeneratorRecord* generator = FindGeneratorByExtension(extension);
    if (!generator) return 1;
    return SetPackageResPathById(name, generator->pGenerator->GetResTypeID(), directories);
}

int32_t CResourceManager::SetPackageResPathById(const std::string& name, uint16_t type,
                                                const std::vector<std::string>& directories)
{
    CResPackageRecord* record = FindPackage(name);
    if (!record) return 1;
    record->resourcePaths[type] = directories;
    return 0;
}

int32_t CResourceManager::LockPackage(const std::string& name)
{
    CResPackageRecord* record = FindPackage(name);
    if (!record) return 1;
    record->ucLocked = 1;
    return 0;
}

int32_t CResourceManager::UnlockPackage(const std::string& name)
{
    CResPackageRecord* record = FindPackage(name);
    if (!record) return 1;
    record->ucLocked = 0;
    return 0;
}

int32_t CResourceManager::GetPackageStore(const std::string& name, CPackage*& package) const
{
    CResPackageRecord* record = FindPackage(name);
    package = record ? record->pPackage : nullptr;
    return record ? 0 : 1;
}

CResPackageRecord* CResourceManager::FindPackage(const std::string& name) const
{
    auto found = m_packagesByName.find(NormalizedKey(name));
    return found == m_packagesByName.end() ? nullptr : found->second;
}

namespace {
// Walks the lookup order of an item of a type: the packages by priority, in
// each the type's directories, then the bare name; stops at the first
// candidate that take accepts and answers whether one did.
template <class Take>
bool SearchPackages(const std::vector<CResPackageRecord*>& packages, const std::string& itemName, uint16_t type,
                    uint8_t trace, Take&& take)
{
    if (trace == 1) LogString("    Beginning package iteration...", kLogInfo);
    for (CResPackageRecord* record : packages) {
        if (trace == 1)
            LogInfo("        Processing package \"%s\" (Priority = %d)", host::CShownText(record->name).c_str(),
                static_cast<int>(record->ulPriority));
        auto paths = record->resourcePaths.find(type);
        if (paths != record->resourcePaths.end()) {
            if (trace == 1) LogString("            Processing resource paths...", kLogInfo);
            for (const std::string& directory : paths->second) {
                const std::string candidate = directory + itemName;
                if (trace == 1)
                    LogInfo("            Searching for (%s)::\"%s\"...", record->name.c_str(),
                        host::CShownText(candidate).c_str());
                if (take(*record, candidate)) {
                    if (trace == 1) LogString("            Item found.", kLogInfo);
                    return true;
                }
            }
        }
        if (trace == 1)
            LogInfo("            Searching for default ID (%s)::\"%s\"...", record->name.c_str(),
                host::CShownText(itemName).c_str());
        if (take(*record, itemName)) {
            if (trace == 1) LogString("            Item found.", kLogInfo);
            return true;
        }
    }
    return false;
}
} // namespace

int32_t CResourceManager::FindInPackages(const std::string& itemName, uint16_t type, CStorage*& item,
                                         CPackage*& package, uint8_t trace)
{
    item = nullptr;
    package = nullptr;
    const bool found = SearchPackages(m_packageList, itemName, type, trace,
                                      [&](CResPackageRecord& record, const std::string& candidate) {
                                          CStorage* opened = nullptr;
                                          if (record.pPackage->OpenItem(candidate, opened) != 0 || !opened)
                                              return false;
                                          item = opened;
                                          package = record.pPackage;
                                          return true;
                                      });
    return found ? 0 : 1;
}

int32_t CResourceManager::FindItemInfo(const std::string& itemName, uint16_t type, CPackageItemInfo& info,
                                       CResPackageRecord*& record)
{
    record = nullptr;
    const bool found = SearchPackages(m_packageList, itemName, type, 0,
                                      [&](CResPackageRecord& candidateRecord, const std::string& candidate) {
                                          if (candidateRecord.pPackage->GetItemInfo(candidate, info) != 0)
                                              return false;
                                          record = &candidateRecord;
                                          return true;
                                      });
    return found ? 0 : 1;
}

int32_t CResourceManager::OpenResourceItem(const std::string& name, CStorage*& item, CPackage*& package)
{
    item = nullptr;
    package = nullptr;
    std::string key = NormalizedKey(name);
    const std::string extension = NormalizedKey(GetPathExtension(key));
    if (const CValueList* alternates = FindExtensionAlternates(extension)) {
        for (uint32_t i = 0; i < alternates->GetCount(); ++i) {
            CResGeneratorRecord* generator = FindGeneratorByExtension(alternates->GetAt(i).ToString());
            if (!generator) continue;
            key = GetPathFileTitle(key) + "." + generator->extension;
            if (FindInPackages(key, generator->pGenerator->GetResTypeID(), item, package, 0) == 0) return 0;
        }
        return 1;
    }
    CResGeneratorRecord* generator = FindGeneratorByExtension(extension);
    if (!generator) return 1;
    return FindInPackages(key, generator->pGenerator->GetResTypeID(), item, package, 0);
}
