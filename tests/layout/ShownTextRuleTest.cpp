// The rule of the log and the error stream: a text from outside the program
// (the disc, the card, a setting, a script) reaches a line only through the
// escaper (platform/host/ShownText.h), so that nothing in it ends the line,
// starts one of its own or drives the terminal. The rule is read from the
// source itself, in the two forms a quoted text takes there:
//  - a format of the log's or the error stream's calls that quotes a %s
//    ("\"%s\"" or "'%s'") takes that argument through CShownText or
//    ShownText;
//  - a message joined to a quoted piece ("... \"" + piece) joins a shown
//    piece.
// A format handed to a helper is checked in the helper, which must show its
// text. The few quoted texts that carry only the program's own names are
// listed below with the reason; a listed text that the source no longer
// holds fails the test too, so the list stays the list of what is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/SourceTree.h"

// A namespace of its own: the folder's tests are compiled in one batch.
namespace showntextrule {
namespace {

namespace fs = std::filesystem;

// The calls whose first literal argument is a printf format of a line.
const std::set<std::string> kLineCalls = {"Log",     "LogInfo",      "LogDebug",    "Error",
                                          "fprintf", "std::fprintf", "printf",      "std::printf",
                                          "snprintf", "std::snprintf", "iop::Kprintf", "Kprintf"};

// Helpers that take a format quoting a %s and log it with a text of their
// own: the file under src/ that calls and defines it, the name it is called
// by and the name it is defined under. The helper's body shows the text.
struct SHelper {
    const char* file;
    const char* call;
    const char* definition;
};
const SHelper kFormatHelpers[] = {
    {"game/commands/ViewerCommands.cpp", "ViewNamed", "ViewNamed"},
    {"game/commands/ViewerCommands.cpp", "ViewAgain", "ViewAgain"},
    {"hud/HUDPageOrders.cpp", "FindObjectiveNamed", "FindObjectiveNamed"},
    {"game/commands/RendererCommands.cpp", "LinkMouse", "CVoskarGame::LinkMouse"},
    {"media/catalog/CatalogManager.cpp", "RefusesQueuedOrStreamed", "CCatalogManager::RefusesQueuedOrStreamed"},
};

// Quoted texts that carry only the program's own names: (file under src/,
// the argument or joined piece as the source writes it).
const std::set<std::pair<std::string, std::string>> kOwnNames = {
    // The visualizer's compiled class and object names.
    {"ai/BrainMethods.cpp", "kVisualizerClass"},
    {"ai/BrainMethods.cpp", "kVisualizerName"},
    // The view commands' table.
    {"motion/ViewManager.cpp", "kViewCommands[row].name"},
    // The movies the video manager and the game flow play by name.
    {"media/video/PS2VideoManager.cpp", "kDefaultMovie"},
    {"gameflow/Overseer.cpp", "kIntroMovie"},
    // The registry's section of renderers.
    {"game/commands/RendererCommands.cpp", "kRenderersSection"},
    // The resource generators' type names, which the program registers.
    {"storage/ResourceManager.cpp", "generator->GetTypeName()"},
    {"storage/ResourceManagerDump.cpp", "generator->GetTypeName()"},
    // The sound managers' descriptions, made of the program's class names.
    {"media/sound/Adapted3DSoundManager.cpp", "wrapped"},
    // An assertion's expression: the program's own source text.
    {"core/Log.cpp", "expression"},
};

// The text with its comments blanked (newlines kept), so that neither a
// quote nor a parenthesis of a comment is read as code.
std::string BlankComments(const std::string& text)
{
    std::string out = text;
    size_t i = 0;
    const size_t n = text.size();
    const auto skipQuoted = [&](char quote) {
        ++i;
        while (i < n && text[i] != quote) i += text[i] == '\\' ? 2 : 1;
        ++i;
    };
    while (i < n) {
        if (text.compare(i, 2, "//") == 0) {
            const size_t end = std::min(text.find('\n', i), n);
            std::fill(out.begin() + long(i), out.begin() + long(end), ' ');
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(text.find("*/", i) + 2, n);
            for (size_t k = i; k < end; ++k)
                if (out[k] != '\n') out[k] = ' ';
            i = end;
        } else if (text[i] == 'R' && i + 1 < n && text[i + 1] == '"') {
            // A raw string: R"delimiter( ... )delimiter".
            const size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            i = std::min(text.find(close, open) + close.size(), n);
        } else if (text[i] == '"') {
            skipQuoted('"');
        } else if (text[i] == '\'') {
            // A digit separator (1'000) is no character literal.
            if (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])) && i + 1 < n &&
                std::isalnum(static_cast<unsigned char>(text[i + 1])))
                ++i;
            else
                skipQuoted('\'');
        } else {
            ++i;
        }
    }
    return out;
}

