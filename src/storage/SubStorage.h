#pragma once
// CSubStorage is a window onto the bytes start..end (inclusive) of another
// storage, seen as a storage of its own that begins at 0; every package item
// is one. The parent is not owned: it must outlive the window and stay open.
// Each read or write first puts the parent at the window's position, so
// several windows can share one parent. A window must span at least two
// bytes; a smaller one is refused when it is opened.
#include "storage/Storage.h"

class CSubStorage : public CStorage {
public:
    CSubStorage(CStorage* parent, uint32_t start, uint32_t end);
    ~CSubStorage() override;

    int32_t Open() override;
    int32_t Close() override;
    int32_t SeekToStart() override;
    int32_t Seek(uint32_t position) override;
    int32_t SeekToEnd() override;
    int32_t Read(void* buffer, uint32_t& count) override;
    int32_t ReadByte(uint8_t& value) override;
    int32_t ReadWord(uint16_t& value) override;
    int32_t ReadDword(uint32_t& value) override;
    int32_t ReadLine(std::string& out) override;
    int32_t ReadUntil(std::string& out, char delimiter, bool replace) override;
    int32_t SetSize(uint32_t size) override;
    int32_t Write(const void* data, uint32_t count) override;
    int32_t CopyFrom(CStorage& source, uint32_t count) override;
    int32_t CopyContents(CStorage& source) override;
    uint32_t Checksum(uint32_t count) override;
    bool HasDirectAccess() const override;
    uint32_t GetSize() const override;
    uint32_t GetPosition() const override;
    bool IsOpen() const override;
    bool IsEndOfData() const override;

private:
    bool IsValidWindow() const { return m_parent && m_start < m_end; }
    // Puts the parent at start + position when it is elsewhere.
    int32_t Sync();
    // Bytes from the position to the window's end (0 past it).
    uint32_t Remaining() const;
    // The byte walk of ReadLine and ReadUntil.
    int32_t ReadText(std::string& out, char delimiter);

    CStorage* m_parent;
    uint32_t m_start;
    uint32_t m_end;  // inclusive
    uint32_t m_position = 0;
    bool m_open = false;
};
