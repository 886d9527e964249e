#pragma once
// A block of the host's memory that reads as zero until written: its pages
// are mapped zero-filled, and zeroing hands them back to the system instead
// of writing every byte, so untouched memory costs neither time nor room.
//
// Memory that is written whole soon after it is made (sound memory, which the
// audio module fills at its start) is asked for in large pages instead: each
// first touch of a page costs the system far more than writing it, and one
// large page replaces hundreds. Its pages are taken when it is made, and
// zeroing such memory writes the bytes and keeps the pages.
#include <cstddef>
#include <cstdint>

// The exit code when the system will not map the pages (EX_SOFTWARE).
inline constexpr int kZeroedPagesFailedExitCode = 70;

class CZeroedPages {
public:
    enum class EUse { Sparse, Whole };
    // The large page of the host (x86-64 and most others).
    static constexpr size_t kLargePage = size_t(2) << 20;

    // Ends the program when the system has no room for the mapping.
    explicit CZeroedPages(size_t size, EUse use = EUse::Sparse);
    ~CZeroedPages();
    CZeroedPages(const CZeroedPages&) = delete;
    CZeroedPages& operator=(const CZeroedPages&) = delete;

    uint8_t* data() const { return m_bytes; }
    size_t size() const { return m_size; }
    // Every byte reads as zero again.
    void Zero();

private:
    uint8_t* m_bytes;
    size_t m_size;
    EUse m_use;
};

// Asks for large pages for the whole large pages inside [start, start +
// size) of memory written whole soon after (as for EUse::Whole). Only
// advice: without large pages the memory works all the same.
void AdviseLargePages(void* start, size_t size);
