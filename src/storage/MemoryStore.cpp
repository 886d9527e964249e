#include "storage/MemoryStore.h"

#include <cstring>
#include <limits>
#include <new>

CMemoryStore::CMemoryStore() = default;

CMemoryStore::CMemoryStore(uint8_t* buffer, uint32_t size, bool external)
    : m_capacity(size), m_buffer(buffer), m_external(external), m_size(size)
{
}

CMemoryStore::~CMemoryStore() { Close(); }

int32_t CMemoryStore::Open()
{
    if (m_buffer) Close();
    uint8_t* buffer = new (std::nothrow) uint8_t[m_growthStep]();
    if (!buffer) return kStorageOutOfMemory;
    m_buffer = buffer;
    m_capacity = m_growthStep;
    m_size = m_position = 0;
    m_external = false;
    return kStorageOK;
}

int32_t CMemoryStore::Close()
{
    if (!m_external) delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = m_size = m_position = 0;
    m_external = false;
    return kStorageOK;
}

int32_t CMemoryStore::SeekToStart()
{
    if (!m_buffer) return kStorageNotOpen;
    m_position = 0;
    return kStorageOK;
}

int32_t CMemoryStore::Seek(uint32_t position)
{
    if (!m_buffer) return kStorageNotOpen;
    m_position = position;
    return kStorageOK;
}

int32_t CMemoryStore::SeekToEnd()
{
    if (!m_buffer) return kStorageNotOpen;
    m_position = m_size;
    return kStorageOK;
}

int32_t CMemoryStore::Read(void* buffer, uint32_t& count)
{
    if (!m_buffer) return kStorageNotOpen;
    const uint32_t n = count < Remaining() ? count : Remaining();
    if (n > 0) std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    count = n;
    return kStorageOK;
}

int32_t CMemoryStore::ReadByte(uint8_t& value)
{
    if (!m_buffer) return kStorageNotOpen;
    if (Remaining() < 1) return kStorageFailed;
    value = m_buffer[m_position++];
    return kStorageOK;
}

int32_t CMemoryStore::ReadWord(uint16_t& value)
{
    if (!m_buffer) return kStorageNotOpen;
    if (Remaining() < 2) return kStorageFailed;
    const uint8_t* p = m_buffer + m_position;
    value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    m_position += 2;
    return kStorageOK;
}

int32_t CMemoryStore::ReadDword(uint32_t& value)
{
    if (!m_buffer) return kStorageNotOpen;
    if (Remaining() < 4) return kStorageFailed;
    const uint8_t* p = m_buffer + m_position;
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_position += 4;
    return kStorageOK;
}

bool CMemoryStore::Grow(uint32_t extra)
{
    if (extra == 0) extra = m_growthStep;
    if (extra > std::numeric_limits<uint32_t>::max() - m_capacity) return false;
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(m_capacity) + extra]();
    if (!buffer) return false;
    if (m_capacity > 0) std::memcpy(buffer, m_buffer, m_capacity);
    delete[] m_buffer;
    m_buffer = buffer;
    m_capacity += extra;
    return true;
}

int32_t CMemoryStore::SetSize(uint32_t size)
{
    if (!m_buffer) return kStorageNotOpen;
    if (m_external) return kStorageUnsupported;
    if (size > m_capacity && !Grow(m_growthStep + (size - m_capacity))) return kStorageOutOfMemory;
    if (size > m_size) std::memset(m_buffer + m_size, 0, size - m_size);
    m_size = size;
    if (m_position > m_size) m_position = m_size;
    return kStorageOK;
}

int32_t CMemoryStore::Write(const void* data, uint32_t count)
{
    if (!m_buffer) return kStorageNotOpen;
    if (m_external) return kStorageUnsupported;
    if (count > std::numeric_limits<uint32_t>::max() - m_position) return kStorageOutOfMemory;
    // Grow to the position first, then to position + count; the buffer always
    // keeps one spare byte beyond the data.
    if (m_position > m_capacity && !Grow(m_growthStep + (m_position - m_capacity))) return kStorageOutOfMemory;
    const uint32_t need = m_position + count;
    if (need >= m_capacity) {
        const uint32_t extra = m_growthStep + (need - m_capacity);
        if (extra < m_growthStep || !Grow(extra)) return kStorageOutOfMemory;
    }
    // Bytes skipped by a seek past the end read as zeros.
    if (m_position > m_size) std::memset(m_buffer + m_size, 0, m_position - m_size);
    if (count > 0) std::memcpy(m_buffer + m_position, data, count);
    m_position += count;
    if (m_position > m_size) m_size = m_position;
    return kStorageOK;
}

uint8_t* CMemoryStore::GetDirectPointer()
{
    // Past the data there is nothing a caller may read.
    if (!m_buffer || m_position > m_size) return nullptr;
    return m_buffer + m_position;
}

bool CMemoryStore::HasDirectAccess() const { return true; }
uint32_t CMemoryStore::GetSize() const { return m_buffer ? m_size : 0; }
uint32_t CMemoryStore::GetPosition() const { return m_buffer ? m_position : 0; }
bool CMemoryStore::IsOpen() const { return m_buffer != nullptr; }
