#include "storage/VrmlTokenStream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "storage/Storage.h"

namespace {
constexpr uint8_t kQuote = '"';
constexpr uint8_t kBackslash = '\\';
constexpr uint8_t kLineFeed = '\n';

constexpr bool IsBlank(uint8_t c) { return CVrmlTokenStream::IsWhitespace(c); }
constexpr bool IsComment(uint8_t c) { return CVrmlTokenStream::IsCommentStart(c); }
constexpr bool IsBracketByte(uint8_t c) { return CVrmlTokenStream::IsBracket(c); }


// Where a line that goes on at `at` ends: after a line feed or a zero
// byte, whichever comes first, or at the end of the text.
uint32_t LineEndAfter(const uint8_t* base, uint32_t at, uint32_t size)
{
    if (at >= size) return size;
    const char* text = reinterpret_cast<const char*>(base);
    return static_cast<uint32_t>(CVrmlTokenStream::LineEndIn(text + at, text + size) - text);
}

// The bytes of the text through the store's own operations.
class CStoreBytes {
public:
    explicit CStoreBytes(CStorage* store) : m_pStore(store) {}
    int32_t Read(uint8_t& c) { return m_pStore->ReadByte(c); }
    bool AtEnd() const { return m_pStore->IsEndOfData(); }
    // Stepping back one byte: to the position minus one, or to 0.
    int32_t StepBack()
    {
        const uint32_t position = m_pStore->GetPosition();
        return m_pStore->Seek(position > 0 ? position - 1 : 0);
    }
    // Through the next line feed, or after a zero byte, or to the end.
    int32_t SkipLine()
    {
        std::string discarded;
        return m_pStore->ReadUntil(discarded, static_cast<char>(kLineFeed), true);
    }
    uint32_t Position() const { return m_pStore->GetPosition(); }

private:
    CStorage* m_pStore;
};

// The same bytes read straight from a store held in memory; the stream
// keeps the position and hands it back to the store when it detaches, so the
// store sees exactly what the byte-by-byte reads would have left.
class CMemoryBytes {
public:
    CMemoryBytes(const uint8_t* base, uint32_t& position, uint32_t size)
        : m_pBase(base), m_position(position), m_size(size)
    {
    }
    int32_t Read(uint8_t& c)
    {
        if (m_position >= m_size) return kStorageFailed;
        c = m_pBase[m_position++];
        return 0;
    }
    bool AtEnd() const { return m_position >= m_size; }
    int32_t StepBack()
    {
        if (m_position > 0) --m_position;
        return 0;
    }
    int32_t SkipLine()
    {
        m_position = LineEndAfter(m_pBase, m_position, m_size);
        return 0;
    }
    // The unquoted word whose first byte was just read, up to (not
    // including) the byte that ends it. False when the data ends first.
    bool GatherWord(std::string_view& word)
    {
        const uint32_t start = m_position - 1;
        while (m_position < m_size && !CVrmlTokenStream::EndsWord(m_pBase[m_position])) ++m_position;
        word = View(start, m_position);
        return m_position < m_size;
    }
    // A quoted string whose opening quote was just read, when it closes
    // before any backslash: the word with both quotes. False (nothing
    // consumed) otherwise.
    bool PlainString(std::string_view& word)
    {
        uint32_t at = m_position;
        while (at < m_size && m_pBase[at] != kQuote && m_pBase[at] != kBackslash) ++at;
        if (at >= m_size || m_pBase[at] != kQuote) return false;
        word = View(m_position - 1, at + 1);
        m_position = at + 1;
        return true;
    }
    // The byte read last, as a word of its own.
    std::string_view LastByte() const { return View(m_position - 1, m_position); }
    uint32_t Position() const { return m_position; }
    std::string_view View(uint32_t from, uint32_t to) const
    {
        return {reinterpret_cast<const char*>(m_pBase + from), to - from};
    }

private:
    const uint8_t* m_pBase;
    uint32_t& m_position;
    uint32_t m_size;
};

template <class Bytes>
int32_t SkipWhitespaceIn(Bytes& bytes)
{
    uint8_t c = 0;
    int32_t result = bytes.Read(c);
    while (result == 0) {
        if (!IsBlank(c) && !IsComment(c)) break;
        if (bytes.AtEnd()) break;
        if (IsComment(c)) bytes.SkipLine();
        result = bytes.Read(c);
    }
    if (result != 0) return result;
    // The byte just read stays consumed: a one-byte word that is the last
    // byte of the data is lost here (the generators append a zero byte).
    if (bytes.AtEnd()) return 1;
    return bytes.StepBack();
}

template <class Bytes>
int32_t ReadQuotedStringIn(Bytes& bytes, std::string& word)
{
    uint8_t c = 0;
    int32_t result = bytes.Read(c);
    if (result != 0) return result;
    const size_t start = word.size();
    while (result == 0 && c != kQuote) {
        if (c == kBackslash) {
            uint8_t d = 0;
            result = bytes.Read(d);
            if (result != 0) {
                // Nothing of a string cut off inside an escape is kept.
                word.resize(start);
                return result;
            }
            // Only the escaped quote is an escape.
            if (d != kQuote) word.push_back(static_cast<char>(kBackslash));
            word.push_back(static_cast<char>(d));
        } else {
            word.push_back(static_cast<char>(c));
        }
        result = bytes.Read(c);
    }
    // The closing quote; after a failed read the byte last read stands in
    // its place, so an unclosed string never ends with a quote of its own.
    word.push_back(static_cast<char>(c));
    return result;
}

// Gathers an unquoted word whose first byte c was read.
int32_t GatherWordFrom(CStoreBytes& bytes, uint8_t c, std::string& word)
{
    int32_t result = 0;
    do {
        word.push_back(static_cast<char>(c));
        result = bytes.Read(c);
    } while (result == 0 && !CVrmlTokenStream::EndsWord(c));
    if (result != 0) return result;
    // The blank, "#" or bracket that ended the word is read again.
    return bytes.StepBack();
}

int32_t GatherWordFrom(CMemoryBytes& bytes, uint8_t, std::string& word)
{
    std::string_view gathered;
    const bool ended = bytes.GatherWord(gathered);
    word.append(gathered);
    return ended ? 0 : kStorageFailed;
}

template <class Bytes>
int32_t ReadWordIn(Bytes& bytes, std::string& word)
{
    uint8_t c = 0;
    const int32_t result = bytes.Read(c);
    if (result != 0) return result;
    if (c == kQuote) {
        word.push_back(static_cast<char>(c));
        return ReadQuotedStringIn(bytes, word);
    }
    if (IsBracketByte(c)) {
        word.push_back(static_cast<char>(c));
        return 0;
    }
    // Words grow as long as they are: no length limit cuts a word apart.
    return GatherWordFrom(bytes, c, word);
}

// A word's token: its kind, and its text (a string without its quotes).
uint8_t TokenOf(std::string_view word, std::string_view& text)
{
    const uint8_t kind = CVrmlTokenStream::ClassifyWord(word);
    text = kind == kVrmlTokenString ? word.substr(1, word.size() - 2) : word;
    return kind;
}

// A word of that kind holding a zero byte is a token of its own kind, but
// for a zero byte that is the last of the data (when the word ends it,
// endsData). A string the end cut off stays what it is.
[[gnu::noinline]] uint8_t ZeroByteOr(uint8_t kind, std::string_view word, bool endsData, std::string_view& text)
{
    if (kind == kVrmlTokenInvalid || kind < kVrmlTokenIdentifier) return kind;
    std::string_view inside = word;
    if (endsData && !inside.empty() && inside.back() == '\0') inside.remove_suffix(1);
    if (!std::memchr(inside.data(), 0, inside.size())) return kind;
    text = word;
    return kVrmlTokenZeroByte;
}

// The token of a word that may end the data, looked through for zero bytes
// unless the text is known to hold none but its last (checkZero).
uint8_t TokenOf(std::string_view word, bool endsData, bool checkZero, std::string_view& text)
{
    const uint8_t kind = TokenOf(word, text);
    return checkZero ? ZeroByteOr(kind, word, endsData, text) : kind;
}

// The next token straight from memory: blanks skipped (their result is not
// looked at), then one word read. Words without escapes are not copied.
uint8_t ReadTokenIn(CMemoryBytes& bytes, std::string& built, std::string_view& text, uint32_t& start, bool checkZero)
{
    SkipWhitespaceIn(bytes);
    start = bytes.Position();
    uint8_t c = 0;
    if (bytes.Read(c) != 0) {
        text = {};
        return kVrmlTokenEnd;
    }
    std::string_view word;
    if (c == kQuote) {
        if (!bytes.PlainString(word)) {
            built.assign(1, static_cast<char>(kQuote));
            ReadQuotedStringIn(bytes, built);
            word = built;
        }
    } else if (IsBracketByte(c)) {
        word = bytes.LastByte();
    } else {
        bytes.GatherWord(word);
    }
    return TokenOf(word, bytes.AtEnd(), checkZero, text);
}

// The same through the store's own reads, into the built word.
uint8_t ReadTokenIn(CStoreBytes& bytes, std::string& built, std::string_view& text, uint32_t& start)
{
    SkipWhitespaceIn(bytes);
    start = bytes.Position();
    built.clear();
    const int32_t result = ReadWordIn(bytes, built);
    if (result != 0 && built.empty()) {
        text = {};
        return kVrmlTokenEnd;
    }
    // A failure that ended a non-empty word still delivers the word.
    return TokenOf(built, bytes.AtEnd(), true, text);
}
}  // namespace

