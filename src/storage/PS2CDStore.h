#pragma once
// CPS2CDStore reads a disc file found by its logical name in the disc index.
// It reads through a 16384-byte window filled with whole 2048-byte sectors
// (a window starts on a sector boundary), so sequential reading costs one
// disc read per 16 KB. The disc is read-only: the store opens only with the
// read-only bit and never with the write bit.
#include "storage/DiskStore.h"

class CPS2CDStore : public CDiskStore {
public:
    static constexpr uint32_t kWindowSize = 16384;

    // Loads the disc index when it is not loaded yet.
    CPS2CDStore(const std::string& logicalName, uint32_t openMode);
    ~CPS2CDStore() override;

    // 1 when already open or the mode is not read-only; 102 when the index
    // does not list the name or its first sectors cannot be read.
    int32_t Open() override;
    int32_t Close() override;
    // Both answer the number 1001 while the store is closed.
    uint32_t GetSize() const override;
    uint32_t GetPosition() const override;
    bool IsOpen() const override;

    uint32_t GetStartSector() const { return m_startSector; }

protected:
    int32_t FillWindow() override;

private:
    uint32_t m_startSector = 0;
    bool m_open = false;
    uint32_t m_windowSectors = 0;  // sectors last read into the window
    uint32_t m_padding = 0;        // bytes of the last sector beyond the window length
};
