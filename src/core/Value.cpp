#include "core/Value.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "core/StringHash.h"
#include "core/TypedKey.h"
#include "core/Utilities.h"

namespace {
// Hashes (h = h * 5 + c) by which SetFromText recognises the truth words.
constexpr uint32_t kTrueHash = 18036;
constexpr uint32_t kFalseHash = 79251;

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The console's long is 32 bits: parses saturate the way its C library's
// strtol/strtoul do at that width rather than at the host's 64.
int32_t ParseLong(const char* text)
{
    if (!text) return 0;
    const long long n = std::strtoll(text, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

uint32_t ParseULong(const char* text)
{
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > UINT32_MAX) return UINT32_MAX;
    }
    const uint32_t n = static_cast<uint32_t>(magnitude);
    return negative ? 0u - n : n;
}

// A parse beyond the float range gives an infinity of its sign rather than
// the undefined narrowing of an out-of-range double.
float NarrowToFloat(double d)
{
    if (d > static_cast<double>(FLT_MAX)) return HUGE_VALF;
    if (d < -static_cast<double>(FLT_MAX)) return -HUGE_VALF;
    return static_cast<float>(d);
}

float ParseFloat(const char* text)
{
    if (!text) return 0.0f;
    return NarrowToFloat(std::strtod(text, nullptr));
}

// Text already known to be decimal ([-]digits with one point, trimmed).
// Both conversions round correctly to the nearest double, so from_chars
// gives strtod's value without its locale look-up; what from_chars does not
// take whole or cannot represent goes to strtod.
float ParseDecimalFloat(const std::string& text)
{
    double d = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, d);
    if (result.ec != std::errc() || result.ptr != end) return ParseFloat(text.c_str());
    return NarrowToFloat(d);
}

uint32_t TruncateToULong(float f)
{
    if (std::isnan(f)) return 0;
    if (f < 0.0f) return static_cast<uint32_t>(TruncateToInt32(f));
    if (f >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(f);
}

// Whether a text cannot hash to a truth word, known without hashing it: 8
// to 11 bytes, each from 1 to 127. Every step of the hash then adds at least
// 1 to five times the hash before it, so eight such bytes already hash past
// 97655, above both truth words' hashes, and eleven at most 127 * 12207031,
// short of 2^32, so no step wraps back below them.
bool HashesPastTheTruthWords(std::string_view text)
{
    if (text.size() < 8 || text.size() > 11) return false;
    uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
    return ((head | tail) & name_words::kHighBits) == 0 && name_words::ZeroBytes(head) == 0 &&
           name_words::ZeroBytes(tail) == 0;
}

bool TextIsTrue(const std::string& text)
{
    std::string upper = text;
    MakeUpper(upper);
    return upper == "T" || upper == "TRUE" || upper == "Y" || upper == "YES" || upper == "1";
}
}  // namespace

CValue::CValue() = default;

CValue::CValue(const char* text) { SetString(text); }

CValue::CValue(const std::string& text) { SetString(text); }

CValue::CValue(bool flag) { SetBool(flag); }

CValue::CValue(unsigned char byte) { SetUChar(byte); }

CValue::CValue(int32_t number) { SetLong(number); }

CValue::CValue(uint32_t number) { SetULong(number); }

CValue::CValue(float number) { SetFloat(number); }

CValue::CValue(const CValue& other) { *this = other; }

CValue::~CValue() = default;

CValue& CValue::operator=(const CValue& other)
{
    if (this == &other) return *this;
    const std::string& otherText = other.m_text;
    switch (other.m_kind) {
    case kValueString:
        SetString(otherText);
        break;
    case kValueEnum:
        SetEnum(static_cast<int32_t>(other.m_payload), otherText);
        break;
    default:
        SetKindAndPayload(other.m_kind, other.m_payload);
        break;
    }
    return *this;
}

void CValue::SetKindAndPayload(uint8_t kind, uint32_t payload)
{
    m_kind = kind;
    m_payload = payload;
}

float CValue::PayloadFloat() const
{
    float f;
    std::memcpy(&f, &m_payload, sizeof f);
    return f;
}

std::string& CValue::TextBuffer() const { return m_text; }

