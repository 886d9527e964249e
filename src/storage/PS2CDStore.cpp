#include "storage/PS2CDStore.h"

#include "platform/cdvd/CdFileSystem.h"
#include "storage/CDIndex.h"

CPS2CDStore::CPS2CDStore(const std::string& logicalName, uint32_t openMode)
    : CDiskStore(logicalName, openMode, kWindowSize, kCdSectorSize)
{
    LoadCDIndex();
}

CPS2CDStore::~CPS2CDStore() { Close(); }

int32_t CPS2CDStore::Open()
{
    if (m_open || (m_openMode & kOpenWrite) || !(m_openMode & kOpenReadOnly)) return kStorageFailed;
    if (!HasWindow()) return kStorageOutOfMemory;
    uint32_t startSector = 0;
    uint32_t length = 0;
    if (FindCDFile(m_fileName, startSector, length) != 0) return kStorageFileNotFound;
    m_startSector = startSector;
    m_length = length;
    if (LoadFirstWindow() != kStorageOK) {
        // The disc could not give the file's first sectors.
        Close();
        return kStorageFileNotFound;
    }
    m_open = true;
    return kStorageOK;
}

int32_t CPS2CDStore::Close()
{
    ForgetFile();
    m_startSector = m_windowSectors = m_padding = 0;
    m_open = false;
    return kStorageOK;
}

int32_t CPS2CDStore::FillWindow()
{
    const uint32_t length = WindowLength();
    const uint32_t remainder = length % kCdSectorSize;
    m_windowSectors = length / kCdSectorSize + (remainder ? 1 : 0);
    m_padding = remainder ? kCdSectorSize - remainder : 0;
    if (m_windowSectors == 0) return kStorageOK;
    const uint32_t firstSector = m_startSector + m_windowStart / kCdSectorSize;
    return ReadDiscSectors(firstSector, m_windowSectors, Window()) ? kStorageOK : kStorageFailed;
}

uint32_t CPS2CDStore::GetSize() const { return m_open ? m_length : static_cast<uint32_t>(kStorageNotOpen); }
uint32_t CPS2CDStore::GetPosition() const { return m_open ? m_position : static_cast<uint32_t>(kStorageNotOpen); }
bool CPS2CDStore::IsOpen() const { return m_open; }
