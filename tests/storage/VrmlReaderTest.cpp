#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/Log.h"
#include "storage/MemoryStore.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"
#include "storage/VrmlParseTree.h"
#include "storage/VrmlReader.h"
#include "support/CaptureStdout.h"

namespace {
// Reads the text as the generator does: from memory, with one zero byte
// after it.
int32_t Read(const std::string& text, CVrmlParseTree& tree)
{
    CMemoryStore store;
    EXPECT_EQ(store.Open(), 0);
    const std::string withZero = text + std::string(1, '\0');
    EXPECT_EQ(store.Write(withZero.data(), static_cast<uint32_t>(withZero.size())), 0);
    store.SeekToStart();
    CVrmlReader reader(&store, &tree);
    return reader.ReadNodeStatements();
}

const CVrmlNode& OnlyNode(const CVrmlParseTree& tree)
{
    EXPECT_EQ(tree.GetNodes().size(), 1u);
    return *tree.GetNodes().at(0);
}

std::vector<std::string> Strings(const CVrmlField& field)
{
    return {field.GetStrings().begin(), field.GetStrings().end()};
}

std::vector<float> Floats(const CVrmlField& field)
{
    std::vector<float> out;
    for (const CVrmlValue& v : field.GetValues()) out.push_back(v.fValue);
    return out;
}

const char* const kStatementError = "ERR:   VRMLERR: Unable to read node statement: line 1\n";
const std::string kNotClosed =
    "ERR:   VRMLERR: Unable to read node statement: the node \"a\" from line 1 is not closed at the end of the text: "
    "line 1\n";
}  // namespace

TEST(VrmlReader, LowerCasesKeywordsAndKeepsFieldNamesExact)
{
    for (const char* keyword : {"Chain", "chain", "CHAIN"}) {
        CVrmlParseTree tree;
        ASSERT_EQ(Read(std::string(keyword) + " { Name \"x\" }", tree), 0);
        const CVrmlNode& node = OnlyNode(tree);
        EXPECT_EQ(node.GetTypeName(), "chain");
        EXPECT_NE(node.FindField("Name"), nullptr);
        EXPECT_EQ(node.FindField("name"), nullptr);
    }
}

TEST(VrmlReader, ReadsEveryKindOfValue)
{
    CVrmlParseTree tree;
    CaptureStdout out;
    ASSERT_EQ(Read("Thing {\n"
                   "  empty Inner { }\n"
                   "  flagOn TRUE flagOff FALSE\n"
                   "  position 1 2 3\n"
                   "  listed [ 1, 2, 3 ]\n"
                   "  commas 1,2,3\n"
                   "  names [ \"a\" \"b\" ]\n"
                   "  title \"one\" \"two\"\n"
                   "  half .5 -.5 5.\n"
                   "}\n",
                   tree),
              0);
    EXPECT_EQ(out.Take(), "");
    const CVrmlNode& node = OnlyNode(tree);
    EXPECT_EQ(node.GetFields().size(), 9u);

    const CVrmlField* inner = node.FindField("empty");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetKind(), kVrmlFieldNode);
    ASSERT_NE(inner->GetNode(), nullptr);
    EXPECT_EQ(inner->GetNode()->GetTypeName(), "inner");
    EXPECT_TRUE(inner->GetNode()->GetFields().empty());

    EXPECT_EQ(node.FindField("flagOn")->GetKind(), kVrmlFieldBool);
    EXPECT_TRUE(node.FindField("flagOn")->GetBool());
    EXPECT_FALSE(node.FindField("flagOff")->GetBool());
    EXPECT_EQ(node.FindField("flagOn")->GetValueCount(), 1u);

    for (const char* name : {"position", "listed", "commas"}) {
        const CVrmlField* field = node.FindField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->GetKind(), kVrmlFieldNumber);
        EXPECT_EQ(Floats(*field), (std::vector<float>{1, 2, 3})) << name;
        EXPECT_EQ(field->IsBracketed(), std::string(name) == "listed") << name;
    }
    EXPECT_EQ(Strings(*node.FindField("names")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(node.FindField("names")->IsBracketed());
    EXPECT_EQ(node.FindField("title")->GetKind(), kVrmlFieldString);
    EXPECT_EQ(Strings(*node.FindField("title")), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Floats(*node.FindField("half")), (std::vector<float>{0.5f, -0.5f, 5.0f}));
}

TEST(VrmlReader, CountsNestedNodesInTheTree)
{
    CVrmlParseTree tree;
    ASSERT_EQ(Read("Group { kids [ A { } B { x 1 } C { child D { } } ] }\nSolo { }\n", tree), 0);
    EXPECT_EQ(tree.GetNodes().size(), 2u);
    EXPECT_EQ(tree.GetNodeCount(), 6u);
    const CVrmlField* kids = tree.GetNodes()[0]->FindField("kids");
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->GetValueCount(), 3u);
    EXPECT_EQ(kids->GetNode(0)->GetTypeName(), "a");
    EXPECT_EQ(kids->GetNode(1)->GetTypeName(), "b");
    EXPECT_EQ(kids->GetNode(2)->GetTypeName(), "c");
    EXPECT_EQ(kids->GetNode(3), nullptr);
    EXPECT_EQ(tree.GetNodes()[1]->GetTypeName(), "solo");
}

