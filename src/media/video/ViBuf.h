#pragma once
// The movie's video input buffer: the video elementary stream in 2048-byte
// blocks of the DMA arena, which a chain on the image unit's input channel
// (channel 4) hands to the image unit, and the presentation timestamps of
// the packets written there. The demultiplexer's video callback writes on
// the main thread; the decoder's DMA callbacks run on the decoder thread;
// the semaphore serialises them.
//
// The writer never reaches the last two blocks before the read block, so
// the image unit's read position and the write position never meet.
#include <cstdint>

constexpr int32_t kViBufBlockBytes = 2048;

class CViBuf;
// The one instance (a second construction throws 1u).
extern CViBuf* mpViBuf;

// A timestamp of the stream: pts and dts (-1 for none), where its bytes
// start in the data (a byte offset) and how many follow.
struct SViBufTimestamp {
    int64_t pts;
    int64_t dts;
    int32_t position;
    int32_t length;
};

class CViBuf {
public:
    // data: blockCount blocks, tags: blockCount + 1 tags of 16 bytes, both
    // in the DMA arena (offsets); the timestamp table: capacity entries.
    CViBuf(uint32_t data, uint32_t tags, int32_t blockCount, SViBufTimestamp* timestamps, int32_t capacity);
    ~CViBuf();
    CViBuf(const CViBuf&) = delete;
    CViBuf& operator=(const CViBuf&) = delete;

    void Reset();
    // The free area, split in two where it wraps (the second may be empty).
    void FreeArea(uint8_t** first, int32_t* firstSize, uint8_t** second, int32_t* secondSize);
    // Where the free area starts, a byte offset into the data.
    int32_t WritePosition();
    void Commit(int32_t bytes);
    // The decoder's no-data, stop-DMA and restart-DMA callbacks.
    void AddDma();
    void StopDma();
    void RestartDma();
    // Stops the channel and forgets its set-up.
    void DeleteDma();
    int32_t DataCount();
    void Flush();
    // 1 when stored or not needed (no pts nor dts), 0 when the table is full.
    int32_t PutTimestamp(const SViBufTimestamp& timestamp);
    // The timestamp of the bytes the image unit reads now; -1, -1 when none.
    void GetTimestamp(int64_t* pts, int64_t* dts);

    bool IsDmaActive() const { return mbDmaActive; }
    int32_t ReadBlock() const { return mReadBlock; }
    int32_t BlocksInUse() const { return mBlocksInUse; }
    int64_t TotalBytes() const { return mTotalBytes; }
    int32_t TimestampCount() const { return mTimestampCount; }

private:
    void Lock();
    void Unlock();
    void SetTag(int32_t index, uint32_t id, uint32_t address, uint32_t quadwords);
    // The image unit's read position, a byte offset into the data.
    int32_t ReadPosition() const;
    void AgeTimestamps();

    uint32_t mData;
    uint32_t mTags;
    int32_t mBlockCount;
    int32_t mReadBlock = 0;
    int32_t mBlocksInUse = 0;
    int32_t mWriteOffset = 0;
    int32_t mSize;
    int64_t mTotalBytes = 0;
    struct {
        uint32_t madr = 0, tadr = 0, qwc = 0, chcr = 0;
    } mSavedInput;
    struct {
        uint32_t madr = 0, qwc = 0, chcr = 0;
    } mSavedOutput;
    uint32_t mSavedBp = 0;
    uint32_t mSavedCtrl = 0;
    int32_t mSema = -1;
    bool mbDmaActive = false;
    SViBufTimestamp* mpTimestamps;
    int32_t mTimestampCapacity;
    int32_t mTimestampCount = 0;
    int32_t mTimestampWrite = 0;
};

