#include "media/video/ViBuf.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "platform/kernel/EeKernel.h"
#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/Ipu.h"

CViBuf* mpViBuf = nullptr;

namespace {

constexpr uint32_t kBlockQuadwords = kViBufBlockBytes / 16;
// Waits for the image unit are bounded: the model is never busy between
// the decoder's calls, so a wait that goes on is a fault of the caller.
constexpr int32_t kMaxWaitPolls = 1 << 20;

void Hold(bool on)
{
    const uint32_t enable = ReadHardwareRegister(D_ENABLER);
    WriteHardwareRegister(D_ENABLEW, on ? enable | kDmaEnableHold : enable & ~kDmaEnableHold);
}

// Holds the controller and clears the channel's start bit; answers its
// control register as it was.
uint32_t HoldAndStop(uint32_t chcrRegister)
{
    Hold(true);
    const uint32_t chcr = ReadHardwareRegister(chcrRegister);
    WriteHardwareRegister(chcrRegister, chcr & ~kChcrStart);
    return chcr;
}

void WaitIpuIdle()
{
    for (int32_t i = 0; i < kMaxWaitPolls && (ReadHardwareRegister(IPU_CTRL) & kIpuCtrlBusy); ++i) {
    }
}

}  // namespace

CViBuf::CViBuf(uint32_t data, uint32_t tags, int32_t blockCount, SViBufTimestamp* timestamps, int32_t capacity)
    : mData(data),
      mTags(tags),
      mBlockCount(blockCount),
      mSize(blockCount * kViBufBlockBytes),
      mpTimestamps(timestamps),
      mTimestampCapacity(capacity)
{
    if (mpViBuf) throw 1u;
    mpViBuf = this;
    ee::ee_sema_t sema;
    sema.initCount = 1;
    sema.maxCount = 1;
    mSema = ee::CreateSema(&sema);
    Reset();
}

CViBuf::~CViBuf()
{
    if (mSema >= 0) ee::DeleteSema(mSema);
    mpViBuf = nullptr;
}

void CViBuf::Lock()
{
    if (mSema >= 0) ee::WaitSema(mSema);
}

void CViBuf::Unlock()
{
    if (mSema >= 0) ee::SignalSema(mSema);
}

void CViBuf::SetTag(int32_t index, uint32_t id, uint32_t address, uint32_t quadwords)
{
    uint8_t* tag = DmaArenaPointer(mTags + 16 * uint32_t(index), 16);
    const uint64_t word = MakeDmaTag(id, quadwords, address);
    std::memset(tag, 0, 16);
    std::memcpy(tag, &word, 8);
}

void CViBuf::Reset()
{
    Lock();
    mReadBlock = 0;
    mBlocksInUse = 0;
    mWriteOffset = 0;
    mbDmaActive = true;
    for (int32_t i = 0; i < mTimestampCapacity; ++i) mpTimestamps[i] = {-1, -1, 0, 0};
    mTimestampCount = 0;
    mTimestampWrite = 0;
    for (int32_t i = 0; i < mBlockCount; ++i)
        SetTag(i, kDmaTagRef, mData + uint32_t(i) * kViBufBlockBytes, kBlockQuadwords);
    SetTag(mBlockCount, kDmaTagNext, mTags, 0);
    WriteHardwareRegister(D4_QWC, 0);
    WriteHardwareRegister(D4_MADR, mData);
    WriteHardwareRegister(D4_TADR, mTags);
    const bool enabled = ee::DI() == 1;
    Hold(true);
    WriteHardwareRegister(D4_CHCR, kChcrFromMemory | kChcrChainMode);
    Hold(false);
    if (enabled) ee::EI();
    Unlock();
}

void CViBuf::FreeArea(uint8_t** first, int32_t* firstSize, uint8_t** second, int32_t* secondSize)
{
    Lock();
    const int32_t start = ((mReadBlock + mBlocksInUse) * kViBufBlockBytes + mWriteOffset) % mSize;
    const int32_t free = std::max(0, (mBlockCount - 2 - mBlocksInUse) * kViBufBlockBytes - mWriteOffset);
    const int32_t before = std::min(free, mSize - start);
    *first = DmaArenaPointer(mData + uint32_t(start), uint32_t(before));
    *firstSize = before;
    *second = DmaArenaPointer(mData, uint32_t(free - before));
    *secondSize = free - before;
    Unlock();
}

int32_t CViBuf::WritePosition()
{
    Lock();
    const int32_t start = ((mReadBlock + mBlocksInUse) * kViBufBlockBytes + mWriteOffset) % mSize;
    Unlock();
    return start;
}