// The same text with the insides of its string and character literals
// masked, so that the code's own punctuation can be counted.
std::string MaskLiterals(const std::string& text)
{
    std::string out = text;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        const bool separator = c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])) &&
                               i + 1 < n && std::isalnum(static_cast<unsigned char>(text[i + 1]));
        if ((c == '"' || c == '\'') && !separator) {
            ++i;
            while (i < n && text[i] != c) {
                if (text[i] == '\\') out[i++] = 'x';
                if (i < n) out[i++] = 'x';
            }
        }
        ++i;
    }
    return out;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The arguments of the call whose '(' is at the position, as spans of the
// text (split at its top-level commas); empty when it does not close.
std::vector<std::pair<size_t, size_t>> CallArguments(const std::string& masked, size_t open)
{
    std::vector<std::pair<size_t, size_t>> arguments;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < masked.size(); ++i) {
        const char c = masked[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                arguments.emplace_back(start, i);
                return arguments;
            }
        } else if (c == ',' && depth == 1) {
            arguments.emplace_back(start, i);
            start = i + 1;
        }
    }
    return {};
}

// The format an argument spells: its string literals joined, each
// <inttypes.h> macro standing for its conversion's letter. Empty when the
// argument does not start with a literal.
std::string FormatOf(const std::string& argument)
{
    const std::string text = Trim(argument);
    if (text.empty() || text[0] != '"') return "";
    std::string format;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                format += text[i];
                if (text[i] == '\\' && i + 1 < text.size()) format += text[++i];
            }
            ++i;
        } else if (text.compare(i, 3, "PRI") == 0 && i + 3 < text.size()) {
            format += text[i + 3];
            i += 4;
            while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
        } else {
            ++i;
        }
    }
    return format;
}

// For each conversion of the format that takes an argument, in order,
// whether it is a %s in quotes.
std::vector<bool> QuotedStrings(const std::string& format)
{
    std::vector<bool> taken;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        const size_t start = i++;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        if (i < format.size() && format[i] == '*') {
            taken.push_back(false);
            ++i;
        }
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                taken.push_back(false);
                ++i;
            }
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        while (i < format.size() && std::strchr("hljztL", format[i])) ++i;
        if (i >= format.size()) break;
        const bool quoted = format[i] == 's' &&
                            ((start >= 2 && format.compare(start - 2, 2, "\\\"") == 0 &&
                              format.compare(i + 1, 2, "\\\"") == 0) ||
                             (start >= 1 && format[start - 1] == '\'' && i + 1 < format.size() &&
                              format[i + 1] == '\''));
        taken.push_back(quoted);
    }
    return taken;
}

struct SSource {
    std::string name;  // under src/
    std::string text;  // comments blanked
    std::string masked;
};

std::vector<SSource> ReadSources()
{
    std::vector<SSource> sources;
    const fs::path root = SourceDir() / "src";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SSource source;
        source.name = entry.path().lexically_relative(root).generic_string();
        source.text = BlankComments(text.str());
        source.masked = MaskLiterals(source.text);
        sources.push_back(std::move(source));
    }
    std::sort(sources.begin(), sources.end(), [](const SSource& a, const SSource& b) { return a.name < b.name; });
    return sources;
}

