#include "core/StringHash.h"

#include <bit>
#include <cstring>

#include "core/Utilities.h"

namespace {
// Both hashes stop at the first NUL, as they do on C strings.
template <typename Step>
uint32_t Fold(std::string_view text, Step step)
{
    uint32_t h = 0;
    for (const char c : text) {
        if (c == '\0') break;
        h = step(h, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))));
    }
    return h;
}

uint32_t TimesFiveStep(uint32_t h, uint32_t c) { return h * 5u + c; }
}  // namespace

uint32_t HashString(std::string_view text) { return HashName(text).primary; }
uint32_t HashString(const char* text) { return text ? HashString(std::string_view(text)) : 0; }
uint32_t HashString(const std::string& text) { return HashString(std::string_view(text)); }

uint32_t SecondaryHashString(std::string_view text) { return Fold(text, TimesFiveStep); }

uint32_t SecondaryHashStringLowered(std::string_view text)
{
    // Eight characters a step: h * 5^8 plus the eight characters' own sum,
    // which does not wait on h. A word is lower-cased at once; one that
    // holds a NUL is left to the character loop, which stops there.
    static_assert(std::endian::native == std::endian::little, "the first character of a word is its lowest byte");
    uint32_t h = 0;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if (name_words::ZeroBytes(word)) break;
        word = name_words::NormalizeWord(word, 0, 0);
        uint32_t sum = 0;
        for (int byte = 0; byte < 8; ++byte) {
            const auto c = static_cast<int8_t>(word >> (8 * byte));
            sum = TimesFiveStep(sum, static_cast<uint32_t>(static_cast<int32_t>(c)));
        }
        h = h * 390625u + sum;
    }
    for (; at < text.size() && text[at] != '\0'; ++at) {
        const auto c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[at])));
        h = TimesFiveStep(h, c - 'A' < 26u ? c + ('a' - 'A') : c);
    }
    return h;
}

// The primary's top four bits are cleared once at the end: each step's
// shift drops them anyway.
SNameHash HashNameExactly(std::string_view text)
{
    uint32_t primary = 0, secondary = 0;
    for (const char c : text) {
        if (c == '\0') break;
        const auto value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        primary = (primary << 4) + value;
        primary ^= (primary >> 24) & 0xF0u;
        secondary = TimesFiveStep(secondary, value);
    }
    return {primary & 0x0FFFFFFFu, secondary};
}

namespace {
// Each byte as a key character: capitals lower-cased, sign-extended; and
// sixteen times that, the first character of a pair as the primary adds it.
struct SKeyCharacters {
    int32_t value[256];
    int32_t times16[256];
    constexpr SKeyCharacters() : value{}, times16{}
    {
        for (int byte = 0; byte < 256; ++byte) {
            const int c = static_cast<int8_t>(byte);
            value[byte] = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
            times16[byte] = value[byte] * 16;
        }
    }
};
constexpr SKeyCharacters kKeyCharacters;

// Out of line, so that the quick path keeps no room for the normal form.
[[gnu::noinline]] SNameHash HashKeyExactly(std::string_view text)
{
    const CNormalizedKey key(text);
    return {key.Hash(), key.SecondaryHash()};
}
}  // namespace

SNameHash HashKey(std::string_view text)
{
    size_t start = 0, end = text.size();
    while (start < end && name_words::IsBlank(text[start])) ++start;
    while (end > start && name_words::IsBlank(text[end - 1])) --end;
    // The quick path takes bytes 0x01..0x7F only: a NUL (which ends the
    // hashed part) or a byte of 0x80 and above (whose add runs into the
    // primary's top nibble) sends the name to the exact path. A byte is
    // marked by its high bit in (b - 1) | b; a borrow out of a zero byte
    // can mark the byte above it too, which is marked for the zero anyway.
    // Eight bytes a step: the first eight, the last eight (overlapping
    // them in a name shorter than sixteen), then those between.
    const char* in = text.data();
    uint64_t marked = 0;
    if (end - start >= 8) {
        auto mark = [&](size_t at) {
            uint64_t word;
            std::memcpy(&word, in + at, 8);
            marked |= (word - name_words::kEveryByte) | word;
        };
        mark(start);
        mark(end - 8);
        for (size_t at = start + 8; at + 8 < end; at += 8) mark(at);
    } else {
        for (size_t at = start; at < end; ++at) {
            const auto byte = static_cast<uint8_t>(in[at]);
            marked |= static_cast<uint8_t>(byte - 1) | byte;
        }
    }
    if (marked & name_words::kHighBits) [[unlikely]] return HashKeyExactly(text);
    auto key = [in](size_t at) { return static_cast<uint32_t>(kKeyCharacters.value[static_cast<uint8_t>(in[at])]); };
    auto key16 = [in](size_t at) { return static_cast<uint32_t>(kKeyCharacters.times16[static_cast<uint8_t>(in[at])]); };
    SNameHashSteps steps;
    size_t at = start;
    if ((end - start) & 1) steps.Add(key(at++));
#pragma GCC unroll 2
    for (; at < end; at += 2) steps.AddPair(key(at), key16(at), key(at + 1));
    if (!steps.Exact()) [[unlikely]] return HashKeyExactly(text);
    return steps.Result();
}

SNameHash HashName(std::string_view text)
{
    // Both hashes stop at the first NUL, as they do on a C string.
    const size_t nul = text.find('\0');
    return HashNameWithoutNul(nul == std::string_view::npos ? text : text.substr(0, nul));
}
uint32_t SecondaryHashString(const char* text) { return text ? SecondaryHashString(std::string_view(text)) : 0; }
uint32_t SecondaryHashString(const std::string& text) { return SecondaryHashString(std::string_view(text)); }
