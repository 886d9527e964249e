#include "core/Utilities.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FastMathInline.h"
#include "core/StringHash.h"
#include "platform/cdvd/CdClock.h"

namespace {
using fastmath::kHalfPi;
using fastmath::kPi;

const float kAtanCoeffs[5] = {1.0f, -0.333333343f, 0.200000003f, -0.142857149f, 0.0632349998f};
const float kAsinCoeffs[5] = {1.0f, 0.166666672f, 0.075f, 0.0446428582f, 0.0632349998f};
const char kDigits[] = "0123456789";

// Odd series c0 y + c1 y^3 + ... + c4 y^9.
float OddSeries(const float (&coeffs)[5], float y)
{
    const float y2 = y * y;
    float term = y;
    float s = 0.0f;
    for (float c : coeffs) {
        s += c * term;
        term *= y2;
    }
    return s;
}

float AsinSeries(float y)
{
    if (std::fabs(y) < 0.001f) return y;
    return OddSeries(kAsinCoeffs, y);
}

using name_words::IsBlank;

bool ScanNumber(const char* text, int& dots, int& digits)
{
    dots = digits = 0;
    bool significant = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if ((c == ' ' || c == '\t') && !significant) continue;
        if (c == '-' && !significant) {
            significant = true;
            continue;
        }
        significant = true;
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    return true;
}
}  // namespace

float FastSin(float a) { return fastmath::Sin(a); }

float FastCos(float a) { return fastmath::Cos(a); }

float FastAtan2(float y, float x)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    float r;
    if (ax < 0.0001f) {
        r = kHalfPi;
    } else if (ay < 0.0001f) {
        r = 0.0f;
    } else {
        const float t = ay <= ax ? ay / ax : ax / ay;
        r = std::fabs(t) < 0.0001f ? 0.0f : OddSeries(kAtanCoeffs, t);
        if (ay > ax) r = kHalfPi - r;
    }
    if (x < -0.0001f) r = kPi - r;
    if (y < -0.0001f) r = -r;
    return r;
}

float FastAsin(float x)
{
    if (x > 0.99999899f) return kHalfPi;
    if (x < -0.99999899f) return -kHalfPi;
    if (std::fabs(x) >= 0.70710677f) {
        float y = std::sqrt(1.0f - x * x);
        if (x < 0.0f) y = -y;
        return x >= 0.0f ? kHalfPi - AsinSeries(y) : -kHalfPi - AsinSeries(y);
    }
    return AsinSeries(x);
}

float FastAcos(float x) { return kHalfPi - FastAsin(x); }

float FastExp(float x) { return fastmath::Exp(x); }

float TicksToMsFloat(const uint64_t& ticks)
{
    const float high = static_cast<float>(static_cast<uint32_t>(ticks >> 32)) * kMsPerTick;
    const float low = static_cast<float>(static_cast<uint32_t>(ticks)) * kMsPerTick;
    return high * 4294967296.0f + low;
}

int64_t MsToTicks(float ms)
{
    const float reciprocal = 1.0f / kMsPerTick;
    const float ticks = ms * reciprocal;
    // A duration read from a file may be anything; keep the conversion defined.
    if (std::isnan(ticks)) return 0;
    if (ticks >= 9223372036854775808.0f) return INT64_MAX;
    if (ticks <= -9223372036854775808.0f) return INT64_MIN;
    return static_cast<int64_t>(ticks);
}

int32_t TruncateToInt32(float f) { return fastmath::Truncate(f); }

uint32_t ClampOpacity(float alpha)
{
    if (!(alpha > 0.0f)) return 0;  // also NaN
    if (alpha >= 255.0f) return 255;
    return static_cast<uint32_t>(alpha);
}

int32_t CDateTime::ReadClock()
{
    CdClockBytes bytes{};
    if (CdReadClock(bytes) != 1) return 1;
    auto bcd = [](uint8_t b) { return static_cast<uint32_t>((b >> 4) * 10 + (b & 0x0F)); };
    ulSecond = bcd(bytes[0]);
    ulMinute = bcd(bytes[1]);
    ulHour = bcd(bytes[2]);
    ulDay = bcd(bytes[3]);
    ulMonth = bcd(bytes[4]);
    ulYear = 2000 + bcd(bytes[5]);
    return 0;
}

void TrimLeft(std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    s.erase(0, i);
}

void TrimRight(std::string& s)
{
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    s.resize(n);
}

void MakeUpper(std::string& s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void MakeLower(std::string& s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

namespace {
// A key's character: capitals lower-cased; with a path a back slash made a slash.
char KeyCharacter(char c, bool path)
{
    if (path && c == '\\') return '/';
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

void NormalizeKey(std::string& s, uint8_t pathFlag)
{
    if (s.empty()) return;
    const size_t before = s.size();
    TrimRight(s);
    const bool path = pathFlag == 1;
    if (s.size() == before && !IsBlank(s[0])) {
        // Already trimmed: only scan, changing what needs it.
        for (char& c : s) c = KeyCharacter(c, path);
        return;
    }
    size_t start = 0;
    while (start < s.size() && IsBlank(s[start])) ++start;
    size_t out = 0;
    for (size_t i = start; i < s.size(); ++i) s[out++] = KeyCharacter(s[i], path);
    s.resize(out);
}

std::string NormalizedKey(const std::string& s, uint8_t pathFlag)
{
    std::string key;
    NormalizedKeyInto(s, key, pathFlag);
    return key;
}

void NormalizedKeyInto(std::string_view s, std::string& key, uint8_t pathFlag)
{
    // Only the characters between the blanks at either end are copied.
    size_t start = 0, end = s.size();
    while (end > start && IsBlank(s[end - 1])) --end;
    while (start < end && IsBlank(s[start])) ++start;
    key.assign(s.substr(start, end - start));
    for (char& c : key) c = KeyCharacter(c, pathFlag == 1);
}

CNormalizedName::CNormalizedName(std::string_view text, char separator)
    : CNormalizedName(text, separator, [this](uint64_t word) { m_holdsNul |= name_words::ZeroBytes(word) != 0; })
{
    // A form shorter than a word was padded with zeros: its own bytes decide.
    if (m_view.size() < 8) m_holdsNul = std::memchr(m_view.data(), 0, m_view.size()) != nullptr;
}

CNormalizedKey::CNormalizedKey(std::string_view text, char separator) : CNormalizedName(text, separator)
{
    const SNameHash hash = HoldsNul() ? HashName(View()) : HashNameWithoutNul(View());
    m_hash = hash.primary;
    m_secondary = hash.secondary;
}

bool IsNumberText(const char* text)
{
    if (!text) return false;
    int dots, digits;
    return ScanNumber(text, dots, digits) && digits > 0;
}

bool IsFloatText(const char* text)
{
    if (!text) return false;
    int dots, digits;
    return ScanNumber(text, dots, digits) && digits > 0 && dots == 1;
}

int32_t UnsignedToString(std::string& out, uint32_t number)
{
    out.clear();
    do {
        out.push_back(kDigits[number % 10]);
        number /= 10;
    } while (number != 0);
    out.assign(out.rbegin(), out.rend());
    return 0;
}

int FormatString(char* buffer, size_t size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size, format, args);
}

std::string& ConvertPathSeparators(std::string& path, char separator)
{
    for (char& c : path) {
        if (separator == '\\') {
            if (c == '/') c = '\\';
        } else if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

void MakeLibraryFileName(std::string& name)
{
    NormalizeKey(name, 0);
    if (!name.empty()) name += ".dll";
}

uint32_t GetPlatformID() { return 5; }

void FrameHook() {}
