#include "storage/PS2DiskStore.h"

#include <algorithm>

#include "core/FileExists.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "platform/host/HostFileIo.h"

namespace {
constexpr int kOpenCreate = SCE_RDWR | SCE_CREAT;  // 0x203
}  // namespace

CPS2DiskStore::CPS2DiskStore(const std::string& fileName, uint32_t openMode)
    : CDiskStore(fileName, openMode, kWindowSize, 1)
{
    m_direct = (openMode & kOpenDirect) != 0;
}

CPS2DiskStore::~CPS2DiskStore() { Close(); }

std::string CPS2DiskStore::BuildDevicePath()
{
    const uint8_t medium = GetStorageMedium();
    if (medium == kMediumHost) return "host:" + m_fileName;
    if (medium == kMediumCD || medium == kMediumDVD) {
        MakeUpper(m_fileName);
        return "cdrom0:\\" + m_fileName + ";1";
    }
    return std::string();
}

int32_t CPS2DiskStore::Open()
{
    const std::string path = BuildDevicePath();
    if (path.empty()) return kStorageFailed;
    if (IsOpen()) return kStorageFailed;
    if (path.size() > kMaxDevicePath) {
        Log(kLogError, "CPS2DiskStore::Open() filename longer than 92 bytes.");
        return kStorageFailed;
    }
    if (!HasWindow()) return kStorageOutOfMemory;
    if ((m_openMode & kOpenMustExist) && !FileExists(m_fileName)) return kStorageFailed;

    int flags = SCE_RDWR;
    if (m_openMode & kOpenWrite) flags = kOpenCreate;
    else if (m_openMode & kOpenReadOnly) flags = SCE_RDONLY;
    m_handle = sceOpen(path.c_str(), flags);
    // Only a store meant for writing may create its file: a reader that
    // created one would leave empty files behind on the host.
    if (m_handle < 0 && (m_openMode & kOpenWrite) && !(m_openMode & kOpenMustExist))
        m_handle = sceOpen(path.c_str(), kOpenCreate);
    if (m_handle < 0) {
        m_handle = -1;
        return kStorageFileNotFound;
    }

    const int end = SeekFile(0, SCE_SEEK_END);
    if (end < 0 || SeekFile(0, SCE_SEEK_SET) < 0) {
        Close();
        return kStorageFileNotFound;
    }
    m_length = static_cast<uint32_t>(end);
    if (m_length == 0) {
        Close();
        return kStorageFileNotFound;
    }
    if (LoadFirstWindow() != kStorageOK) {
        Close();
        return kStorageFileNotFound;
    }
    return kStorageOK;
}

int32_t CPS2DiskStore::Close()
{
    if (m_handle >= 0) sceClose(m_handle);
    m_handle = -1;
    ForgetFile();
    return kStorageOK;
}

uint32_t CPS2DiskStore::GetSize() const { return IsOpen() ? m_length : 0; }
uint32_t CPS2DiskStore::GetPosition() const { return IsOpen() ? m_position : 0; }
bool CPS2DiskStore::IsOpen() const { return m_handle != -1; }

int CPS2DiskStore::SeekFile(int offset, int whence)
{
    for (uint32_t attempt = 0; attempt < kMaxIoTries; ++attempt) {
        const int result = sceLseek(m_handle, offset, whence);
        if (result >= 0) return result;
        Log(kLogWarning, "PS2DiskStore: Encountered sceLseek error.");
    }
    Log(kLogError, "PS2DiskStore: Seek failed %u times, giving up.", kMaxIoTries);
    return -1;
}

int32_t CPS2DiskStore::ReadFromFile(void* buffer, uint32_t count, uint32_t& delivered)
{
    delivered = 0;
    const int offset = SeekFile(0, SCE_SEEK_CUR);
    if (offset < 0) return kStorageFailed;
    for (uint32_t attempt = 0; attempt < kMaxIoTries; ++attempt) {
        const int got = sceRead(m_handle, buffer, static_cast<int>(count));
        if (got >= 0 && static_cast<uint32_t>(got) == count) {
            delivered = count;
            return kStorageOK;
        }
        if (got < 0)
            Log(kLogWarning, "PS2DiskStore: Encountered sceRead error");
        else
            Log(kLogWarning, "PS2DiskStore: Encountered sceRead error. Request = %d bytes, Read = %d bytes",
                static_cast<int>(count), got);
        if (SeekFile(offset, SCE_SEEK_SET) < 0) return kStorageFailed;
    }
    Log(kLogError, "PS2DiskStore: Read failed %u times, giving up.", kMaxIoTries);
    return kStorageFailed;
}

int32_t CPS2DiskStore::ReadAt(uint32_t offset, void* buffer, uint32_t count, uint32_t& delivered)
{
    delivered = 0;
    if (!IsOpen()) return kStorageNotOpen;
    if (SeekFile(static_cast<int>(offset), SCE_SEEK_SET) < 0) return kStorageFailed;
    return ReadFromFile(buffer, count, delivered);
}