std::string& CValue::GetStringObject() { return TextBuffer(); }

void CValue::SetString(const char* text)
{
    Clear();
    if (!text) return;
    TextBuffer().assign(text);
    m_kind = kValueString;
}

void CValue::SetString(const std::string& text)
{
    Clear();
    TextBuffer() = text;
    m_kind = kValueString;
}

void CValue::SetString(const char* text, size_t length)
{
    Clear();
    TextBuffer().assign(text, length);
    m_kind = kValueString;
}

void CValue::SetBool(bool flag) { SetKindAndPayload(kValueBool, flag ? 1u : 0u); }

void CValue::SetChar(char c) { SetKindAndPayload(kValueChar, static_cast<uint8_t>(c)); }

void CValue::SetUChar(uint8_t c) { SetKindAndPayload(kValueUChar, c); }

void CValue::SetShort(int16_t number) { SetKindAndPayload(kValueShort, static_cast<uint16_t>(number)); }

void CValue::SetUShort(uint16_t number) { SetKindAndPayload(kValueUShort, number); }

void CValue::SetLong(int32_t number) { SetKindAndPayload(kValueLong, static_cast<uint32_t>(number)); }

void CValue::SetULong(uint32_t number) { SetKindAndPayload(kValueULong, number); }

void CValue::SetFloat(float number) { SetKindAndPayload(kValueFloat, FloatBits(number)); }

void CValue::SetEnum(int32_t number, const char* name)
{
    Clear();
    if (!name) return;
    SetEnum(number, std::string(name));
}

void CValue::SetEnum(int32_t number, const std::string& name)
{
    Clear();
    std::string& text = TextBuffer();
    text = name;
    NormalizeKey(text, 0);
    SetKindAndPayload(kValueEnum, static_cast<uint32_t>(number));
}

void CValue::SetInvalid() { SetKindAndPayload(kValueInvalid, 0); }

void CValue::Clear() { SetKindAndPayload(kValueEmpty, 0); }

void CValue::Reset(bool freeText)
{
    Clear();
    if (freeText) std::string().swap(m_text);
}

void CValue::SetFromText(const char* text)
{
    if (!text) text = "";
    SetFromText(text, std::strlen(text));
}

void CValue::SetFromText(const char* text, size_t length)
{
    // Every typed field of every file read comes here. The text is judged
    // trimmed and lower-cased without a copy; only a text that may be a
    // number (it starts with a digit, a point or a minus) is copied, to a
    // buffer that keeps its storage from call to call, for the C-string
    // parses. Lower-casing changes no number.
    size_t start = 0, end = length;
    while (end > start && name_words::IsBlank(text[end - 1])) --end;
    while (start < end && name_words::IsBlank(text[start])) ++start;
    if (start == end) {
        SetString(text, length);
        return;
    }
    const std::string_view normal(text + start, end - start);
    const char first = normal[0];
    if (first == '-' || first == '.' || (first >= '0' && first <= '9')) {
        // Up to nine plain digits cannot overflow: read at once.
        if (normal.size() <= 9) {
            uint32_t number = 0;
            size_t i = 0;
            for (; i < normal.size(); ++i) {
                const uint32_t digit = static_cast<uint32_t>(static_cast<uint8_t>(normal[i])) - '0';
                if (digit > 9) break;
                number = number * 10 + digit;
            }
            if (i == normal.size()) {
                SetULong(number);
                return;
            }
        }
        thread_local std::string numberText;
        numberText.assign(normal);
        if (IsNumberText(numberText.c_str())) {
            // A number text holds at most one point: with it, a float.
            if (std::strchr(numberText.c_str(), '.'))
                SetFloat(ParseDecimalFloat(numberText));
            else if (first == '-')
                SetLong(ParseLong(numberText.c_str()));
            else
                SetULong(ParseULong(numberText.c_str()));
            return;
        }
    }
    if (HashesPastTheTruthWords(normal)) {
        SetString(text, length);
        return;
    }
    const uint32_t h = SecondaryHashStringLowered(normal);
    if (h == kTrueHash)
        SetBool(true);
    else if (h == kFalseHash)
        SetBool(false);
    else
        SetString(text, length);
}

