#pragma once
// A file system in memory for package tests: files by name, stores that
// read and write them through the open modes of the store factory, and a
// pack-file package that keeps its files (pack, recovery adjunct, access
// logs) there. The platform's own file stores cannot write, so changes to
// packs and access logs are tested here. Every write goes straight to the
// file, so a copy of the files taken at any moment is what a crash would
// leave behind. Header-only, so that the fuzz targets use it too.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storage/BinPackage.h"
#include "storage/MemoryStore.h"

class CMemoryFileSystem {
public:
    using Files = std::map<std::string, std::vector<uint8_t>>;

    Files files;
    // Writes to these names are refused (kStorageUnsupported).
    std::set<std::string> refuseWrites;
    // How often each name was opened for writing (mode with bit 1).
    std::map<std::string, uint32_t> writeOpens;
    // With recordSnapshots, a copy of every file after each single write or
    // resize: each is what a crash right after that write would leave.
    bool recordSnapshots = false;
    std::vector<Files> snapshots;

    bool Exists(const std::string& name) const { return files.count(name) != 0; }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) { files[name] = bytes; }
    const std::vector<uint8_t>& Get(const std::string& name) const;
    std::string Text(const std::string& name) const;
};

// A store on one file of a CMemoryFileSystem. Open follows the factory's
// modes: bit 1 creates a missing file, otherwise a missing or empty file is
// 102; bit 4 makes writes answer kStorageUnsupported.
class CMemoryFileStore : public CMemoryStore {
public:
    CMemoryFileStore(CMemoryFileSystem& fs, const std::string& name, uint32_t openMode);

    int32_t Open() override;
    int32_t Write(const void* data, uint32_t count) override;
    int32_t SetSize(uint32_t size) override;

private:
    void Save();

    CMemoryFileSystem& m_fs;
    std::string m_name;
    uint32_t m_openMode;
};

// A pack-file package whose files live in a CMemoryFileSystem. Deleting a
// file is not offered, as on the platform.
class CMemoryBinPackage : public CBinPackage {
public:
    CMemoryBinPackage(CMemoryFileSystem& fs, const std::string& name, bool readOnly = false, bool writableFile = false)
        : CBinPackage(name, readOnly, writableFile), m_fs(fs)
    {
    }
    ~CMemoryBinPackage() override { Close(); }

protected:
    CStorage* CreateStore(const std::string& name, uint32_t openMode) override
    {
        return new CMemoryFileStore(m_fs, name, openMode);
    }
    bool StoreExists(const std::string& name) override { return m_fs.Exists(name); }

private:
    CMemoryFileSystem& m_fs;
};

inline const std::vector<uint8_t>& CMemoryFileSystem::Get(const std::string& name) const
{
    static const std::vector<uint8_t> none;
    auto found = files.find(name);
    return found == files.end() ? none : found->second;
}

inline std::string CMemoryFileSystem::Text(const std::string& name) const
{
    const std::vector<uint8_t>& bytes = Get(name);
    return std::string(bytes.begin(), bytes.end());
}

inline CMemoryFileStore::CMemoryFileStore(CMemoryFileSystem& fs, const std::string& name, uint32_t openMode)
    : m_fs(fs), m_name(name), m_openMode(openMode)
{
}

inline int32_t CMemoryFileStore::Open()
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

inline int32_t CMemoryFileStore::Write(const void* data, uint32_t count)
{
    if (!IsOpen()) return kStorageNotOpen;
    if ((m_openMode & kOpenReadOnly) || m_fs.refuseWrites.count(m_name)) return kStorageUnsupported;
    const int32_t result = CMemoryStore::Write(data, count);
    if (result == kStorageOK) Save();
    return result;
}

inline int32_t CMemoryFileStore::SetSize(uint32_t size)
{
    if (!IsOpen()) return kStorageNotOpen;
    if ((m_openMode & kOpenReadOnly) || m_fs.refuseWrites.count(m_name)) return kStorageUnsupported;
    const int32_t result = CMemoryStore::SetSize(size);
    if (result == kStorageOK) Save();
    return result;
}

inline void CMemoryFileStore::Save()
{
    const uint32_t position = GetPosition();
    SeekToStart();
    const uint8_t* bytes = GetDirectPointer();
    m_fs.files[m_name].assign(bytes, bytes + GetSize());
    Seek(position);
    if (m_fs.recordSnapshots) m_fs.snapshots.push_back(m_fs.files);
}
