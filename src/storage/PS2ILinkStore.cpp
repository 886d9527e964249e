#include "storage/PS2ILinkStore.h"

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
    const int32_t handle = ilink_fopen(m_fileName.c_str(), "rb");
    // 0 is the host's refusal and -1 a failed call: neither is a handle.
    if (handle <= 0) return kStorageFailed;
    m_handle = handle;
    m_open = true;
    ilink_fseek(m_handle, 0, 2);
    const int32_t length = ilink_ftell(m_handle);
    ilink_fseek(m_handle, 0, 0);
    if (length <= 0) {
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
    return ilink_fwrite(data, 1, count, m_handle) == int32_t(count) ? kStorageOK : kStorageFailed;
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
