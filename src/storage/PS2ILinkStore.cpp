#include "storage/PS2ILinkStore.h"

#include <algorithm>

#include "storage/IlinkClient.h"

CPS2ILinkStore::CPS2ILinkStore(const std::string& fileName, uint32_t openMode)
    : CDiskStore(fileName, openMode, kWindowSize, 1)
{
    ilink_rpcinit();
    m_direct = (openMode & kOpenDirect) != 0;
}

CPS2ILinkStore::~CPS2ILinkStore() { Close(); }

int32_t CPS2ILinkStore::Open()
{
    if (m_open) return kStorageFailed;
    if (!HasWindow()) return kStorageOutOfMemory;
    // A store that may write opens the host file for update, and one made
    // for writing creates it when it is missing: a file opened "rb" takes
    // no write, and pack changes and their recovery write through here.
    const bool readOnly = (m_openMode & kOpenReadOnly) != 0;
    const bool creates = (m_openMode & kOpenWrite) && !(m_openMode & kOpenMustExist);
    int32_t handle = ilink_fopen(m_fileName.c_str(), readOnly ? "rb" : "r+b");
    if (handle <= 0 && creates) handle = ilink_fopen(m_fileName.c_str(), "w+b");
    // 0 is the host's refusal and -1 a failed call: neither is a handle.
    if (handle <= 0) return kStorageFailed;
    m_handle = handle;
    m_open = true;
    ilink_fseek(m_handle, 0, 2);
    const int32_t length = ilink_ftell(m_handle);
    ilink_fseek(m_handle, 0, 0);
    // A file made for writing may be empty; any other empty file is not there.
    if (length < 0 || (length == 0 && !(m_openMode & kOpenWrite))) {
        Close();
        return kStorageFileNotFound;
    }
    m_length = uint32_t(length);
    if (LoadFirstWindow() != kStorageOK) {
        Close();
        return kStorageFileNotFound;
    }
    return kStorageOK;
}

int32_t CPS2ILinkStore::Close()
{
    if (!m_open) return kStorageOK;
    ilink_fclose(m_handle);
    m_open = false;
    m_handle = 0;
    ForgetFile();
    return kStorageOK;
}

int32_t CPS2ILinkStore::SetSize(uint32_t) { return kStorageNotSupported; }

int32_t CPS2ILinkStore::Write(const void* data, uint32_t count)
{
    if (!m_open) return kStorageNotOpen;
    if (m_openMode & kOpenReadOnly) return kStorageUnsupported;
    // At the store's position, as every store writes: a writer that seeks
    // and then writes must not land wherever the last window fill left the
    // host file.
    if (ilink_fseek(m_handle, int32_t(m_position), 0) != int32_t(m_position)) return kStorageFailed;
    const int32_t written = ilink_fwrite(data, 1, count, m_handle);
    ForgetWindow();
    if (written != int32_t(count)) return kStorageFailed;
    m_position += count;
    m_length = std::max(m_length, m_position);
    return kStorageOK;
}

uint32_t CPS2ILinkStore::GetSize() const { return m_open ? m_length : 0; }
uint32_t CPS2ILinkStore::GetPosition() const { return m_open ? m_position : 0; }
bool CPS2ILinkStore::IsOpen() const { return m_open; }

int32_t CPS2ILinkStore::ReadAt(uint32_t offset, void* buffer, uint32_t count, uint32_t& delivered)
{
    delivered = 0;
    if (!m_open) return kStorageNotOpen;
    ilink_fseek(m_handle, int32_t(offset), 0);
    const int32_t got = ilink_fread(buffer, 1, count, m_handle);
    delivered = got > 0 ? uint32_t(got) : 0;
    return delivered == count ? kStorageOK : kStorageFailed;
}
