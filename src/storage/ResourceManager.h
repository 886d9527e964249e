#pragma once
// CResourceManager is the one object through which the program finds,
// loads, shares, caches and releases resources. A name's extension chooses
// the generator (with extension alternates such as "tex;tga" for "tga"); the
// loaded packages are searched by descending priority, each package's
// resource paths for the type before the bare name; a missing resource is
// replaced by its generator's default or "default." and the extension.
// Users hold counted references and give them back with ReleaseResource;
// callers never delete a resource. After its last release a purgeable
// resource rests in a cache bounded by bytes and by 700 entries, the least
// recently released going first. The manager owns its generators, its
// packages and every resource in its tables.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/EventSource.h"
#include "core/NodePool.h"
#include "core/TwoTierStringHash.h"
#include "core/ValueList.h"
#include "core/ZOVObject.h"
#include "storage/NameWords.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CPackage;
class CStorage;
struct CPackageItemInfo;

// Sent to the manager's sinks while its events flag is 1.
struct CResourceEvent {
    enum : uint8_t {
        kReloaded = 1,      // reloaded in place from a package; name: the name reloaded under
        kLoaded = 2,        // entered the live table by a load or from the cache; name: the lookup name
        kReleased = 3,      // a reference released, others remain
        kLastReleased = 4,  // the last reference released (before caching or destruction)
        kCreated = 5,       // made by CResourceManager::CreateResource
        kAdded = 6,         // entered the live table through AddResource
        kAddedTwice = 7,    // AddResource met a live resource of the same name
    };
    CResource* pResource = nullptr;
    std::string name;
    uint8_t ucKind = 0;
};

using CResourceEventSink = CEventSink<CResourceEvent>;
using CResourceEventSource = CEventSource<CEventSink<CResourceEvent>, CResourceEvent>;

// A loaded generator; owned by the manager.
struct CResGeneratorRecord {
    CResourceGenerator* pGenerator = nullptr;  // owned: destroyed through the class manager
    std::string extension;                     // normalised
    uint8_t ucOwned = 1;
};

// A loaded package; owned by the manager.
struct CResPackageRecord {
    std::string name;         // normalised; unique among loaded packages
    std::string fileName;     // trimmed and lower-cased, backslashes kept
    std::string description;  // as written in "Package.info"
    CPackage* pPackage = nullptr;  // open, owned
    // Directories searched before the bare name, by resource type number.
    std::map<uint16_t, std::vector<std::string>> resourcePaths;
    uint32_t ulPriority = 50;
    uint8_t ucLocked = 0;
    uint64_t ullSequence = 0;  // order of loading, which breaks ties of priority
};

class CResourceManager : public CZOVObject, public CResourceEventSource {
public:
    static constexpr uint32_t kClassID = 0x0F004E20;
    static constexpr uint32_t kDefaultCacheLimit = 0x200000;
    static constexpr uint32_t kCachePoolSize = 700;
    // Room for one node of the cache table or the LRU list.
    static constexpr size_t kCacheNodeBytes = 48;
    static constexpr uint32_t kPlatformID = 5;
    static constexpr uint8_t kAllPlatforms = 9;
    static constexpr uint8_t kAllCategories = 255;

    using PFNTableHook = void (*)();

    // With registerFlag 1, Configure registers the manager as "ResMgr" and
    // destruction removes that name.
    explicit CResourceManager(uint8_t registerFlag = 1);
    ~CResourceManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    // Destroys every resource, generator and package.
    void Cleanup() override;

    // Life: 0, or 1 when there is no configuration object ("Config").
    int32_t Configure();
    // Flushes the whole cache, pinned resources included, and deactivates.
    int32_t Shutdown();

    // Generators.
    int32_t LoadAllGenerators();
    int32_t LoadGenerator(uint32_t classID, const char* alternates);
    int32_t AddExtensionAlternates(uint8_t platform, const std::string& extension, const std::string& alternates);
    CResGeneratorRecord* FindGeneratorByType(uint16_t type) const;
    CResGeneratorRecord* FindGeneratorByExtension(const std::string& extension) const;
    int32_t SetDefaultResourceByExtension(const std::string& name, const std::string& extension);
    int32_t SetDefaultResourceByType(const std::string& name, uint16_t type);
    int32_t GetDefaultResourceByExtension(const std::string& extension, std::string& name) const;
    int32_t GetDefaultResourceByType(uint16_t type, std::string& name) const;

