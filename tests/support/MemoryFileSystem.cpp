#include "support/MemoryFileSystem.h"

const std::vector<uint8_t>& CMemoryFileSystem::Get(const std::string& name) const
{
    static const std::vector<uint8_t> none;
    auto found = files.find(name);
    return found == files.end() ? none : found->second;
}

std::string CMemoryFileSystem::Text(const std::string& name) const
{
    const std::vector<uint8_t>& bytes = Get(name);
    return std::string(bytes.begin(), bytes.end());
}

CMemoryFileStore::CMemoryFileStore(CMemoryFileSystem& fs, const std::string& name, uint32_t openMode)
    : m_fs(fs), m_name(name), m_openMode(openMode)
{
}

int32_t CMemoryFileStore::Open()
{
    if (IsOpen()) return kStorageFailed;
    const bool exists = m_fs.Exists(m_name);
    const bool create = (m_openMode & kOpenWrite) != 0;
    if (!exists && !create) return kStorageFileNotFound;
    if (exists && !create && m_fs.Get(m_name).empty()) return kStorageFileNotFound;
    int32_t result = CMemoryStore::Open();
    if (result != kStorageOK) return result;
    if (create) ++m_fs.writeOpens[m_name];
    if (!exists) m_fs.files[m_name];
    const std::vector<uint8_t> bytes = m_fs.Get(m_name);
    if (!bytes.empty()) {
        result = CMemoryStore::Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (result != kStorageOK) return result;
    }
    return SeekToStart();
}

int32_t CMemoryFileStore::Write(const void* data, uint32_t count)
{
    if (!IsOpen()) return kStorageNotOpen;
    if ((m_openMode & kOpenReadOnly) || m_fs.refuseWrites.count(m_name)) return kStorageUnsupported;
    const int32_t result = CMemoryStore::Write(data, count);
    if (result == kStorageOK) Save();
    return result;
}

int32_t CMemoryFileStore::SetSize(uint32_t size)
{
    if (!IsOpen()) return kStorageNotOpen;
    if ((m_openMode & kOpenReadOnly) || m_fs.refuseWrites.count(m_name)) return kStorageUnsupported;
    const int32_t result = CMemoryStore::SetSize(size);
    if (result == kStorageOK) Save();
    return result;
}

void CMemoryFileStore::Save()
{
    const uint32_t position = GetPosition();
    SeekToStart();
    const uint8_t* bytes = GetDirectPointer();
    m_fs.files[m_name].assign(bytes, bytes + GetSize());
    Seek(position);
}
