#pragma once
// Fixed-size nodes made all at once, for containers that must not allocate
// while the game runs (the resource cache's table and list): a container
// given a TNodePoolAllocator takes each single node from the pool while it
// has one that fits, and anything else (bucket arrays, nodes beyond the
// pool) from the heap as usual.
#include <cstddef>
#include <cstdint>
#include <memory>

class CNodePool {
public:
    // nodeSize is rounded up to 16 bytes.
    CNodePool(size_t nodeSize, uint32_t count);
    CNodePool(const CNodePool&) = delete;
    CNodePool& operator=(const CNodePool&) = delete;

    // Null when the size does not fit a node or no node is free.
    void* Take(size_t size);
    // False when the node is not the pool's (the caller frees it then).
    bool Give(void* node);

    uint32_t GetInUse() const { return m_inUse; }
    uint32_t GetCount() const { return m_count; }

private:
    struct SFreeNode {
        SFreeNode* next;
    };
    size_t m_nodeSize;
    uint32_t m_count;
    std::unique_ptr<unsigned char[]> m_slab;
    SFreeNode* m_free = nullptr;   // nodes given back
    uint32_t m_untouched = 0;      // nodes from here on were never taken
    uint32_t m_inUse = 0;
};

template <typename T>
class TNodePoolAllocator {
public:
    using value_type = T;

    explicit TNodePoolAllocator(CNodePool* pool = nullptr) noexcept : m_pool(pool) {}
    template <typename U>
    TNodePoolAllocator(const TNodePoolAllocator<U>& other) noexcept : m_pool(other.GetPool())
    {
    }

    T* allocate(size_t n)
    {
        if (n == 1 && m_pool && alignof(T) <= 16) {
            if (void* node = m_pool->Take(sizeof(T))) return static_cast<T*>(node);
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* pointer, size_t n) noexcept
    {
        if (m_pool && m_pool->Give(pointer)) return;
        std::allocator<T>().deallocate(pointer, n);
    }

    CNodePool* GetPool() const noexcept { return m_pool; }
    template <typename U>
    bool operator==(const TNodePoolAllocator<U>& other) const noexcept
    {
        return m_pool == other.GetPool();
    }

private:
    CNodePool* m_pool;
};
