#pragma once
// Small free-standing services the whole engine leans on: fast polynomial
// maths for per-frame work, tick/millisecond conversion, the name
// normalisation every lookup uses, number-text tests, decimal formatting,
// path separators, the platform number and the real-time clock.
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Fast maths on 32-bit floats, angles in radians.
float FastSin(float a);
float FastCos(float a);
float FastAtan2(float y, float x);
float FastAsin(float x);
float FastAcos(float x);
float FastExp(float x);

// One tick of the platform timer is 0.0017 ms.
constexpr float kMsPerTick = 0.0017f;
float TicksToMsFloat(const uint64_t& ticks);
// Truncated toward zero; saturates at the 64-bit range, NaN gives 0.
int64_t MsToTicks(float ms);

// A float truncated toward zero to 32 bits as the console's FPU does it:
// out-of-range values saturate and NaN gives 0, where a plain conversion
// would be undefined.
int32_t TruncateToInt32(float f);
// An opacity worked out from data (a fade): clamped into 0..255, then
// truncated; NaN gives 0.
uint32_t ClampOpacity(float alpha);

class CDateTime {
public:
    uint32_t ulYear, ulMonth, ulDay, ulHour, ulMinute, ulSecond;
    CDateTime() {}  // sets nothing, as on the console
    // 0, or 1 when the clock cannot be read (no field changes then).
    int32_t ReadClock();
};

// White space here is exactly blank, tab, CR and LF.
void TrimLeft(std::string& s);
void TrimRight(std::string& s);
void MakeUpper(std::string& s);
void MakeLower(std::string& s);
// Trims both ends and lower-cases in place; with pathFlag == 1 every '\'
// becomes '/'.
void NormalizeKey(std::string& s, uint8_t pathFlag = 0);
// Convenience: the normalised copy of a name.
std::string NormalizedKey(const std::string& s, uint8_t pathFlag = 0);
// The same into key, whose storage is reused (key is not s).
void NormalizedKeyInto(std::string_view s, std::string& key, uint8_t pathFlag = 0);

// The word-at-a-time normal form behind CNormalizedName, in line so that a
// lookup can hash the words as they are made.
namespace name_words {
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of every zero byte of x, exactly.
inline uint64_t ZeroBytes(uint64_t x) { return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits; }
// The high bit of every byte of x that is c.
inline uint64_t BytesEqual(uint64_t x, char c) { return ZeroBytes(x ^ (kEveryByte * static_cast<unsigned char>(c))); }

// Where the first byte of the n bytes at text that `is` accepts lies, or n:
// eight bytes a step, `marks` giving the high bit of each accepted byte of a
// word (as ZeroBytes and BytesEqual do), the last few bytes through `is`.
template <class Marks, class Is>
[[gnu::always_inline]] inline size_t FindByte(const char* text, size_t n, Marks marks, Is is)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (const uint64_t found = marks(word)) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(found) : std::countl_zero(found);
            return i + size_t(bit) / 8;
        }
    }
    for (; i < n; ++i)
        if (is(text[i])) return i;
    return n;
}

// Eight bytes at once: capitals lower-cased, the byte of fromBytes turned
// into that byte ^ flip (flip 0: separators stay). Bytes of 0x80 and above
// stay as they are.
[[gnu::always_inline]] inline uint64_t NormalizeWord(uint64_t x, uint64_t fromBytes, uint64_t flip)
{
    const uint64_t low = x & ~kHighBits;  // no carry can cross a byte below
    const uint64_t atLeastA = low + kEveryByte * (0x80 - 'A');
    const uint64_t pastZ = low + kEveryByte * (0x80 - 'Z' - 1);
    const uint64_t capital = atLeastA & ~pastZ & ~x & kHighBits;
    x |= capital >> 2;  // 0x80 >> 2 is the case bit, clear in a capital
    if (flip) x ^= (ZeroBytes(x ^ fromBytes) >> 7) * flip;
    return x;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Sixteen bytes at once, as NormalizeWord does it; signed bytes, so that
// those of 0x80 and above are no capitals.
using Bytes16 = signed char __attribute__((vector_size(16)));
[[gnu::always_inline]] inline Bytes16 NormalizeBlock(Bytes16 x, char from, char separator)
{
    x |= ((x >= 'A') & (x <= 'Z')) & 0x20;
    if (from) x ^= (x == from) & static_cast<signed char>(from ^ separator);
    return x;
}

// The normal form of text (trimmed, lower-cased, the other separator turned
// into `separator` when that is '/' or '\\') written to out, which has room
// for text.size() bytes; answers its length. Every word (eight bytes) of the
// normal form is handed to onWord as it is made. A form shorter than eight
// bytes is one word, its bytes zero-padded; one shorter than sixteen is the
// words at 0 and, when longer than eight, the last eight bytes; a longer one
// goes by blocks of sixteen, the words at 0, 8, 16 and so on, then the last
// sixteen bytes as two words when the length is no multiple of sixteen.
// ForEachWord hands out the same words of a text already in normal form.
template <typename OnWord>
[[gnu::always_inline]] inline size_t NormalizeWords(std::string_view text, char separator, char* out, OnWord&& onWord)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start])) ++start;
    while (end > start && IsBlank(text[end - 1])) --end;
    const size_t length = end - start;
    const char from = separator == '/' ? '\\' : separator == '\\' ? '/' : '\0';
    const char* in = text.data() + start;
    if (length >= 16) {
        // The last bytes as one more block, overlapping the one before: the
        // normal form of a normal byte is that byte.
        auto block = [&](size_t at) {
            Bytes16 x;
            std::memcpy(&x, in + at, 16);
            x = NormalizeBlock(x, from, separator);
            std::memcpy(out + at, &x, 16);
            uint64_t words[2];
            std::memcpy(words, &x, 16);
            onWord(words[0]);
            onWord(words[1]);
        };
        size_t i = 0;
        for (; i + 16 <= length; i += 16) block(i);
        if (i < length) block(length - 16);
        return length;
    }
    const uint64_t fromBytes = kEveryByte * static_cast<unsigned char>(from);
    const uint64_t flip = from ? static_cast<uint64_t>(static_cast<unsigned char>(from ^ separator)) : 0;
    uint64_t word = 0;
    if (length < 8) {
        for (size_t i = 0; i < length; ++i) word |= uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
        word = NormalizeWord(word, fromBytes, flip);
        for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(word >> (8 * i));
        if (length) onWord(word);
        return length;
    }
    std::memcpy(&word, in, 8);
    word = NormalizeWord(word, fromBytes, flip);
    std::memcpy(out, &word, 8);
    onWord(word);
    if (length > 8) {
        std::memcpy(&word, in + length - 8, 8);
        word = NormalizeWord(word, fromBytes, flip);
        std::memcpy(out + length - 8, &word, 8);
        onWord(word);
    }
    return length;
}

