#pragma once
// A chain of interrupt handlers as the kernel keeps one per interrupt cause
// or DMA channel: each handler added under an ID, first or last; a walk
// calls them in order until one answers non-zero.
#include <algorithm>
#include <cstdint>
#include <vector>

template <typename Handler>
class CHandlerChain {
public:
    struct SEntry {
        int32_t id;
        Handler handler;
    };

    // position -1 appends; anything else puts the handler first.
    void Add(int32_t id, Handler handler, int32_t position)
    {
        if (position == -1) m_entries.push_back(SEntry{id, handler});
        else m_entries.insert(m_entries.begin(), SEntry{id, handler});
    }
    // False when no handler has that ID.
    bool Remove(int32_t id)
    {
        return std::erase_if(m_entries, [&](const SEntry& e) { return e.id == id; }) != 0;
    }
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // Walk a copy of these, so that a handler may change the chain.
    const std::vector<SEntry>& Entries() const { return m_entries; }

    template <typename... Args>
    static void Run(const std::vector<SEntry>& entries, Args... args)
    {
        for (const SEntry& e : entries)
            if (e.handler(args...) != 0) break;
    }

private:
    std::vector<SEntry> m_entries;
};