void SetTypedKey(std::string& key, std::string_view text)
{
    size_t start = 0, end = text.size();
    while (end > start && name_words::IsBlank(text[end - 1])) --end;
    while (start < end && name_words::IsBlank(text[start])) ++start;
    const std::string_view normal = text.substr(start, end - start);
    const char first = normal.empty() ? '0' : normal[0];
    if (first == '-' || first == '.' || (first >= '0' && first <= '9')) {
        // A text that may be a number, and the empty text, take the value's way.
        CValue value;
        value.SetFromText(normal.data(), normal.size());
        key = value.IsEmpty() ? std::string() : value.AsString();
        NormalizeKey(key);
        return;
    }
    // A word stays the text as given, unless its lowered hash is a truth
    // word's (the hash stops at a zero byte, the text does not).
    const size_t size = normal.size();
    key.resize(size);
    char* const out = key.data();
    uint32_t h = 0;
    bool hashing = true;
    for (size_t i = 0; i < size; ++i) {
        const char c = normal[i];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        out[i] = lower;
        hashing = hashing && lower != '\0';
        if (hashing) h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(lower)));
    }
    if (h == kTrueHash)
        key = "true";
    else if (h == kFalseHash)
        key = "false";
}

void CValue::SetFromString(const std::string& text) { SetFromText(text.c_str()); }

const std::string& CValue::AsString() const
{
    std::string& text = TextBuffer();
    char buffer[32];
    buffer[0] = '\0';
    switch (m_kind) {
    case kValueString:
    case kValueEnum:
    case kValueEmpty:
    case kValueInvalid:
        return text;
    case kValueBool:
        text = m_payload ? "true" : "false";
        return text;
    case kValueChar:
    case kValueUChar:
        std::snprintf(buffer, sizeof buffer, "%c", static_cast<int>(static_cast<uint8_t>(m_payload)));
        break;
    case kValueShort:
        std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(static_cast<int16_t>(m_payload)));
        break;
    case kValueUShort:
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(static_cast<uint16_t>(m_payload)));
        break;
    case kValueLong:
        std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(static_cast<int32_t>(m_payload)));
        break;
    case kValueULong:
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(m_payload));
        break;
    case kValueFloat: {
        // "%f" of a large float needs more than a small buffer.
        const int needed = std::snprintf(nullptr, 0, "%f", static_cast<double>(PayloadFloat()));
        text.resize(static_cast<size_t>(needed) + 1);
        std::snprintf(text.data(), text.size(), "%f", static_cast<double>(PayloadFloat()));
        text.resize(static_cast<size_t>(needed));
        return text;
    }
    default:
        return text;
    }
    text.assign(buffer);  // as a C string: a zero character gives the empty text
    return text;
}

const char* CValue::AsCString() const
{
    if (IsEmpty()) return nullptr;
    return AsString().c_str();
}

std::string CValue::ToString() const
{
    if (IsEmpty()) return std::string();
    return AsString();
}

const std::string& CValue::TextInPlace() const
{
    static const std::string empty;
    return IsEmpty() ? empty : AsString();
}

bool CValue::AsBool() const
{
    switch (m_kind) {
    case kValueString:
        return TextIsTrue(m_text);
    case kValueFloat:
        return PayloadFloat() != 0.0f;
    case kValueEmpty:
    case kValueInvalid:
        return false;
    default:
        return m_payload != 0;
    }
}

char CValue::AsChar() const
{
    switch (m_kind) {
    case kValueString:
        return !m_text.empty() ? m_text[0] : '\0';
    case kValueBool:
        return m_payload ? 'T' : 'F';
    case kValueFloat:
        return static_cast<char>(TruncateToInt32(PayloadFloat()));
    case kValueEmpty:
    case kValueInvalid:
        return '\0';
    default:
        return static_cast<char>(static_cast<uint8_t>(m_payload));
    }
}

uint8_t CValue::AsUChar() const { return static_cast<uint8_t>(AsChar()); }

uint8_t CValue::AsByte() const
{
    switch (m_kind) {
    case kValueString: {
        const uint32_t n = ParseULong(m_text.c_str());
        return n >= 256 ? 0 : static_cast<uint8_t>(n);
    }
    case kValueFloat:
        return static_cast<uint8_t>(TruncateToULong(PayloadFloat()));
    case kValueEmpty:
    case kValueInvalid:
        return 0;
    default:
        return static_cast<uint8_t>(m_payload);
    }
}

