#pragma once
// CPS2DiskStore reads a file on the development host through the platform's
// "host:" device, through a 131072-byte window that starts at the position
// itself, or, in direct mode (open mode 16), straight from the file. Failing
// reads and seeks are logged and retried a bounded number of times, then
// reported. The host store does not write.
#include "storage/DiskStore.h"

class CPS2DiskStore : public CDiskStore {
public:
    static constexpr uint32_t kWindowSize = 131072;
    // The longest device path the platform takes.
    static constexpr size_t kMaxDevicePath = 92;
    // Tries of one read or seek before the failure is reported.
    static constexpr uint32_t kMaxIoTries = 8;

    CPS2DiskStore(const std::string& fileName, uint32_t openMode);
    ~CPS2DiskStore() override;

    // 1 on a medium without such a path, when open, for a path over 92
    // characters or a missing file that had to exist; 102 when the file
    // cannot be opened or is empty.
    int32_t Open() override;
    int32_t Close() override;
    // Both answer 0 while the store is closed.
    uint32_t GetSize() const override;
    uint32_t GetPosition() const override;
    bool IsOpen() const override;

    // The path handed to the platform for the current medium; empty when the
    // medium has none. On the disc media the name is upper-cased in place.
    std::string BuildDevicePath();

protected:
    int32_t ReadAt(uint32_t offset, void* buffer, uint32_t count, uint32_t& delivered) override;

private:
    // Seeks the file, retrying a failing seek; the new offset or -1.
    int SeekFile(int offset, int whence);
    // Reads count bytes at the file's offset, retrying from that offset
    // while a read fails or comes short.
    int32_t ReadFromFile(void* buffer, uint32_t count, uint32_t& delivered);

    int m_handle = -1;
};