void CViBuf::Commit(int32_t bytes)
{
    Lock();
    mWriteOffset += bytes;
    mTotalBytes += bytes;
    Unlock();
}

void CViBuf::AddDma()
{
    Lock();
    if (!mbDmaActive) {
        Log(kLogError, "DMA ADD not active");
        Unlock();
        return;
    }
    const uint32_t chcr = HoldAndStop(D4_CHCR);
    // Blocks the channel has moved past are the image unit's no longer.
    const uint32_t madr = ReadHardwareRegister(D4_MADR);
    const int32_t at = int32_t((madr - mData) / kViBufBlockBytes) % mBlockCount;
    const int32_t consumed = std::min((at - mReadBlock + mBlockCount) % mBlockCount, mBlocksInUse);
    mReadBlock = (mReadBlock + consumed) % mBlockCount;
    mBlocksInUse -= consumed;
    // Whole written blocks join the chain, which now ends at the last.
    const int32_t added = mWriteOffset / kViBufBlockBytes;
    for (int32_t i = 0; i < added; ++i) {
        const int32_t block = (mReadBlock + mBlocksInUse + i) % mBlockCount;
        SetTag(block, i + 1 == added ? kDmaTagRefe : kDmaTagRef, mData + uint32_t(block) * kViBufBlockBytes,
               kBlockQuadwords);
    }
    if (added > 0 && mBlocksInUse > 0) {
        const int32_t tail = (mReadBlock + mBlocksInUse - 1) % mBlockCount;
        SetTag(tail, kDmaTagRef, mData + uint32_t(tail) * kViBufBlockBytes, kBlockQuadwords);
    }
    mBlocksInUse += added;
    mWriteOffset -= added * kViBufBlockBytes;
    // A chain that ended at its end tag starts again only with new blocks:
    // the tag after its end refers to a block not written yet.
    if ((chcr & kChcrStart) || added > 0) WriteHardwareRegister(D4_CHCR, chcr | kChcrStart);
    Hold(false);
    Unlock();
}

void CViBuf::StopDma()
{
    Lock();
    mbDmaActive = false;
    mSavedInput.chcr = HoldAndStop(D4_CHCR);
    mSavedInput.madr = ReadHardwareRegister(D4_MADR);
    mSavedInput.qwc = ReadHardwareRegister(D4_QWC);
    mSavedInput.tadr = ReadHardwareRegister(D4_TADR);
    for (int32_t i = 0; i < kMaxWaitPolls && (ReadHardwareRegister(IPU_CTRL) & 0xF0); ++i) {
    }
    mSavedOutput.chcr = ReadHardwareRegister(D3_CHCR);
    WriteHardwareRegister(D3_CHCR, mSavedOutput.chcr & ~kChcrStart);
    mSavedOutput.madr = ReadHardwareRegister(D3_MADR);
    mSavedOutput.qwc = ReadHardwareRegister(D3_QWC);
    mSavedBp = ReadHardwareRegister(IPU_BP);
    mSavedCtrl = ReadHardwareRegister(IPU_CTRL);
    Hold(false);
    Unlock();
}

void CViBuf::RestartDma()
{
    Lock();
    // The quadwords the image unit held are read again.
    const uint32_t held = IpuBpFifoCount(mSavedBp) + IpuBpFifoPointer(mSavedBp);
    uint32_t madr = mSavedInput.madr, qwc = mSavedInput.qwc, tadr = mSavedInput.tadr, chcr = mSavedInput.chcr;
    if (held > 0) {
        const int32_t lastRead = int32_t(madr - 16 - mData);  // inside a block the chain gave
        const int32_t from = (lastRead + 16 - int32_t(16 * held) + mSize) % mSize;
        const int32_t block = from / kViBufBlockBytes;
        if (block != lastRead / kViBufBlockBytes || uint32_t(from) + 16 * held != uint32_t(lastRead) + 16) {
            // Back into an earlier block: it is read to its end, then the
            // chain goes on from the tag of the block after it.
            const int32_t next = (block + 1) % mBlockCount;
            madr = mData + uint32_t(from);
            qwc = uint32_t((block + 1) * kViBufBlockBytes - from) / 16;
            tadr = mTags + 16 * uint32_t(next);
            chcr = (chcr & 0xFFFF) | (kDmaTagRef << 28);
            if ((mReadBlock - block + mBlockCount) % mBlockCount == 1) {
                mReadBlock = block;
                mBlocksInUse += 1;
            }
        } else {
            madr -= 16 * held;
            qwc += held;
        }
    }
    if (mSavedOutput.qwc > 0) {
        WriteHardwareRegister(D3_MADR, mSavedOutput.madr);
        WriteHardwareRegister(D3_QWC, mSavedOutput.qwc);
        WriteHardwareRegister(D3_CHCR, mSavedOutput.chcr | kChcrStart);
    }
    if (mBlocksInUse > 0) {
        WaitIpuIdle();
        WriteHardwareRegister(IPU_CMD, kIpuCommandBclr << 28 | IpuBpBitPointer(mSavedBp));
        WaitIpuIdle();
    }
    WriteHardwareRegister(D4_MADR, madr);
    WriteHardwareRegister(D4_QWC, qwc);
    WriteHardwareRegister(D4_TADR, tadr);
    // A chain that had ended with nothing held stays so until data is added.
    const bool start = (mSavedInput.chcr & kChcrStart) || held > 0;
    WriteHardwareRegister(D4_CHCR, chcr | (start ? kChcrStart : 0));
    WriteHardwareRegister(IPU_CTRL, mSavedCtrl & 0x07FF0000);
    mbDmaActive = true;
    Unlock();
}

