#include "classtool/ClassFileWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "powers/XGZenthPowerDetails.h"
#include "storage/MemoryStore.h"

namespace {
constexpr size_t kMaxListLength = 255;  // counts in class files are one byte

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

// A whole finite float.
bool ParseFloat(const std::string& text, float& number, std::string& reason)
{
    char* end = nullptr;
    errno = 0;
    number = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number)) {
        reason = "not a float: \"" + text + "\"";
        return false;
    }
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
        float number = 0.0f;
        if (!ParseFloat(text, number, reason)) return false;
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

// "<kind> [<value>]" from words[next] on (a kind other than empty needs its
// value); next moves past them.
bool ParseKindAndValue(const std::vector<std::string>& words, size_t& next, const char* noun, CValue& value,
                       std::string& reason)
{
    value.Clear();
    if (next >= words.size()) {
        reason = std::string("a ") + noun + " needs a kind";
        return false;
    }
    const std::string& kind = words[next++];
    if (kind == "empty") return true;
    if (next >= words.size()) {
        reason = "a " + kind + " " + noun + " needs a value";
        return false;
    }
    return ParseValue(kind, words[next++], value, reason);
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
    if (words.size() == 3) {
        // A class built on itself has no start to build from.
        if (NormalizedKey(words[2]) == key) {
            reason = "class \"" + words[1] + "\" is its own base";
            return false;
        }
        description.classInfo->SetBaseClassName(words[2]);
    }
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

// A variable from "<name> <kind> [<value>] [type <n>] [flags <n>]
// [typename <text>]", the words from first on.
bool ParseVariable(const std::vector<std::string>& words, size_t first, std::unique_ptr<CVariableInfo>& out,
                   std::string& reason)
{
    if (words.size() < first + 2) {
        reason = "a variable takes a name, a kind and a value";
        return false;
    }
    auto variable = std::make_unique<CVariableInfo>();
    variable->SetName(words[first]);
    CValue value;
    size_t next = first + 1;
    if (!ParseKindAndValue(words, next, "variable", value, reason)) return false;
    variable->SetDefaultValue(value);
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
    out = std::move(variable);
    return true;
}

// Adds a variable to a map of at most 255 (a count byte) unique names.
template <class Map>
bool CheckRoomFor(const Map& variables, const std::string& name, const char* holder, std::string& reason)
{
    if (variables.count(name)) {
        reason = "variable \"" + name + "\" is described twice";
        return false;
    }
    if (variables.size() >= kMaxListLength) {
        reason = std::string(holder) + " holds at most 255 variables";
        return false;
    }
    return true;
}

bool OnVar(SParseState& state, const std::vector<std::string>& words, uint32_t, std::string& reason)
{
    if (!NeedClass(state, words[0], reason)) return false;
    std::unique_ptr<CVariableInfo> variable;
    if (!ParseVariable(words, 1, variable, reason)) return false;
    CClassInfo& classInfo = *state.classes.back().classInfo;
    if (!CheckRoomFor(classInfo.GetVariables(), variable->GetName(), "a class", reason)) return false;
    classInfo.AddVariable(std::move(variable));
    return true;
}

// --- The detail record of the current class: "detail <form> ..."

template <class T>
T* RecordOf(ClassFileDescription& current, const char* starter, const std::string& form, std::string& reason)
{
    if (auto* record = dynamic_cast<T*>(current.classInfo->GetDetails())) return record;
    reason = "\"detail " + form + "\" needs a \"detail " + starter + "\" record first";
    return nullptr;
}

template <class List>
bool CheckRoomIn(const List& list, const char* what, std::string& reason)
{
    if (list.size() < kMaxListLength) return true;
    reason = std::string(what) + " hold at most 255";
    return false;
}

bool StartRecord(ClassFileDescription& current, CClassInfoDetails* record, std::string& reason)
{
    std::unique_ptr<CClassInfoDetails> owned(record);
    if (current.classInfo->GetDetails()) {
        reason = "a class carries one detail record";
        return false;
    }
    current.classInfo->SetDetails(owned.release());
    return true;
}

// A property "<name> <kind> [<value>]" from words[first] on, nothing after.
bool AddProperty(XGPropertyMap& properties, const std::vector<std::string>& words, size_t first,
                 std::string& reason)
{
    CValue value;
    size_t next = first + 1;
    if (!ParseKindAndValue(words, next, "property", value, reason)) return false;
    if (next != words.size()) {
        reason = "a property takes a name, a kind and a value";
        return false;
    }
    if (properties.count(words[first])) {
        reason = "property \"" + words[first] + "\" is described twice";
        return false;
    }
    if (!CheckRoomIn(properties, "properties", reason)) return false;
    properties[words[first]] = value;
    return true;
}

using DetailHandler = bool (*)(ClassFileDescription& current, const std::vector<std::string>& words,
                               std::string& reason);

bool OnDetailClass(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto record = std::make_unique<CXGClassDetails>();
    if (words.size() == 3) record->SetModelName(words[2]);
    return StartRecord(current, record.release(), reason);
}

bool OnDetailWeapon(ClassFileDescription& current, const std::vector<std::string>&, std::string& reason)
{
    return StartRecord(current, new CXGWeaponDetails(), reason);
}

bool OnDetailPower(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto record = std::make_unique<CXGZenthPowerDetails>();
    record->SetPowerClassName(words[2]);
    return StartRecord(current, record.release(), reason);
}

bool OnDetailGroup(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", words[1], reason);
    if (!record || !CheckRoomIn(record->GetWeaponGroups(), "weapon groups", reason)) return false;
    record->GetWeaponGroups().push_back({words[2], {}});
    return true;
}

bool OnDetailEntry(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", words[1], reason);
    if (!record) return false;
    if (record->GetWeaponGroups().empty()) {
        reason = "\"detail entry\" needs a \"detail group\" first";
        return false;
    }
    std::vector<XGWeaponEntry>& entries = record->GetWeaponGroups().back().entries;
    if (!CheckRoomIn(entries, "the entries of a group", reason)) return false;
    entries.push_back({words[2], words[3], words[4]});
    return true;
}

bool OnDetailBundle(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", words[1], reason);
    if (!record || !CheckRoomIn(record->GetZenthBundles(), "power bundles", reason)) return false;
    record->GetZenthBundles().push_back({words[2], {}, {}});
    return true;
}

// The last bundle of the class record, or null with a reason.
XGZenthBundleSpec* LastBundle(ClassFileDescription& current, const std::string& form, std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", form, reason);
    if (!record) return nullptr;
    if (record->GetZenthBundles().empty()) {
        reason = "\"detail " + form + "\" needs a \"detail bundle\" first";
        return nullptr;
    }
    return &record->GetZenthBundles().back();
}

bool OnDetailPair(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    XGZenthBundleSpec* bundle = LastBundle(current, words[1], reason);
    if (!bundle || !CheckRoomIn(bundle->powers, "the powers of a bundle", reason)) return false;
    bundle->powers.push_back({words[2], words[3]});
    return true;
}

bool OnDetailBundleProperty(ClassFileDescription& current, const std::vector<std::string>& words,
                            std::string& reason)
{
    XGZenthBundleSpec* bundle = LastBundle(current, words[1], reason);
    return bundle && AddProperty(bundle->properties, words, 2, reason);
}

bool OnDetailTransform(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", words[1], reason);
    if (!record) return false;
    XGTransformRecord transform;
    transform.name = words[2];
    transform.className = words[3];
    transform.parentName = words[4];
    for (int i = 0; i < 3; ++i)
        if (!ParseFloat(words[5 + i], transform.position[i], reason)) return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (!ParseFloat(words[8 + row * 3 + column], transform.rotation[row][column], reason)) return false;
    const XGTransformList* transforms = record->GetTransforms();
    if (transforms && !CheckRoomIn(*transforms, "transforms", reason)) return false;
    record->MakeTransforms().push_back(transform);
    return true;
}

bool OnDetailSet(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", words[1], reason);
    if (!record) return false;
    const XGPropertySetList* sets = record->GetPropertySets();
    if (sets && !CheckRoomIn(*sets, "property sets", reason)) return false;
    record->MakePropertySets().push_back({words[2], {}});
    return true;
}

bool OnDetailSetProperty(ClassFileDescription& current, const std::vector<std::string>& words,
                         std::string& reason)
{
    auto* record = RecordOf<CXGClassDetails>(current, "class", words[1], reason);
    if (!record) return false;
    if (!record->GetPropertySets()) {
        reason = "\"detail setprop\" needs a \"detail set\" first";
        return false;
    }
    return AddProperty(record->MakePropertySets().back().properties, words, 2, reason);
}

bool OnDetailVariable(ClassFileDescription& current, const std::vector<std::string>& words, std::string& reason)
{
    CClassInfoDetails* details = current.classInfo->GetDetails();
    auto* weapon = dynamic_cast<CXGWeaponDetails*>(details);
    auto* power = dynamic_cast<CXGZenthPowerDetails*>(details);
    if (!weapon && !power) {
        reason = "\"detail var\" needs a \"detail weapon\" or \"detail power\" record first";
        return false;
    }
    std::unique_ptr<CVariableInfo> variable;
    if (!ParseVariable(words, 2, variable, reason)) return false;
    const XGVariableMap& variables = weapon ? weapon->GetProperties() : power->GetProperties();
    if (!CheckRoomFor(variables, variable->GetName(), "a detail record", reason)) return false;
    if (weapon) weapon->AddProperty(std::move(variable));
    else power->AddProperty(std::move(variable));
    return true;
}

constexpr size_t kAnyNumber = ~size_t(0);

// One row per form: the word after "detail", the number of words that
// follow it (least and most), and how it is written.
struct SDetailForm {
    const char* word;
    size_t minArgs;
    size_t maxArgs;
    const char* usage;
    DetailHandler handler;
};
const SDetailForm kDetailForms[] = {
    {"class", 0, 1, "detail class [<model>]", &OnDetailClass},
    {"weapon", 0, 0, "detail weapon", &OnDetailWeapon},
    {"power", 1, 1, "detail power <power class>", &OnDetailPower},
    {"group", 1, 1, "detail group <name>", &OnDetailGroup},
    {"entry", 3, 3, "detail entry <name> <weapon class> <part>", &OnDetailEntry},
    {"bundle", 1, 1, "detail bundle <name>", &OnDetailBundle},
    {"pair", 2, 2, "detail pair <key> <power class>", &OnDetailPair},
    {"bundleprop", 2, 3, "detail bundleprop <name> <kind> [<value>]", &OnDetailBundleProperty},
    {"transform", 15, 15, "detail transform <name> <class> <parent> <x> <y> <z> <nine matrix floats, row by row>",
     &OnDetailTransform},
    {"set", 1, 1, "detail set <name>", &OnDetailSet},
    {"setprop", 2, 3, "detail setprop <name> <kind> [<value>]", &OnDetailSetProperty},
    {"var", 2, kAnyNumber, "detail var <name> <kind> [<value>] [type <n>] [flags <n>] [typename <text>]", &OnDetailVariable},
};

bool OnDetail(SParseState& state, const std::vector<std::string>& words, uint32_t, std::string& reason)
{
    if (!NeedClass(state, words[0], reason)) return false;
    const SDetailForm* form = nullptr;
    for (const SDetailForm& row : kDetailForms)
        if (words.size() >= 2 && words[1] == row.word) form = &row;
    if (!form) {
        reason = words.size() < 2 ? "detail takes a form" : "unknown detail form \"" + words[1] + "\"";
        return false;
    }
    const size_t args = words.size() - 2;
    if (args < form->minArgs || args > form->maxArgs) {
        reason = std::string("usage: ") + form->usage;
        return false;
    }
    return form->handler(state.classes.back(), words, reason);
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
    {"detail", &OnDetail},
};

}  // namespace

