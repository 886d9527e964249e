#include "platform/host/ZeroedPages.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kLargePage = CZeroedPages::kLargePage;
}  // namespace

void AdviseLargePages(void* start, size_t size)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    const uintptr_t first = (begin + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    const uintptr_t end = (begin + size) & ~uintptr_t(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

CZeroedPages::CZeroedPages(size_t size, EUse use) : m_size(size), m_use(use)
{
    // Large pages must start on their own boundary: a mapping one page
    // longer leaves room to cut an aligned one out of it.
    const bool large = use == EUse::Whole && size >= kLargePage;
    const size_t mapped = large ? size + kLargePage : size;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        // Nothing can go on without it, and the thread asking may be any:
        // one line, and the process ends at once with the software code.
        std::fprintf(stderr, "Out of memory: the system would not map %zu bytes: %s.\n", mapped, std::strerror(errno));
        std::fflush(nullptr);
        std::_Exit(kZeroedPagesFailedExitCode);
    }
    m_bytes = static_cast<uint8_t*>(map);
    if (!large) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned > start) munmap(map, aligned - start);
    const uintptr_t end = start + mapped;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    m_bytes = reinterpret_cast<uint8_t*>(aligned);
    AdviseLargePages(m_bytes, size);
    // Taken now, on the thread that makes it, rather than at its first use:
    // one write per large page brings in the whole page, zero-filled.
    for (size_t offset = 0; offset < size; offset += kLargePage) m_bytes[offset] = 0;
}

CZeroedPages::~CZeroedPages() { munmap(m_bytes, m_size); }

void CZeroedPages::Zero()
{
    // Pages of memory used whole stay: writing them costs less than taking
    // them anew.
    if (m_use == EUse::Whole) {
        std::memset(m_bytes, 0, m_size);
        return;
    }
    // Private anonymous pages read as zero after this, on next touch.
    if (madvise(m_bytes, m_size, MADV_DONTNEED) != 0) std::memset(m_bytes, 0, m_size);
}
