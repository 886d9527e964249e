#pragma once
// A string-keyed map that never stores its keys: tier 1 maps a key's
// HashString to {value, secondary hash}; keys whose primary hashes clash move
// to tier 2, keyed by the secondary hash alone. Keys are normalised (trimmed,
// lower-cased) first, and two keys whose hashes both agree are one key: the
// second is refused with a warning and lookups of either find the first.
// A key whose secondary hash equals the moved marker lives in tier 2 from the
// start. The table owns nothing its values point to. Callers that look one
// name up more than once normalise it once (CNormalizedKey), hash it once
// (HashString) and use the *Normalized calls. Tier 1 is one flat array probed
// in a line from the hash's slot, so a lookup reads one place in memory; it
// doubles when half full.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "platform/host/ShownText.h"

// Allocator: for tier 1's array and tier 2's nodes (rebound), e.g. a
// TNodePoolAllocator so that inserts take prepared nodes.
template <typename T, typename Allocator = std::allocator<T>>
class TTwoTierStringHash {
    // A slot whose primary hash is kFreeSlot is free: HashString values lie
    // below 2^28, so no key has it, and a slot of a pointer table takes 16 bytes.
    static constexpr uint32_t kFreeSlot = 0xFFFFFFFFu;
    struct Entry {
        uint32_t primary = kFreeSlot;
        uint32_t ulSecondary = 0;
        T value{};
        bool Used() const { return primary != kFreeSlot; }
    };
    using Tier1Allocator = typename std::allocator_traits<Allocator>::template rebind_alloc<Entry>;
    using Tier2Allocator = typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<const uint32_t, T>>;

public:
    // Secondary hash of a tier-1 entry whose value (and its clashing
    // partners') now live in tier 2.
    static constexpr uint32_t kMovedMarker = 0xFFFFFFFFu;

    // name (may be null) is shown in the clash messages, "< Unknown >" without.
    TTwoTierStringHash(uint32_t tier1Buckets, uint32_t tier2Buckets, const char* name = nullptr,
                       const Allocator& allocator = Allocator())
        : m_tier1(std::bit_ceil(std::max<size_t>(tier1Buckets, 16)), Entry{}, Tier1Allocator(allocator)),
          m_tier1Shift(64 - static_cast<uint32_t>(std::countr_zero(m_tier1.size()))),
          m_tier2(tier2Buckets, std::hash<uint32_t>(), std::equal_to<uint32_t>(), Tier2Allocator(allocator)),
          m_hasName(name != nullptr),
          m_name(name ? name : "")
    {
    }

    // Answers true when the value was stored; a clash that keeps it out is
    // logged (error level when an older entry cannot move to tier 2, warning
    // level when the key's own secondary hash is taken).
    bool Insert(const std::string& key, const T& value)
    {
        const CNormalizedKey normal(key);
        return InsertHashed(normal.View(), normal.Hash(), normal.SecondaryHash(), value);
    }

    // The stored value, or null when the key is not there.
    T* Find(const std::string& key)
    {
        const CNormalizedKey normal(key);
        return FindHashed(normal.Hash(), normal.SecondaryHash());
    }
    const T* Find(const std::string& key) const { return const_cast<TTwoTierStringHash*>(this)->Find(key); }

    // Answers false when tier 1 has no entry for the key or holds another
    // key's. A key routed to tier 2 answers true whether or not tier 2 still
    // held it; its tier-1 marker stays so that its clashing partners remain
    // reachable.
    bool Remove(const std::string& key)
    {
        const CNormalizedKey normal(key);
        return RemoveHashed(normal.Hash(), normal.SecondaryHash());
    }

    // The same three for a key the caller has already normalised (trimmed and
    // lower-cased, as CNormalizedKey does) and hashed with HashString, so that
    // a name used for several lookups is normalised and hashed once:
    //     const CNormalizedKey word(text);   // normalised and hashed in one pass
    //     if (T* found = table.FindNormalized(word.View(), word.Hash())) ...
    // A key that is not normalised simply finds nothing stored under its
    // normal form.
    bool InsertNormalized(std::string_view normal, uint32_t primary, const T& value)
    {
        return InsertHashed(normal, primary, SecondaryHashString(normal), value);
    }
    // Insert with both hashes worked out already; the key is only shown in
    // the clash message.
    bool InsertHashed(std::string_view normal, uint32_t primary, uint32_t secondary, const T& value)
    {
        Entry* found = FindTier1(primary);
        if (!found) {
            if (secondary != kMovedMarker) {
                AddTier1(primary, secondary, value);
                return true;
            }
            // A secondary hash equal to the marker cannot stand in tier 1:
            // the key lives in tier 2 from the start, behind a marker.
            found = AddTier1(primary, kMovedMarker, T{});
        }
        Entry& entry = *found;
        if (entry.ulSecondary != kMovedMarker) {
            if (m_tier2.count(entry.ulSecondary) != 0) {
                Log(kLogError, "TTwoTierStringHash (%s): Duplicate Tier 2 hash (Hash = %lu)", GetDisplayName(),
                    static_cast<unsigned long>(entry.ulSecondary));
                return false;
            }
            m_tier2.emplace(entry.ulSecondary, entry.value);
            entry.value = T{};
            entry.ulSecondary = kMovedMarker;
            ++m_ulMovedCount;
        }
        if (m_tier2.count(secondary) != 0) {
            Log(kLogWarning, "TTwoTierStringHash (%s): Duplicate Tier 2 hash for string \"%s\" (Hash = %lu)",
                GetDisplayName(), host::CShownText(normal).c_str(), static_cast<unsigned long>(secondary));
            return false;
        }
        m_tier2.emplace(secondary, value);
        return true;
    }

