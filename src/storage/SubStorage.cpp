#include "storage/SubStorage.h"

#include <limits>

CSubStorage::CSubStorage(CStorage* parent, uint32_t start, uint32_t end)
    : m_parent(parent), m_start(start), m_end(end)
{
    // A window of fewer than two bytes is not thrown at the caller: nobody
    // catches it. Open refuses it instead, which every caller checks.
}

CSubStorage::~CSubStorage() { Close(); }

int32_t CSubStorage::Open()
{
    if (!IsValidWindow() || !m_parent->IsOpen()) return kStorageFailed;
    m_position = 0;
    m_open = true;
    return kStorageOK;
}

int32_t CSubStorage::Close()
{
    m_open = false;
    return kStorageOK;
}

int32_t CSubStorage::Sync()
{
    const uint32_t absolute = m_start + m_position;
    if (m_parent->GetPosition() == absolute) return kStorageOK;
    return m_parent->Seek(absolute);
}

uint32_t CSubStorage::Remaining() const
{
    const uint32_t size = GetSize();
    return m_position < size ? size - m_position : 0;
}

int32_t CSubStorage::SeekToStart()
{
    if (!m_open) return kStorageNotOpen;
    m_position = 0;
    return kStorageOK;
}

int32_t CSubStorage::Seek(uint32_t position)
{
    if (!m_open) return kStorageNotOpen;
    if (position > std::numeric_limits<uint32_t>::max() - m_start || m_start + position > m_end)
        return kSubStorageSeekOutside;
    m_position = position;
    return kStorageOK;
}

int32_t CSubStorage::SeekToEnd()
{
    if (!m_open) return kStorageNotOpen;
    m_position = m_end - m_start;
    return kStorageOK;
}

int32_t CSubStorage::Read(void* buffer, uint32_t& count)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    uint32_t n = count < Remaining() ? count : Remaining();
    count = 0;
    if (n == 0) return kStorageOK;
    result = m_parent->Read(buffer, n);
    if (n > Remaining()) n = Remaining();  // never past the window, whatever the parent says
    m_position += n;
    count = n;
    return result;
}

int32_t CSubStorage::ReadByte(uint8_t& value)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    if (Remaining() < 1) return kStorageFailed;
    result = m_parent->ReadByte(value);
    if (result == kStorageOK) m_position += 1;
    return result;
}

int32_t CSubStorage::ReadWord(uint16_t& value)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    if (Remaining() < 2) return kStorageFailed;
    result = m_parent->ReadWord(value);
    if (result == kStorageOK) m_position += 2;
    return result;
}

int32_t CSubStorage::ReadDword(uint32_t& value)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    if (Remaining() < 4) return kStorageFailed;
    result = m_parent->ReadDword(value);
    if (result == kStorageOK) m_position += 4;
    return result;
}

int32_t CSubStorage::ReadText(std::string& out, char delimiter)
{
    while (Remaining() > 0) {
        uint8_t byte = 0;
        int32_t result = m_parent->ReadByte(byte);
        if (result != kStorageOK) return result;
        m_position += 1;
        if (byte == static_cast<uint8_t>(delimiter)) return kStorageOK;
        out.push_back(static_cast<char>(byte));
    }
    return kStorageOK;
}

int32_t CSubStorage::ReadLine(std::string& out)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    out.clear();
    return ReadText(out, '\0');
}

int32_t CSubStorage::ReadUntil(std::string& out, char delimiter, bool replace)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    if (replace) out.clear();
    return ReadText(out, delimiter);
}

int32_t CSubStorage::Write(const void* data, uint32_t count)
{
    if (!m_open) return kStorageNotOpen;
    int32_t result = Sync();
    if (result != kStorageOK) return result;
    const uint32_t n = count < Remaining() ? count : Remaining();
    if (n > 0) {
        result = m_parent->Write(data, n);
        if (result != kStorageOK) return result;
        m_position += n;
    }
    return n < count ? kSubStorageWriteCut : kStorageOK;
}

int32_t CSubStorage::SetSize(uint32_t) { return kSubStorageCannotResize; }
int32_t CSubStorage::CopyFrom(CStorage&, uint32_t) { return kSubStorageCannotCopy; }
int32_t CSubStorage::CopyContents(CStorage&) { return kSubStorageCannotCopy; }
uint32_t CSubStorage::Checksum(uint32_t) { return kSubStorageNoChecksum; }
bool CSubStorage::HasDirectAccess() const { return m_parent && m_parent->HasDirectAccess(); }

uint32_t CSubStorage::GetSize() const { return IsValidWindow() ? m_end - m_start + 1 : 0; }
uint32_t CSubStorage::GetPosition() const { return m_position; }
bool CSubStorage::IsOpen() const { return m_open; }
bool CSubStorage::IsEndOfData() const { return m_position >= GetSize(); }
