#pragma once
// Reads an MPEG video elementary stream bit by bit, most significant bit
// first. Reading past the end gives zero bits and marks the reader overrun,
// so a broken stream can never make the decoder read outside its buffer.
#include <cstdint>

class CMpegBitReader {
public:
    CMpegBitReader(const uint8_t *data, int64_t size) : mData(data), mSize(size < 0 ? 0 : size) {}

    // The next n bits (0 to 32) without consuming them.
    uint32_t Peek(int32_t n) const
    {
        if (n <= 0)
            return 0;
        int64_t byte = mPosition / 8;
        uint64_t window = 0;
        for (int64_t k = 0; k < 5; ++k)
            window = (window << 8) | (byte + k < mSize ? mData[byte + k] : 0);
        int32_t shift = 40 - static_cast<int32_t>(mPosition % 8) - n;
        return static_cast<uint32_t>((window >> shift) & ((uint64_t{1} << n) - 1));
    }
    uint32_t Read(int32_t n)
    {
        uint32_t value = Peek(n);
        Skip(n);
        return value;
    }
    void Skip(int32_t n)
    {
        mPosition += n;
        if (mPosition > mSize * 8)
            mOverrun = true;
    }
    // On to the next byte boundary.
    void Align() { Skip(static_cast<int32_t>((8 - mPosition % 8) % 8)); }
    // On to the next start code prefix (00 00 01) at a byte boundary, or to
    // the end; true when one was found.
    bool NextStartCode()
    {
        Align();
        while (mPosition / 8 + 3 <= mSize) {
            int64_t at = mPosition / 8;
            if (mData[at] == 0 && mData[at + 1] == 0 && mData[at + 2] == 1)
                return true;
            mPosition += 8;
        }
        mPosition = mSize * 8;
        return false;
    }
    int64_t BitPosition() const { return mPosition; }
    bool Overrun() const { return mOverrun; }
    bool AtEnd() const { return mPosition >= mSize * 8; }

private:
    const uint8_t *mData;
    int64_t mSize;
    int64_t mPosition = 0;
    bool mOverrun = false;
};