TEST(VrmlReader, SameFieldTwiceKeepsTheLaterValue)
{
    CVrmlParseTree tree;
    ASSERT_EQ(Read("N { v 1 v \"two\" }", tree), 0);
    const CVrmlField* v = OnlyNode(tree).FindField("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetKind(), kVrmlFieldString);
    EXPECT_EQ(v->GetString(), "two");
}

TEST(VrmlReader, EmptyOrCommentOnlyTextGivesNoNodes)
{
    for (const char* text : {"", "#VRML V2.0 utf8\n", "  \n\t# a\n# b\n"}) {
        CVrmlParseTree tree;
        EXPECT_EQ(Read(text, tree), 0) << text;
        EXPECT_TRUE(tree.GetNodes().empty());
        EXPECT_EQ(tree.GetNodeCount(), 0u);
    }
}

TEST(VrmlReader, LogsEachErrorWithItsExactMessage)
{
    const struct {
        const char* name;
        const char* text;
        int32_t result;
        std::string log;
        size_t nodes;        // top-level nodes in the tree afterwards
        const char* kept;    // a field of the first node that survives, or null
    } cases[] = {
        {"bracketed TRUE fails the field, then its node", "A { x [TRUE] }", 1,
         std::string("ERR:   VRMLERR: Unable to read property x: line 1\n") + kStatementError, 0, nullptr},
        {"empty brackets fail the field, then its node", "A { x [] }", 1,
         std::string("ERR:   VRMLERR: Unable to read property x: line 1\n") + kStatementError, 0, nullptr},
        {"mixed list ends at the odd item", "A { x [\"a\" 1] }", 1,
         std::string("ERR:   VRMLERR: Unable to read property x: line 1\n") + kStatementError, 0, nullptr},
        {"failing nested node logs twice", "A { child B { 5 y 2 }", 0,
         "ERR:   VRMLERR: Unable to read node: line 1\nERR:   VRMLERR: Unable to read property child: line 1\n", 1,
         "y"},
        {"failing listed node", "A { kids [ B 5 ] }", 1,
         std::string("ERR:   VRMLERR: Unable to read node in a list: line 1\n"
                     "ERR:   VRMLERR: Unable to read property kids: line 1\n") +
             kStatementError,
         0, nullptr},
        {"stray close brace after the last node", "A { } B { } }", 1, kStatementError, 2, nullptr},
        {"missing close brace", "A { x 1 ", 1, kNotClosed, 0, nullptr},
        {"end of input inside a value", "A { x ", 1, kNotClosed, 0, nullptr},
        {"number where a keyword belongs", "5 { }", 1, kStatementError, 0, nullptr},
        {"error in the third node keeps two", "A { } B { } C [ ] D { }", 1, kStatementError, 2, nullptr},
        {"unclosed string", "A { s \"abc }", 1,
         "ERR:   VRMLERR: Unable to read node statement: the string from line 1 is not closed at the end of the "
         "text: line 1\n",
         0, nullptr},
    };
    for (const auto& c : cases) {
        CVrmlParseTree tree;
        CaptureStdout out;
        EXPECT_EQ(Read(c.text, tree), c.result) << c.name;
        EXPECT_EQ(out.Take(), c.log) << c.name;
        EXPECT_EQ(tree.GetNodes().size(), c.nodes) << c.name;
        if (c.kept && !tree.GetNodes().empty()) {
            EXPECT_NE(tree.GetNodes()[0]->FindField(c.kept), nullptr) << c.name;
            EXPECT_EQ(tree.GetNodes()[0]->GetFields().size(), 1u) << c.name;
        }
        if (c.result != 0) {
            EXPECT_EQ(tree.GetNodeCount(), 0u) << c.name;
        }
    }
}

// Each message names the line it is about: a field's its name's, a node's
// its keyword's, a failed top-level node where the reading stopped (and
// where the node began, when that is another line).
TEST(VrmlReader, NamesTheLineOfEachError)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string text;
        int32_t result;
        std::string log;
        size_t nodes;
    } cases[] = {
        {"a field on the third line, the node from the first", "A {\n  x 1\n  percentage [ ]\n}\n", 1,
         "ERR:   VRMLERR: Unable to read property percentage: line 3\n"
         "ERR:   VRMLERR: Unable to read node statement: line 3 (in the node \"a\" from line 1)\n",
         0},
        {"a nested node that fails, the node read", "# a comment\r\nA {\r\n child B {\r\n 5 y 2\r\n}\r\n", 0,
         "ERR:   VRMLERR: Unable to read node: line 3\nERR:   VRMLERR: Unable to read property child: line 3\n", 1},
        {"a listed node on its own line", "A { }\nB { kids [\n C { }\n D 5 ] }\n", 1,
         "ERR:   VRMLERR: Unable to read node in a list: line 4\n"
         "ERR:   VRMLERR: Unable to read property kids: line 2\n"
         "ERR:   VRMLERR: Unable to read node statement: line 4 (in the node \"b\" from line 2)\n",
         1},
        {"a zero byte in a node's keyword", "A { }\nMis\0sion { }\n"s, 1,
         "ERR:   VRMLERR: A zero byte inside a word or string: line 2\n"
         "ERR:   VRMLERR: Unable to read node statement: line 2\n",
         1},
        {"a zero byte in a name: the field is refused", "A {\n name \"enemy\0hit\"\n y 1\n}\n"s, 0,
         "ERR:   VRMLERR: A zero byte inside a word or string: line 2\n"
         "ERR:   VRMLERR: Unable to read property name: line 2\n",
         1},
        {"a zero byte that ends a comment is no word's", "A { }\n# note\0\nB { x \"y\" }\n"s, 0, "", 2},
        {"a zero byte in a field's name", "A {\n na\0me 1\n}\n"s, 1,
         "ERR:   VRMLERR: A zero byte inside a word or string: line 2\n"
         "ERR:   VRMLERR: Unable to read node statement: line 2 (in the node \"a\" from line 1)\n",
         0},
        {"a node left open", "A { }\nB {\n x 1\n\n", 1,
         "ERR:   VRMLERR: Unable to read node statement: the node \"b\" from line 2 is not closed at the end of the "
         "text: line 5\n",
         1},
        {"a string left open", "A {\n s \"abc }\n more\n", 1,
         "ERR:   VRMLERR: Unable to read node statement: the string from line 2 is not closed at the end of the "
         "text: line 4\n",
         0},
    };
    for (const auto& c : cases) {
        CVrmlParseTree tree;
        CaptureStdout out;
        EXPECT_EQ(Read(c.text, tree), c.result) << c.name;
        EXPECT_EQ(out.Take(), c.log) << c.name;
        EXPECT_EQ(tree.GetNodes().size(), c.nodes) << c.name;
    }
}

