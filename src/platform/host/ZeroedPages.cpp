#include "platform/host/ZeroedPages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

CZeroedPages::CZeroedPages(size_t size) : m_size(size)
{
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) std::abort();
    m_bytes = static_cast<uint8_t*>(map);
}

CZeroedPages::~CZeroedPages() { munmap(m_bytes, m_size); }

void CZeroedPages::Zero()
{
    // Private anonymous pages read as zero after this, on next touch.
    if (madvise(m_bytes, m_size, MADV_DONTNEED) != 0) std::memset(m_bytes, 0, m_size);
}
