#include "storage/VrmlReader.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>

#include "core/Log.h"
#include "storage/Storage.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"
#include "storage/VrmlParseTree.h"

namespace {
// The float a number token stands for: the C library's decimal conversion
// of its text (leading blanks skipped, the longest valid prefix, 0 when there
// is none), as the value conversion does. Plain decimal texts take a faster
// road to the same, correctly rounded, result.
float ConvertNumber(const CValue& text)
{
    const std::string& s = text.AsString();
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
    return text.AsFloat();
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
}  // namespace

CVrmlReader::CVrmlReader(CStorage* store, CAbsVrmlParseTree* tree) : m_stream(store), m_pTree(tree)
{
    m_openBracket.ucKind = kVrmlTokenOpenBracket;
    m_openBracket.text.SetString("[");
}

CVrmlReader::~CVrmlReader() = default;

int32_t CVrmlReader::ReadNodeStatements()
{
    m_ulCount = 0;
    m_ulDepth = 0;
    m_bTooDeep = false;
    for (;;) {
        auto node = std::make_unique<CVrmlNode>();
        const int32_t result = ReadNode(*node);
        if (result == kVrmlEndOfInput) {
            m_pTree->SetNodeCount(m_ulCount);
            return kVrmlOK;
        }
        if (result != kVrmlOK) {
            Log(kLogError, "VRMLERR: Unable to read node statement.");
            return kVrmlSyntaxError;
        }
        m_pTree->AddNode(node.release());
    }
}

int32_t CVrmlReader::ReadNode(CVrmlNode& node)
{
    CDepthGuard guard(m_ulDepth);
    if (m_ulDepth > kMaxNodeDepth) {
        // Refused before anything is read: the whole read ends here.
        Log(kLogError, "VRMLERR: Nodes nested deeper than %u levels.", static_cast<unsigned>(kMaxNodeDepth));
        m_bTooDeep = true;
        return kVrmlSyntaxError;
    }
    m_stream.SkipWhitespace();
    if (m_stream.GetStore()->IsEndOfData()) return kVrmlEndOfInput;
    m_stream.NextToken(m_token);
    if (m_token.ucKind == kVrmlTokenEnd) return kVrmlEndOfInput;
    if (m_token.ucKind != kVrmlTokenIdentifier) return kVrmlSyntaxError;
    node.SetTypeName(m_token.text.AsString());
    m_stream.NextToken(m_token);
    if (m_token.ucKind != kVrmlTokenOpenBrace) return kVrmlSyntaxError;
    if (ReadFields(node) != kVrmlOK) return kVrmlSyntaxError;
    m_stream.NextToken(m_token);
    if (m_token.ucKind != kVrmlTokenCloseBrace) return kVrmlSyntaxError;
    ++m_ulCount;
    return kVrmlOK;
}

int32_t CVrmlReader::ReadFields(CVrmlNode& node)
{
    m_stream.NextToken(m_token);
    if (m_token.ucKind != kVrmlTokenIdentifier) {
        // An empty field list is fine.
        m_stream.PushBackToken(m_token);
        return kVrmlOK;
    }
    // One field per pass: a node of a million fields must not nest a call
    // per field.
    std::string name;
    for (;;) {
        name = m_token.text.AsString();
        CVrmlField field;
        if (ReadFieldValue(field) != kVrmlOK) {
            if (m_bTooDeep) return kVrmlSyntaxError;
            // The field is dropped; reading goes on with whatever follows.
            Log(kLogError, "VRMLERR: Unable to read property %s", name.c_str());
        } else {
            node.AddField(name, std::move(field));
        }
        // The next token: another field name goes on at once (as if pushed
        // back and taken again); anything else is left for the caller.
        m_stream.NextToken(m_token);
        if (m_token.ucKind != kVrmlTokenIdentifier) {
            m_stream.PushBackToken(m_token);
            return kVrmlOK;
        }
    }
}

int32_t CVrmlReader::ReadFieldValue(CVrmlField& field)
{
    m_stream.NextToken(m_token);
    switch (m_token.ucKind) {
    case kVrmlTokenIdentifier: {
        m_stream.PushBackToken(m_token);
        auto node = std::make_unique<CVrmlNode>();
        const int32_t result = ReadNode(*node);
        if (result != kVrmlOK) {
            if (!m_bTooDeep) Log(kLogError, "VRMLERR: Unable to read node");
            return result;
        }
        field.SetNode(node.release());
        return kVrmlOK;
    }
    case kVrmlTokenOpenBracket: {
        field.SetBracketed(true);
        m_stream.NextToken(m_token);
        const uint8_t itemKind = m_token.ucKind;
        m_stream.PushBackToken(m_token);
        m_stream.PushBackToken(m_openBracket);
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

int32_t CVrmlReader::ReadNumbers(CVrmlField& field)
{
    // The current token is the first number.
    for (; m_token.ucKind == kVrmlTokenNumber; m_stream.NextToken(m_token))
        field.AddFloat(ConvertNumber(m_token.text));
    m_stream.PushBackToken(m_token);
    return kVrmlOK;
}

int32_t CVrmlReader::ReadStrings(CVrmlField& field)
{
    // The current token is the first string.
    for (; m_token.ucKind == kVrmlTokenString; m_stream.NextToken(m_token))
        field.AddString(m_token.text.AsString());
    m_stream.PushBackToken(m_token);
    return kVrmlOK;
}

int32_t CVrmlReader::ReadNumberList(CVrmlField& field)
{
    m_stream.NextToken(m_token);
    if (m_token.ucKind != kVrmlTokenOpenBracket) return kVrmlSyntaxError;
    for (m_stream.NextToken(m_token); m_token.ucKind == kVrmlTokenNumber; m_stream.NextToken(m_token))
        field.AddFloat(ConvertNumber(m_token.text));
    return m_token.ucKind == kVrmlTokenCloseBracket ? kVrmlOK : kVrmlSyntaxError;
}

int32_t CVrmlReader::ReadStringList(CVrmlField& field)
{
    m_stream.NextToken(m_token);
    if (m_token.ucKind != kVrmlTokenOpenBracket) return kVrmlSyntaxError;
    for (m_stream.NextToken(m_token); m_token.ucKind == kVrmlTokenString; m_stream.NextToken(m_token))
        field.AddString(m_token.text.AsString());
    return m_token.ucKind == kVrmlTokenCloseBracket ? kVrmlOK : kVrmlSyntaxError;
}

int32_t CVrmlReader::ReadNodeList(CVrmlField& field)
{
    m_stream.NextToken(m_token);
    if (m_token.ucKind != kVrmlTokenOpenBracket) return kVrmlSyntaxError;
    for (m_stream.NextToken(m_token); m_token.ucKind == kVrmlTokenIdentifier; m_stream.NextToken(m_token)) {
        m_stream.PushBackToken(m_token);
        auto node = std::make_unique<CVrmlNode>();
        const int32_t result = ReadNode(*node);
        if (result != kVrmlOK) {
            if (!m_bTooDeep) Log(kLogError, "VRMLERR: Unable to read node.");
            return result;
        }
        field.AddNode(node.release());
    }
    return m_token.ucKind == kVrmlTokenCloseBracket ? kVrmlOK : kVrmlSyntaxError;
}