// A text that ends inside a node says so once, however many fields the
// end cut short: 100,000 nodes opened and never closed read as fields
// that fail, one after another.
TEST(VrmlReader, ANodeLeftOpenToTheEndIsOneLine)
{
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "N {\n";
    CVrmlParseTree tree;
    CaptureStdout out;
    EXPECT_EQ(Read(text, tree), 1);
    EXPECT_EQ(out.Take(), "ERR:   VRMLERR: Unable to read node statement: the node \"n\" from line 1 is not closed at "
                          "the end of the text: line 100001\n");
    EXPECT_TRUE(tree.GetNodes().empty());

    // The messages of a node that does close are all given, up to a bound.
    text = "A {\n";
    for (int i = 0; i < 600; ++i) text += " c B { 5\n";
    text += "}\n";
    CVrmlParseTree closed;
    CaptureStdout bounded;
    EXPECT_EQ(Read(text, closed), 0);
    const std::string log = bounded.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1001);
    const std::string first =
        "ERR:   VRMLERR: Unable to read node: line 2\nERR:   VRMLERR: Unable to read property c: line 2\n";
    EXPECT_EQ(log.substr(0, first.size()), first);
    EXPECT_NE(log.find("ERR:   VRMLERR: Unable to read property c: line 501\n"), std::string::npos);
    EXPECT_NE(log.find("ERR:   VRMLERR: 200 more messages of the same node left out.\n"), std::string::npos);
}

