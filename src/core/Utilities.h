#pragma once
// Small free-standing services the whole engine leans on: fast polynomial
// maths for per-frame work, tick/millisecond conversion, the name
// normalisation every lookup uses, number-text tests, decimal formatting,
// path separators, the platform number and the real-time clock.
#include <cstdarg>
#include <cstdint>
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
