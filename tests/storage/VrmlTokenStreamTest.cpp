#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "storage/MemoryStore.h"
#include "storage/VrmlTokenStream.h"

namespace {
using TokenList = std::vector<std::pair<int, std::string>>;

// An open memory store holding the text, positioned at its start.
void Fill(CMemoryStore& store, const std::string& text)
{
    ASSERT_EQ(store.Open(), 0);
    if (!text.empty()) {
        ASSERT_EQ(store.Write(text.data(), static_cast<uint32_t>(text.size())), 0);
    }
    ASSERT_EQ(store.SeekToStart(), 0);
}

// Every token of the text up to and including the end-of-input token.
TokenList Tokenize(const std::string& text)
{
    CMemoryStore store;
    Fill(store, text);
    CVrmlTokenStream stream(&store);
    TokenList tokens;
    for (int guard = 0; guard < 1000; ++guard) {
        CVrmlToken token;
        stream.NextToken(token);
        EXPECT_EQ(token.text.GetType(), kValueString);
        tokens.emplace_back(token.ucKind, token.text.AsString());
        if (token.ucKind == kVrmlTokenEnd) break;
    }
    return tokens;
}
}  // namespace

TEST(VrmlTokenStream, CutsTextIntoTokens)
{
    const struct {
        const char* name;
        std::string text;
        TokenList expected;
    } cases[] = {
        {"commas separate", "a,b ", {{8, "a"}, {8, "b"}, {1, ""}}},
        {"brackets end words", "{a} ", {{4, "{"}, {8, "a"}, {5, "}"}, {1, ""}}},
        {"all brackets", "[x]{y} ", {{6, "["}, {8, "x"}, {7, "]"}, {4, "{"}, {8, "y"}, {5, "}"}, {1, ""}}},
        {"comment ends word", "x#y\nz ", {{8, "x"}, {8, "z"}, {1, ""}}},
        {"comment lines anywhere", "#VRML V2.0 utf8\n a # one\n# two\n\tb\r\n", {{8, "a"}, {8, "b"}, {1, ""}}},
        {"hash inside string", "\"a#b\" c ", {{10, "a#b"}, {8, "c"}, {1, ""}}},
        {"escaped quotes", "\"say \\\"hi\\\"\" ", {{10, "say \"hi\""}, {1, ""}}},
        {"other escapes stay", "\"a\\nb\" ", {{10, "a\\nb"}, {1, ""}}},
        {"double backslash stays", "\"a\\\\\" ", {{10, "a\\\\"}, {1, ""}}},
        {"empty string", "\"\" ", {{10, ""}, {1, ""}}},
        {"quote inside word is a byte", "ab\"c ", {{8, "ab\"c"}, {1, ""}}},
        {"literals are case-sensitive", "TRUE FALSE true True FALSEY ",
         {{3, "TRUE"}, {2, "FALSE"}, {8, "true"}, {8, "True"}, {8, "FALSEY"}, {1, ""}}},
        {"numbers stay unconverted", "-1.5 +2 .5 1e3 $x 7 ",
         {{9, "-1.5"}, {9, "+2"}, {9, ".5"}, {9, "1e3"}, {9, "$x"}, {9, "7"}, {1, ""}}},
        {"identifier range", "_x \\a ^b `c zz @d ",
         {{8, "_x"}, {8, "\\a"}, {8, "^b"}, {8, "`c"}, {8, "zz"}, {9, "@d"}, {1, ""}}},
        {"high bytes are numbers", "\xC3\xA9t\xC3\xA9 ", {{9, "\xC3\xA9t\xC3\xA9"}, {1, ""}}},
        {"last word of two bytes survives", "ab", {{8, "ab"}, {1, ""}}},
        {"last one-byte word is lost", "a }", {{8, "a"}, {1, ""}}},
        {"unclosed string is invalid", "\"abc", {{0, "\"abcc"}, {1, ""}}},
        {"string cut off inside an escape", "\"\\", {{0, "\""}, {1, ""}}},
        {"empty text", "", {{1, ""}}},
        {"blanks and comments only", " \t\n# nothing\n,, ", {{1, ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Tokenize(c.text), c.expected) << c.name;
}

TEST(VrmlTokenStream, ReadsWordsLongerThanAnyBuffer)
{
    const std::string word(5000, 'w');
    const std::string content(3000, 's');
    EXPECT_EQ(Tokenize(word + " \"" + content + "\" "),
              (TokenList{{8, word}, {10, content}, {1, ""}}));
}

TEST(VrmlTokenStream, PushedBackTokensComeBackLastInFirstOutWithoutReading)
{
    CMemoryStore store;
    Fill(store, "next ");
    CVrmlTokenStream stream(&store);
    CVrmlToken a, b, out;
    a.ucKind = kVrmlTokenNumber;
    a.text.SetString("1");
    b.ucKind = kVrmlTokenIdentifier;
    b.text.SetString("b");
    stream.PushBackToken(a);
    stream.PushBackToken(b);
    b.text.SetString("changed after the push");
    EXPECT_EQ(stream.GetPushBackCount(), 2u);
    stream.NextToken(out);
    EXPECT_EQ(out.ucKind, kVrmlTokenIdentifier);
    EXPECT_EQ(out.text.AsString(), "b");
    stream.NextToken(out);
    EXPECT_EQ(out.ucKind, kVrmlTokenNumber);
    EXPECT_EQ(out.text.AsString(), "1");
    EXPECT_EQ(store.GetPosition(), 0u);
    stream.NextToken(out);
    EXPECT_EQ(out.text.AsString(), "next");
}

TEST(VrmlTokenStream, SkipWhitespaceStopsOnTheNextWord)
{
    CMemoryStore store;
    Fill(store, "  # note\n  word");
    CVrmlTokenStream stream(&store);
    EXPECT_EQ(stream.SkipWhitespace(), 0);
    EXPECT_EQ(store.GetPosition(), 11u);
    std::string word;
    EXPECT_NE(stream.ReadWord(word), 0);  // the data ends the word
    EXPECT_EQ(word, "word");
    EXPECT_NE(stream.SkipWhitespace(), 0);
}

TEST(VrmlTokenStream, ClassifiesWords)
{
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord(""), kVrmlTokenInvalid);
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord("\"a\""), kVrmlTokenString);
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord("\"a"), kVrmlTokenInvalid);
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord("\""), kVrmlTokenInvalid);
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord("Fred"), kVrmlTokenIdentifier);
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord("Tx"), kVrmlTokenIdentifier);
    EXPECT_EQ(CVrmlTokenStream::ClassifyWord("}}"), kVrmlTokenCloseBrace);
}