// A value a field cannot hold fails that field alone, with a message that
// shows the value and its line: a number a float cannot hold (its whole run
// is read and the field dropped), and a word that opens no node (what
// follows it, a closing brace or the next field, is read on).
TEST(VrmlReader, RefusesNumbersAFloatCannotHoldAndWordsThatAreNoValue)
{
    const struct {
        const char* name;
        std::string text;
        std::string log;   // after "ERR:   VRMLERR: Unable to read property "
        const char* kept;  // the node's one field left, or null for none
    } cases[] = {
        {"a position out of range", "A {\n  position 1e999 -1e999 1e23\n  y 1\n}\n",
         "position: \"1e999\" is no finite number: line 2 of \"m.wrl\"", "y"},
        {"the first bad number of a run on its line", "A {\n  p [ 1\n  2 -inf\n  +inf ]\n  y 1\n}\n",
         "p: \"-inf\" is no finite number: line 3 of \"m.wrl\"", "y"},
        {"a negative time", "A {\n  time -1e999\n}\n", "time: \"-1e999\" is no finite number: line 2 of \"m.wrl\"",
         nullptr},
        {"beyond a float, though a double holds it", "A { percentage 3.5e38 y 1 }",
         "percentage: \"3.5e38\" is no finite number: line 1 of \"m.wrl\"", "y"},
        {"a NaN", "A { percentage -nan y 1 }", "percentage: \"-nan\" is no finite number: line 1 of \"m.wrl\"",
         "y"},
        {"a word closed on the next line", "A {\n  time abc\n}\n",
         "time: \"abc\" is neither a number nor a node: line 2 of \"m.wrl\"", nullptr},
        {"nan, then the next field", "A {\n  percentage nan delay 2\n}\n",
         "percentage: \"nan\" is neither a number nor a node: line 2 of \"m.wrl\"", "delay"},
        // The conversion would take their longest valid start and go on.
        {"a lone sign", "A { time - y 1 }", "time: \"-\" is no number: line 1 of \"m.wrl\"", "y"},
        {"letters after digits", "A { odd 12abc y 1 }", "odd: \"12abc\" is no number: line 1 of \"m.wrl\"", "y"},
        {"two signs", "A { time --5 y 1 }", "time: \"--5\" is no number: line 1 of \"m.wrl\"", "y"},
        {"an exponent without digits", "A { time 1e y 1 }", "time: \"1e\" is no number: line 1 of \"m.wrl\"", "y"},
        {"two points", "A { p 0 1.5.2 y 1 }", "p: \"1.5.2\" is no number: line 1 of \"m.wrl\"", "y"},
        {"a letter after it", "A { p 1e38f y 1 }", "p: \"1e38f\" is no number: line 1 of \"m.wrl\"", "y"},
        // A word in a number's place drops its field's run as a number a
        // float cannot hold does.
        {"nan before the rest of its run", "A {\n  position nan 0 0\n  y 1\n}\n",
         "position: \"nan\" is neither a number nor a node: line 2 of \"m.wrl\"", "y"},
        {"a long word with bytes that are no text, cut", "A { t Abcdefghijklmnopqrstuvwxyz0123456789\xff\x01xyz }",
         "t: \"Abcdefghijklmnopqrstuvwxyz0123456789\\xFF\\x01xy...\" is neither a number nor a node: line 1 of "
         "\"m.wrl\"",
         nullptr},
    };
    for (const auto& c : cases) {
        CMemoryStore store;
        ASSERT_EQ(store.Open(), 0);
        const std::string withZero = c.text + std::string(1, '\0');
        ASSERT_EQ(store.Write(withZero.data(), static_cast<uint32_t>(withZero.size())), 0);
        store.SeekToStart();
        CVrmlParseTree tree;
        CVrmlReader reader(&store, &tree);
        reader.SetSource("m.wrl", nullptr);
        CaptureStdout out;
        EXPECT_EQ(reader.ReadNodeStatements(), 0) << c.name;
        EXPECT_EQ(out.Take(), "ERR:   VRMLERR: Unable to read property " + c.log + "\n") << c.name;
        ASSERT_EQ(tree.GetNodes().size(), 1u) << c.name;
        const CVrmlNode& node = *tree.GetNodes()[0];
        EXPECT_EQ(node.GetFields().size(), c.kept ? 1u : 0u) << c.name;
        if (c.kept) {
            EXPECT_NE(node.FindField(c.kept), nullptr) << c.name;
        }
    }
}

