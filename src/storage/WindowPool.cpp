#include "storage/WindowPool.h"

#include "storage/SubStorage.h"

CWindowPool::CWindowPool(uint32_t capacity) : m_capacity(capacity) { m_windows.reserve(capacity); }

CWindowPool::~CWindowPool() { ClosePool(); }

CSubStorage* CWindowPool::Take()
{
    if (m_windows.empty()) return nullptr;
    CSubStorage* window = m_windows.back();
    m_windows.pop_back();
    return window;
}

void CWindowPool::GiveBack(CSubStorage* window)
{
    if (!window) return;
    if (m_closed || IsFull()) {
        delete window;
        ++m_discarded;
        return;
    }
    m_windows.push_back(window);
    if (m_windows.size() > m_highWater) m_highWater = static_cast<uint32_t>(m_windows.size());
}

void CWindowPool::ClosePool()
{
    m_closed = true;
    for (CSubStorage* window : m_windows) delete window;
    m_windows.clear();
}
