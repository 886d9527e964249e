#pragma once
// A string-keyed map that never stores its keys: tier 1 maps a key's
// HashString to {value, secondary hash}; keys whose primary hashes clash move
// to tier 2, keyed by the secondary hash alone. Keys are normalised (trimmed,
// lower-cased) first, and two keys whose hashes both agree are one key: the
// second is refused with a warning and lookups of either find the first.
// The table owns nothing its values point to.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Log.h"
#include "core/StringHash.h"
#include "core/Utilities.h"

template <typename T>
class TTwoTierStringHash {
public:
    // Secondary hash of a tier-1 entry whose value (and its clashing
    // partners') now live in tier 2.
    static constexpr uint32_t kMovedMarker = 0xFFFFFFFFu;

    // name (may be null) is shown in the clash messages, "< Unknown >" without.
    TTwoTierStringHash(uint32_t tier1Buckets, uint32_t tier2Buckets, const char* name = nullptr)
        : m_tier1(tier1Buckets), m_tier2(tier2Buckets), m_hasName(name != nullptr), m_name(name ? name : "")
    {
    }

    // Answers true when the value was stored; a clash that keeps it out is
    // logged (error level when an older entry cannot move to tier 2, warning
    // level when the key's own secondary hash is taken).
    bool Insert(const std::string& key, const T& value)
    {
        const std::string normal = NormalizedKey(key);
        const uint32_t primary = HashString(normal);
        const uint32_t secondary = SecondaryHashString(normal);
        auto found = m_tier1.find(primary);
        if (found == m_tier1.end()) {
            m_tier1.emplace(primary, Entry{value, secondary});
            return true;
        }
        Entry& entry = found->second;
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
                GetDisplayName(), normal.c_str(), static_cast<unsigned long>(secondary));
            return false;
        }
        m_tier2.emplace(secondary, value);
        return true;
    }

    // The stored value, or null when the key is not there.
    T* Find(const std::string& key)
    {
        const std::string normal = NormalizedKey(key);
        auto found = m_tier1.find(HashString(normal));
        if (found == m_tier1.end()) return nullptr;
        const uint32_t secondary = SecondaryHashString(normal);
        if (found->second.ulSecondary == kMovedMarker) {
            auto moved = m_tier2.find(secondary);
            return moved == m_tier2.end() ? nullptr : &moved->second;
        }
        return found->second.ulSecondary == secondary ? &found->second.value : nullptr;
    }
    const T* Find(const std::string& key) const { return const_cast<TTwoTierStringHash*>(this)->Find(key); }

    // Find by the two hashes of a key the caller has normalised and hashed
    // already (HashString, SecondaryHashString), for callers that look one
    // key up in several tables.
    T* FindHashed(uint32_t primary, uint32_t secondary)
    {
        auto found = m_tier1.find(primary);
        if (found == m_tier1.end()) return nullptr;
        if (found->second.ulSecondary == kMovedMarker) {
            auto moved = m_tier2.find(secondary);
            return moved == m_tier2.end() ? nullptr : &moved->second;
        }
        return found->second.ulSecondary == secondary ? &found->second.value : nullptr;
    }

    // Answers false when tier 1 has no entry for the key or holds another
    // key's. A key routed to tier 2 answers true whether or not tier 2 still
    // held it; its tier-1 marker stays so that its clashing partners remain
    // reachable.
    bool Remove(const std::string& key)
    {
        const std::string normal = NormalizedKey(key);
        auto found = m_tier1.find(HashString(normal));
        if (found == m_tier1.end()) return false;
        const uint32_t secondary = SecondaryHashString(normal);
        if (found->second.ulSecondary == kMovedMarker) {
            m_tier2.erase(secondary);
            return true;
        }
        if (found->second.ulSecondary != secondary) return false;
        m_tier1.erase(found);
        return true;
    }

    void Clear()
    {
        m_tier1.clear();
        m_tier2.clear();
        m_ulMovedCount = 0;
    }

    // Visits every stored value: tier-1 entries that are not moved markers in
    // bucket order, then tier 2. The visitor must not change the table;
    // collect first and change afterwards.
    template <typename Visitor>
    void Walk(Visitor&& visit)
    {
        for (auto& [primary, entry] : m_tier1)
            if (entry.ulSecondary != kMovedMarker) visit(entry.value);
        for (auto& [secondary, value] : m_tier2) visit(value);
    }

    // How many tier-1 entries have been moved to tier 2 since the last Clear.
    uint32_t GetMovedCount() const { return m_ulMovedCount; }

private:
    struct Entry {
        T value;
        uint32_t ulSecondary;
    };

    const char* GetDisplayName() const { return m_hasName ? m_name.c_str() : "< Unknown >"; }

    std::unordered_map<uint32_t, Entry> m_tier1;
    std::unordered_map<uint32_t, T> m_tier2;
    uint32_t m_ulMovedCount = 0;
    bool m_hasName;
    std::string m_name;
};
