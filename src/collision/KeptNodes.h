#pragma once
// The nodes of an unordered set or map, kept when its entries go and taken
// again by later insertions, so that a container that never holds more
// than it held before takes nothing from the heap (its buckets grow only
// at a new largest size). The keeper owns the nodes it holds: they are
// freed by Free or with the keeper, never by the container.
#include <cstddef>
#include <utility>
#include <vector>

template <class TContainer>
class CKeptNodes {
public:
    using Node = typename TContainer::node_type;
    using Key = typename TContainer::key_type;
    using Iterator = typename TContainer::const_iterator;

    // A set's insertion: true when the key was not there.
    bool Insert(TContainer& container, const Key& key) { return InsertInto(container, mSpare, key); }
    // A map's insertion, or the new mapped value of a key already there.
    template <class TMapped>
    void Put(TContainer& container, const Key& key, TMapped&& mapped)
    {
        if (auto it = container.find(key); it != container.end()) {
            it->second = std::forward<TMapped>(mapped);
            return;
        }
        if (mSpare.empty()) {
            container.emplace(key, std::forward<TMapped>(mapped));
            return;
        }
        Node node = std::move(mSpare.back());
        mSpare.pop_back();
        node.key() = key;
        node.mapped() = std::forward<TMapped>(mapped);
        container.insert(std::move(node));
    }
    // The entry's node is kept.
    void Erase(TContainer& container, Iterator it) { mSpare.push_back(container.extract(it)); }
    // False when the key was not there.
    bool Erase(TContainer& container, const Key& key)
    {
        auto it = container.find(key);
        if (it == container.end()) return false;
        Erase(container, it);
        return true;
    }
    // Empties the container, keeping every node.
    void Clear(TContainer& container) { ClearInto(container, mSpare); }
    // Room for as many kept nodes without growing the list that holds them.
    void Reserve(size_t count) { mSpare.reserve(count); }
    // Kept nodes and buckets enough for the set to hold count keys without
    // taking from the heap: made now, so that later insertions need not.
    // A node is made with the key given (insertions overwrite it).
    void MakeRoom(TContainer& container, size_t count, const Key& key)
    {
        while (container.size() + mSpare.size() < count) {
            TContainer made;
            mSpare.push_back(made.extract(made.insert(key).first));
        }
        if (float(count) > container.max_load_factor() * float(container.bucket_count()))
            container.reserve(2 * count);
    }
    // Frees the kept nodes (the list keeps its room).
    void Free() { mSpare.clear(); }
    size_t GetSpareCount() const { return mSpare.size(); }
    std::vector<Node>& GetSpare() { return mSpare; }

    // The same on a list of spare nodes held elsewhere.
    static bool InsertInto(TContainer& container, std::vector<Node>& spare, const Key& key)
    {
        if (spare.empty()) return container.insert(key).second;
        Node node = std::move(spare.back());
        spare.pop_back();
        node.value() = key;
        auto result = container.insert(std::move(node));
        if (!result.inserted) spare.push_back(std::move(result.node));
        return result.inserted;
    }
    static void ClearInto(TContainer& container, std::vector<Node>& spare)
    {
        while (!container.empty()) spare.push_back(container.extract(container.begin()));
    }

private:
    std::vector<Node> mSpare;
};