    // Packages; names are normalised before lookup.
    int32_t LoadPackage(const std::string& fileName, std::string& name, uint8_t locked);
    int32_t UnloadPackage(const std::string& name);
    int32_t SetPackagePriority(const std::string& name, uint32_t priority);
    int32_t SetPackageResPath(const std::string& name, const std::string& extension,
                              const std::vector<std::string>& directories);
    int32_t SetPackageResPathById(const std::string& name, uint16_t type, const std::vector<std::string>& directories);
    int32_t LockPackage(const std::string& name);
    int32_t UnlockPackage(const std::string& name);
    int32_t GetPackageStore(const std::string& name, CPackage*& package) const;
    CResPackageRecord* FindPackage(const std::string& name) const;
    // 0 with an open item (give it back to the package with CloseItem), else 1.
    int32_t FindInPackages(const std::string& itemName, uint16_t type, CStorage*& item, CPackage*& package,
                           uint8_t trace);
    // The item of that name and type that the package listings show first
    // in lookup order, also one too short to open (a lookup skips those):
    // 0 with its place and its package's record, else 1.
    int32_t FindItemInfo(const std::string& itemName, uint16_t type, CPackageItemInfo& info, CResPackageRecord*& record);
    // The item a lookup of the name would read, without creating anything.
    int32_t OpenResourceItem(const std::string& name, CStorage*& item, CPackage*& package);
    // The search order: descending priority, ties in loading order.
    const std::vector<CResPackageRecord*>& GetPackageList() const { return m_packageList; }
    const std::string& GetPackageListText() const { return m_packageListText; }
    // The packs of the configured list that the last Configure could not
    // load (each reported when it failed), in list order.
    const std::vector<std::string>& GetPacksNotLoaded() const { return m_packsNotLoaded; }

    // Lookup, loading, references and the cache.
    int32_t GetResource(const std::string& name, CResource*& out, CResCreateArgs* args, CPackage* package)
    {
        // A live resource asked for by its name exactly as stored is found
        // without normalising or hashing the name for the tables.
        if (CResource* exact = m_liveByName.Find(name)) {
            exact->AddRef();
            out = exact;
            return 0;
        }
        return FindOrLoad(name, out, args, package);
    }
    int32_t LoadResourceInPlace(const std::string& name, CResource* resource, CResCreateArgs* args,
                                CPackage* package);
    int32_t ReleaseResource(CResource*& resource)
    {
        // A release that leaves references and has nothing to report. (During
        // the clean-up the resource may be destroyed already: not touched here.)
        if (!m_ucCleaningUp && mucEvents != 1 && resource && resource->GetRefCount() > 1) {
            resource->DecRef();
            return 0;
        }
        return ReleaseCounted(resource);
    }
    int32_t CreateResource(uint16_t type, CResource*& out, CResCreateArgs* args);
    int32_t AddResource(CResource* resource);
    // Exactly that name (callers pass normalised names), live or cached.
    bool IsResourceLoaded(const std::string& name);
    int32_t UnpinResource(const std::string& name);
    int32_t FlushCache(uint8_t category, uint8_t includePinned);
    int32_t ReloadAllResources(uint8_t category);
    void SetLogLoads(uint8_t flag) { m_ucLogLoads = flag; }

    // Diagnostics, written to the log.
    void TraceResource(const std::string& name, uint16_t type);
    void DumpHeap();
    void DumpCache(uint8_t verbose);
    void DumpPackages();
    // Visits every live resource (the heap), in the live table's own order.
    // The visitor only looks: it must not load, add or release resources.
    void WalkResources(const std::function<void(const CResource&)>& visit) const;

    // Switches and hooks the owner sets directly.
    uint8_t mucCaching = 1;   // 0: released resources are destroyed, lookups skip the cache
    uint8_t mucEvents = 0;    // 1: resource events are sent
    PFNTableHook pfnBeforeCacheInsert = nullptr;
    PFNTableHook pfnAfterCacheInsert = nullptr;
    PFNTableHook pfnBeforeLiveInsert = nullptr;
    PFNTableHook pfnAfterLiveInsert = nullptr;