// Read through the store's own operations rather than from memory, the
// lines are the same.
TEST(VrmlReader, NamesTheSameLinesReadingTheStoreByteByByte)
{
    const std::string text = std::string("A {\n  x 1\n  y [ ]\n}\n") + std::string(1, '\0');
    CMemoryStore store;
    ASSERT_EQ(store.Open(), 0);
    ASSERT_EQ(store.Write(text.data(), static_cast<uint32_t>(text.size())), 0);
    store.SeekToStart();
    // A store that hides its bytes' address is read byte by byte.
    struct CByteStore : CMemoryStore {
        uint8_t* GetDirectPointer() override { return nullptr; }
    };
    CByteStore bytes;
    ASSERT_EQ(bytes.Open(), 0);
    ASSERT_EQ(bytes.Write(text.data(), static_cast<uint32_t>(text.size())), 0);
    bytes.SeekToStart();
    std::string logs[2];
    CStorage* stores[2] = {&store, &bytes};
    for (int i = 0; i < 2; ++i) {
        CVrmlParseTree tree;
        CVrmlReader reader(stores[i], &tree);
        reader.SetSource("m.wrl", nullptr);
        CaptureStdout out;
        EXPECT_EQ(reader.ReadNodeStatements(), 1);
        logs[i] = out.Take();
    }
    EXPECT_EQ(logs[0],
              "ERR:   VRMLERR: Unable to read property y: line 3 of \"m.wrl\"\n"
              "ERR:   VRMLERR: Unable to read node statement: line 3 of \"m.wrl\" (in the node \"a\" from line 1)\n");
    EXPECT_EQ(logs[1], logs[0]);
}

