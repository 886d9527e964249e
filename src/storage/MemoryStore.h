#pragma once
// CMemoryStore is a growable byte buffer with the whole storage interface.
// Opened empty, it owns its buffer and grows in steps of 1024 bytes beyond
// the need; built over a caller's buffer it is open at once and, with the
// external flag, a read-only view that never frees or changes those bytes.
#include "storage/Storage.h"

class CMemoryStore : public CStorage {
public:
    static constexpr uint32_t kDefaultGrowthStep = 1024;

    CMemoryStore();
    // A store over size bytes, open at once. With external set the bytes
    // stay the caller's (never written or freed); without it the store takes
    // them over and frees them with delete[].
    CMemoryStore(uint8_t* buffer, uint32_t size, bool external);
    ~CMemoryStore() override;

    int32_t Open() override;
    int32_t Close() override;
    int32_t SeekToStart() override;
    int32_t Seek(uint32_t position) override;
    int32_t SeekToEnd() override;
    int32_t Read(void* buffer, uint32_t& count) override;
    int32_t ReadByte(uint8_t& value) override;
    int32_t ReadWord(uint16_t& value) override;
    int32_t ReadDword(uint32_t& value) override;
    int32_t SetSize(uint32_t size) override;
    int32_t Write(const void* data, uint32_t count) override;
    uint8_t* GetDirectPointer() override;
    bool HasDirectAccess() const override;
    uint32_t GetSize() const override;
    uint32_t GetPosition() const override;
    bool IsOpen() const override;

    uint32_t GetCapacity() const { return m_capacity; }

private:
    // Bytes from the position to the end of the data (0 past the end).
    uint32_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
    // Adds extra bytes (0: one growth step); false when memory runs out.
    bool Grow(uint32_t extra);

    uint32_t m_capacity = 0;
    uint32_t m_growthStep = kDefaultGrowthStep;
    uint8_t* m_buffer = nullptr;  // null while closed
    bool m_external = false;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
};