size_t LineOf(const std::string& text, size_t at)
{
    return size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

struct SFindings {
    std::vector<std::string> raw;  // "file:line: what"
    std::set<std::pair<std::string, std::string>> ownNamesSeen;
    std::set<std::pair<std::string, std::string>> helpersSeen;
};

// A quoted argument or piece is shown when it passes the escaper, or is
// one of the program's own names.
void Check(const SSource& source, size_t at, const std::string& text, const std::string& what, SFindings& findings)
{
    if (text.find("ShownText") != std::string::npos) return;
    if (kOwnNames.count({source.name, text})) {
        findings.ownNamesSeen.insert({source.name, text});
        return;
    }
    findings.raw.push_back(source.name + ":" + std::to_string(LineOf(source.text, at)) + ": " + what + " " + text);
}

void ScanFormats(const SSource& source, SFindings& findings)
{
    const std::string& masked = source.masked;
    for (size_t i = 0; i < masked.size(); ++i) {
        if (masked[i] != '(' ) continue;
        size_t end = i;
        while (end > 0 && masked[end - 1] == ' ') --end;
        size_t begin = end;
        while (begin > 0 && IsWordChar(masked[begin - 1])) --begin;
        if (begin == end) continue;
        const std::string name = masked.substr(begin, end - begin);
        const std::vector<std::pair<size_t, size_t>> arguments = CallArguments(masked, i);
        for (size_t k = 0; k < arguments.size(); ++k) {
            const std::string format =
                FormatOf(source.text.substr(arguments[k].first, arguments[k].second - arguments[k].first));
            const std::vector<bool> taken = QuotedStrings(format);
            if (std::find(taken.begin(), taken.end(), true) == taken.end()) continue;
            if (!kLineCalls.count(name)) {
                const bool listed =
                    std::any_of(std::begin(kFormatHelpers), std::end(kFormatHelpers),
                                [&](const SHelper& h) { return source.name == h.file && name == h.call; });
                if (listed)
                    findings.helpersSeen.insert({source.name, name});
                else
                    findings.raw.push_back(source.name + ":" + std::to_string(LineOf(source.text, i)) + ": " + name +
                                           " is handed a format quoting %s and is no listed helper");
                break;
            }
            for (size_t q = 0; q < taken.size(); ++q) {
                if (!taken[q]) continue;
                const size_t index = k + 1 + q;
                if (index >= arguments.size()) {
                    findings.raw.push_back(source.name + ":" + std::to_string(LineOf(source.text, i)) + ": " + name +
                                           " has fewer arguments than its format");
                    continue;
                }
                Check(source, i,
                      Trim(source.text.substr(arguments[index].first,
                                              arguments[index].second - arguments[index].first)),
                      "the quoted %s of " + name + " takes", findings);
            }
            break;
        }
    }
}

// Each literal that ends in a quote mark and is joined to what follows.
void ScanJoins(const SSource& source, SFindings& findings)
{
    const std::string& text = source.text;
    const std::string& masked = source.masked;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"' || masked[i] != '"') continue;
        // A literal from here to its closing quote.
        size_t close = i + 1;
        while (close < masked.size() && masked[close] != '"') ++close;
        if (close >= masked.size()) break;
        const std::string literal = text.substr(i + 1, close - i - 1);
        const size_t next = i;
        i = close;
        if (literal.size() < 2 || literal.compare(literal.size() - 2, 2, "\\\"") != 0) continue;
        if (literal.size() >= 3 && literal[literal.size() - 3] == '\\') continue;  // an escaped backslash
        size_t at = close + 1;
        while (at < masked.size() && (masked[at] == ' ' || masked[at] == '\n')) ++at;
        if (at >= masked.size() || masked[at] != '+') continue;
        // The joined piece: up to the next top-level '+', or the end of the
        // expression.
        const size_t start = ++at;
        int depth = 0;
        for (; at < masked.size(); ++at) {
            const char c = masked[at];
            if (c == '(' || c == '[' || c == '{') ++depth;
            if (c == ')' || c == ']' || c == '}') {
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && (c == '+' || c == ';' || c == ',' || c == '?' || c == ':')) {
                if (c == ':' && at + 1 < masked.size() && masked[at + 1] == ':') {
                    ++at;
                    continue;
                }
                if (c == ':' && at > 0 && masked[at - 1] == ':') continue;
                break;
            }
        }
        Check(source, next, Trim(text.substr(start, at - start)), "a quoted piece joins", findings);
    }
}