TEST(VrmlReader, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack)
{
    // Exactly at the limit reads; one more level ends the read.
    auto nested = [](uint32_t depth, bool listed) {
        std::string text;
        for (uint32_t i = 0; i < depth; ++i) text += listed ? "N { k [ " : "N { k ";
        text += "Leaf { }";
        for (uint32_t i = 0; i < depth; ++i) text += listed ? " ] }" : " }";
        return text;
    };
    {
        CVrmlParseTree tree;
        EXPECT_EQ(Read(nested(CVrmlReader::kMaxNodeDepth - 1, false), tree), 0);
        EXPECT_EQ(tree.GetNodeCount(), CVrmlReader::kMaxNodeDepth);
    }
    const std::string tooDeep = "ERR:   VRMLERR: Nodes nested deeper than 128 levels: line 1\n" + std::string(kStatementError);
    for (bool listed : {false, true}) {
        for (uint32_t depth : {CVrmlReader::kMaxNodeDepth, 100000u}) {
            CVrmlParseTree tree;
            CaptureStdout out;
            EXPECT_EQ(Read(nested(depth, listed), tree), 1);
            EXPECT_EQ(out.Take(), tooDeep) << depth;
            EXPECT_TRUE(tree.GetNodes().empty());
        }
    }
}

TEST(VrmlReader, ReadsHundredsOfThousandsOfFieldsAndNodesInALoop)
{
    // A call per field or per node would need far more stack than there is.
    std::string text = "Big {";
    for (int i = 0; i < 200000; ++i) text += " v 1";
    text += " }\n";
    for (int i = 0; i < 20000; ++i) text += "N{}";
    CVrmlParseTree tree;
    ASSERT_EQ(Read(text, tree), 0);
    EXPECT_EQ(tree.GetNodes().size(), 20001u);
    EXPECT_EQ(tree.GetNodes()[0]->GetFields().size(), 1u);
}

TEST(VrmlReader, ReadsWithoutTheTrailingZeroByteUnlessALastByteIsLost)
{
    auto readRaw = [](const std::string& text, CVrmlParseTree& tree) {
        CMemoryStore store(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                           static_cast<uint32_t>(text.size()), true);
        CVrmlReader reader(&store, &tree);
        return reader.ReadNodeStatements();
    };
    CVrmlParseTree tree;
    // The final "}" is the last byte and is swallowed by the blank skipping:
    // the node reads as left open.
    CaptureStdout out;
    EXPECT_EQ(readRaw("A { }", tree), 1);
    EXPECT_EQ(out.Take(), kNotClosed);
    CVrmlParseTree second;
    EXPECT_EQ(readRaw("A { }\n", second), 0);
    EXPECT_EQ(second.GetNodes().size(), 1u);
}

TEST(VrmlReader, ConvertsNumbersExactlyAsTheValueConversionDoes)
{
    // Short decimals, long ones, exponents at and past the exact powers of
    // ten, and texts the library reads in its own ways (malformed ones are
    // refused, below).
    const char* const texts[] = {"0",       "-0",         "1.5708",     "0.1",         "-6e2",      "1E5",
                                 "5.",      "007",        "00.0012",    "1e22",        "1e23",      "1e-22",
                                 "1e-23",   "0.3e-30",    "3.4e38",     "-3.4e38",     "1e-400",
                                 "1.4e-45", "0x1A",       "+2",          "123456789012345",
                                 "1234567890123456789", "9007199254740993", "0.30000000000000004", "1.00000005960464477539",
                                 "999999999999999e22",  "123456789012345e-22"};
    for (const char* text : texts) {
        CVrmlParseTree tree;
        ASSERT_EQ(Read(std::string("a { n ") + text + " }", tree), 0) << text;
        const CVrmlField* field = OnlyNode(tree).FindField("n");
        ASSERT_NE(field, nullptr) << text;
        ASSERT_EQ(field->GetValueCount(), 1u) << text;
        const float expected = CValue(text).AsFloat();
        const float got = field->GetValues()[0].fValue;
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " read as " << got << ", not " << expected;
    }
}