int16_t CValue::AsShort() const
{
    switch (m_kind) {
    case kValueString:
        return static_cast<int16_t>(ParseLong(m_text.c_str()));
    case kValueChar:
        return static_cast<int8_t>(m_payload);
    case kValueFloat:
        return static_cast<int16_t>(TruncateToInt32(PayloadFloat()));
    case kValueEmpty:
    case kValueInvalid:
        return 0;
    default:  // unsigned character zero-extends; wider kinds give their low 16 bits
        return static_cast<int16_t>(m_payload);
    }
}

uint16_t CValue::AsUShort() const { return static_cast<uint16_t>(AsShort()); }

int32_t CValue::AsLong() const
{
    switch (m_kind) {
    case kValueString:
        return ParseLong(m_text.c_str());
    case kValueChar:
        return static_cast<int8_t>(m_payload);
    case kValueShort:
        return static_cast<int16_t>(m_payload);
    case kValueFloat:
        return TruncateToInt32(PayloadFloat());
    case kValueEmpty:
    case kValueInvalid:
        return 0;
    default:
        return static_cast<int32_t>(m_payload);
    }
}

uint32_t CValue::AsULong() const
{
    switch (m_kind) {
    case kValueString:
        return ParseULong(m_text.c_str());
    case kValueFloat:
        return TruncateToULong(PayloadFloat());
    case kValueEmpty:
    case kValueInvalid:
        return 0;
    default:  // narrow kinds, signed ones included, zero-extend
        return m_payload;
    }
}

float CValue::AsFloat() const
{
    switch (m_kind) {
    case kValueString:
        return ParseFloat(m_text.c_str());
    case kValueChar:
        return static_cast<float>(static_cast<int8_t>(m_payload));
    case kValueShort:
        return static_cast<float>(static_cast<int16_t>(m_payload));
    case kValueLong:
        return static_cast<float>(static_cast<int32_t>(m_payload));
    case kValueFloat:
        return PayloadFloat();
    case kValueEmpty:
    case kValueInvalid:
        return 0.0f;
    default:  // boolean, unsigned kinds and enumerated values read as unsigned
        return static_cast<float>(m_payload);
    }
}

bool CValue::IsNumeric() const
{
    switch (m_kind) {
    case kValueEmpty:
    case kValueBool:
    case kValueInvalid:
        return false;
    case kValueString:
        return !m_text.empty() && IsNumberText(m_text.c_str());
    default:
        return true;
    }
}

bool CValue::IsInteger() const
{
    switch (m_kind) {
    case kValueChar:
    case kValueUChar:
    case kValueShort:
    case kValueUShort:
    case kValueLong:
    case kValueULong:
        return true;
    case kValueString:
        return IsNumberText(m_text.c_str()) && m_text.find('.') == std::string::npos;
    default:
        return false;
    }
}

bool CValue::IsFloat() const
{
    if (m_kind == kValueFloat) return true;
    if (m_kind == kValueString) return IsFloatText(m_text.c_str());
    return false;
}

void CValue::ConvertTo(uint8_t kind)
{
    if (m_kind != kValueString) return;
    const char* text = m_text.c_str();
    switch (kind) {
    case kValueBool:
        SetBool(AsBool());
        break;
    case kValueChar:
        SetChar(text[0]);
        break;
    case kValueUChar:
        SetUChar(static_cast<uint8_t>(text[0]));
        break;
    case kValueShort:
        SetShort(static_cast<int16_t>(ParseLong(text)));
        break;
    case kValueLong:
        SetLong(ParseLong(text));
        break;
    case kValueUShort:
        SetUShort(static_cast<uint16_t>(ParseULong(text)));
        break;
    case kValueULong:
        SetULong(ParseULong(text));
        break;
    case kValueFloat:
        SetFloat(ParseFloat(text));
        break;
    default:
        break;
    }
}

void MissionStartValueHook() {}

void MissionEndValueHook() {}

void ShutdownValueHook() {}
