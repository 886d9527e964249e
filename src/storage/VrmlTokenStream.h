#pragma once
// CVrmlTokenStream cuts the bytes of a VRML 2.0 node file into tokens for the
// reader: brackets, quoted strings, TRUE, FALSE, identifiers and numbers,
// with blanks, commas and "#" comments skipped. It reads the store as if one
// byte at a time and never owns it; tokens the reader pushes back come out
// again last in, first out. It reports no errors of its own: a failed read
// shows as an end-of-input token or a shortened word, an unclosed string as
// an invalid token, a word or string holding a zero byte as a token of its
// own kind. It knows where each token begins, and the line of any place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

class CStorage;

// Token kinds.
enum : uint8_t {
    kVrmlTokenInvalid = 0,       // a string cut off by the end of the data
    kVrmlTokenEnd = 1,           // nothing more could be read
    kVrmlTokenFalse = 2,         // exactly "FALSE"
    kVrmlTokenTrue = 3,          // exactly "TRUE"
    kVrmlTokenOpenBrace = 4,     // "{"
    kVrmlTokenCloseBrace = 5,    // "}"
    kVrmlTokenOpenBracket = 6,   // "["
    kVrmlTokenCloseBracket = 7,  // "]"
    kVrmlTokenIdentifier = 8,    // a word starting with a byte from 'A' to 'z'
    kVrmlTokenNumber = 9,        // any other word; converted only by the reader
    kVrmlTokenString = 10,       // a quoted string (the text without its quotes)
    // A word or string holding a zero byte, which a name read as text would
    // end at without a word; a zero byte that is the last byte of the data
    // (the one the generators append) does not count.
    kVrmlTokenZeroByte = 11,
};

struct CVrmlToken {
    uint8_t ucKind = kVrmlTokenInvalid;
    // A string value: the word as read, a string's content without its
    // quotes, the empty text at the end of the input.
    CValue text;

    CVrmlToken() : text("") {}
};

class CVrmlTokenStream {
public:
    // The store is read from its current position; it must outlive the stream.
    explicit CVrmlTokenStream(CStorage* store);
    ~CVrmlTokenStream();
    CVrmlTokenStream(const CVrmlTokenStream&) = delete;
    CVrmlTokenStream& operator=(const CVrmlTokenStream&) = delete;

    // The most recently pushed-back token, else the next token of the store.
    void NextToken(CVrmlToken& token);
    // The next NextToken hands out a copy of this token's text.
    void PushBackToken(const CVrmlToken& token);

    // Steps to the first byte of the next word. Non-zero when a read fails
    // or the data ends while skipping (then the byte last read stays
    // consumed), else the result of stepping back onto the word.
    int32_t SkipWhitespace();
    // Appends one word (bracket, quoted string with its quotes, or unquoted
    // word) to the string; 0, or the failed read that ended the word.
    int32_t ReadWord(std::string& word);
    // Reads the rest of a string whose opening quote is already in the word.
    int32_t ReadQuotedString(std::string& word);
    // Reads and discards bytes through the next line feed.
    int32_t SkipLine();

    static uint8_t ClassifyWord(std::string_view word);
    static constexpr bool IsWhitespace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
    static constexpr bool IsCommentStart(uint8_t c) { return c == '#'; }
    static constexpr bool IsBracket(uint8_t c) { return c == '{' || c == '}' || c == '[' || c == ']'; }
    // Bytes that end an unquoted word: blanks, "#" and brackets.
    static bool EndsWord(uint8_t c) { return kByteKinds[c] != kWordByte; }

    CStorage* GetStore() const { return m_pStore; }
    size_t GetPushBackCount() const { return m_pushedCount; }

    // The reader's road, the same tokens without copies. Between BeginRead
    // and EndRead the stream alone moves through the store (a store held in
    // memory is read straight from there and its position is brought up to
    // date by EndRead); nobody else may touch the store meanwhile.
    void BeginRead();
    void EndRead();
    // The next token's kind; its text stays valid until the next call to
    // NextKind, PushBack or EndRead.
    uint8_t NextKind(std::string_view& text);
    void PushBack(uint8_t kind, std::string_view text);
    // Pushed back as beginning at that offset of the store.
    void PushBack(uint8_t kind, std::string_view text, uint32_t offset);
    // SkipWhitespace, and whether the store then reports the end of its data.
    bool SkipToWordAndCheckEnd();

