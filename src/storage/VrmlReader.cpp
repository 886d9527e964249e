#include "storage/VrmlReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"
#include "storage/Storage.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"
#include "storage/VrmlParseTree.h"

namespace {
bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// Powers of ten held exactly by a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
// The largest mantissa a double holds exactly.
constexpr uint64_t kMaxExactMantissa = uint64_t(1) << 53;
// The plain form's largest value is within a float's range: a number it
// reads is always finite, and only the library's conversion needs checking.
static_assert(static_cast<double>(kMaxExactMantissa) * 1e22 < FLT_MAX);
// Digits that always fit the 64-bit mantissa being gathered.
constexpr int kMaxGatheredDigits = 19;
// Powers of ten up to that many digits.
constexpr auto kPowersOfTenU64 = [] {
    std::array<uint64_t, kMaxGatheredDigits + 1> powers{};
    uint64_t power = 1;
    for (uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// Bytes a number in the plain form may take before its exponent: a sign,
// 20 digits, a point and 20 digits (a run of 20 is already too long), and
// the byte after it; a scan that starts further than this from the end of
// the text need not look for the end until the exponent.
constexpr ptrdiff_t kPlainLookAhead = 64;

// Adds the run of digits starting at p to the mantissa (digit by digit, as
// mantissa * 10 + digit in 64 bits) and answers the byte after the run.
// Far from the end, the run is cut at 20 digits (more than a plain number
// may have), and the end is not looked for: the unrolled checks then cost
// no branch taken until the run ends.
template <bool kNearEnd>
[[gnu::always_inline]] inline const char* TakeDigits(const char* p, const char* end, uint64_t& mantissa)
{
    if constexpr (kNearEnd) {
        for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        return p;
    } else {
        (void)end;
#pragma GCC unroll 20
        for (int i = 0; i < kMaxGatheredDigits + 1; ++i) {
            if (!IsDigit(p[i])) return p + i;
            mantissa = mantissa * 10 + static_cast<uint64_t>(p[i] - '0');
        }
        return p + kMaxGatheredDigits + 1;
    }
}

// A number in its common plain form, [-]digits[.digits][(e|E)[sign]digits]
// with a digit somewhere before the exponent, from p up to `end`: answers
// where it ends, with its value in out, when that value is sure to be what
// the C library's conversion gives (at most 19 digits, its significant ones
// and its power of ten both exact in a double: one multiplication or
// division then rounds to the double the library's conversion gives, which
// is then narrowed as the library's is) and the byte after it is one that ends a
// word, inside the text. Null for anything else (more digits, large
// exponents, hexadecimal, signs the form does not have, letters after the
// number): the library converts those. Unless kNearEnd, p lies more than
// kPlainLookAhead bytes before the end.
template <bool kNearEnd>
[[gnu::always_inline]] inline const char* ScanPlainNumber(const char* p, const char* end, float& out)
{
    const bool negative = *p == '-';
    if (negative) ++p;
    // Every digit is counted, zeros before the first significant one too:
    // 19 of them always fit the 64-bit mantissa, as whole part times a
    // power of ten plus fraction, exactly.
    uint64_t mantissa = 0;
    const char* run = p;
    p = TakeDigits<kNearEnd>(p, end, mantissa);
    int digits = static_cast<int>(p - run);
    int scale = 0;
    if ((!kNearEnd || p != end) && *p == '.') {
        // The fraction's digits gather on their own, alongside the whole
        // part's, and join it once both are known.
        run = ++p;
        uint64_t fraction = 0;
        p = TakeDigits<kNearEnd>(p, end, fraction);
        const int fractionDigits = static_cast<int>(p - run);
        digits += fractionDigits;
        if (digits > kMaxGatheredDigits) return nullptr;
        mantissa = mantissa * kPowersOfTenU64[fractionDigits] + fraction;
        scale = -fractionDigits;
    }
    if (digits == 0 || digits > kMaxGatheredDigits) return nullptr;
    if (p == end) return nullptr;
    if (!CVrmlTokenStream::EndsWord(static_cast<uint8_t>(*p))) {
        // Only an exponent may follow the digits.
        if (*p != 'e' && *p != 'E') return nullptr;
        const char* q = p + 1;
        const bool negativeExponent = q != end && *q == '-';
        if (q != end && (*q == '-' || *q == '+')) ++q;
        // An "e" without digits is the library's to judge.
        if (q == end || !IsDigit(*q)) return nullptr;
        int exponent = 0;
        for (; q != end && IsDigit(*q); ++q)
            if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        scale += negativeExponent ? -exponent : exponent;
        p = q;
        if (p == end || !CVrmlTokenStream::EndsWord(static_cast<uint8_t>(*p))) return nullptr;
        if (scale < -kMaxExactPower || scale > kMaxExactPower) {
            // Zero stays zero at any scale.
            if (mantissa != 0) return nullptr;
            scale = 0;
        }
    }
    // Without an exponent the scale is the fraction's digits, within range.
    if (mantissa > kMaxExactMantissa) return nullptr;
    double value = static_cast<double>(mantissa);
    value = scale < 0 ? value / kExactPowersOfTen[-scale] : value * kExactPowersOfTen[scale];
    out = static_cast<float>(negative ? -value : value);
    return p;
}

// The scan where the end of the text may be near, kept out of the loop
// that reads the rest.
[[gnu::noinline]] const char* ScanPlainNumberNearEnd(const char* p, const char* end, float& out)
{
    return ScanPlainNumber<true>(p, end, out);
}

// The whole of a word in the plain form, converted as above; false for any
// other word.
bool ConvertShortDecimal(std::string_view s, float& out)
{
    if (s.empty()) return false;
    // The word is followed by a blank here, so that the scan sees its end.
    char buffer[64];
    if (s.size() >= sizeof buffer) return false;
    std::memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = ' ';
    const char* end = ScanPlainNumber<true>(buffer, buffer + s.size() + 1, out);
    return end == buffer + s.size();
}

// The float a number token stands for: the C library's decimal conversion
// of its text (leading blanks skipped, the longest valid prefix, 0 when there
// is none), as the value conversion does. Plain decimal texts take faster
// roads to the same result. That result is the decimal rounded to the
// nearest double, then that double narrowed to the nearest float: rounding
// twice, it is one float off the float nearest the decimal when the decimal
// lies just beside a halfway point between two floats (within half a
// double's step), as it is for any number the program reads as text.
// plain: whether the word was in the plain form, which is a number whole.
float ConvertNumber(std::string_view s, CValue& scratch, bool& plain)
{
    float fast = 0.0f;
    plain = ConvertShortDecimal(s, fast);
    if (plain) return fast;
    const char* p = s.data();
    const char* end = p + s.size();
    const char* q = (p != end && *p == '-') ? p + 1 : p;
    const bool plainDecimal = q != end && ((*q >= '0' && *q <= '9') || *q == '.') &&
                              !(*q == '0' && q + 1 != end && (q[1] == 'x' || q[1] == 'X'));
    if (plainDecimal) {
        double value = 0.0;
        const auto [last, error] = std::from_chars(p, end, value);
        (void)last;
        if (error == std::errc()) {
            if (value > FLT_MAX || value < -FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
            return static_cast<float>(value);
        }
    }
    scratch.SetString("");
    scratch.GetStringObject().assign(s.data(), s.size());
    return scratch.AsFloat();
}

// Whether a number token is a number whole: an optional sign, then a
// decimal (digits, a point, an exponent with digits) or a hexadecimal
// integer, and nothing after it. The conversion takes the longest valid
// prefix, so "1.5.2", "1e38f", "1e", "-" and "--5" would pass unnoticed.
bool IsWholeNumber(std::string_view s)
{
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (s.empty()) return false;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return std::all_of(s.begin() + 2, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
    double value = 0.0;
    const auto [last, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return last == s.data() + s.size() && (error == std::errc() || error == std::errc::result_out_of_range);
}

// A value's text for a message: quoted, cut after 40 bytes, with bytes
// outside printable ASCII written as \xNN so that the log stays text.
std::string ShownValue(std::string_view text)
{
    constexpr size_t kShownBytes = 40;
    std::string shown = "\"";
    for (size_t i = 0; i < text.size() && i < kShownBytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            shown.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown.push_back(kHex[c >> 4]);
            shown.push_back(kHex[c & 15]);
        }
    }
    if (text.size() > kShownBytes) shown += "...";
    shown += "\"";
    return shown;
}

// Counts the nodes on the path being read.
class CDepthGuard {
public:
    explicit CDepthGuard(uint32_t& depth) : m_depth(++depth) {}
    ~CDepthGuard() { --m_depth; }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
    uint32_t& m_depth;
};

// Keeps the stream on its own road through the store for one read.
class CReadSession {
public:
    explicit CReadSession(CVrmlTokenStream& stream) : m_stream(stream) { m_stream.BeginRead(); }
    ~CReadSession() { m_stream.EndRead(); }
    CReadSession(const CReadSession&) = delete;
    CReadSession& operator=(const CReadSession&) = delete;

private:
    CVrmlTokenStream& m_stream;
};
}  // namespace

CVrmlReader::CVrmlReader(CStorage* store, CAbsVrmlParseTree* tree) : m_stream(store), m_pTree(tree) {}

CVrmlReader::~CVrmlReader() = default;

CVrmlNode& CVrmlReader::FieldsAt(uint32_t depth)
{
    while (m_fieldsByDepth.size() <= depth) m_fieldsByDepth.push_back(std::make_unique<CVrmlNode>());
    return *m_fieldsByDepth[depth];
}

void CVrmlReader::SetSource(const std::string& item, const CPackage* package)
{
    m_item = item;
    m_pPackage = package;
    m_bWhereKnown = false;
}

std::string CVrmlReader::Where(uint32_t offset)
{
    std::string where = "line " + std::to_string(m_stream.LineAt(offset));
    if (m_item.empty()) return where;
    if (!m_bWhereKnown) {
        m_where = DescribePackItem(m_item, m_pPackage);
        m_bWhereKnown = true;
    }
    return where + " of " + m_where;
}

void CVrmlReader::HoldAt(const char* what, std::string_view name, uint32_t offset)
{
    std::string message = "VRMLERR: ";
    message += what;
    message += name;
    message += ": ";
    message += Where(offset);
    Hold(std::move(message));
}

void CVrmlReader::Hold(std::string message)
{
    if (m_held.size() < kMaxHeldMessages) m_held.push_back(std::move(message));
    else ++m_heldLeftOut;
}

void CVrmlReader::GiveHeld()
{
    for (const std::string& message : m_held) Log(kLogError, "%s", message.c_str());
    if (m_heldLeftOut != 0)
        Log(kLogError, "VRMLERR: %u more messages of the same node left out.", static_cast<unsigned>(m_heldLeftOut));
    m_held.clear();
    m_heldLeftOut = 0;
}

void CVrmlReader::NoteOddToken(bool fresh)
{
    switch (m_kind) {
    case kVrmlTokenEnd: m_bEnded = true; break;
    case kVrmlTokenInvalid:
        // An unclosed string runs to the end of the text.
        if (fresh && m_unclosedStringOffset == kNoOffset) m_unclosedStringOffset = m_stream.GetTokenOffset();
        break;
    case kVrmlTokenZeroByte:
        if (fresh) HoldAt("A zero byte inside a word or string", {}, m_stream.GetTokenOffset());
        break;
    default: break;
    }
}

void CVrmlReader::ReportStatementFailure(const CVrmlNode& node)
{
    const uint32_t at = m_stream.GetTokenOffset();
    if (m_bEnded && !m_bTooDeep && !node.GetTypeName().empty()) {
        // Whatever failed inside the node failed for want of the rest of it:
        // one line says so.
        m_held.clear();
        m_heldLeftOut = 0;
        const uint32_t opened = m_unclosedStringOffset != kNoOffset ? m_unclosedStringOffset : m_statementOffset;
        const unsigned line = m_stream.LineAt(opened);
        const std::string end = Where(at);
        if (m_unclosedStringOffset != kNoOffset)
            Log(kLogError,
                "VRMLERR: Unable to read node statement: the string from line %u is not closed at the end of the "
                "text: %s",
                line, end.c_str());
        else
            Log(kLogError,
                "VRMLERR: Unable to read node statement: the node \"%s\" from line %u is not closed at the end of the "
                "text: %s",
                host::CShownText(node.GetTypeName()).c_str(), line, end.c_str());
        return;
    }
    GiveHeld();
    std::string message = "VRMLERR: Unable to read node statement: " + Where(at);
    if (!node.GetTypeName().empty() && m_stream.LineAt(m_statementOffset) != m_stream.LineAt(at))
        message += " (in the node \"" + host::ShownText(node.GetTypeName()) + "\" from line " +
                   std::to_string(m_stream.LineAt(m_statementOffset)) + ")";
    Log(kLogError, "%s", message.c_str());
}

int32_t CVrmlReader::ReadNodeStatements()
{
    m_ulCount = 0;
    m_ulDepth = 0;
    m_bTooDeep = false;
    CReadSession session(m_stream);
    for (;;) {
        auto node = std::make_unique<CVrmlNode>();
        m_bEnded = false;
        m_unclosedStringOffset = kNoOffset;
        m_held.clear();
        m_heldLeftOut = 0;
        const int32_t result = ReadNode(*node);
        if (result == kVrmlEndOfInput) {
            m_pTree->SetNodeCount(m_ulCount);
            return kVrmlOK;
        }
        if (result != kVrmlOK) {
            ReportStatementFailure(*node);
            return kVrmlSyntaxError;
        }
        GiveHeld();
        m_pTree->AddNode(node.release());
    }
}

bool CVrmlReader::EnterNode()
{
    if (m_ulDepth <= kMaxNodeDepth) return true;
    // Refused before anything more is read: the whole read ends here.
    HoldAt("Nodes nested deeper than ", std::to_string(kMaxNodeDepth) + " levels", m_stream.GetTokenOffset());
    m_bTooDeep = true;
    return false;
}

int32_t CVrmlReader::ReadNode(CVrmlNode& node)
{
    CDepthGuard guard(m_ulDepth);
    if (!EnterNode()) return kVrmlSyntaxError;
    // Inside a node, the end of the text is seen again by the caller's next
    // token.
    if (m_stream.SkipToWordAndCheckEnd()) return kVrmlEndOfInput;
    Next();
    if (m_kind == kVrmlTokenEnd) return kVrmlEndOfInput;
    if (m_kind != kVrmlTokenIdentifier) return kVrmlSyntaxError;
    if (m_ulDepth == 1) m_statementOffset = m_stream.GetTokenOffset();
    node.SetTypeName(m_text);
    Next();
    if (m_kind != kVrmlTokenOpenBrace) return kVrmlSyntaxError;
    return ReadNodeBody(node);
}

int32_t CVrmlReader::ReadNodeBody(CVrmlNode& node)
{
    CVrmlNode& fields = FieldsAt(m_ulDepth);
    if (ReadFields(fields) != kVrmlOK) {
        fields.ClearFields();
        return kVrmlSyntaxError;
    }
    Next();
    if (m_kind != kVrmlTokenCloseBrace) {
        fields.ClearFields();
        return kVrmlSyntaxError;
    }
    // One allocation of the exact size for the node's fields.
    node.TakeFieldsFrom(fields);
    ++m_ulCount;
    return kVrmlOK;
}

int32_t CVrmlReader::ReadFields(CVrmlNode& node)
{
    Next();
    if (m_kind != kVrmlTokenIdentifier) {
        // An empty field list is fine.
        PushBackCurrent();
        return kVrmlOK;
    }
    // One field per pass: a node of a million fields must not nest a call
    // per field.
    std::string name;
    for (;;) {
        name.assign(m_text.data(), m_text.size());
        const uint32_t nameOffset = m_stream.GetTokenOffset();
        CVrmlField field;
        m_badValueOffset = kNoOffset;
        if (ReadFieldValue(field) != kVrmlOK) {
            if (m_bTooDeep) return kVrmlSyntaxError;
            // The field is dropped; reading goes on with whatever follows.
            if (m_badValueOffset != kNoOffset)
                HoldAt("Unable to read property ", name + ": " + m_badValue, m_badValueOffset);
            else
                HoldAt("Unable to read property ", name, nameOffset);
        } else {
            node.AddField(name, std::move(field));
        }
        m_badValueOffset = kNoOffset;
        // The next token: another field name goes on at once (as if pushed
        // back and taken again); anything else is left for the caller.
        Next();
        if (m_kind != kVrmlTokenIdentifier) {
            PushBackCurrent();
            return kVrmlOK;
        }
    }
}

int32_t CVrmlReader::ReadFieldValue(CVrmlField& field)
{
    Next();
    switch (m_kind) {
    case kVrmlTokenIdentifier: {
        const uint32_t nodeOffset = m_stream.GetTokenOffset();
        CDepthGuard guard(m_ulDepth);
        if (!EnterNode()) return kVrmlSyntaxError;
        auto node = std::make_unique<CVrmlNode>();
        m_valueWord.assign(m_text.data(), m_text.size());
        node->SetTypeName(m_valueWord);
        Next();
        if (m_kind != kVrmlTokenOpenBrace) {
            // A word that opens no node is a value of its own that is none
            // (a misspelt number, "nan"): it alone is refused, and what
            // follows it (the node's closing brace, the next field) is read
            // as such.
            NoteBadValue(m_valueWord, nodeOffset, "is neither a number nor a node");
            // Numbers after it are its field's run, read to its end as a
            // run holding a number a float cannot hold is: "position nan
            // 0 0" drops the field as "position 1e999 0 0" does.
            if (m_kind == kVrmlTokenNumber) {
                m_numbers.Clear();
                PushConverted();
                GatherNumbers();
            }
            PushBackCurrent();
            return kVrmlSyntaxError;
        }
        const int32_t result = ReadNodeBody(*node);
        if (result != kVrmlOK) {
            if (!m_bTooDeep) HoldAt("Unable to read node", {}, nodeOffset);
            return result;
        }
        field.SetNode(node.release());
        return kVrmlOK;
    }
    case kVrmlTokenOpenBracket: {
        field.SetBracketed(true);
        const uint32_t bracketOffset = m_stream.GetTokenOffset();
        Next();
        const uint8_t itemKind = m_kind;
        PushBackCurrent();
        m_stream.PushBack(kVrmlTokenOpenBracket, "[", bracketOffset);
        switch (itemKind) {
        case kVrmlTokenString: return ReadStringList(field);
        case kVrmlTokenIdentifier: return ReadNodeList(field);
        case kVrmlTokenNumber: return ReadNumberList(field);
        default:
            // Empty brackets and bracketed TRUE or FALSE are not accepted.
            return kVrmlSyntaxError;
        }
    }
    case kVrmlTokenTrue:
        field.SetBool(true);
        return kVrmlOK;
    case kVrmlTokenFalse:
        field.SetBool(false);
        return kVrmlOK;
    case kVrmlTokenNumber:
        return ReadNumbers(field);
    case kVrmlTokenString:
        return ReadStrings(field);
    default:
        return kVrmlSyntaxError;
    }
}

void CFloatGather::Clear()
{
    m_current = 0;
    m_pNext = m_blocks.empty() ? nullptr : m_blocks[0].get();
    m_pEnd = m_blocks.empty() ? nullptr : m_pNext + kFirstBlock;
}

void CFloatGather::NextBlock()
{
    if (m_pEnd) ++m_current;  // the block being filled is full
    if (m_current == m_blocks.size()) m_blocks.push_back(std::make_unique_for_overwrite<float[]>(kFirstBlock << m_current));
    m_pNext = m_blocks[m_current].get();
    m_pEnd = m_pNext + (kFirstBlock << m_current);
}

size_t CFloatGather::Size() const
{
    if (!m_pEnd) return 0;
    // The full blocks before the current one hold kFirstBlock * (2^current - 1).
    return kFirstBlock * ((size_t(1) << m_current) - 1) + static_cast<size_t>(m_pNext - m_blocks[m_current].get());
}

void CFloatGather::CopyTo(float* out) const
{
    if (!m_pEnd) return;
    for (size_t i = 0; i < m_current; ++i) {
        std::memcpy(out, m_blocks[i].get(), (kFirstBlock << i) * sizeof(float));
        out += kFirstBlock << i;
    }
    const float* last = m_blocks[m_current].get();
    std::memcpy(out, last, static_cast<size_t>(m_pNext - last) * sizeof(float));
}

void CVrmlReader::GatherNumbers()
{
    for (;;) {
        // The common plain numbers straight from memory, one after another
        // with the blanks between them; anything else through the tokens.
        const char* end = nullptr;
        if (const char* word = m_stream.PeekWord(end)) {
            float* out = m_numbers.Room();
            for (;;) {
                float value = 0.0f;
                const char* after = nullptr;
                if (end - word > kPlainLookAhead) {
                    after = ScanPlainNumber<false>(word, end, value);
                } else {
                    // Its own variable, so that the common one need not live in memory.
                    float nearValue = 0.0f;
                    after = ScanPlainNumberNearEnd(word, end, nearValue);
                    value = nearValue;
                }
                if (!after) {
                    // Not a plain number: the tokens take it from its start.
                    m_stream.TakeWordTo(word);
                    break;
                }
                out = m_numbers.Put(out, value);
                word = CVrmlTokenStream::SkipToWordIn(after, end);
                if (!word) {
                    m_stream.TakeWordTo(after);
                    break;
                }
            }
            m_numbers.Took(out);
        }
        Next();
        if (m_kind != kVrmlTokenNumber) return;
        PushConverted();
    }
}

void CVrmlReader::PushConverted()
{
    bool plain = false;
    const float value = ConvertNumber(m_text, m_numberText, plain);
    // A float cannot hold it: an infinity or NaN would reach positions,
    // times and percentages as if it were a number.
    if (!std::isfinite(value)) [[unlikely]]
        NoteBadValue(m_text, m_stream.GetTokenOffset(), "is no finite number");
    else if (!plain && !IsWholeNumber(m_text)) [[unlikely]]
        NoteBadValue(m_text, m_stream.GetTokenOffset(), "is no number");
    m_numbers.Push(value);
}

void CVrmlReader::NoteBadValue(std::string_view text, uint32_t offset, const char* why)
{
    if (m_badValueOffset != kNoOffset) return;
    m_badValue = ShownValue(text);
    m_badValue += ' ';
    m_badValue += why;
    m_badValueOffset = offset;
}

void CVrmlReader::StoreNumbers(CVrmlField& field) { m_numbers.CopyTo(field.SetFloatCount(m_numbers.Size()).data()); }

int32_t CVrmlReader::ReadNumbers(CVrmlField& field)
{
    // The current token is the first number. A run holding a number that
    // is refused is read to its end, and the field fails.
    m_numbers.Clear();
    PushConverted();
    GatherNumbers();
    StoreNumbers(field);
    PushBackCurrent();
    return m_badValueOffset == kNoOffset ? kVrmlOK : kVrmlSyntaxError;
}

int32_t CVrmlReader::ReadStrings(CVrmlField& field)
{
    // The current token is the first string.
    for (; m_kind == kVrmlTokenString; Next()) field.AddString(m_text);
    PushBackCurrent();
    return kVrmlOK;
}

int32_t CVrmlReader::ReadNumberList(CVrmlField& field)
{
    Next();
    if (m_kind != kVrmlTokenOpenBracket) return kVrmlSyntaxError;
    // Gathered first, so that the field takes one block of the list's size.
    m_numbers.Clear();
    GatherNumbers();
    StoreNumbers(field);
    return m_kind == kVrmlTokenCloseBracket && m_badValueOffset == kNoOffset ? kVrmlOK : kVrmlSyntaxError;
}

int32_t CVrmlReader::ReadStringList(CVrmlField& field)
{
    Next();
    if (m_kind != kVrmlTokenOpenBracket) return kVrmlSyntaxError;
    for (Next(); m_kind == kVrmlTokenString; Next()) field.AddString(m_text);
    return m_kind == kVrmlTokenCloseBracket ? kVrmlOK : kVrmlSyntaxError;
}

int32_t CVrmlReader::ReadNodeList(CVrmlField& field)
{
    Next();
    if (m_kind != kVrmlTokenOpenBracket) return kVrmlSyntaxError;
    for (Next(); m_kind == kVrmlTokenIdentifier; Next()) {
        const uint32_t nodeOffset = m_stream.GetTokenOffset();
        PushBackCurrent();
        auto node = std::make_unique<CVrmlNode>();
        const int32_t result = ReadNode(*node);
        if (result != kVrmlOK) {
            if (!m_bTooDeep) HoldAt("Unable to read node in a list", {}, nodeOffset);
            return result;
        }
        field.AddNode(node.release());
    }
    return m_kind == kVrmlTokenCloseBracket ? kVrmlOK : kVrmlSyntaxError;
}
