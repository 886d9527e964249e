// The resource manager's lookup, loading, reference counts and cache.
#include <algorithm>
#include <new>
#include <utility>

#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "platform/host/ShownText.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"

// The program's cache entries: all of them are made when the pool is made
// (during the start-up), so that caching never allocates while the game runs.
struct CResourceManager::SCachePool {
    const char* pszItemName = "CResourceManager::CacheItem";
    const char* pszOwnerName = "CResourceManager";
    std::vector<SCacheEntry*> freeList;
    uint32_t ulFreed = 0;
    uint32_t ulHighWater = 0;

    SCachePool()
    {
        freeList.reserve(kCachePoolSize);
        for (uint32_t i = 0; i < kCachePoolSize; ++i) freeList.push_back(new SCacheEntry);
        ulHighWater = static_cast<uint32_t>(freeList.size());
    }
    ~SCachePool()
    {
        for (SCacheEntry* entry : freeList) delete entry;
    }
    SCachePool(const SCachePool&) = delete;
    SCachePool& operator=(const SCachePool&) = delete;

    // Null when the free list is empty.
    SCacheEntry* Take()
    {
        if (freeList.empty()) return nullptr;
        SCacheEntry* entry = freeList.back();
        freeList.pop_back();
        return entry;
    }
    void Give(SCacheEntry* entry)
    {
        *entry = SCacheEntry();
        if (freeList.size() < kCachePoolSize) {
            freeList.push_back(entry);
            ulHighWater = std::max(ulHighWater, static_cast<uint32_t>(freeList.size()));
        } else {
            delete entry;
            ++ulFreed;
        }
    }
};

CResourceManager::SCachePool& CResourceManager::CachePool()
{
    static SCachePool pool;
    return pool;
}

CResourceManager::SCachePoolInfo CResourceManager::GetCachePoolInfo()
{
    const SCachePool& pool = CachePool();
    return {static_cast<uint32_t>(pool.freeList.size()), pool.ulFreed, pool.ulHighWater};
}