    // Where the token last handed out (read or taken back from the pushed
    // ones) begins: its offset in the store (the end of the data for the
    // end-of-input token).
    uint32_t GetTokenOffset() const { return m_tokenOffset; }
    // The line an offset of the store lies on, counting from 1 at the
    // position where the read began (BeginRead); for messages, between
    // BeginRead and EndRead. Counted from the last offset asked about, so a
    // read's messages take time in proportion to the text between them.
    uint32_t LineAt(uint32_t offset);

    // For runs of words the reader takes straight from memory (numbers):
    // with no token pushed back and the text in memory, skips blanks and
    // comments as NextKind would and answers the first byte of the next
    // word, with dataEnd the end of the text; null when that cannot be done
    // here (nothing is lost then: NextKind goes on from where it stands),
    // in particular when the word's first byte is the last byte of the text.
    // The answer stays valid until the next call that reads the store.
    const char* PeekWord(const char*& dataEnd)
    {
        if (m_pushedCount != 0 || !m_pBase) return nullptr;
        const char* const end = reinterpret_cast<const char*>(m_pBase + m_size);
        const char* const word = SkipToWordIn(reinterpret_cast<const char*>(m_pBase + m_position), end);
        if (!word) return nullptr;
        m_position = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(word) - m_pBase);
        dataEnd = end;
        return word;
    }
    // Takes the word PeekWord answered, or words after it, up to wordEnd:
    // the byte there ends a word (EndsWord) and lies inside the text.
    void TakeWordTo(const char* wordEnd)
    {
        m_position = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(wordEnd) - m_pBase);
    }
    // The skipping of PeekWord over the text from p to end: the first byte
    // of the next word after blanks and comments, or null when that byte
    // (or a blank before it) is the last byte of the text. Far from the end
    // the bytes are looked at eight at a time without looking for the end.
    [[gnu::always_inline]] static const char* SkipToWordIn(const char* p, const char* end)
    {
        for (;;) {
            uint8_t kind = kWordByte;
            if (end - p > 8) {
#pragma GCC unroll 8
                for (int i = 0; i < 8; ++i) {
                    kind = kByteKinds[static_cast<uint8_t>(p[i])];
                    if (kind != kBlankByte) {
                        p += i;
                        break;
                    }
                }
                if (kind == kBlankByte) {
                    p += 8;
                    continue;
                }
            } else {
                if (end - p <= 1) return nullptr;
                kind = kByteKinds[static_cast<uint8_t>(*p)];
                if (kind == kBlankByte) {
                    ++p;
                    continue;
                }
            }
            if (kind != kCommentByte) return p;
            p = LineEndIn(p + 1, end);
        }
    }
    // Where a comment's line that goes on at p ends: after the next line
    // feed or zero byte, or the end of the text.
    static const char* LineEndIn(const char* p, const char* end);

private:
    struct Slot {
        uint8_t ucKind = kVrmlTokenInvalid;
        uint32_t offset = 0;
        std::string text;
    };

    // What each byte is to the cutting of words.
    enum : uint8_t { kWordByte = 0, kBlankByte = 1, kCommentByte = 2, kBracketByte = 3 };
    static const uint8_t kByteKinds[256];

    // Caches the store's bytes for one operation or one read; nested calls
    // share the outer one.
    void Attach();
    void Detach();
    // The next word (blanks skipped first): kind and text of the token.
    uint8_t ReadToken(std::string_view& text);

    CStorage* m_pStore;  // not owned
    // The push-back stack; slots above the count are kept so that their
    // text buffers are reused.
    std::vector<Slot> m_pushed;
    size_t m_pushedCount = 0;
    std::string m_word;  // a word that had to be built, reused between tokens

    // While attached to a store held in memory: its bytes and our position.
    uint32_t m_attached = 0;
    const uint8_t* m_pBase = nullptr;  // null when the store is read byte by byte
    uint32_t m_position = 0;
    uint32_t m_size = 0;

    uint32_t m_tokenOffset = 0;
    // Whether words are looked through for zero bytes: false during a read of
    // a text in memory that holds none before its last byte.
    bool m_checkZero = true;
    // Lines: where the read began, and the last offset counted with its line.
    uint32_t m_readStart = 0;
    uint32_t m_lineOffset = 0;
    uint32_t m_line = 1;
};