// A number is the decimal rounded to the nearest double, then narrowed to a
// float, on the fast roads as on the library's. Next to a halfway point
// between two floats that rounds twice and lands one float away from the
// float nearest the decimal: decimals within half a double's step of a
// halfway point (16 digits read exactly, longer ones, a subnormal), and
// exact halfway points, which go to the even float either way.
TEST(VrmlReader, ReadsHardDecimalsAsTheNearestDoubleNarrowedToAFloat)
{
    struct SCase {
        const char* text;
        bool roundsTwice;  // whether the float nearest the decimal differs
    };
    const SCase cases[] = {
        {"1.030589997768402", true},           {"22.92427349090576", true},
        {"-1.915083430503728e-05", true},      {"1.0000000596046447753906251", true},
        {"16777217.000000001", true},          {"7.00649232162408536e-46", true},
        {"1.000000059604644775390625", false}, {"16777217", false},
        {"7.00649232162408535e-46", false},    {"1.0e-45", false},
    };
    std::string run = "a { n [ 0";
    for (const SCase& c : cases) run += std::string(" ") + c.text;
    CVrmlParseTree runTree;
    ASSERT_EQ(Read(run + " ] }", runTree), 0);
    const std::span<const float> inRun = OnlyNode(runTree).FindField("n")->GetFloats();
    ASSERT_EQ(inRun.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = cases[i].text;
        double nearestDouble = 0.0;
        float nearestFloat = 0.0f;
        ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), nearestDouble).ec, std::errc()) << text;
        // A decimal nearer 0 than half the least float is out of the
        // float's range; the float nearest it is the 0 left in place.
        const std::errc floatError = std::from_chars(text.data(), text.data() + text.size(), nearestFloat).ec;
        ASSERT_TRUE(floatError == std::errc() || (floatError == std::errc::result_out_of_range && nearestDouble < 1e-45))
            << text;
        const float expected = static_cast<float>(nearestDouble);
        EXPECT_EQ(expected != nearestFloat, cases[i].roundsTwice) << text;
        CVrmlParseTree tree;
        ASSERT_EQ(Read("a { n " + text + " }", tree), 0) << text;
        const float alone = OnlyNode(tree).FindField("n")->GetValues()[0].fValue;
        EXPECT_EQ(std::memcmp(&alone, &expected, sizeof expected), 0) << text << " read as " << alone;
        EXPECT_EQ(std::memcmp(&inRun[i + 1], &expected, sizeof expected), 0) << text << " read as " << inRun[i + 1];
    }
}

// Numbers after the first of a run are read straight from the text; each
// must still be the value conversion's float, bit for bit, whatever
// separates them: the tricky texts above and more, then random decimals of
// every length around the exact-conversion limits (2^53, 10^22, 19 digits).
TEST(VrmlReader, ReadsEveryNumberOfARunAsTheValueConversionDoes)
{
    std::vector<std::string> texts = {"0", "-0", "1.5708", "0.1", "-6e2", "1E5", "5.", "007", "00.0012", ".5", "-.5",
                                      "1e22", "1e23", "1e-22", "1e-23", "0.3e-30", "3.4e38", "1e-400",
                                      "1.4e-45", "0x1A", "+2", "16777217", "9007199254740992", "9007199254740993",
                                      "1234567890123456789", "12345678901234567890", "0.000000000000000000001",
                                      "1.000000059604645", "0.10000000149011612", "999999999999999e22",
                                      "123456789012345e-22", "4.5E+3", "4.5e-0", "0e99999", "00000000000000000000001"};
    std::mt19937 random(19);
    for (int i = 0; i < 3000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 22);
        const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point) text.push_back('.');
            text.push_back(static_cast<char>('0' + random() % 10));
        }
        if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        // Numbers a float cannot hold fail their field (tested below).
        if (std::isfinite(CValue(text.c_str()).AsFloat())) texts.push_back(text);
    }
    const char* const separators[] = {" ", ",", "\n", " , ", "\t# a comment ] 9\n", "\r\n", "#\n",
                                      " \t ,,  \r\n\n      \t    ,   "};
    for (const bool bracketed : {true, false}) {
        std::string text = bracketed ? "a { n [ " : "a { n ";
        for (size_t i = 0; i < texts.size(); ++i) text += texts[i] + separators[i % std::size(separators)];
        text += bracketed ? "] }" : "}";
        CVrmlParseTree tree;
        ASSERT_EQ(Read(text, tree), 0);
        const CVrmlField* field = OnlyNode(tree).FindField("n");
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->GetValueCount(), texts.size());
        const std::span<const float> numbers = field->GetFloats();
        for (size_t i = 0; i < texts.size(); ++i) {
            const float expected = CValue(texts[i].c_str()).AsFloat();
            EXPECT_EQ(std::memcmp(&numbers[i], &expected, sizeof expected), 0)
                << texts[i] << " read as " << numbers[i] << ", not " << expected;
        }
    }
}

