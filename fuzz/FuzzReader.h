// Reads a fuzz input as a stream of bytes, words and floats; past the end
// every read gives zeros, so a target never reads out of its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "geometry/math/Vector3.h"

struct CFuzzReader {
    CFuzzReader(const uint8_t* input, size_t length) : data(input), size(length) {}

    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return w;
    }
    float Float()
    {
        const uint32_t bits = Word();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool Done() const { return at >= size; }
    // One of the list's words, picked by the next byte.
    template <size_t N>
    const char* Pick(const char* const (&list)[N])
    {
        return list[Byte() % N];
    }
    // The same, but a byte of 240 or more gives free text instead.
    template <size_t N>
    std::string PickOrText(const char* const (&list)[N])
    {
        const uint8_t b = Byte();
        return b >= 240 ? Text() : std::string(list[b % N]);
    }
    // Three floats as they come, none of them checked.
    CVector3 Vector()
    {
        const float x = Float(), y = Float(), z = Float();
        return CVector3(x, y, z);
    }
    // Up to 31 bytes of text; the first picks the length.
    std::string Text()
    {
        const uint8_t length = Byte() % 32;
        std::string text;
        for (uint8_t i = 0; i < length && !Done(); ++i) text.push_back(static_cast<char>(Byte()));
        return text;
    }
};
