#include "core/NodePool.h"

#include <algorithm>

CNodePool::CNodePool(size_t nodeSize, uint32_t count)
    : m_nodeSize((std::max<size_t>(nodeSize, sizeof(SFreeNode)) + 15) & ~size_t(15)),
      m_count(count),
      m_slab(new unsigned char[m_nodeSize * count])
{
    // No node is written before it is taken: the slab's pages stay untouched
    // (and cost no time at the start) until the pool is used that far.
}

void* CNodePool::Take(size_t size)
{
    if (size > m_nodeSize) return nullptr;
    // Nodes given back first, the last given first; then the untouched
    // ones in order, as if all had been chained from the first at the start.
    void* node = m_free;
    if (m_free) m_free = m_free->next;
    else if (m_untouched < m_count) node = m_slab.get() + m_nodeSize * m_untouched++;
    else return nullptr;
    ++m_inUse;
    return node;
}

bool CNodePool::Give(void* node)
{
    const auto* byte = static_cast<unsigned char*>(node);
    if (byte < m_slab.get() || byte >= m_slab.get() + m_nodeSize * m_count) return false;
    auto* free = static_cast<SFreeNode*>(node);
    free->next = m_free;
    m_free = free;
    --m_inUse;
    return true;
}
