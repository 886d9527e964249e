#include "storage/DiskStore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr std::align_val_t kWindowAlignment{64};
}  // namespace

void CDiskStore::AlignedFree::operator()(uint8_t* p) const { ::operator delete[](p, kWindowAlignment); }

CDiskStore::CDiskStore(const std::string& fileName, uint32_t openMode, uint32_t windowSize, uint32_t startAlignment)
    : m_fileName(fileName),
      m_openMode(openMode),
      m_windowSize(windowSize),
      m_startAlignment(startAlignment == 0 ? 1 : startAlignment)
{
    // Without a window the store cannot be opened (derived Opens check
    // HasWindow) rather than stopping the program.
    m_window.reset(static_cast<uint8_t*>(::operator new[](windowSize, kWindowAlignment, std::nothrow)));
}

CDiskStore::~CDiskStore() = default;

uint32_t CDiskStore::WindowLength() const
{
    if (m_windowStart >= m_length) return 0;
    return std::min(m_length - m_windowStart, m_windowSize);
}

bool CDiskStore::InWindow(uint32_t position) const
{
    return m_windowFilled && position >= m_windowStart && position - m_windowStart < WindowLength();
}

int32_t CDiskStore::FillWindow()
{
    const uint32_t length = WindowLength();
    uint32_t delivered = 0;
    int32_t result = ReadAt(m_windowStart, m_window.get(), length, delivered);
    if (result == kStorageOK && delivered != length) result = kStorageFailed;
    return result;
}

int32_t CDiskStore::ReadAt(uint32_t, void*, uint32_t, uint32_t& delivered)
{
    delivered = 0;
    return kStorageUnsupported;
}

int32_t CDiskStore::MoveWindow(uint32_t start)
{
    m_windowStart = start;
    m_windowFilled = false;
    const int32_t result = FillWindow();
    m_windowFilled = result == kStorageOK;
    return result;
}

int32_t CDiskStore::LoadFirstWindow()
{
    m_position = 0;
    if (m_length == 0) {
        m_windowStart = 0;
        m_windowFilled = true;
        return kStorageOK;
    }
    return MoveWindow(0);
}

void CDiskStore::ForgetFile()
{
    m_length = m_position = m_windowStart = 0;
    m_windowFilled = false;
}

int32_t CDiskStore::SeekToStart()
{
    if (!IsOpen()) return kStorageNotOpen;
    m_position = 0;
    return kStorageOK;
}

int32_t CDiskStore::Seek(uint32_t position)
{
    if (!IsOpen()) return kStorageNotOpen;
    m_position = position;
    return kStorageOK;
}

int32_t CDiskStore::SeekToEnd()
{
    if (!IsOpen()) return kStorageNotOpen;
    // An empty file has no last byte; its end is 0.
    m_position = m_length > 0 ? m_length - 1 : 0;
    return kStorageOK;
}

int32_t CDiskStore::Read(void* buffer, uint32_t& count)
{
    if (!IsOpen()) return kStorageNotOpen;
    return m_direct ? DirectRead(buffer, count) : WindowedRead(buffer, count);
}

int32_t CDiskStore::ReadLine(std::string& out)
{
    out.clear();
    if (!IsOpen()) return kStorageNotOpen;
    return m_direct ? DirectLineWalk(out, '\0') : WindowedLineWalk(out, '\0');
}

int32_t CDiskStore::ReadUntil(std::string& out, char delimiter, bool replace)
{
    if (replace) out.clear();
    if (!IsOpen()) return kStorageNotOpen;
    return m_direct ? DirectLineWalk(out, delimiter) : WindowedLineWalk(out, delimiter);
}

int32_t CDiskStore::WindowedRead(void* buffer, uint32_t& count)
{
    const uint32_t wanted = count;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    count = 0;
    // A position at or past the end (Seek does not check it) reads nothing.
    if (wanted == 0 || m_position >= m_length) return kStorageOK;
    if (!InWindow(m_position)) {
        const int32_t result = MoveWindow(m_position - m_position % m_startAlignment);
        if (result != kStorageOK) return result;
    }
    for (;;) {
        const uint32_t windowEnd = m_windowStart + WindowLength();
        const uint32_t k = std::min(wanted - delivered, windowEnd - m_position);
        std::memcpy(out + delivered, m_window.get() + (m_position - m_windowStart), k);
        m_position += k;
        delivered += k;
        count = delivered;
        if (delivered == wanted || windowEnd >= m_length) return kStorageOK;
        const int32_t result = MoveWindow(windowEnd);
        if (result != kStorageOK) return result;
    }
}

int32_t CDiskStore::WindowedLineWalk(std::string& out, char delimiter)
{
    if (m_position >= m_length) return kStorageOK;
    if (!InWindow(m_position)) {
        const int32_t result = MoveWindow(m_position - m_position % m_startAlignment);
        if (result != kStorageOK) return result;
    }
    for (;;) {
        const uint32_t windowEnd = m_windowStart + WindowLength();
        while (m_position < windowEnd) {
            const uint8_t byte = m_window.get()[m_position - m_windowStart];
            ++m_position;
            if (byte == static_cast<uint8_t>(delimiter)) return kStorageOK;
            out.push_back(static_cast<char>(byte));
        }
        if (windowEnd >= m_length) return kStorageOK;
        const int32_t result = MoveWindow(windowEnd);
        if (result != kStorageOK) return result;
    }
}

int32_t CDiskStore::DirectRead(void* buffer, uint32_t& count)
{
    // Only the bytes the file holds are asked for.
    const uint32_t available = m_position < m_length ? m_length - m_position : 0;
    const uint32_t wanted = std::min(count, available);
    uint32_t delivered = 0;
    int32_t result = kStorageOK;
    if (wanted > 0) result = ReadAt(m_position, buffer, wanted, delivered);
    m_position += delivered;
    count = delivered;
    return result;
}

int32_t CDiskStore::DirectLineWalk(std::string& out, char delimiter)
{
    for (;;) {
        if (m_position >= m_length) return kStorageOK;
        uint8_t byte = 0;
        uint32_t delivered = 0;
        ReadAt(m_position, &byte, 1, delivered);
        // A byte that does not come ends the text like the end of the file.
        if (delivered != 1) return kStorageOK;
        ++m_position;
        if (byte == static_cast<uint8_t>(delimiter)) return kStorageOK;
        out.push_back(static_cast<char>(byte));
        if (byte == 0) return kStorageOK;  // a NUL ends the text even when it is not the delimiter
    }
}

int32_t CDiskStore::SetSize(uint32_t) { return kStorageUnsupported; }
int32_t CDiskStore::Write(const void*, uint32_t) { return kStorageUnsupported; }
