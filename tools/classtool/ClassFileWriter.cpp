#include "classtool/ClassFileWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "common/AtomicFileWriter.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "storage/MemoryStore.h"

namespace {

bool Fail(std::string* error, const std::string& reason)
{
    if (error) *error = reason;
    return false;
}

// The words of one line; false with a reason for an unclosed quote or an
// unknown escape.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& reason)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
            words.push_back(word);
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                word += c;
                continue;
            }
            if (i >= line.size()) break;
            switch (const char e = line[i++]) {
            case '"': word += '"'; break;
            case '\\': word += '\\'; break;
            case 'n': word += '\n'; break;
            case 'r': word += '\r'; break;
            case 't': word += '\t'; break;
            default: reason = std::string("unknown escape \\") + e; return false;
            }
        }
        if (!closed) {
            reason = "unclosed quote";
            return false;
        }
        words.push_back(word);
    }
    return true;
}

// A whole decimal integer (optionally signed) within [min, max].
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t& value)
{
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    if (text.size() - i > 12) return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= min && value <= max;
}

bool ParseByte(const std::string& what, const std::string& text, uint8_t& value, std::string& reason)
{
    int64_t number = 0;
    if (!ParseInteger(text, 0, 255, number)) {
        reason = what + " must be a whole number from 0 to 255, not \"" + text + "\"";
        return false;
    }
    value = static_cast<uint8_t>(number);
    return true;
}

// The value of a kind from its text.
bool ParseValue(const std::string& kind, const std::string& text, CValue& value, std::string& reason)
{
    struct SIntegerKind {
        const char* name;
        int64_t min;
        int64_t max;
        void (*set)(CValue&, int64_t);
    };
    static const SIntegerKind kIntegers[] = {
        {"char", -128, 127, [](CValue& v, int64_t n) { v.SetChar(static_cast<char>(n)); }},
        {"uchar", 0, 255, [](CValue& v, int64_t n) { v.SetUChar(static_cast<uint8_t>(n)); }},
        {"int16", -32768, 32767, [](CValue& v, int64_t n) { v.SetShort(static_cast<int16_t>(n)); }},
        {"uint16", 0, 65535, [](CValue& v, int64_t n) { v.SetUShort(static_cast<uint16_t>(n)); }},
        {"int32", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
         [](CValue& v, int64_t n) { v.SetLong(static_cast<int32_t>(n)); }},
        {"uint32", 0, std::numeric_limits<uint32_t>::max(),
         [](CValue& v, int64_t n) { v.SetULong(static_cast<uint32_t>(n)); }},
    };
    if (kind == "text") {
        value.SetString(text);
        return true;
    }
    if (kind == "bool") {
        if (text == "true" || text == "1") value.SetBool(true);
        else if (text == "false" || text == "0") value.SetBool(false);
        else {
            reason = "a bool is true, false, 1 or 0, not \"" + text + "\"";
            return false;
        }
        return true;
    }
    if (kind == "float") {
        char* end = nullptr;
        errno = 0;
        const float number = std::strtof(text.c_str(), &end);
        if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number)) {
            reason = "not a float: \"" + text + "\"";
            return false;
        }
        value.SetFloat(number);
        return true;
    }
    for (const SIntegerKind& integer : kIntegers) {
        if (kind != integer.name) continue;
        int64_t number = 0;
        if (!ParseInteger(text, integer.min, integer.max, number)) {
            reason = "an " + kind + " is a whole number from " + std::to_string(integer.min) + " to " +
                     std::to_string(integer.max) + ", not \"" + text + "\"";
            return false;
        }
        integer.set(value, number);
        return true;
    }
    reason = "unknown kind \"" + kind + "\"";
    return false;
}

// --- The statements ---

struct SParseState {
    std::vector<ClassFileDescription>& classes;
    std::set<std::string> names;
};

using StatementHandler = bool (*)(SParseState& state, const std::vector<std::string>& words, uint32_t line,
                                  std::string& reason);