template <typename OnWord>
[[gnu::always_inline]] inline void ForEachWord(std::string_view text, OnWord&& onWord)
{
    const size_t length = text.size();
    const char* in = text.data();
    uint64_t word = 0;
    if (length >= 16) {
        auto block = [&](size_t at) {
            uint64_t words[2];
            std::memcpy(words, in + at, 16);
            onWord(words[0]);
            onWord(words[1]);
        };
        size_t i = 0;
        for (; i + 16 <= length; i += 16) block(i);
        if (i < length) block(length - 16);
        return;
    }
    if (length < 8) {
        for (size_t i = 0; i < length; ++i) word |= uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
        if (length) onWord(word);
        return;
    }
    std::memcpy(&word, in, 8);
    onWord(word);
    if (length > 8) {
        std::memcpy(&word, in + length - 8, 8);
        onWord(word);
    }
}
}  // namespace name_words

// A name normalised once for lookups: trimmed and lower-cased as
// NormalizeKey does, and with the other separator turned into `separator`
// when that is '/' or '\\' (0 leaves separators alone), eight bytes at a
// time. Names up to kInlineCapacity characters stay in the object, so a
// lookup costs no heap allocation; longer ones take a string. View() points into the object,
// which is therefore neither copied nor moved.
class CNormalizedName {
public:
    static constexpr size_t kInlineCapacity = 256;
    explicit CNormalizedName(std::string_view text, char separator = 0);
    // The same, handing every word of the normal form to onWord as
    // name_words::NormalizeWords does (HoldsNul is not worked out).
    template <typename OnWord>
    CNormalizedName(std::string_view text, char separator, OnWord&& onWord)
    {
        char* out = m_inline;
        if (text.size() > kInlineCapacity) [[unlikely]] {
            m_long.resize(text.size());
            out = m_long.data();
        }
        m_view = std::string_view(out, name_words::NormalizeWords(text, separator, out, onWord));
    }
    CNormalizedName(const CNormalizedName&) = delete;
    CNormalizedName& operator=(const CNormalizedName&) = delete;

    std::string_view View() const { return m_view; }
    std::string ToString() const { return std::string(m_view); }
    // Whether the name holds a NUL byte.
    bool HoldsNul() const { return m_holdsNul; }

private:
    char m_inline[kInlineCapacity];
    std::string m_long;
    std::string_view m_view;
    bool m_holdsNul = false;
};

// The same with both string hashes of the normal form (HashName), for the
// tables keyed by them.
class CNormalizedKey : public CNormalizedName {
public:
    explicit CNormalizedKey(std::string_view text, char separator = 0);

    // HashString and SecondaryHashString of the normalised name.
    uint32_t Hash() const { return m_hash; }
    uint32_t SecondaryHash() const { return m_secondary; }

private:
    uint32_t m_hash = 0;
    uint32_t m_secondary = 0;
};

// The engine's hash tables hold up to two entries a bucket, then grow by four
// at a time rather than the library's doubling: call before adding a key.
constexpr float kHashMaxLoadFactor = 2.0f;
template <typename Map>
bool HashTableIsFull(const Map& map)
{
    return static_cast<float>(map.size() + 1) > kHashMaxLoadFactor * static_cast<float>(map.bucket_count());
}
template <typename Map>
void GrowHashTableIfFull(Map& map)
{
    if (HashTableIsFull(map)) map.rehash(map.bucket_count() * 4);
}

bool IsNumberText(const char* text);
bool IsFloatText(const char* text);
int32_t UnsignedToString(std::string& out, uint32_t number);
int FormatString(char* buffer, size_t size, const char* format, va_list args);
// Turns every separator of the other kind into `separator` in place and
// answers the path; the by-reference answer lets a caller chain it without a
// copy.
std::string& ConvertPathSeparators(std::string& path, char separator);
void MakeLibraryFileName(std::string& name);
uint32_t GetPlatformID();
// Called by the main loop each pass; nothing to do on this platform.
void FrameHook();