    T* FindNormalized(std::string_view normal, uint32_t primary)
    {
        Entry* found = FindTier1(primary);
        return found ? Resolve(*found, SecondaryHashString(normal)) : nullptr;
    }
    // Find by both hashes of a key normalised and hashed already (HashString,
    // SecondaryHashString), for callers that look one key up in several tables.
    T* FindHashed(uint32_t primary, uint32_t secondary)
    {
        Entry* found = FindTier1(primary);
        return found ? Resolve(*found, secondary) : nullptr;
    }
    const T* FindNormalized(std::string_view normal, uint32_t primary) const
    {
        return const_cast<TTwoTierStringHash*>(this)->FindNormalized(normal, primary);
    }

    bool RemoveNormalized(std::string_view normal, uint32_t primary)
    {
        return RemoveHashed(primary, SecondaryHashString(normal));
    }
    bool RemoveHashed(uint32_t primary, uint32_t secondary)
    {
        Entry* found = FindTier1(primary);
        if (!found) return false;
        if (found->ulSecondary == kMovedMarker) {
            m_tier2.erase(secondary);
            return true;
        }
        if (found->ulSecondary != secondary) return false;
        EraseTier1(found);
        return true;
    }

    void Clear()
    {
        std::fill(m_tier1.begin(), m_tier1.end(), Entry{});
        m_tier1Count = 0;
        m_tier2.clear();
        m_ulMovedCount = 0;
    }

    // Visits every stored value: tier-1 entries that are not moved markers in
    // slot order, then tier 2. The visitor must not change the table;
    // collect first and change afterwards.
    template <typename Visitor>
    void Walk(Visitor&& visit)
    {
        for (Entry& entry : m_tier1)
            if (entry.Used() && entry.ulSecondary != kMovedMarker) visit(entry.value);
        for (auto& [secondary, value] : m_tier2) visit(value);
    }

    // How many tier-1 entries have been moved to tier 2 since the last Clear.
    uint32_t GetMovedCount() const { return m_ulMovedCount; }

private:
    size_t HomeOf(uint32_t primary) const
    {
        return static_cast<size_t>((uint64_t(primary) * UINT64_C(0x9E3779B97F4A7C15)) >> m_tier1Shift);
    }

    Entry* FindTier1(uint32_t primary)
    {
        const size_t mask = m_tier1.size() - 1;
        for (size_t slot = HomeOf(primary);; slot = (slot + 1) & mask) {
            Entry& entry = m_tier1[slot];
            // (A primary of kFreeSlot, which no HashString value is, finds nothing.)
            if (entry.primary == primary) return entry.Used() ? &entry : nullptr;
            if (!entry.Used()) return nullptr;
        }
    }

    // For a primary hash not in tier 1.
    Entry* AddTier1(uint32_t primary, uint32_t secondary, const T& value)
    {
        if ((m_tier1Count + 1) * 2 > m_tier1.size()) {
            std::vector<Entry, Tier1Allocator> old(m_tier1.size() * 2, Entry{}, m_tier1.get_allocator());
            old.swap(m_tier1);
            m_tier1Shift = 64 - static_cast<uint32_t>(std::countr_zero(m_tier1.size()));
            for (Entry& entry : old)
                if (entry.Used()) *FreeSlotFor(entry.primary) = std::move(entry);
        }
        Entry* slot = FreeSlotFor(primary);
        slot->primary = primary;
        slot->ulSecondary = secondary;
        slot->value = value;
        ++m_tier1Count;
        return slot;
    }

    Entry* FreeSlotFor(uint32_t primary)
    {
        const size_t mask = m_tier1.size() - 1;
        size_t slot = HomeOf(primary);
        while (m_tier1[slot].Used()) slot = (slot + 1) & mask;
        return &m_tier1[slot];
    }

    // Later members of the probe line move back into the hole, so that no
    // search stops early.
    void EraseTier1(Entry* entry)
    {
        const size_t mask = m_tier1.size() - 1;
        size_t hole = static_cast<size_t>(entry - m_tier1.data());
        for (size_t next = (hole + 1) & mask; m_tier1[next].Used(); next = (next + 1) & mask) {
            const size_t home = HomeOf(m_tier1[next].primary);
            // Movable when its home does not lie cyclically in (hole, next].
            const bool homeInRange = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (!homeInRange) {
                m_tier1[hole] = std::move(m_tier1[next]);
                hole = next;
            }
        }
        m_tier1[hole] = Entry{};
        --m_tier1Count;
    }

    // The value a tier-1 entry leads to for a key of this secondary hash.
    T* Resolve(Entry& entry, uint32_t secondary)
    {
        if (entry.ulSecondary == kMovedMarker) {
            auto moved = m_tier2.find(secondary);
            return moved == m_tier2.end() ? nullptr : &moved->second;
        }
        return entry.ulSecondary == secondary ? &entry.value : nullptr;
    }

    const char* GetDisplayName() const { return m_hasName ? m_name.c_str() : "< Unknown >"; }

    std::vector<Entry, Tier1Allocator> m_tier1;
    uint32_t m_tier1Shift;
    size_t m_tier1Count = 0;
    std::unordered_map<uint32_t, T, std::hash<uint32_t>, std::equal_to<uint32_t>, Tier2Allocator> m_tier2;
    uint32_t m_ulMovedCount = 0;
    bool m_hasName;
    std::string m_name;
};