bool NeedClass(SParseState& state, const std::string& statement, std::string& reason)
{
    if (!state.classes.empty()) return true;
    reason = "\"" + statement + "\" before the first class";
    return false;
}

bool OnClass(SParseState& state, const std::vector<std::string>& words, uint32_t line, std::string& reason)
{
    if (words.size() < 2 || words.size() > 3) {
        reason = "class takes a name and an optional base";
        return false;
    }
    const std::string key = NormalizedKey(words[1]);
    if (key.empty()) {
        reason = "a class needs a name";
        return false;
    }
    if (!state.names.insert(key).second) {
        reason = "class \"" + words[1] + "\" is described twice";
        return false;
    }
    ClassFileDescription description;
    description.classInfo = std::make_unique<CClassInfo>();
    description.classInfo->SetName(words[1]);
    if (words.size() == 3) description.classInfo->SetBaseClassName(words[2]);
    description.line = line;
    state.classes.push_back(std::move(description));
    return true;
}

bool OnVersion(SParseState& state, const std::vector<std::string>& words, uint32_t, std::string& reason)
{
    if (!NeedClass(state, words[0], reason)) return false;
    if (words.size() != 3) {
        reason = "version takes a major and a minor number";
        return false;
    }
    ClassFileDescription& current = state.classes.back();
    return ParseByte("the major version", words[1], current.majorVersion, reason) &&
           ParseByte("the minor version", words[2], current.minorVersion, reason);
}

bool OnItem(SParseState& state, const std::vector<std::string>& words, uint32_t, std::string& reason)
{
    if (!NeedClass(state, words[0], reason)) return false;
    if (words.size() != 2 || NormalizedKey(words[1]).empty()) {
        reason = "item takes one name";
        return false;
    }
    state.classes.back().itemName = words[1];
    return true;
}

bool OnVar(SParseState& state, const std::vector<std::string>& words, uint32_t, std::string& reason)
{
    if (!NeedClass(state, words[0], reason)) return false;
    if (words.size() < 3) {
        reason = "var takes a name, a kind and a value";
        return false;
    }
    auto variable = std::make_unique<CVariableInfo>();
    variable->SetName(words[1]);
    const std::string& kind = words[2];
    size_t next = 3;
    if (kind != "empty") {
        if (words.size() < 4) {
            reason = "a " + kind + " variable needs a value";
            return false;
        }
        CValue value;
        if (!ParseValue(kind, words[3], value, reason)) return false;
        variable->SetDefaultValue(value);
        next = 4;
    }
    bool hasTypeName = false;
    for (; next < words.size(); next += 2) {
        const std::string& option = words[next];
        if (next + 1 >= words.size()) {
            reason = "\"" + option + "\" needs a value";
            return false;
        }
        const std::string& text = words[next + 1];
        uint8_t byte = 0;
        if (option == "type") {
            if (!ParseByte("the type", text, byte, reason)) return false;
            variable->SetType(byte);
        } else if (option == "flags") {
            if (!ParseByte("the flags", text, byte, reason)) return false;
            variable->SetFlags(byte);
        } else if (option == "typename") {
            variable->SetTypeName(text);
            hasTypeName = true;
        } else {
            reason = "unknown var option \"" + option + "\"";
            return false;
        }
    }
    if (hasTypeName != (variable->GetType() == CVariableInfo::kTypeNamed)) {
        reason = "a type name goes with type 5 and only with it";
        return false;
    }
    CClassInfo& classInfo = *state.classes.back().classInfo;
    if (classInfo.GetVariables().count(variable->GetName())) {
        reason = "variable \"" + variable->GetName() + "\" is described twice";
        return false;
    }
    if (classInfo.GetVariables().size() >= 255) {
        reason = "a class holds at most 255 variables";
        return false;
    }
    classInfo.AddVariable(std::move(variable));
    return true;
}

