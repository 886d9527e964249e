#include "storage/VrmlTokenStream.h"

#include <cstring>

#include "storage/Storage.h"

namespace {
constexpr uint8_t kQuote = '"';
constexpr uint8_t kBackslash = '\\';
constexpr uint8_t kLineFeed = '\n';

bool IsBlank(uint8_t c) { return CVrmlTokenStream::IsWhitespace(c); }
bool IsComment(uint8_t c) { return CVrmlTokenStream::IsCommentStart(c); }
bool IsBracketByte(uint8_t c) { return CVrmlTokenStream::IsBracket(c); }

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
    void Finish() {}

private:
    CStorage* m_pStore;
};

// The same bytes read straight from a store held in memory, for speed; the
// store's position is brought up to date when the operation ends, so the
// store sees exactly what the byte-by-byte reads would have left.
class CMemoryBytes {
public:
    CMemoryBytes(CStorage* store, const uint8_t* here)
        : m_pStore(store),
          m_position(store->GetPosition()),
          m_size(store->GetSize()),
          m_pBase(here - m_position)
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
        if (m_position >= m_size) return 0;
        const uint8_t* start = m_pBase + m_position;
        const size_t left = m_size - m_position;
        // The line ends after a line feed or a zero byte, whichever comes first.
        const void* feed = std::memchr(start, kLineFeed, left);
        const void* zero = std::memchr(start, 0, feed ? static_cast<const uint8_t*>(feed) - start : left);
        const void* stop = zero ? zero : feed;
        m_position = stop ? static_cast<uint32_t>(static_cast<const uint8_t*>(stop) - m_pBase) + 1 : m_size;
        return 0;
    }
    void Finish() { m_pStore->Seek(m_position); }
    // Appends the unquoted word's bytes from the current position on; the
    // byte that ends the word is left unread. False when the data ends first.
    bool GatherWord(std::string& word)
    {
        const uint32_t start = m_position;
        while (m_position < m_size) {
            const uint8_t c = m_pBase[m_position];
            if (IsBlank(c) || IsComment(c) || IsBracketByte(c)) {
                word.append(reinterpret_cast<const char*>(m_pBase + start), m_position - start);
                return true;
            }
            ++m_position;
        }
        word.append(reinterpret_cast<const char*>(m_pBase + start), m_position - start);
        return false;
    }

private:
    CStorage* m_pStore;
    uint32_t m_position;
    uint32_t m_size;
    const uint8_t* m_pBase;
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
    } while (result == 0 && !IsBlank(c) && !IsComment(c) && !IsBracketByte(c));
    if (result != 0) return result;
    // The blank, "#" or bracket that ended the word is read again.
    return bytes.StepBack();
}

int32_t GatherWordFrom(CMemoryBytes& bytes, uint8_t c, std::string& word)
{
    word.push_back(static_cast<char>(c));
    return bytes.GatherWord(word) ? 0 : kStorageFailed;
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

// The next word: blanks skipped (their result is not looked at), then read.
template <class Bytes>
int32_t NextWordIn(Bytes& bytes, std::string& word)
{
    SkipWhitespaceIn(bytes);
    return ReadWordIn(bytes, word);
}
}  // namespace

CVrmlTokenStream::CVrmlTokenStream(CStorage* store) : m_pStore(store) {}

CVrmlTokenStream::~CVrmlTokenStream() = default;

// Runs one operation over the store's bytes, straight from memory when the
// store holds its data there.
#define VRML_WITH_BYTES(call)                                                \
    do {                                                                     \
        if (const uint8_t* here = m_pStore->GetDirectPointer()) {            \
            CMemoryBytes bytes(m_pStore, here);                              \
            const int32_t result = call;                                     \
            bytes.Finish();                                                  \
            return result;                                                   \
        }                                                                    \
        CStoreBytes bytes(m_pStore);                                         \
        return call;                                                         \
    } while (0)

int32_t CVrmlTokenStream::SkipLine() { VRML_WITH_BYTES(bytes.SkipLine()); }

int32_t CVrmlTokenStream::SkipWhitespace() { VRML_WITH_BYTES(SkipWhitespaceIn(bytes)); }

int32_t CVrmlTokenStream::ReadQuotedString(std::string& word) { VRML_WITH_BYTES(ReadQuotedStringIn(bytes, word)); }

int32_t CVrmlTokenStream::ReadWord(std::string& word) { VRML_WITH_BYTES(ReadWordIn(bytes, word)); }

int32_t CVrmlTokenStream::ReadNextWord(std::string& word) { VRML_WITH_BYTES(NextWordIn(bytes, word)); }

#undef VRML_WITH_BYTES

uint8_t CVrmlTokenStream::ClassifyWord(const std::string& word)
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

void CVrmlTokenStream::NextToken(CVrmlToken& token)
{
    if (m_pushedCount > 0) {
        CVrmlToken& top = m_pushed[--m_pushedCount];
        token.ucKind = top.ucKind;
        token.text = top.text;
        return;
    }
    m_word.clear();
    const int32_t result = ReadNextWord(m_word);
    token.text.SetString("");
    if (result != 0 && m_word.empty()) {
        token.ucKind = kVrmlTokenEnd;
        return;
    }
    // A failure that ended a non-empty word still delivers the word.
    token.ucKind = ClassifyWord(m_word);
    if (token.ucKind == kVrmlTokenString)
        token.text.GetStringObject().assign(m_word, 1, m_word.size() - 2);
    else
        token.text.GetStringObject().assign(m_word);
}

void CVrmlTokenStream::PushBackToken(const CVrmlToken& token)
{
    if (m_pushedCount == m_pushed.size()) m_pushed.emplace_back();
    CVrmlToken& slot = m_pushed[m_pushedCount++];
    slot.ucKind = token.ucKind;
    slot.text = token.text;
}
