#pragma once
// CVrmlReader reads a VRML 2.0 text (nodes with fields; no DEF, USE, ROUTE or
// PROTO) from a store into a parse tree, top-level nodes in file order. A
// field whose value is malformed is logged and dropped while its node goes
// on; a top-level node that fails ends the read with result 1, keeping the
// nodes read before it. A number that a float cannot hold (an infinity, a
// NaN, one beyond the float's range) fails its field so, the rest of its
// run read with it; so does a word where a value belongs that opens no node
// (no "{" follows), the word alone: what follows it is read on. Their
// messages show the value and its line. Node files come from outside, so no input may crash
// it: fields are read in a loop, and nodes nested deeper than kMaxNodeDepth
// end the whole read with an error instead of exhausting the stack.
// Every message names the line, and the item and its pack when the reader
// was told them (SetSource). A word or string holding a zero byte is
// refused with its line: a name read as text would end there without a word.
// The messages of a top-level node are given when it has been read: when
// the text ends inside it, they are one line naming the node left open and
// where it began, not one for each field the end cut short.
// A reader is made for one read; it owns neither the store nor the tree.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"
#include "storage/VrmlTokenStream.h"

class CAbsVrmlParseTree;
class CPackage;
class CStorage;
class CVrmlField;
class CVrmlNode;

// Results of the reader.
enum : int32_t {
    kVrmlOK = 0,
    kVrmlSyntaxError = 1,
    kVrmlEndOfInput = 16003,  // end of input where a node was expected
};

// Numbers gathered for one field before it takes them in one block of their
// exact size. The numbers go into blocks that double in size and never move,
// so a list of millions is copied once, into the field; the blocks are kept
// for the next list of the same read.
class CFloatGather {
public:
    void Clear();
    void Push(float value) { m_pNext = Put(m_pNext, value); }
    // For a run of numbers put one after another: Room answers where the
    // next goes, Put stores one there and answers where the next goes, and
    // Took ends the run with what Put last answered.
    float* Room() const { return m_pNext; }
    float* Put(float* at, float value)
    {
        if (at == m_pEnd) {
            m_pNext = at;
            NextBlock();
            at = m_pNext;
        }
        *at = value;
        return at + 1;
    }
    void Took(float* next) { m_pNext = next; }
    size_t Size() const;
    // Copies the numbers, in order, to out (room for Size()).
    void CopyTo(float* out) const;

private:
    void NextBlock();

    static constexpr size_t kFirstBlock = 1024;
    std::vector<std::unique_ptr<float[]>> m_blocks;  // block i holds kFirstBlock << i numbers
    size_t m_current = 0;                           // the block being filled
    float* m_pNext = nullptr;
    float* m_pEnd = nullptr;
};

class CVrmlReader {
public:
    // The most nodes on one path from a top-level node down, that one included.
    static constexpr uint32_t kMaxNodeDepth = 128;

    // The store is read from its position; the tree is filled.
    CVrmlReader(CStorage* store, CAbsVrmlParseTree* tree);
    ~CVrmlReader();
    CVrmlReader(const CVrmlReader&) = delete;
    CVrmlReader& operator=(const CVrmlReader&) = delete;

    // The item the text is and the pack it was read from (null for none),
    // for the messages.
    void SetSource(const std::string& item, const CPackage* package);

    // 0 when the text ended cleanly after zero or more nodes (the tree's node
    // count is then set), 1 after the first top-level node that failed.
    int32_t ReadNodeStatements();

    // Nodes of every depth read so far.
    uint32_t GetCount() const { return m_ulCount; }

private:
    int32_t ReadNode(CVrmlNode& node);
    // A node's fields and closing brace, its keyword and "{" read.
    int32_t ReadNodeBody(CVrmlNode& node);
    // Whether a node may begin at the depth counted; past the limit the
    // message is held and the read ends.
    bool EnterNode();
    int32_t ReadFields(CVrmlNode& node);
    int32_t ReadFieldValue(CVrmlField& field);
    // Unbracketed runs, starting with the current token.
    int32_t ReadNumbers(CVrmlField& field);
    // Adds numbers to m_numbers until a token that is no number, which
    // becomes the current one; the field then takes them.
    void GatherNumbers();
    void StoreNumbers(CVrmlField& field);
    // Converts the current token (a number) and adds it to m_numbers; one
    // that is not finite is noted as the field's bad value.
    void PushConverted();
    // Notes the first value of the field being read that is refused: its
    // text, where it is and why, for the field's message.
    void NoteBadValue(std::string_view text, uint32_t offset, const char* why);
    int32_t ReadStrings(CVrmlField& field);
    int32_t ReadNumberList(CVrmlField& field);
    int32_t ReadStringList(CVrmlField& field);
    int32_t ReadNodeList(CVrmlField& field);

    // The next token becomes the current one.
    void Next()
    {
        const size_t pushed = m_stream.GetPushBackCount();
        m_kind = m_stream.NextKind(m_text);
        // One comparison for the kinds from FALSE to a string.
        if (static_cast<uint8_t>(m_kind - kVrmlTokenFalse) > kVrmlTokenString - kVrmlTokenFalse)
            NoteOddToken(pushed == 0);
    }
    // The end of the text, an unclosed string or a zero byte as the current
    // token; a token read from the store for the first time when fresh.
    [[gnu::cold, gnu::noinline]] void NoteOddToken(bool fresh);
    // "line N of <item> in <pack>" for an offset of the store.
    std::string Where(uint32_t offset);
    // A message of the top-level node being read, given when it has been:
    // "VRMLERR: <what><name>: <where>".
    [[gnu::cold, gnu::noinline]] void HoldAt(const char* what, std::string_view name, uint32_t offset);
    void Hold(std::string message);
    void GiveHeld();
    // The message for a top-level node that failed.
    void ReportStatementFailure(const CVrmlNode& node);
    void PushBackCurrent() { m_stream.PushBack(m_kind, m_text); }
    // Where the fields of the node being read at a depth gather before they
    // move into the node at their exact number.
    CVrmlNode& FieldsAt(uint32_t depth);

    CVrmlTokenStream m_stream;
    CAbsVrmlParseTree* m_pTree;  // not owned
    uint32_t m_ulCount = 0;
    // The current token; its text lives in the stream until the next token.
    uint8_t m_kind = kVrmlTokenInvalid;
    std::string_view m_text;
    uint32_t m_ulDepth = 0;      // nodes being read on the current path
    bool m_bTooDeep = false;     // set once the nesting limit was passed: the read ends
    // The top-level node being read: where it begins, whether the text ended
    // inside it, where a string that the end cut off began, and its messages.
    static constexpr uint32_t kNoOffset = UINT32_MAX;
    static constexpr size_t kMaxHeldMessages = 1000;
    uint32_t m_statementOffset = 0;
    bool m_bEnded = false;
    uint32_t m_unclosedStringOffset = kNoOffset;
    std::vector<std::string> m_held;
    uint32_t m_heldLeftOut = 0;
    // The source, and its description once a message needed it.
    std::string m_item;
    const CPackage* m_pPackage = nullptr;
    std::string m_where;
    bool m_bWhereKnown = false;
    std::vector<std::unique_ptr<CVrmlNode>> m_fieldsByDepth;
    // The value that failed the field being read, shown with its reason,
    // and where it is (kNoOffset: none).
    std::string m_badValue;
    uint32_t m_badValueOffset = kNoOffset;
    std::string m_valueWord;     // a nested node's keyword as written
    CValue m_numberText;         // a number's text for the library conversion
    CFloatGather m_numbers;      // a number list as it is read, reused from field to field
};
