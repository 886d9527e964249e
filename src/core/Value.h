#pragma once
// CValue is the engine's tagged value: nothing, a text, a truth value, an 8-,
// 16- or 32-bit integer, a float, an enumerated number with its name, or the
// invalid marker of a failed lookup. It converts to and from text on demand;
// a text conversion writes into the value's own buffer, so a returned text
// stays valid until the value is converted again or changed.
#include <cstdint>
#include <memory>
#include <string>

// Kind numbers (2, 11, 12 and 13 are unused).
enum : uint8_t {
    kValueEmpty = 0,
    kValueString = 1,
    kValueBool = 3,
    kValueChar = 4,
    kValueUChar = 5,
    kValueShort = 6,
    kValueUShort = 7,
    kValueLong = 8,
    kValueULong = 9,
    kValueFloat = 10,
    kValueEnum = 14,
    kValueInvalid = 15,
};

class CValue {
public:
    CValue();
    CValue(const char* text);  // empty when null
    CValue(const std::string& text);
    CValue(bool flag);
    CValue(unsigned char byte);
    CValue(int32_t number);
    CValue(uint32_t number);
    CValue(float number);
    CValue(const CValue& other);
    ~CValue();

    // Copies the kind and that kind's payload (the text of a string, the
    // number and re-normalised name of an enumerated value); the scratch text
    // of other kinds is not copied.
    CValue& operator=(const CValue& other);

    // Each setter first empties the value, then stores.
    void SetString(const char* text);  // empty when null
    void SetString(const std::string& text);
    void SetString(const char* text, size_t length);  // the first length characters
    void SetBool(bool flag);
    void SetChar(char c);
    void SetUChar(uint8_t c);
    void SetShort(int16_t number);
    void SetUShort(uint16_t number);
    void SetLong(int32_t number);
    void SetULong(uint32_t number);
    void SetFloat(float number);
    // The name is kept trimmed and lower-cased; a null name makes the value empty.
    void SetEnum(int32_t number, const char* name);
    void SetEnum(int32_t number, const std::string& name);
    void SetInvalid();
    void Clear();  // empty; the text buffer is kept
    void Reset(bool freeText = false);

    // Parses a text into the type it reads as: float, signed long (leading
    // '-'), unsigned long, boolean ("true"/"false" by hash, any case and
    // surrounding blanks), else a string holding the text as given.
    void SetFromText(const char* text);
    void SetFromText(const char* text, size_t length);  // the first length characters
    void SetFromString(const std::string& text);

    // Text of the value: null for empty and invalid values.
    const char* AsCString() const;
    // The value's own buffer after the same conversion (unchanged for empty
    // and invalid values).
    const std::string& AsString() const;
    // A fresh copy of the text (the empty text for empty and invalid values).
    std::string ToString() const;
    // The same text without the copy: the value's own buffer, or a shared
    // empty text for an empty value (whose buffer may still hold old text).
    const std::string& TextInPlace() const;

    // Numeric views; they never change the value.
    bool AsBool() const;
    char AsChar() const;
    uint8_t AsUChar() const;
    uint8_t AsByte() const;
    int16_t AsShort() const;
    uint16_t AsUShort() const;
    int32_t AsLong() const;
    uint32_t AsULong() const;
    float AsFloat() const;

    uint8_t GetType() const { return m_kind; }
    bool IsEmpty() const { return m_kind == kValueEmpty || m_kind == kValueInvalid; }
    bool IsInvalid() const { return m_kind == kValueInvalid; }
    bool IsNumeric() const;
    // The integer kinds, and texts that hold a whole number.
    bool IsInteger() const;
    bool IsFloat() const;

    // Turns a string value in place into the given kind by parsing its text;
    // other target kinds, and values that are not strings, stay as they are.
    void ConvertTo(uint8_t kind);

    // The value's own text buffer.
    std::string& GetStringObject();

private:
    std::string& TextBuffer() const;
    void SetKindAndPayload(uint8_t kind, uint32_t payload);
    float PayloadFloat() const;

    uint8_t m_kind = kValueEmpty;
    uint32_t m_payload = 0;  // narrow kinds in the low bits; floats by their bits
    // Held in the value: a short text (most names and words) needs no
    // allocation of its own.
    mutable std::string m_text;
};

// Module hooks called beside the log's; values keep no state between missions.
void MissionStartValueHook();
void MissionEndValueHook();
void ShutdownValueHook();