void CViBuf::DeleteDma()
{
    HoldAndStop(D4_CHCR);
    WriteHardwareRegister(D4_QWC, 0);
    WriteHardwareRegister(D4_MADR, 0);
    WriteHardwareRegister(D4_TADR, 0);
    Hold(false);
    if (mSema >= 0) ee::DeleteSema(mSema);
    mSema = -1;
}

int32_t CViBuf::DataCount()
{
    Lock();
    const int32_t count = mBlocksInUse * kViBufBlockBytes + mWriteOffset;
    Unlock();
    return count;
}

void CViBuf::Flush()
{
    Lock();
    mWriteOffset = (mWriteOffset + kViBufBlockBytes - 1) / kViBufBlockBytes * kViBufBlockBytes;
    Unlock();
}

int32_t CViBuf::ReadPosition() const
{
    const uint32_t bp = ReadHardwareRegister(IPU_BP);
    const int64_t at = int64_t(ReadHardwareRegister(D4_MADR)) - mData -
                       16 * int64_t(IpuBpFifoCount(bp) + IpuBpFifoPointer(bp)) + IpuBpBitPointer(bp) / 8;
    return int32_t(((at % mSize) + mSize) % mSize);
}

void CViBuf::AgeTimestamps()
{
    const int32_t read = ReadPosition();
    while (mTimestampCount > 0) {
        SViBufTimestamp& oldest =
            mpTimestamps[(mTimestampWrite - mTimestampCount + mTimestampCapacity) % mTimestampCapacity];
        // How far the image unit has read past the entry's start (less than
        // half the ring ahead of it; more means it has not reached it yet).
        const int32_t past = (read - oldest.position + mSize) % mSize;
        if (past == 0 || past >= mSize / 2) return;
        const int32_t amount = std::min(past, oldest.length);
        oldest.length -= amount;
        oldest.position = (oldest.position + amount) % mSize;
        if (oldest.length > 0) return;
        if (oldest.pts >= 0) Log(kLogError, "ViBuf:viBufModifyPts: pts is not used %d\n", amount);
        mTimestampCount -= 1;
    }
}

int32_t CViBuf::PutTimestamp(const SViBufTimestamp& timestamp)
{
    Lock();
    int32_t answer = 0;
    if (mTimestampCount < mTimestampCapacity) {
        AgeTimestamps();
        answer = 1;
        if (timestamp.pts >= 0 || timestamp.dts >= 0) {
            mpTimestamps[mTimestampWrite] = timestamp;
            mTimestampCount += 1;
            mTimestampWrite = (mTimestampWrite + 1) % mTimestampCapacity;
        }
    }
    Unlock();
    return answer;
}

void CViBuf::GetTimestamp(int64_t* pts, int64_t* dts)
{
    Lock();
    *pts = -1;
    *dts = -1;
    const int32_t read = ReadPosition();
    for (int32_t i = mTimestampCount; i > 0; --i) {
        SViBufTimestamp& entry = mpTimestamps[(mTimestampWrite - i + mTimestampCapacity) % mTimestampCapacity];
        if ((read - entry.position + mSize) % mSize < entry.length) {
            *pts = entry.pts;
            *dts = entry.dts;
            entry.pts = -1;
            entry.dts = -1;
            break;
        }
    }
    Unlock();
}
