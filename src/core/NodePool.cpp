#include "core/NodePool.h"

#include <algorithm>

CNodePool::CNodePool(size_t nodeSize, uint32_t count)
    : m_nodeSize((std::max<size_t>(nodeSize, sizeof(SFreeNode)) + 15) & ~size_t(15)),
      m_count(count),
      m_slab(new unsigned char[m_nodeSize * count])
{
    // Chained back to front, so the first node is taken first.
    for (uint32_t i = count; i-- > 0;) {
        auto* node = reinterpret_cast<SFreeNode*>(m_slab.get() + m_nodeSize * i);
        node->next = m_free;
        m_free = node;
    }
}

void* CNodePool::Take(size_t size)
{
    if (size > m_nodeSize || !m_free) return nullptr;
    SFreeNode* node = m_free;
    m_free = node->next;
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