    // State, for diagnostics and tests.
    uint8_t GetActiveFlag() const { return m_ucActive; }
    uint8_t GetLogLoads() const { return m_ucLogLoads; }
    uint32_t GetLiveBytes() const { return m_ulLiveBytes; }
    uint32_t GetCacheBytes() const { return m_ulCacheBytes; }
    uint32_t GetCacheLimit() const { return m_ulCacheLimit; }
    void SetCacheLimit(uint32_t limit) { m_ulCacheLimit = limit; }
    uint32_t GetLiveCount() const { return m_ulLiveCount; }
    uint32_t GetCacheCount() const { return m_ulCacheCount; }
    // Resources on the LRU list, front (most recently released) first.
    using CLruList = std::list<CResource*, TNodePoolAllocator<CResource*>>;
    const CLruList& GetLRUList() const { return m_lru; }
    // Nodes of the cache's table and LRU list taken from the manager's pool.
    uint32_t GetCacheNodesInUse() const { return m_cacheNodes.GetInUse(); }
    // The alternates stored under an extension, or null.
    const CValueList* FindExtensionAlternates(const std::string& extension) const;

    // The program-wide pool of cache entries.
    struct SCachePoolInfo {
        uint32_t ulFree;       // entries on the free list
        uint32_t ulFreed;      // entries freed because the list was full
        uint32_t ulHighWater;  // the most entries the free list has held
    };
    static SCachePoolInfo GetCachePoolInfo();

private:
    // Live resources under their own names, compared exactly. A slot holds
    // the hash of the name and the resource, whose own name the lookup
    // compares: one slot is read, then the resource, which a lookup touches
    // anyway to count its reference. Probed in a line, doubled at three
    // quarters full.
    class CExactNameIndex {
    public:
        CResource* Find(std::string_view name) const
        {
            if (m_slots.empty()) return nullptr;
            const size_t hash = HashOf(name);
            for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
                const SSlot& entry = m_slots[slot];
                if (!entry.value) return nullptr;
                if (entry.hash == hash && SameNameWords(entry.value->GetNameText(), name)) return entry.value;
            }
        }
        // Under the resource's name, replacing another resource of that name.
        void Insert(CResource* value);
        // Erases the resource's entry under its name; answers whether it did.
        bool Erase(const CResource* value);
        // For a resource renamed while entered: its entry is sought by value.
        void EraseValue(const CResource* value);
        void Clear();

