#include "core/PropertySet.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <typeinfo>
#include <vector>

#include "core/Utilities.h"

namespace {
constexpr uint32_t kTempValueCount = 20;
constexpr size_t kFirstChunkNodes = 8;

// The nodes of one set's map, carved from chunks the set owns: a set of a
// dozen properties costs two allocations for its nodes rather than one
// each, and dropping the set frees the chunks at once. A node given back is
// taken again before the chunks grow. Every node of a map has one size,
// fixed by the first one taken.
class CNodeChunks {
public:
    CNodeChunks() = default;
    CNodeChunks(const CNodeChunks&) = delete;
    CNodeChunks& operator=(const CNodeChunks&) = delete;
    ~CNodeChunks()
    {
        while (m_chunks) {
            SChunk* next = m_chunks->next;
            ::operator delete(m_chunks);
            m_chunks = next;
        }
    }

    // Whether nodes of this many bytes come from the chunks.
    bool Holds(size_t size)
    {
        if (m_nodeSize == 0) m_nodeSize = RoundUp(size);
        return RoundUp(size) == m_nodeSize;
    }

    void* Take()
    {
        if (m_free) {
            SFreeNode* node = m_free;
            m_free = node->next;
            return node;
        }
        if (m_next == m_end) Grow();
        void* node = m_next;
        m_next += m_nodeSize;
        return node;
    }

    void Give(void* node) { m_free = new (node) SFreeNode{m_free}; }

private:
    struct alignas(std::max_align_t) SChunk {
        SChunk* next;
    };
    struct SFreeNode {
        SFreeNode* next;
    };

    static size_t RoundUp(size_t size)
    {
        constexpr size_t align = alignof(std::max_align_t);
        return (std::max(size, sizeof(SFreeNode)) + align - 1) / align * align;
    }

    void Grow()
    {
        const size_t nodes = m_chunkNodes == 0 ? kFirstChunkNodes : m_chunkNodes * 2;
        auto* chunk = static_cast<SChunk*>(::operator new(sizeof(SChunk) + nodes * m_nodeSize));
        chunk->next = m_chunks;
        m_chunks = chunk;
        m_chunkNodes = nodes;
        m_next = reinterpret_cast<unsigned char*>(chunk + 1);
        m_end = m_next + nodes * m_nodeSize;
    }

    size_t m_nodeSize = 0;
    SChunk* m_chunks = nullptr;
    SFreeNode* m_free = nullptr;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
    size_t m_chunkNodes = 0;
};

// Single nodes from the chunks; bucket arrays from the heap.
template <typename T>
class TChunkAllocator {
public:
    using value_type = T;

    explicit TChunkAllocator(CNodeChunks* chunks) noexcept : m_chunks(chunks) {}
    template <typename U>
    TChunkAllocator(const TChunkAllocator<U>& other) noexcept : m_chunks(other.GetChunks())
    {
    }

    T* allocate(size_t n)
    {
        if (n == 1 && alignof(T) <= alignof(std::max_align_t) && m_chunks->Holds(sizeof(T)))
            return static_cast<T*>(m_chunks->Take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* pointer, size_t n) noexcept
    {
        if (n == 1 && alignof(T) <= alignof(std::max_align_t) && m_chunks->Holds(sizeof(T)))
            m_chunks->Give(pointer);
        else
            std::allocator<T>().deallocate(pointer, n);
    }

    CNodeChunks* GetChunks() const noexcept { return m_chunks; }
    template <typename U>
    bool operator==(const TChunkAllocator<U>& other) const noexcept
    {
        return m_chunks == other.GetChunks();
    }

private:
    CNodeChunks* m_chunks;
};

// The library's string hash, so the map's buckets and its order are those
// of a CPropertyMap. Being a type of its own (not noexcept, so each node
// keeps its hash) it makes the map hash its keys even while it is small,
// where with the library's own hasher a map of up to 20 keys compares the
// key with every one of them at each lookup.
struct SKeyHash {
    size_t operator()(const std::string& key) const { return std::hash<std::string>()(key); }
};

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

struct CPropertySet::SStore {
    using CMap = std::unordered_map<std::string, CValue, SKeyHash, std::equal_to<std::string>,
                                    TChunkAllocator<std::pair<const std::string, CValue>>>;

    SStore() { map.max_load_factor(kHashMaxLoadFactor); }

