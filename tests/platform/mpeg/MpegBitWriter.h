#pragma once
// Writes bits most significant first, as MPEG streams hold them, for the
// tests that build streams and headers by hand.
#include <cstdint>
#include <vector>

#include "platform/mpeg/MpegBitReader.h"

struct MpegBitWriter {
    std::vector<uint8_t> bytes;
    int32_t bits = 0;

    MpegBitWriter &Put(uint32_t value, int32_t n)
    {
        for (int32_t i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - bits % 8));
            ++bits;
        }
        return *this;
    }
    CMpegBitReader Reader() const { return CMpegBitReader(bytes.data(), static_cast<int64_t>(bytes.size())); }
};