    private:
        struct SSlot {
            size_t hash = 0;
            CResource* value = nullptr;  // null: a free slot
        };
        // The hash each resource keeps of its name (GetNameWordHash).
        static size_t HashOf(std::string_view name) { return HashNameWords(name); }
        void EraseSlot(size_t slot);
        std::vector<SSlot> m_slots;
        size_t m_mask = 0;
        size_t m_count = 0;
    };

    // One resource at rest; pinned resources have no place on the LRU list.
    struct SCacheEntry {
        CResource* pResource = nullptr;
        CLruList::iterator lruPosition;
        bool bOnLRU = false;
    };
    struct SCachePool;
    static SCachePool& CachePool();

    // Packages.
    int32_t LoadPackFile(const std::string& fileName, const std::string& name, uint8_t locked,
                         CResPackageRecord*& out);
    int32_t RegisterPackage(CPackage* package, CResPackageRecord* record, const std::string& name,
                            const std::string& fileName);
    int32_t ReadPackageInfo(CStorage& item, CResPackageRecord& record);
    void UnloadRecord(CResPackageRecord* record, uint8_t overrideLock);
    void SortPackageList();

    // Lookup and loading.
    // GetResource for a name that is not found by the exact index.
    int32_t FindOrLoad(const std::string& name, CResource*& out, CResCreateArgs* args, CPackage* package);
    // key is normalised and hash holds its two hashes: one lookup normalises
    // and hashes a name once for both tables.
    CResource* FindLoaded(std::string_view key, SNameHash hash, CPackage* package);
    CResource* TakeFromCache(SNameHash hash, CPackage* package);
    int32_t AddToCache(CResource* resource, SNameHash hash);
    int32_t FindItem(const std::string& key, CResourceGenerator* generator, CPackage* package, CStorage*& item,
                     CPackage*& owner);
    int32_t LoadFromPackages(const std::string& key, CResourceGenerator* generator, CResource*& out,
                             CResCreateArgs* args, CPackage* package);
    int32_t LoadDefault(const std::string& requested, CResourceGenerator* generator, CResource*& out);
    int32_t ReloadFromPackages(const std::string& key, CResourceGenerator* generator, CResource* resource,
                               CResCreateArgs* args, CPackage* package);
    int32_t ReloadDefault(const std::string& requested, CResourceGenerator* generator, CResource* resource);
    // Enters a resource in the live table (hooks, bytes); false on a clash.
    bool EnterLive(CResource* resource);
    // hashOfName: hash is that of the resource's own name (not only of a
    // key that clashes with it in both hashes).
    bool EnterLive(CResource* resource, SNameHash hash, bool hashOfName);
    // Takes the live table's entry for the hashes out, and the exact index's
    // entry of the resource it held.
    void RemoveLive(SNameHash hash);
    void ClearLive();
    // The live table's entry for the resource's name is this resource.
    bool IsLiveEntry(CResource* resource);
    bool IsLiveEntry(CResource* resource, SNameHash hash);
    // Takes the entry out of the cache table, the LRU list and the bytes;
    // the entry goes back to the pool. hash: that of the resource's name.
    void DropCacheEntry(SCacheEntry* entry);
    void DropCacheEntry(SCacheEntry* entry, SNameHash hash);
    void Destroy(CResource* resource);
    // Lowers the live bytes by the resource's size (never below 0).
    void SubtractLiveBytes(uint32_t size);
    // ReleaseResource for every case but a plain release of one of several
    // references.
    int32_t ReleaseCounted(CResource*& resource);
    // The name is copied only when events go out.
    void Send(CResource* resource, std::string_view name, uint8_t kind);
    // Trace searches: FindInPackages with trace on, giving the item back.
    bool TraceSearch(const std::string& name, uint16_t type);

    uint8_t m_ucRegister;
    uint8_t m_ucActive = 1;
    uint8_t m_ucLogLoads = 0;
    uint8_t m_ucRegistered = 0;
    uint8_t m_ucCleaningUp = 0;

    std::unordered_map<std::string, CResPackageRecord*> m_packagesByName;
    std::vector<CResPackageRecord*> m_packageList;
    std::string m_packageListText;
    std::vector<std::string> m_packsNotLoaded;
    uint64_t m_ullNextSequence = 0;

    std::vector<std::unique_ptr<CResGeneratorRecord>> m_generators;
    std::unordered_map<uint16_t, CResGeneratorRecord*> m_generatorsByType;
    std::unordered_map<std::string, CResGeneratorRecord*> m_generatorsByExtension;
    std::unordered_map<std::string, std::unique_ptr<CValueList>> m_alternates;

    TTwoTierStringHash<CResource*> m_live;
    // The live table's answers for names exactly as stored (normalised): a
    // name found here gets from m_live the resource it maps to, so a lookup
    // by a stored name needs neither normalising nor the two name hashes.
    // Entries are made only where that holds and go with their m_live
    // entry; every other name takes the full path.
    CExactNameIndex m_liveByName;
    uint32_t m_ulLiveBytes = 0;
    uint32_t m_ulLiveCount = 0;
    // Made with the manager: caching a resource takes its table and list
    // nodes from here, as it takes its entry from the entry pool.
    CNodePool m_cacheNodes;
    TTwoTierStringHash<SCacheEntry*, TNodePoolAllocator<SCacheEntry*>> m_cache;
    CLruList m_lru;
    uint32_t m_ulCacheBytes = 0;
    uint32_t m_ulCacheCount = 0;
    uint32_t m_ulCacheLimit = 0;
    // Resources destroyed by the clean-up, whose late releases (from the
    // destructors of resources that referred to them) are ignored.
    std::unordered_set<CResource*> m_destroyedInCleanup;
};
