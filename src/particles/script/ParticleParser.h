#pragma once
// The line reader shared by the three particle script formats (model
// scripts, system scripts, animations). Parse splits the text into lines and
// hands each line to three handlers in turn; a format overrides the handlers
// and hooks it needs. Tokens are separated by spaces, tabs and commas; "//"
// starts a comment; "(" and ")" stand alone; a token in double quotes may
// hold separators. Lines and tokens have fixed limits (1023 characters with
// the line end, 255 per token with what is skipped before it): input beyond
// them, or a quote left open, fails the file with a message instead of being
// cut.
#include <cstdint>
#include <string>

class CParticleParser {
public:
    static constexpr size_t kMaxLine = 1023;
    static constexpr size_t kMaxToken = 255;

    // Handler results.
    enum : int32_t {
        kNotHandled = 0,
        kHandled = 1,       // OnLineEnd follows
        kHandledNoEnd = 2,  // the line is done, no OnLineEnd
        kError = -1,        // the file fails
    };

    struct SComponent {
        const char* name;
        uint32_t mask;
    };

    CParticleParser() = default;
    virtual ~CParticleParser() = default;
    CParticleParser(const CParticleParser&) = delete;
    CParticleParser& operator=(const CParticleParser&) = delete;

    // Reads the zero-terminated text; false when a handler or the reader
    // failed (the message is logged).
    virtual bool Parse(const char* text);

    virtual void OnBegin() {}
    virtual void OnEnd() {}
    virtual void OnLineBegin() {}
    virtual void OnLineEnd() {}

    // The selector table, ended by an entry without a name.
    virtual const SComponent* GetComponentTable() const;
    // Cuts ".selector" (after the last dot) off the name and ORs its bit
    // into mask; 15 without a dot, nothing for an unknown selector.
    virtual void ParseComponentMask(std::string& name, uint32_t& mask) const;
    // A vector literal at pos into out (components not given keep their
    // values); false, pos unchanged, when none starts there.
    virtual bool ParseVector(const char*& pos, float out[4]);

    virtual int32_t HandleFirst(const char*&) { return kNotHandled; }
    virtual int32_t HandleSecond(const char*&) { return kNotHandled; }
    virtual int32_t HandleThird(const char*&) { return kNotHandled; }

    const std::string& GetFileName() const { return mFileName; }
    void SetFileName(const std::string& name) { mFileName = name; }
    int32_t GetLineNumber() const { return mLine; }

    // Reads the next token of the current line (empty at its end or at a
    // comment) and advances pos. A token beyond the limit or a quote left
    // open gives an empty token and marks the line as failed.
    std::string ReadToken(const char*& pos);
    // The same without advancing.
    std::string PeekToken(const char* pos) { return ReadToken(pos); }

    // Logs "File: <name>  Line: <n>  <text>" at the error level.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Number texts: a float as the leading decimal text of the token (0
    // without one); an integer from the leading digits, clamped to 32 bits.
    static float ToFloat(const std::string& token);
    static int64_t ToInteger(const std::string& token);
    // True when the token reads as a number of a vector literal.
    static bool IsNumberToken(const std::string& token);
    static bool EqualsNoCase(const std::string& a, const char* b);
    // Whether the name holds the extension text, in any case.
    static bool HasExtension(const std::string& name, const char* extension);

private:
    // Logs the reader's refusal of the line; false.
    bool ReportTokenError();

    enum : uint8_t { kTokenOk = 0, kTokenTooLong = 1, kTokenOpenQuote = 2 };

    std::string mFileName;
    int32_t mLine = 0;
    const char* mLineEnd = nullptr;  // end of the current line's text
    uint8_t mTokenError = kTokenOk;
};