// The body of the function defined under the name in the source, empty
// when the source defines none.
std::string BodyOf(const SSource& source, const std::string& name)
{
    for (size_t at = source.masked.find(name + "("); at != std::string::npos;
         at = source.masked.find(name + "(", at + 1)) {
        if (at > 0 && IsWordChar(source.masked[at - 1])) continue;
        const std::vector<std::pair<size_t, size_t>> arguments = CallArguments(source.masked, at + name.size());
        if (arguments.empty()) continue;
        size_t brace = arguments.back().second + 1;
        while (brace < source.masked.size() && (source.masked[brace] == ' ' || source.masked[brace] == '\n' ||
                                                source.masked.compare(brace, 5, "const") == 0))
            brace += source.masked[brace] == 'c' ? 5 : 1;
        if (brace >= source.masked.size() || source.masked[brace] != '{') continue;
        int depth = 0;
        for (size_t i = brace; i < source.masked.size(); ++i) {
            if (source.masked[i] == '{') ++depth;
            if (source.masked[i] == '}' && --depth == 0) return source.text.substr(brace, i - brace + 1);
        }
    }
    return "";
}

}  // namespace

// The scanner itself, on a few lines of each form: it finds what it must,
// and passes what is shown.
TEST(ShownTextRule, TheScanFindsRawQuotedTextInFormatsAndJoins)
{
    SSource source;
    source.name = "x/Sample.cpp";
    source.text = BlankComments(
        "void F() {\n"
        "    Log(kLogError, \"No \\\"%s\\\" (%d)\", name.c_str(), 3);\n"
        "    Log(kLogError, \"No \\\"%s\\\" %s %.*s\", host::CShownText(name).c_str(), why.c_str(), 2, p);\n"
        "    LogInfo(\"a %s of '%s' // \\\"(\\\"\", x, y.c_str()); // \\\"%s\\\" in a comment\n"
        "    const std::string m = \"the step \\\"\" + step + \"\\\": \" + host::ShownText(name) + \"\\\"\";\n"
        "    const std::string n = \"the \\\"\" + host::ShownText(a + b) + \"\\\"\";\n"
        "    Log(kLogInfo, \"%\" PRIu32 \" \\\"%s\\\"\", a, b);\n"
        "}\n");
    source.masked = MaskLiterals(source.text);
    SFindings findings;
    ScanFormats(source, findings);
    ScanJoins(source, findings);
    const std::vector<std::string> expected = {
        "x/Sample.cpp:2: the quoted %s of Log takes name.c_str()",
        "x/Sample.cpp:4: the quoted %s of LogInfo takes y.c_str()",
        "x/Sample.cpp:7: the quoted %s of Log takes b",
        "x/Sample.cpp:5: a quoted piece joins step",
    };
    EXPECT_EQ(findings.raw, expected);
}

TEST(ShownTextRule, OutsideTextReachesALineOnlyThroughTheEscaper)
{
    const std::vector<SSource> sources = ReadSources();
    ASSERT_GT(sources.size(), 100u) << "the source tree was not found under " << SourceDir();
    SFindings findings;
    for (const SSource& source : sources) {
        ScanFormats(source, findings);
        ScanJoins(source, findings);
    }
    std::string raw;
    for (const std::string& line : findings.raw) raw += line + "\n";
    EXPECT_EQ(raw, "") << "each quoted text above reaches a line raw: show it through host::CShownText (a log "
                          "argument) or host::ShownText (a string), or list it here if it is only our own name";
    for (const auto& listed : kOwnNames)
        EXPECT_TRUE(findings.ownNamesSeen.count(listed)) << listed.first << ": " << listed.second
                                                         << " is listed but no quoted text of the source is it";
    for (const SHelper& helper : kFormatHelpers) {
        EXPECT_TRUE(findings.helpersSeen.count({helper.file, helper.call}))
            << helper.file << ": " << helper.call << " is listed but handed no format quoting %s";
        const auto source = std::find_if(sources.begin(), sources.end(),
                                         [&](const SSource& s) { return s.name == helper.file; });
        ASSERT_NE(source, sources.end()) << helper.file;
        EXPECT_NE(BodyOf(*source, helper.definition).find("ShownText"), std::string::npos)
            << helper.file << ": " << helper.definition << " logs the format's text without the escaper";
    }
}

}  // namespace showntextrule
