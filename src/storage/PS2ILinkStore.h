#pragma once
// CPS2ILinkStore reads and writes a file on the development host linked
// over IEEE 1394 (storage medium 5) through the host-link client, with a
// 131072-byte window that starts at the position itself, or straight from
// the host in direct mode (open mode 16). It is the one store that writes:
// opened without the read-only bit it opens the host file for update (a
// store made for writing, mode 1, creates it), and a write goes to the
// store's position, moving it on and lengthening the file as needed.
#include "storage/DiskStore.h"

class CPS2ILinkStore : public CDiskStore {
public:
    static constexpr uint32_t kWindowSize = 131072;

    // Initialises the host-link client on first use.
    CPS2ILinkStore(const std::string& fileName, uint32_t openMode);
    ~CPS2ILinkStore() override;

    // 1 when already open or the host refused the file; 102 for an empty
    // file unless the store is made for writing; "rb" on the host for a
    // read-only mode, else "r+b" (then "w+b" for mode 1).
    int32_t Open() override;
    int32_t Close() override;
    int32_t SetSize(uint32_t size) override;
    // 0 when every byte was written, else 1; 1002 for a read-only store.
    int32_t Write(const void* data, uint32_t count) override;
    uint32_t GetSize() const override;
    uint32_t GetPosition() const override;
    bool IsOpen() const override;

protected:
    int32_t ReadAt(uint32_t offset, void* buffer, uint32_t count, uint32_t& delivered) override;

private:
    bool m_open = false;
    int32_t m_handle = 0;
};