namespace {

uint8_t CategoryOf(const CResource* resource) { return static_cast<uint8_t>(resource->GetResTypeID() >> 8); }

// The order in which a name is resolved, shared by a lookup and an in-place
// load. With alternates for the key's extension, each alternative that has a
// generator is tried in order under the key's file title and that
// generator's extension (the directory is dropped, and each key is built
// from the one before); without, the extension's own generator with the key
// as it is. fromPackages (key, generator record, alternate) is tried for
// every attempt first, then fromDefault (generator record) for each; the
// first 0 ends the search. The result is that of the last attempt, 1 when no
// generator could be tried.
template <class FromPackages, class FromDefault>
int32_t ResolveByExtension(const CResourceManager& manager, std::string key, FromPackages fromPackages,
                           FromDefault fromDefault)
{
    const std::string extension = NormalizedKey(GetPathExtension(key));
    // Taken before anything is loaded: loading may change the manager's tables.
    std::vector<std::pair<std::string, CResGeneratorRecord*>> attempts;
    const CValueList* alternates = manager.FindExtensionAlternates(extension);
    if (alternates) {
        for (uint32_t i = 0; i < alternates->GetCount(); ++i) {
            CResGeneratorRecord* record = manager.FindGeneratorByExtension(alternates->GetAt(i).ToString());
            if (!record) continue;
            key = GetPathFileTitle(key) + "." + record->extension;
            attempts.emplace_back(key, record);
        }
    } else if (CResGeneratorRecord* record = manager.FindGeneratorByExtension(extension)) {
        attempts.emplace_back(key, record);
    }

    int32_t result = 1;
    for (auto& [attemptKey, record] : attempts) {
        result = fromPackages(attemptKey, *record, alternates != nullptr);
        if (result == 0) return 0;
    }
    for (auto& attempt : attempts) {
        result = fromDefault(*attempt.second);
        if (result == 0) return 0;
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

void CResourceManager::Send(CResource* resource, std::string_view name, uint8_t kind)
{
    if (mucEvents != 1) return;
    CResourceEvent event;
    event.pResource = resource;
    event.name.assign(name.data(), name.size());
    event.ucKind = kind;
    SendEvent(event);
}

void CResourceManager::Destroy(CResource* resource)
{
    if (!resource) return;
    if (m_ucCleaningUp) m_destroyedInCleanup.insert(resource);
    if (CResourceGenerator* generator = resource->GetGenerator())
        generator->DestroyResource(this, resource);
    else
        delete resource;
}

void CResourceManager::SubtractLiveBytes(uint32_t size) { m_ulLiveBytes -= std::min(m_ulLiveBytes, size); }

// A resource's name is kept normalised (CResource::SetName).
bool CResourceManager::EnterLive(CResource* resource)
{
    return EnterLive(resource, resource->GetNameHash(), true);
}

bool CResourceManager::EnterLive(CResource* resource, SNameHash hash, bool hashOfName)
{
    if (pfnBeforeLiveInsert) pfnBeforeLiveInsert();
    const bool inserted = m_live.InsertHashed(resource->GetNameText(), hash.primary, hash.secondary, resource);
    if (pfnAfterLiveInsert) pfnAfterLiveInsert();
    if (!inserted) return false;
    // An insert that succeeds changes no other name's answer (a clash in
    // both hashes is refused), so the exact index stays true.
    if (hashOfName) m_liveByName.Insert(resource);
    m_ulLiveBytes += resource->GetSize();
    ++m_ulLiveCount;
    return true;
}

void CResourceManager::RemoveLive(SNameHash hash)
{
    CResource** found = m_live.FindHashed(hash.primary, hash.secondary);
    CResource* removed = found ? *found : nullptr;
    m_live.RemoveHashed(hash.primary, hash.secondary);
    if (!removed) return;
    // The exact index holds the resource under the name it entered by,
    // which is its name unless someone renamed it while live.
    if (!m_liveByName.Erase(removed)) m_liveByName.EraseValue(removed);
}

void CResourceManager::ClearLive()
{
    m_live.Clear();
    m_liveByName.Clear();
}

void CResourceManager::CExactNameIndex::Insert(CResource* value)
{
    if ((m_count + 1) * 4 > m_slots.size() * 3) {
        std::vector<SSlot> old(std::max<size_t>(m_slots.size() * 2, 64));
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const SSlot& entry : old) {
            if (!entry.value) continue;
            size_t slot = entry.hash & m_mask;
            while (m_slots[slot].value) slot = (slot + 1) & m_mask;
            m_slots[slot] = entry;
        }
    }
    const std::string_view name = value->GetNameText();
    const size_t hash = value->GetNameWordHash();
    size_t slot = hash & m_mask;
    for (; m_slots[slot].value; slot = (slot + 1) & m_mask) {
        if (m_slots[slot].hash == hash && SameNameWords(m_slots[slot].value->GetNameText(), name)) {
            m_slots[slot].value = value;
            return;
        }
    }
    m_slots[slot] = {hash, value};
    ++m_count;
}

bool CResourceManager::CExactNameIndex::Erase(const CResource* value)
{
    if (m_slots.empty()) return false;
    const size_t hash = value->GetNameWordHash();
    for (size_t slot = hash & m_mask; m_slots[slot].value; slot = (slot + 1) & m_mask) {
        if (m_slots[slot].value == value) {
            EraseSlot(slot);
            return true;
        }
    }
    return false;
}

void CResourceManager::CExactNameIndex::EraseValue(const CResource* value)
{
    for (size_t slot = 0; slot < m_slots.size();) {
        if (m_slots[slot].value == value)
            EraseSlot(slot);  // a later entry may have moved into this slot
        else
            ++slot;
    }
}

void CResourceManager::CExactNameIndex::Clear()
{
    m_slots.clear();
    m_mask = 0;
    m_count = 0;
}

// Later members of the probe line move back into the hole, so that no
// search stops early.
void CResourceManager::CExactNameIndex::EraseSlot(size_t slot)
{
    size_t hole = slot;
    for (size_t next = (hole + 1) & m_mask; m_slots[next].value; next = (next + 1) & m_mask) {
        const size_t home = m_slots[next].hash & m_mask;
        const bool homeInRange = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRange) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = SSlot();
    --m_count;
}

bool CResourceManager::IsLiveEntry(CResource* resource)
{
    return IsLiveEntry(resource, resource->GetNameHash());
}

bool CResourceManager::IsLiveEntry(CResource* resource, SNameHash hash)
{
    CResource** found = m_live.FindHashed(hash.primary, hash.secondary);
    return found && *found == resource;
}

void CResourceManager::DropCacheEntry(SCacheEntry* entry)
{
    DropCacheEntry(entry, entry->pResource->GetNameHash());
}

void CResourceManager::DropCacheEntry(SCacheEntry* entry, SNameHash hash)
{
    CResource* resource = entry->pResource;
    m_cache.RemoveHashed(hash.primary, hash.secondary);
    if (entry->bOnLRU) m_lru.erase(entry->lruPosition);
    m_ulCacheBytes -= std::min(m_ulCacheBytes, resource->GetSize());
    if (m_ulCacheCount) --m_ulCacheCount;
    CachePool().Give(entry);
}

// ---------------------------------------------------------------------------
// Lookup and loading
// ---------------------------------------------------------------------------

int32_t CResourceManager::FindOrLoad(const std::string& name, CResource*& out, CResCreateArgs* args,
                                     CPackage* package)
{
    out = nullptr;
    // Normalised on the stack and hashed once for both tables; a string is
    // made only when the resource has to be loaded.
    const CNormalizedKey normal(name);
    if (CResource* resource = FindLoaded(normal.View(), {normal.Hash(), normal.SecondaryHash()}, package)) {
        out = resource;
        return 0;
    }
    return ResolveByExtension(
        *this, normal.ToString(),
        [&](const std::string& attemptKey, CResGeneratorRecord& record, bool alternate) -> int32_t {
            // The caller's own key was looked for above already.
            if (alternate) {
                if (CResource* resource = FindLoaded(attemptKey, HashName(attemptKey), package)) {
                    out = resource;
                    return 0;
                }
            }
            return LoadFromPackages(attemptKey, record.pGenerator, out, args, package);
        },
        [&](CResGeneratorRecord& record) { return LoadDefault(name, record.pGenerator, out); });
}

CResource* CResourceManager::FindLoaded(std::string_view key, SNameHash hash, CPackage* package)
{
    if (CResource** found = m_live.FindHashed(hash.primary, hash.secondary)) {
        (*found)->AddRef();
        return *found;
    }
    if (mucCaching != 1) return nullptr;
    CResource* resource = TakeFromCache(hash, package);
    if (!resource) return nullptr;
    resource->AddRef();
    resource->EnsureName();
    // The cached resource's name is the key it was found by.
    EnterLive(resource, hash, key == resource->GetNameText());
    Send(resource, key, CResourceEvent::kLoaded);
    return resource;
}

CResource* CResourceManager::TakeFromCache(SNameHash hash, CPackage* package)
{
    SCacheEntry** found = m_cache.FindHashed(hash.primary, hash.secondary);
    if (!found || !*found) return nullptr;
    CResource* resource = (*found)->pResource;
    DropCacheEntry(*found, hash);
    resource->LoadDependencies(package);
    return resource;
}

int32_t CResourceManager::FindItem(const std::string& key, CResourceGenerator* generator, CPackage* package,
                                   CStorage*& item, CPackage*& owner)
{
    item = nullptr;
    owner = nullptr;
    if (package) {
        const int32_t result = package->OpenItem(key, item);
        if (result != 0 || !item) {
            item = nullptr;
            return result != 0 ? result : 1;
        }
        owner = package;
        return 0;
    }
    return FindInPackages(key, generator->GetResTypeID(), item, owner, 0);
}

int32_t CResourceManager::LoadFromPackages(const std::string& key, CResourceGenerator* generator, CResource*& out,
                                           CResCreateArgs* args, CPackage* package)
{
    CStorage* item = nullptr;
    CPackage* owner = nullptr;
    int32_t result = FindItem(key, generator, package, item, owner);
    if (result != 0) return result;

    // The resource is told the package its item came from, where it looks
    // for its own dependencies first.
    CResource* resource = nullptr;
    result = generator->LoadResource(this, resource, key, *item, args, owner, 1);
    owner->CloseItem(item);
    if (result != 0) return result;

    if (m_ucLogLoads == 1) LogInfo("ResMgr: ResLoad - New Res = \"%s\"", host::CShownText(key).c_str());
    resource->AddRef();
    resource->EnsureName();
    EnterLive(resource);
    Send(resource, key, CResourceEvent::kLoaded);
    out = resource;
    return 0;
}

int32_t CResourceManager::LoadDefault(const std::string& requested, CResourceGenerator* generator, CResource*& out)
{
    std::string defaultName = NormalizedKey(generator->GetDefaultResourceName());
    int32_t result = 1;
    if (!defaultName.empty()) {
        if (CResource* resource = FindLoaded(defaultName, HashName(defaultName), nullptr)) {
            out = resource;
            return 0;
        }
        result = LoadFromPackages(defaultName, generator, out, nullptr, nullptr);
    }
    if (result != 0) {
        defaultName = NormalizedKey(std::string("default.") + generator->GetExtension());
        if (CResource* resource = FindLoaded(defaultName, HashName(defaultName), nullptr)) {
            out = resource;
            return 0;
        }
        result = LoadFromPackages(defaultName, generator, out, nullptr, nullptr);
        if (result != 0) return result;
    }
    Log(kLogWarning, "Could not find resource \"%s\". Using default \"%s\" instead.",
        host::CShownText(requested).c_str(), host::CShownText(defaultName).c_str());
    return 0;
}

int32_t CResourceManager::LoadResourceInPlace(const std::string& name, CResource* resource, CResCreateArgs* args,
                                              CPackage* package)
{
    if (!resource) return 1;
    return ResolveByExtension(
        *this, NormalizedKey(name),
        [&](const std::string& attemptKey, CResGeneratorRecord& record, bool) {
            return ReloadFromPackages(attemptKey, record.pGenerator, resource, args, package);
        },
        [&](CResGeneratorRecord& record) { return ReloadDefault(name, record.pGenerator, resource); });
}

int32_t CResourceManager::ReloadFromPackages(const std::string& key, CResourceGenerator* generator,
                                             CResource* resource, CResCreateArgs* args, CPackage* package)
{
    CStorage* item = nullptr;
    CPackage* owner = nullptr;
    if (FindItem(key, generator, package, item, owner) != 0) return 1;

    // The tables hash the name: a resource they know keeps it, whatever
    // name its data came from (a default, an alternate extension).
    const bool live = resource->HasName() && IsLiveEntry(resource);
    const std::string oldName = resource->GetNameText();
    // A generator of another kind refuses the resource; it must not lose
    // its data to that attempt.
    if (resource->GetGenerator() == generator) resource->Unload();
    const int32_t result = generator->ReloadResource(this, resource, key, *item, args, owner, 1);
    if (live && resource->GetNameText() != oldName) resource->SetName(oldName);

    if (m_ucLogLoads == 1) LogInfo("ResMgr: ResLoad - In-place Res = \"%s\"", host::CShownText(key).c_str());
    owner->CloseItem(item);
    Send(resource, key, CResourceEvent::kReloaded);
    return result;
}

int32_t CResourceManager::ReloadDefault(const std::string& requested, CResourceGenerator* generator,
                                        CResource* resource)
{
    std::string defaultName = NormalizedKey(generator->GetDefaultResourceName());
    int32_t result = 1;
    if (!defaultName.empty()) result = ReloadFromPackages(defaultName, generator, resource, nullptr, nullptr);
    if (result != 0) {
        defaultName = NormalizedKey(std::string("default.") + generator->GetExtension());
        result = ReloadFromPackages(defaultName, generator, resource, nullptr, nullptr);
        if (result != 0) return result;
    }
    Log(kLogWarning, "Could not find resource \"%s\". Using default \"%s\" instead.",
        host::CShownText(requested).c_str(), host::CShownText(defaultName).c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// References and the cache
// ---------------------------------------------------------------------------

int32_t CResourceManager::ReleaseCounted(CResource*& resource)
{
    if (!resource) return 0;
    if (m_ucCleaningUp && m_destroyedInCleanup.count(resource)) {
        // Already destroyed by the clean-up; a late release of a dependency.
        resource = nullptr;
        return 0;
    }
    CResource* released = resource;
    if (released->DecRef() > 0) {
        Send(released, {}, CResourceEvent::kReleased);
        return 0;
    }

    released->EnsureName();
    const SNameHash hash = released->GetNameHash();
    int32_t result = 1;
    // Only this resource's own entry goes: a resource added under a name
    // that was live already never entered the table.
    if (IsLiveEntry(released, hash)) {
        RemoveLive(hash);
        SubtractLiveBytes(released->GetSize());
        if (m_ulLiveCount) --m_ulLiveCount;
        result = 0;
    }
    Send(released, {}, CResourceEvent::kLastReleased);

    bool keep = false;
    if (released->IsPurgeable() && mucCaching == 1 && m_ucActive == 1 && !released->GetNameText().empty() &&
        released->ReleaseDependencies()) {
        result = AddToCache(released, hash);
        keep = result == 0;
    }
    if (!keep) Destroy(released);
    resource = nullptr;
    return result;
}

int32_t CResourceManager::AddToCache(CResource* resource, SNameHash hash)
{
    const std::string& name = resource->GetNameText();
    // One resource per name at rest: a second would leave the first
    // unreachable in the table.
    if (m_cache.FindHashed(hash.primary, hash.secondary)) return 1;

    const uint32_t size = resource->GetSize();
    if (static_cast<uint64_t>(m_ulCacheBytes) + size > m_ulCacheLimit) {
        uint64_t excess = static_cast<uint64_t>(m_ulCacheBytes) + size - m_ulCacheLimit;
        while (excess != 0 && !m_lru.empty()) {
            CResource* victim = m_lru.back();
            SCacheEntry** found = m_cache.Find(victim->GetNameText());
            if (found && *found && (*found)->pResource == victim) {
                DropCacheEntry(*found);
            } else {
                m_lru.pop_back();
                m_ulCacheBytes -= std::min(m_ulCacheBytes, victim->GetSize());
            }
            excess -= std::min<uint64_t>(excess, victim->GetSize());
            Destroy(victim);
        }
        if (excess != 0) {
            Destroy(resource);
            return 0;
        }
    }

    SCacheEntry* entry = CachePool().Take();
    if (!entry) return 1;
    entry->pResource = resource;
    if (resource->IsPinned()) {
        entry->bOnLRU = false;
    } else {
        m_lru.push_front(resource);
        entry->lruPosition = m_lru.begin();
        entry->bOnLRU = true;
    }
    if (pfnBeforeCacheInsert) pfnBeforeCacheInsert();
    const bool inserted = m_cache.InsertHashed(name, hash.primary, hash.secondary, entry);
    if (pfnAfterCacheInsert) pfnAfterCacheInsert();
    if (!inserted) {
        if (entry->bOnLRU) m_lru.erase(entry->lruPosition);
        CachePool().Give(entry);
        return 1;
    }
    m_ulCacheBytes += size;
    ++m_ulCacheCount;
    return 0;
}

int32_t CResourceManager::FlushCache(uint8_t category, uint8_t includePinned)
{
    const uint8_t active = m_ucActive;
    m_ucActive = 0;

    std::vector<SCacheEntry*> drop;
    m_cache.Walk([&](SCacheEntry*& entry) {
        if (!entry) return;
        CResource* resource = entry->pResource;
        if (category != kAllCategories && CategoryOf(resource) != category) return;
        if (resource->IsPinned() && includePinned != 1) return;
        drop.push_back(entry);
    });

    for (SCacheEntry* entry : drop) {
        CResource* resource = entry->pResource;
        if (!m_cache.Remove(NormalizedKey(resource->GetNameText()))) LogString("F", kLogInfo);
        m_ulCacheBytes -= std::min(m_ulCacheBytes, resource->GetSize());
        if (m_ulCacheCount) --m_ulCacheCount;
        if (entry->bOnLRU) m_lru.erase(entry->lruPosition);
        CachePool().Give(entry);
        Destroy(resource);
    }

    m_ucActive = active;
    return 0;
}

int32_t CResourceManager::ReloadAllResources(uint8_t category)
{
    const uint8_t active = m_ucActive;
    m_ucActive = 0;

    std::vector<std::pair<CResource*, std::string>> resources;
    m_live.Walk([&](CResource*& resource) {
        if (resource && CategoryOf(resource) == category) resources.emplace_back(resource, resource->GetNameText());
    });
    // A reload may release other resources; only those still live are touched.
    auto stillLive = [this](const std::pair<CResource*, std::string>& entry) {
        CResource** found = m_live.Find(entry.second);
        return found && *found == entry.first;
    };
    for (auto& entry : resources)
        if (stillLive(entry)) entry.first->ReleaseDeviceData();
    for (auto& entry : resources) {
        if (!stillLive(entry)) continue;
        CResource* resource = entry.first;
        SubtractLiveBytes(resource->GetSize());
        LoadResourceInPlace(entry.second, resource, nullptr, nullptr);
        m_ulLiveBytes += resource->GetSize();
    }

    m_ucActive = active;
    return FlushCache(category, 0);
}

int32_t CResourceManager::UnpinResource(const std::string& name)
{
    SCacheEntry** found = m_cache.Find(NormalizedKey(name));
    if (!found || !*found) return 0;
    SCacheEntry* entry = *found;
    if (!entry->pResource->IsPinned()) return 0;
    if (entry->bOnLRU) m_lru.erase(entry->lruPosition);
    m_lru.push_front(entry->pResource);
    entry->lruPosition = m_lru.begin();
    entry->bOnLRU = true;
    entry->pResource->SetPinned(0);
    return 0;
}

int32_t CResourceManager::CreateResource(uint16_t type, CResource*& out, CResCreateArgs* args)
{
    out = nullptr;
    CResGeneratorRecord* record = FindGeneratorByType(type);
    if (!record) return 1;
    const int32_t result = record->pGenerator->CreateResource(this, out, std::string(), args);
    if (result != 0) {
        out = nullptr;
        return result;
    }
    Send(out, {}, CResourceEvent::kCreated);
    return 0;
}

int32_t CResourceManager::AddResource(CResource* resource)
{
    if (!resource) return 0;
    resource->EnsureName();
    const std::string name = resource->GetNameText();
    if (m_live.Find(name)) {
        resource->AddRef();
        Send(resource, {}, CResourceEvent::kAddedTwice);
        return 0;
    }
    if (mucCaching == 1) {
        // The resource at rest under this name is replaced by the one added:
        // it goes as an eviction would take it, so nothing is left without
        // an owner.
        SCacheEntry** found = m_cache.Find(name);
        if (found && *found) {
            CResource* cached = (*found)->pResource;
            DropCacheEntry(*found);
            if (cached != resource) Destroy(cached);
        }
    }
    resource->AddRef();
    EnterLive(resource);
    Send(resource, {}, CResourceEvent::kAdded);
    return 0;
}

bool CResourceManager::IsResourceLoaded(const std::string& name)
{
    if (CResource** live = m_live.Find(name))
        if (*live && (*live)->GetNameText() == name) return true;
    if (SCacheEntry** cached = m_cache.Find(name))
        if (*cached && (*cached)->pResource->GetNameText() == name) return true;
    return false;
}