    CNodeChunks chunks;  // declared first: the map gives its nodes back before the chunks go
    CMap map{CMap::allocator_type(&chunks)};
    // A node made ahead for the next new property (PrepareStore), and
    // whether the store was only prepared so far.
    CMap::node_type spare;
    bool prepared = false;
};

CPropertySet::CPropertySet() = default;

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

void PreparePropertyValueRing(size_t textRoom)
{
    for (CValue& slot : GetRing().slots) slot.GetStringObject().reserve(textRoom);
}

CPropertySet::SStore& CPropertySet::EnsureStore()
{
    if (!m_pProperties) m_pProperties = std::make_unique<SStore>();
    m_pProperties->prepared = false;
    return *m_pProperties;
}

bool CPropertySet::HasStore() const { return m_pProperties && !m_pProperties->prepared; }

CPropertySet::SStore& CPropertySet::StoreAhead()
{
    if (!m_pProperties) {
        m_pProperties = std::make_unique<SStore>();
        m_pProperties->prepared = true;
    }
    return *m_pProperties;
}

void CPropertySet::PrepareStore(size_t nameRoom, size_t textRoom)
{
    SStore& store = StoreAhead();
    if (!store.spare.empty()) return;
    // The node is made (and the map's buckets with it) as a first store
    // would make them, then taken out to wait; no name is stored as "".
    const std::string borrowed;
    if (store.map.contains(borrowed)) return;
    GrowHashTableIfFull(store.map);
    store.map.try_emplace(borrowed);
    store.spare = store.map.extract(borrowed);
    store.spare.key().reserve(nameRoom);
    store.spare.mapped().GetStringObject().reserve(textRoom);
}

CValue* CPropertySet::FindStored(const std::string& normalName)
{
    if (!m_pProperties) return nullptr;
    auto found = m_pProperties->map.find(normalName);
    return found == m_pProperties->map.end() ? nullptr : &found->second;
}

void CPropertySet::Store(const std::string& normalName, const CValue& value)
{
    SStore& store = EnsureStore();
    SStore::CMap& map = store.map;
    GrowHashTableIfFull(map);
    if (!store.spare.empty() && !map.contains(normalName)) {
        // The node made ahead takes the name and a copy of the value.
        store.spare.key() = normalName;
        store.spare.mapped() = value;
        map.insert(std::move(store.spare));
        return;
    }
    map.insert_or_assign(normalName, value);
}

int32_t CPropertySet::AddProperty(const std::string& name, const CValue& value)
{
    const std::string key = NormalizedKey(name);
    EnsureStore();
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
    return SetNormalProperty(NormalizedKey(name), value);
}

int32_t CPropertySet::SetNormalProperty(const std::string& key, const CValue& value)
{
    if (typeid(*this) == typeid(CPropertySet)) {
        // A set of this very class has no built-in property and hears no
        // change: one lookup finds the stored value or makes its place. The
        // map grows only when the name is new, as below.
        SStore::CMap& map = EnsureStore().map;
        if (HashTableIsFull(map) && !map.contains(key)) GrowHashTableIfFull(map);
        const auto [slot, added] = map.try_emplace(key, value);
        if (!added) {
            CValue& stored = slot->second;
            const uint8_t kind = stored.GetType();
            stored = value;
            if (value.GetType() == kValueString) stored.ConvertTo(kind);
        }
        return 0;
    }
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

CValue& CPropertySet::GetProperty(const std::string& name) { return GetNormalProperty(NormalizedKey(name)); }

CValue& CPropertySet::GetNormalProperty(const std::string& key)
{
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
        if (m_pProperties) m_pProperties->map.erase(key);
    }
    return 0;
}

void CPropertySet::GetAllPropertyNames(CPropertyNameSet& names)
{
    names.clear();
    if (m_pProperties)
        for (const auto& [key, value] : m_pProperties->map) names.insert(key);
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
        for (const auto& [key, value] : m_pProperties->map) properties.insert_or_assign(key, value);
    GetBuiltinProperties(properties);
}

int32_t CPropertySet::CopyProperties(const CPropertySet& source, uint8_t copyAll)
{
    if (!source.HasStore()) return 0;
    if (!copyAll && !HasStore()) return 0;
    OnCopyProperties(source, copyAll);
    // Work on a snapshot: the hooks SetProperty calls may change either map
    // (or both, when a set copies onto itself).
    const std::vector<std::pair<std::string, CValue>> snapshot(source.m_pProperties->map.begin(),
                                                               source.m_pProperties->map.end());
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

size_t CPropertySet::GetStoredCount() const { return m_pProperties ? m_pProperties->map.size() : 0; }

void CPropertySet::RemoveStoredKeepingRoom()
{
    // The map keeps its buckets; its nodes go back to the set's chunks.
    if (m_pProperties) m_pProperties->map.clear();
}

void CPropertySet::ReserveStored(size_t count)
{
    SStore::CMap& map = StoreAhead().map;
    if (map.size() >= count) return;
    // Placeholders stored the way Store stores, so the buckets grow as they
    // would, then taken out again: their nodes wait in the set's chunks.
    // Their names cannot be a property's: a normalised name has no byte 1.
    const size_t first = map.size();
    std::string name;
    for (size_t i = first; i < count; ++i) {
        name.assign(1, '\x01');
        name.append(std::to_string(i));
        GrowHashTableIfFull(map);
        map.try_emplace(name);
    }
    for (size_t i = first; i < count; ++i) {
        name.assign(1, '\x01');
        name.append(std::to_string(i));
        map.erase(name);
    }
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