// Numbers are read ahead of the checks for the end of the text where that
// end is far; a list ending at every distance from the end of a buffer of
// exactly its size reads the same numbers, and a text cut off inside a run
// of digits fails without reading past its end.
TEST(VrmlReader, ReadsNumbersAtEveryDistanceFromTheEndOfTheText)
{
    const std::vector<std::string> texts = {"1.5",  "-20",  "123456789012345678901234", "0.000000000000000000001",
                                            "1e5",  "-7.25e-3", "12345678901234567890",  "9007199254740993",
                                            "4.",   "0",    "1234567890123456789.5",    "3.25"};
    std::string list;
    for (const std::string& number : texts) list += number + (number.size() % 2 ? " " : ",\n");
    for (size_t tail = 0; tail <= 80; ++tail) {
        // The list's "]" and the node's "}" are followed by blanks and one
        // zero byte, and nothing else.
        const std::string text = "a { n [ " + list + "] }" + std::string(tail, ' ') + std::string(1, '\0');
        std::vector<uint8_t> bytes(text.begin(), text.end());
        CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        CVrmlParseTree tree;
        CVrmlReader reader(&store, &tree);
        ASSERT_EQ(reader.ReadNodeStatements(), 0) << tail;
        const CVrmlField* field = OnlyNode(tree).FindField("n");
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->GetValueCount(), texts.size()) << tail;
        const std::span<const float> numbers = field->GetFloats();
        for (size_t i = 0; i < texts.size(); ++i) {
            const float expected = CValue(texts[i].c_str()).AsFloat();
            EXPECT_EQ(std::memcmp(&numbers[i], &expected, sizeof expected), 0)
                << texts[i] << " read as " << numbers[i] << ", not " << expected << " with " << tail << " blanks";
        }
        const std::string cut = "a { n [ " + list + std::string(tail + 1, '7');
        std::vector<uint8_t> cutBytes(cut.begin(), cut.end());
        CMemoryStore cutStore(cutBytes.data(), static_cast<uint32_t>(cutBytes.size()), true);
        CVrmlParseTree cutTree;
        CVrmlReader cutReader(&cutStore, &cutTree);
        CaptureStdout out;
        EXPECT_EQ(cutReader.ReadNodeStatements(), 1) << tail;
        // The text ends inside the list.
        EXPECT_EQ(out.Take(), "ERR:   VRMLERR: Unable to read node statement: the node \"a\" from line 1 is not "
                              "closed at the end of the text: line " +
                                  std::to_string(1 + std::count(cut.begin(), cut.end(), '\n')) + "\n");
    }
}

TEST(VrmlReader, LeavesTheStorePositionWhereTheReadEnded)
{
    const std::string text = std::string("a { b 1 } c { }") + std::string(1, '\0') + " d { }";
    CMemoryStore store;
    ASSERT_EQ(store.Open(), 0);
    ASSERT_EQ(store.Write(text.data(), static_cast<uint32_t>(text.size())), 0);
    store.SeekToStart();
    CVrmlParseTree tree;
    CVrmlReader reader(&store, &tree);
    // The zero byte is not a node keyword: the read fails there, after it.
    CaptureStdout capture;
    EXPECT_EQ(reader.ReadNodeStatements(), 1);
    EXPECT_EQ(tree.GetNodes().size(), 2u);
    EXPECT_EQ(store.GetPosition(), text.find('\0') + 1);
}