const uint8_t CVrmlTokenStream::kByteKinds[256] = {
#define VRML_KIND(c)                                                                                     \
    (IsBlank(c) ? kBlankByte : IsComment(c) ? kCommentByte : IsBracketByte(c) ? kBracketByte : kWordByte)
#define VRML_ROW(r)                                                                                         \
    VRML_KIND(r + 0), VRML_KIND(r + 1), VRML_KIND(r + 2), VRML_KIND(r + 3), VRML_KIND(r + 4), VRML_KIND(r + 5), \
        VRML_KIND(r + 6), VRML_KIND(r + 7), VRML_KIND(r + 8), VRML_KIND(r + 9), VRML_KIND(r + 10),              \
        VRML_KIND(r + 11), VRML_KIND(r + 12), VRML_KIND(r + 13), VRML_KIND(r + 14), VRML_KIND(r + 15)
    VRML_ROW(0),   VRML_ROW(16),  VRML_ROW(32),  VRML_ROW(48),  VRML_ROW(64),  VRML_ROW(80),
    VRML_ROW(96),  VRML_ROW(112), VRML_ROW(128), VRML_ROW(144), VRML_ROW(160), VRML_ROW(176),
    VRML_ROW(192), VRML_ROW(208), VRML_ROW(224), VRML_ROW(240),
#undef VRML_ROW
#undef VRML_KIND
};

