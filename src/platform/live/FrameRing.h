#pragma once
// A ring of sound frames between one writing thread and one reading thread,
// without a lock: each side owns its own index and publishes it with a
// release store that the other reads with an acquire load. The reader (the
// sound device's callback, which must never wait) sees a frame only once
// the writer has finished writing it, and a writer caught half-way through
// a write never holds the reader up. A frame is a left and right 16-bit
// sample packed in one word, left in the low half.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace live {

class CFrameRing {
public:
    // Room for capacity frames at most (rounded up to a power of two for
    // the storage; the ring never holds more than capacity).
    explicit CFrameRing(uint32_t capacity) : m_capacity(capacity)
    {
        uint32_t size = 1;
        while (size < capacity) size <<= 1;
        m_mask = size - 1;
        m_frames = std::make_unique<uint32_t[]>(size);
    }
    CFrameRing(const CFrameRing&) = delete;
    CFrameRing& operator=(const CFrameRing&) = delete;

    uint32_t GetCapacity() const { return m_capacity; }

    // The writer's side. Frames it may write now.
    uint32_t GetRoom() const
    {
        return m_capacity - uint32_t(m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
    }
    // Writes count frames (at most the room) through fill(target, n), called
    // once for each contiguous stretch of the ring, then makes them visible
    // to the reader at once. The frames written.
    template <class Fill>
    uint32_t WriteWith(uint32_t count, Fill&& fill)
    {
        const uint64_t written = m_written.load(std::memory_order_relaxed);
        const uint32_t room = m_capacity - uint32_t(written - m_read.load(std::memory_order_acquire));
        if (count > room) count = room;
        const uint32_t at = uint32_t(written) & m_mask;
        const uint32_t first = count < m_mask + 1 - at ? count : m_mask + 1 - at;
        if (first > 0) fill(m_frames.get() + at, 0u, first);
        if (count > first) fill(m_frames.get(), first, count - first);
        m_written.store(written + count, std::memory_order_release);
        return count;
    }

    // The reader's side. Frames it may read now.
    uint32_t GetSize() const
    {
        return uint32_t(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed));
    }
    // Copies up to count frames to out (4 bytes a frame) and frees their
    // room. The frames read.
    uint32_t Read(void* out, uint32_t count)
    {
        const uint64_t read = m_read.load(std::memory_order_relaxed);
        const uint32_t size = uint32_t(m_written.load(std::memory_order_acquire) - read);
        if (count > size) count = size;
        const uint32_t at = uint32_t(read) & m_mask;
        const uint32_t first = count < m_mask + 1 - at ? count : m_mask + 1 - at;
        std::memcpy(out, m_frames.get() + at, size_t(first) * 4);
        std::memcpy(static_cast<uint8_t*>(out) + size_t(first) * 4, m_frames.get(), size_t(count - first) * 4);
        m_read.store(read + count, std::memory_order_release);
        return count;
    }
    // Every frame read so far: a reader that takes frames moves it on.
    uint64_t CountRead() const { return m_read.load(std::memory_order_acquire); }

    // Empties the ring; neither side may be using it meanwhile.
    void Reset()
    {
        m_written.store(0, std::memory_order_relaxed);
        m_read.store(0, std::memory_order_relaxed);
    }

private:
    uint32_t m_capacity;
    uint32_t m_mask = 0;
    std::unique_ptr<uint32_t[]> m_frames;
    // On lines of their own, so that the two sides do not share one.
    alignas(64) std::atomic<uint64_t> m_written{0};
    alignas(64) std::atomic<uint64_t> m_read{0};
};

}  // namespace live
