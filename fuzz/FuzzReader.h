// Reads a fuzz input as a stream of bytes, words and floats; past the end
// every read gives zeros, so a target never reads out of its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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
    // Up to 31 bytes of text; the first picks the length.
    std::string Text()
    {
        const uint8_t length = Byte() % 32;
        std::string text;
        for (uint8_t i = 0; i < length && !Done(); ++i) text.push_back(static_cast<char>(Byte()));
        return text;
    }
};
