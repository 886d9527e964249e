#include "core/StringHash.h"

uint32_t HashString(const char* text)
{
    uint32_t h = 0;
    if (!text) return h;
    for (const char* p = text; *p; ++p) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

uint32_t HashString(const std::string& text) { return HashString(text.c_str()); }

uint32_t SecondaryHashString(const char* text)
{
    uint32_t h = 0;
    if (!text) return h;
    for (const char* p = text; *p; ++p)
        h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    return h;
}

uint32_t SecondaryHashString(const std::string& text) { return SecondaryHashString(text.c_str()); }