struct SStatement {
    const char* word;
    StatementHandler handler;
};
const SStatement kStatements[] = {
    {"class", &OnClass},
    {"version", &OnVersion},
    {"item", &OnItem},
    {"var", &OnVar},
};

}  // namespace

ClassFileDescription::ClassFileDescription() = default;
ClassFileDescription::~ClassFileDescription() = default;
ClassFileDescription::ClassFileDescription(ClassFileDescription&&) noexcept = default;
ClassFileDescription& ClassFileDescription::operator=(ClassFileDescription&&) noexcept = default;

bool ParseClassDescription(const std::string& text, const std::string& sourceName,
                           std::vector<ClassFileDescription>& classes, std::string* error)
{
    classes.clear();
    SParseState state{classes, {}};
    std::istringstream lines(text);
    std::string line;
    uint32_t number = 0;
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        ++number;
        std::string reason;
        const auto where = [&] { return sourceName + ":" + std::to_string(number) + ": "; };
        if (!SplitWords(line, words, reason)) return Fail(error, where() + reason);
        if (words.empty() || words[0].rfind("//", 0) == 0 || words[0][0] == '#') continue;
        const SStatement* statement = nullptr;
        for (const SStatement& row : kStatements)
            if (words[0] == row.word) statement = &row;
        if (!statement) return Fail(error, where() + "unknown statement \"" + words[0] + "\"");
        if (!statement->handler(state, words, number, reason)) return Fail(error, where() + reason);
    }
    if (classes.empty()) return Fail(error, sourceName + ": no class described");
    return true;
}

bool ReadClassDescription(const std::filesystem::path& file, std::vector<ClassFileDescription>& classes,
                          std::string* error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(error, file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Fail(error, file.string() + ": cannot be read");
    return ParseClassDescription(text.str(), file.string(), classes, error);
}

bool BuildClassFile(const CClassInfo& classInfo, uint8_t majorVersion, uint8_t minorVersion,
                    std::vector<uint8_t>& out, std::string* error)
{
    CMemoryStore store;
    store.Open();
    const uint8_t prefix[] = {0, majorVersion, minorVersion};  // filler, versions
    const std::string header = kClassFileHeaderText;
    if (store.Write(header.c_str(), static_cast<uint32_t>(header.size() + 1)) != 0 ||
        store.Write(prefix, sizeof prefix) != 0 || classInfo.Write(store) != 0)
        return Fail(error, "class \"" + classInfo.GetName() + "\" could not be written");
    out.resize(store.GetSize());
    uint32_t count = store.GetSize();
    if (store.SeekToStart() != 0 || store.Read(out.data(), count) != 0 || count != out.size())
        return Fail(error, "class \"" + classInfo.GetName() + "\" could not be written");
    return true;
}

std::string ClassItemName(const ClassFileDescription& description)
{
    if (!description.itemName.empty()) return description.itemName;
    return NormalizedKey(description.classInfo->GetName()) + ".q8tn";
}

bool BuildClassLibraryItems(const std::vector<ClassFileDescription>& classes, std::vector<PackWriterItem>& items,
                            std::string* error)
{
    for (const ClassFileDescription& description : classes) {
        PackWriterItem item;
        item.name = ClassItemName(description);
        if (!BuildClassFile(*description.classInfo, description.majorVersion, description.minorVersion, item.data,
                            error))
            return false;
        items.push_back(std::move(item));
    }
    return true;
}

bool WriteClassFile(const std::filesystem::path& file, const ClassFileDescription& description, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!BuildClassFile(*description.classInfo, description.majorVersion, description.minorVersion, bytes, error))
        return false;
    return WriteFileAtomically(file, bytes, error);
}

bool WriteClassLibrary(const std::filesystem::path& file, const std::vector<ClassFileDescription>& classes,
                       std::string* error)
{
    std::vector<PackWriterItem> items;
    if (!BuildClassLibraryItems(classes, items, error)) return false;
    return WritePackFile(file, items, {}, error);
}