const char* CVrmlTokenStream::LineEndIn(const char* p, const char* end)
{
    const size_t left = static_cast<size_t>(end - p);
    const void* feed = std::memchr(p, kLineFeed, left);
    const void* zero = std::memchr(p, 0, feed ? static_cast<const char*>(feed) - p : left);
    const void* stop = zero ? zero : feed;
    return stop ? static_cast<const char*>(stop) + 1 : end;
}

CVrmlTokenStream::CVrmlTokenStream(CStorage* store) : m_pStore(store) {}

CVrmlTokenStream::~CVrmlTokenStream() = default;

void CVrmlTokenStream::Attach()
{
    if (m_attached++ > 0) return;
    m_pBase = nullptr;
    if (const uint8_t* here = m_pStore->GetDirectPointer()) {
        m_position = m_pStore->GetPosition();
        m_size = m_pStore->GetSize();
        m_pBase = here - m_position;
    }
}

void CVrmlTokenStream::Detach()
{
    if (m_attached == 0 || --m_attached > 0) return;
    if (m_pBase) m_pStore->Seek(m_position);
    m_pBase = nullptr;
}

void CVrmlTokenStream::BeginRead()
{
    Attach();
    m_readStart = m_pBase ? m_position : m_pStore->GetPosition();
    m_lineOffset = m_readStart;
    m_line = 1;
    m_tokenOffset = m_readStart;
    // A text in memory is looked through once: most hold no zero byte but
    // the last, and their words need not be.
    if (m_pBase)
        m_checkZero = m_size - m_position > 1 && std::memchr(m_pBase + m_position, 0, m_size - m_position - 1);
}

uint32_t CVrmlTokenStream::LineAt(uint32_t offset)
{
    if (offset < m_readStart) offset = m_readStart;
    const uint32_t from = std::min(offset, m_lineOffset);
    const uint32_t to = std::max(offset, m_lineOffset);
    // Line feeds between the offset and the last one counted.
    uint32_t feeds = 0;
    if (m_pBase) {
        const uint32_t end = std::min(to, m_size);
        if (from < end) feeds = static_cast<uint32_t>(std::count(m_pBase + from, m_pBase + end, kLineFeed));
    } else {
        const uint32_t back = m_pStore->GetPosition();
        if (m_pStore->Seek(from) == kStorageOK) {
            uint8_t c = 0;
            for (uint32_t at = from; at < to && m_pStore->ReadByte(c) == kStorageOK; ++at) feeds += c == kLineFeed;
        }
        m_pStore->Seek(back);
    }
    m_line = offset >= m_lineOffset ? m_line + feeds : m_line - feeds;
    m_lineOffset = offset;
    return m_line;
}

