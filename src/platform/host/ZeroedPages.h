#pragma once
// A block of the host's memory that reads as zero until written: its pages
// are mapped zero-filled, and zeroing hands them back to the system instead
// of writing every byte, so untouched memory costs neither time nor room.
#include <cstddef>
#include <cstdint>

class CZeroedPages {
public:
    // Ends the program when the system has no room for the mapping.
    explicit CZeroedPages(size_t size);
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
};
