#pragma once
// CDiskStore is the base of the file-backed stores (disc, host, IEEE 1394
// host). It keeps the file name and open mode, and reads through one window:
// a 64-byte-aligned buffer that always holds the file's bytes from the
// window start for min(length - start, window size) bytes. A derived store
// opens and closes the file, sets the length, and fills the window through
// FillWindow, or, for the default fill and direct mode, through ReadAt.
// These stores do not write: Write and SetSize answer kStorageUnsupported.
#include <cstddef>
#include <memory>
#include <string>

#include "storage/Storage.h"

class CDiskStore : public CStorage {
public:
    ~CDiskStore() override;

    int32_t SeekToStart() override;
    int32_t Seek(uint32_t position) override;
    // The last byte: length - 1.
    int32_t SeekToEnd() override;
    int32_t Read(void* buffer, uint32_t& count) override;
    int32_t ReadLine(std::string& out) override;
    int32_t ReadUntil(std::string& out, char delimiter, bool replace) override;
    int32_t SetSize(uint32_t size) override;
    int32_t Write(const void* data, uint32_t count) override;

    const std::string& GetFileName() const { return m_fileName; }
    uint32_t GetOpenMode() const { return m_openMode; }

protected:
    // windowSize bytes of window; new windows start at the position rounded
    // down to a multiple of startAlignment (1: the position itself).
    CDiskStore(const std::string& fileName, uint32_t openMode, uint32_t windowSize, uint32_t startAlignment);

    // Fills the window from the window start for WindowLength() bytes.
    // The default reads the bytes with ReadAt and fails unless all came.
    virtual int32_t FillWindow();
    // Reads up to count bytes of the file at offset into buffer; delivered
    // is what came. The default has no file: kStorageUnsupported.
    virtual int32_t ReadAt(uint32_t offset, void* buffer, uint32_t count, uint32_t& delivered);

    // The window's state, for Open and Close: after a successful open the
    // store sets the length and calls LoadFirstWindow; Close calls ForgetFile.
    int32_t LoadFirstWindow();
    void ForgetFile();
    // The file changed under the window: the next read fills it afresh.
    void ForgetWindow() { m_windowFilled = false; }

    uint32_t WindowLength() const;
    uint8_t* Window() { return m_window.get(); }
    bool HasWindow() const { return m_window != nullptr; }

    std::string m_fileName;
    uint32_t m_openMode;
    uint32_t m_reserved = 0;  // set to 0 and otherwise unused
    bool m_direct = false;    // reads bypass the window (set by stores that offer it)
    uint32_t m_length = 0;    // L
    uint32_t m_position = 0;  // P
    uint32_t m_windowStart = 0;  // S

private:
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };
    bool InWindow(uint32_t position) const;
    // Moves the window to start and fills it; the window is marked empty on failure.
    int32_t MoveWindow(uint32_t start);
    int32_t WindowedRead(void* buffer, uint32_t& count);
    int32_t WindowedLineWalk(std::string& out, char delimiter);
    int32_t DirectRead(void* buffer, uint32_t& count);
    int32_t DirectLineWalk(std::string& out, char delimiter);

    uint32_t m_windowSize;
    uint32_t m_startAlignment;
    bool m_windowFilled = false;
    std::unique_ptr<uint8_t, AlignedFree> m_window;
};