void CVrmlTokenStream::EndRead()
{
    Detach();
    m_checkZero = true;
}

// Runs one operation over the store's bytes, straight from memory when the
// store holds its data there.
#define VRML_WITH_BYTES(call)                                  \
    do {                                                       \
        Attach();                                              \
        int32_t result = 0;                                    \
        if (m_pBase) {                                         \
            CMemoryBytes bytes(m_pBase, m_position, m_size);   \
            result = call;                                     \
        } else {                                               \
            CStoreBytes bytes(m_pStore);                       \
            result = call;                                     \
        }                                                      \
        Detach();                                              \
        return result;                                         \
    } while (0)

int32_t CVrmlTokenStream::SkipLine() { VRML_WITH_BYTES(bytes.SkipLine()); }

int32_t CVrmlTokenStream::SkipWhitespace() { VRML_WITH_BYTES(SkipWhitespaceIn(bytes)); }

int32_t CVrmlTokenStream::ReadQuotedString(std::string& word) { VRML_WITH_BYTES(ReadQuotedStringIn(bytes, word)); }

int32_t CVrmlTokenStream::ReadWord(std::string& word) { VRML_WITH_BYTES(ReadWordIn(bytes, word)); }

#undef VRML_WITH_BYTES

bool CVrmlTokenStream::SkipToWordAndCheckEnd()
{
    Attach();
    bool atEnd = false;
    if (m_pBase) {
        CMemoryBytes bytes(m_pBase, m_position, m_size);
        SkipWhitespaceIn(bytes);
        atEnd = bytes.AtEnd();
    } else {
        CStoreBytes bytes(m_pStore);
        SkipWhitespaceIn(bytes);
        atEnd = bytes.AtEnd();
    }
    Detach();
    return atEnd;
}

uint8_t CVrmlTokenStream::ClassifyWord(std::string_view word)
{
    if (word.empty()) return kVrmlTokenInvalid;
    const char first = word[0];
    if (first == '"') {
        // A lone quote is a string cut off, not an empty string.
        return word.size() >= 2 && word.back() == '"' ? kVrmlTokenString : kVrmlTokenInvalid;
    }
    if (first == 'F' && word == "FALSE") return kVrmlTokenFalse;
    if (first == 'T' && word == "TRUE") return kVrmlTokenTrue;
    switch (first) {
    case '}': return kVrmlTokenCloseBrace;
    case '{': return kVrmlTokenOpenBrace;
    case ']': return kVrmlTokenCloseBracket;
    case '[': return kVrmlTokenOpenBracket;
    default: break;
    }
    const signed char signedFirst = static_cast<signed char>(first);
    return signedFirst >= 65 && signedFirst <= 122 ? kVrmlTokenIdentifier : kVrmlTokenNumber;
}

uint8_t CVrmlTokenStream::ReadToken(std::string_view& text)
{
    if (m_pBase) {
        CMemoryBytes bytes(m_pBase, m_position, m_size);
        return ReadTokenIn(bytes, m_word, text, m_tokenOffset, m_checkZero);
    }
    CStoreBytes bytes(m_pStore);
    return ReadTokenIn(bytes, m_word, text, m_tokenOffset);
}

uint8_t CVrmlTokenStream::NextKind(std::string_view& text)
{
    if (m_pushedCount > 0) {
        const Slot& top = m_pushed[--m_pushedCount];
        text = top.text;
        m_tokenOffset = top.offset;
        return top.ucKind;
    }
    Attach();
    const uint8_t kind = ReadToken(text);
    Detach();
    return kind;
}

void CVrmlTokenStream::PushBack(uint8_t kind, std::string_view text) { PushBack(kind, text, m_tokenOffset); }

void CVrmlTokenStream::PushBack(uint8_t kind, std::string_view text, uint32_t offset)
{
    if (m_pushedCount == m_pushed.size()) m_pushed.emplace_back();
    Slot& slot = m_pushed[m_pushedCount++];
    slot.ucKind = kind;
    slot.offset = offset;
    // The text may be this very slot's (a token popped and pushed again).
    slot.text.assign(text.data(), text.size());
}

void CVrmlTokenStream::NextToken(CVrmlToken& token)
{
    std::string_view text;
    token.ucKind = NextKind(text);
    token.text.SetString("");
    token.text.GetStringObject().assign(text.data(), text.size());
}

void CVrmlTokenStream::PushBackToken(const CVrmlToken& token) { PushBack(token.ucKind, token.text.AsString()); }
