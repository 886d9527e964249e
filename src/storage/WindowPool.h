#pragma once
// CWindowPool keeps up to a fixed number of closed sub-storage windows for
// reuse, handed out last-in first-out, so that opening and closing package
// items in quick succession does not allocate a window each time. The pool
// owns the windows it holds; a window given back to a full or closed pool is
// destroyed and counted.
#include <cstdint>
#include <string>
#include <vector>

class CSubStorage;

class CWindowPool {
public:
    static constexpr uint32_t kDefaultCapacity = 15;

    explicit CWindowPool(uint32_t capacity = kDefaultCapacity);
    ~CWindowPool();
    CWindowPool(const CWindowPool&) = delete;
    CWindowPool& operator=(const CWindowPool&) = delete;

    // The most recently given back window, or null when the pool is empty.
    CSubStorage* Take();
    // Keeps the window, or destroys it when the pool is full or closed.
    void GiveBack(CSubStorage* window);
    // A closed pool takes nothing back; what it holds is destroyed.
    void ClosePool();

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_windows.size()); }
    uint32_t GetDiscarded() const { return m_discarded; }
    uint32_t GetHighWater() const { return m_highWater; }
    bool IsFull() const { return m_windows.size() >= m_capacity; }
    const std::string& GetName() const { return m_name; }

private:
    uint32_t m_capacity;
    uint32_t m_discarded = 0;
    uint32_t m_highWater = 0;
    bool m_closed = false;
    std::string m_name = "CSubStorage";
    std::string m_description;
    std::vector<CSubStorage*> m_windows;
};