ClassFileDescription::ClassFileDescription() = default;
ClassFileDescription::~ClassFileDescription() = default;
ClassFileDescription::ClassFileDescription(ClassFileDescription&&) noexcept = default;
ClassFileDescription& ClassFileDescription::operator=(ClassFileDescription&&) noexcept = default;

namespace {

// Refuses classes whose bases, followed among the described classes, come
// back to where they began ("a" on "b" and "b" on "a"): no class of such a
// ring could be made. Named at the line of the ring's first class.
bool CheckBaseChains(const std::vector<ClassFileDescription>& classes, const std::string& sourceName,
                     std::string* error)
{
    std::map<std::string, const ClassFileDescription*> byName;
    for (const ClassFileDescription& description : classes)
        byName.emplace(NormalizedKey(description.classInfo->GetName()), &description);
    for (const ClassFileDescription& description : classes) {
        const std::string start = NormalizedKey(description.classInfo->GetName());
        std::string ring = description.classInfo->GetName();
        std::string next = NormalizedKey(description.classInfo->GetBaseClassName());
        // A ring is at most as long as the classes described.
        for (size_t steps = 0; !next.empty() && steps < classes.size(); ++steps) {
            const auto found = byName.find(next);
            if (found == byName.end()) break;
            ring += " -> " + found->second->classInfo->GetName();
            if (next == start)
                return Fail(error, sourceName + ":" + std::to_string(description.line) + ": class \"" +
                                       description.classInfo->GetName() + "\" is its own base through " + ring);
            next = NormalizedKey(found->second->classInfo->GetBaseClassName());
        }
    }
    return true;
}

}  // namespace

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
        // Names and texts are written up to a zero byte: one inside them
        // would cut them short (a name of NUL bytes is written empty).
        if (line.find('\0') != std::string::npos) return Fail(error, where() + "a NUL byte in the line");
        if (!SplitWords(line, words, reason)) return Fail(error, where() + reason);
        if (words.empty() || words[0].rfind("//", 0) == 0 || words[0][0] == '#') continue;
        const SStatement* statement = nullptr;
        for (const SStatement& row : kStatements)
            if (words[0] == row.word) statement = &row;
        if (!statement) return Fail(error, where() + "unknown statement \"" + words[0] + "\"");
        if (!statement->handler(state, words, number, reason)) return Fail(error, where() + reason);
    }
    if (classes.empty()) return Fail(error, sourceName + ": no class described");
    return CheckBaseChains(classes, sourceName, error);
}

bool ReadClassDescription(const std::filesystem::path& file, std::vector<ClassFileDescription>& classes,
                          std::string* error, int* exitCode)
{
    if (exitCode) *exitCode = kToolNoInput;
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(error, file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Fail(error, file.string() + ": cannot be read");
    if (exitCode) *exitCode = kToolDataError;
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
