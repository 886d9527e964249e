#include "script/ScriptEngine.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "core/PumpMessages.h"
#include "platform/host/ShownText.h"
#include "storage/PlatformStore.h"
#include "storage/Storage.h"

namespace {

constexpr uint32_t kCommandTier1Buckets = 1200;
constexpr uint32_t kCommandTier2Buckets = 100;
constexpr uint32_t kAliasTier1Buckets = 500;
constexpr uint32_t kAliasTier2Buckets = 100;
constexpr size_t kVariableBuckets = 250;
// Enough for the variables of a few nested action contexts.
constexpr size_t kSpareVariables = 8;
// The spare nodes made with the engine and again before play: a firing's
// and a nested firing's.
constexpr size_t kPreparedVariables = 4;
// The room of a spare node's name.
constexpr size_t kVariableNameRoom = 32;

// A line parses into storage kept per nesting level of the running thread
// (the command word or name, and the argument list), so that the lines run
// every frame, such as a zoom's, allocate only when one outgrows what an
// earlier line left. A line run from within another's handler or procedure
// takes the next level.
struct SLineScratch {
    std::string text;
    CValueList values;
    // A dispatch call's object and method names.
    std::string object;
    std::string method;
};

// The levels made ahead, and their room: a whole line's text, a line's
// usual count of values (each the level's own, with room for any text a
// value of a line can hold: see PrepareForPlay), and names of the usual
// length. Nesting in play goes about six deep (a bound key's command
// running a HUD order whose wing method runs a catalog command).
constexpr size_t kPreparedLevels = 12;
constexpr size_t kLevelTextRoom = CScriptEngine::kMaxLineLength + 1;
constexpr size_t kLevelValueRoom = 8;
constexpr size_t kLevelNameRoom = 64;
// The room of the values made ahead for the lists to take.
constexpr size_t kValueTextRoom = 64;

class CLineScratch {
public:
    CLineScratch()
    {
        if (Depth() == Levels().size()) Levels().push_back(std::make_unique<SLineScratch>());
        m_pLevel = Levels()[Depth()++].get();
    }
    ~CLineScratch() { --Depth(); }
    CLineScratch(const CLineScratch&) = delete;
    CLineScratch& operator=(const CLineScratch&) = delete;

    SLineScratch* operator->() const { return m_pLevel; }

    // Makes the first levels with their room; the levels in use keep theirs.
    static void Prepare(size_t valueTextRoom)
    {
        std::vector<std::unique_ptr<SLineScratch>>& levels = Levels();
        if (levels.capacity() < kPreparedLevels) levels.reserve(kPreparedLevels);
        while (levels.size() < kPreparedLevels) levels.push_back(std::make_unique<SLineScratch>());
        for (size_t i = Depth(); i < levels.size(); ++i) {
            SLineScratch& level = *levels[i];
            level.text.reserve(kLevelTextRoom);
            level.object.reserve(kLevelNameRoom);
            level.method.reserve(kLevelNameRoom);
            level.values.KeepValues(kLevelValueRoom, valueTextRoom);
        }
    }

private:
    static std::vector<std::unique_ptr<SLineScratch>>& Levels()
    {
        thread_local std::vector<std::unique_ptr<SLineScratch>> levels;
        return levels;
    }
    static size_t& Depth()
    {
        thread_local size_t depth = 0;
        return depth;
    }

    SLineScratch* m_pLevel;
};

// The normalised name of a "$" reference's variable, kept from look-up to
// look-up.
std::string& ReferenceKey()
{
    thread_local std::string key;
    return key;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A token of a "set" target or an object.method word ends at white space
// or at one of these.
bool IsTokenEnd(char c) { return IsWhiteSpace(c) || c == '\'' || c == '"' || c == ',' || c == '='; }

std::string_view SkipWhiteSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    return text.substr(i);
}

// Splits off the token at the start of text (after white space).
std::string_view TakeToken(std::string_view& text)
{
    text = SkipWhiteSpace(text);
    size_t end = 0;
    while (end < text.size() && !IsTokenEnd(text[end])) ++end;
    std::string_view token = text.substr(0, end);
    text.remove_prefix(end);
    return token;
}

// The position of the only dot of a token, or npos when it has none or more.
size_t SingleDot(std::string_view token)
{
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos)
        return std::string_view::npos;
    return dot;
}

std::string NearDetail(std::string_view text) { return "Near \"" + host::ShownText(text) + "\""; }
std::string ObjectDetail(std::string_view name) { return "Object: \"" + host::ShownText(name) + "\""; }

void Trim(std::string& text)
{
    TrimLeft(text);
    TrimRight(text);
}

bool IsComment(const std::string& text) { return text.compare(0, 2, "//") == 0; }

// The integer part of number text ("12.5" -> 12, "-3" -> -3), saturated.
int64_t IntegerPart(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    const bool negative = *text == '-';
    if (negative) ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), INT32_MAX + 1LL);
    return negative ? -value : value;
}

CGameObject* FindGameObject(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? database->FindObjectByName(name) : nullptr;
}

// Counts one level of nesting for as long as it lives; the outermost level
// ends an unwinding.
class CNestingLevel {
public:
    CNestingLevel(uint32_t& depth, bool& unwinding) : m_depth(depth), m_unwinding(unwinding) { ++m_depth; }
    ~CNestingLevel()
    {
        if (--m_depth == 0) m_unwinding = false;
    }
    CNestingLevel(const CNestingLevel&) = delete;
    CNestingLevel& operator=(const CNestingLevel&) = delete;

private:
    uint32_t& m_depth;
    bool& m_unwinding;
};


// Whether the line just read, from start with length bytes kept, was ended
// by a zero byte; textEnds then says whether only zero bytes follow that
// one. The store is left where the read left it.
bool EndsAtZeroByte(CStorage& storage, uint32_t start, size_t length, bool& textEnds)
{
    textEnds = false;
    const uint32_t after = storage.GetPosition();
    if (after - start != length + 1) return false;  // the text ended the line
    uint8_t ender = 1;
    const bool read = storage.Seek(after - 1) == kStorageOK && storage.ReadByte(ender) == kStorageOK;
    if (read && ender == 0) {
        textEnds = true;
        uint8_t next = 0;
        while (!storage.IsEndOfData() && storage.ReadByte(next) == kStorageOK) {
            if (next != 0) {
                textEnds = false;
                break;
            }
        }
    }
    storage.Seek(after);
    return read && ender == 0;
}

// The rest of the line the store stands in, for a message: zero bytes
// shown as "\0", at most a line's length.
std::string RestOfLine(CStorage& storage)
{
    std::string rest;
    uint8_t c = 0;
    while (rest.size() < CScriptEngine::kMaxLineLength && !storage.IsEndOfData() &&
           storage.ReadByte(c) == kStorageOK && c != '\n') {
        if (c == 0) rest += "\\0";
        else if (c != '\r') rest.push_back(static_cast<char>(c));
    }
    return rest;
}

}  // namespace

CScriptEngine::CScriptEngine()
    : m_commands(kCommandTier1Buckets, kCommandTier2Buckets, "ScriptCmds"),
      m_aliases(kAliasTier1Buckets, kAliasTier2Buckets, "ScriptAlias"),
      m_variables(kVariableBuckets)
{
    m_spareVariables.reserve(kSpareVariables);
    PrepareSpareVariables();
}

void CScriptEngine::PrepareSpareVariables()
{
    // Nodes for the first variables set in play, made now. No variable can
    // be named "" (SetGlobalVar refuses it), so the key is free to borrow.
    while (m_spareVariables.size() < kPreparedVariables) {
        m_variables.try_emplace(std::string());
        m_spareVariables.push_back(m_variables.extract(std::string()));
    }
    for (auto& node : m_spareVariables) {
        node.key().reserve(kVariableNameRoom);
        node.mapped().value.GetStringObject().reserve(kValueTextRoom);
    }
}

CScriptEngine::~CScriptEngine()
{
    for (const auto& [name, variable] : m_variables)
        LogInfo("ScriptEngine: Outstanding global var \"%s\" (Value = \"%s\", ID = %d)", host::CShownText(name).c_str(),
            host::CShownText(variable.value.ToString()).c_str(), static_cast<int>(variable.ulID));
    m_variables.clear();
    m_aliases.Clear();
    m_commands.Clear();
}

// --- Registration and lookup ---

int32_t CScriptEngine::RegisterCommandWithHelp(const std::string& name, const std::string& alias,
                                               const std::string& help, void* owner, PFNCommandHandler handler)
{
    const std::string normal = NormalizedKey(name);
    try {
        if (m_commands.Find(normal) || m_aliases.Find(normal)) {
            KeepOffer(normal, alias, help, owner, handler);
            return kCommandNameInUse;
        }
        auto record = std::make_shared<CCommandRecord>();
        record->ucKind = CCommandRecord::kNative;
        record->name = normal;
        record->help = help;
        record->ulID = NextID();
        record->pOwner = owner;
        record->pfnHandler = handler;
        return AddRecord(std::move(record), alias);
    } catch (const std::bad_alloc&) {
        return kScriptOutOfMemory;
    }
}

int32_t CScriptEngine::RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                                       PFNCommandHandler handler)
{
    return RegisterCommandWithHelp(name, alias, std::string(), owner, handler);
}

int32_t CScriptEngine::DefineProcedure(const std::string& name, const std::string& alias, const std::string& help,
                                       const std::list<std::string>& body)
{
    const std::string normal = NormalizedKey(name);
    // The procedure takes the name itself; only the aliases it frees go
    // to waiting offers, once it is in.
    RecordPtr replaced;
    if (m_commands.Find(normal)) {
        Log(kLogWarning, "Procedure \"%s\" already defined. New version overwrites previous version.",
            host::CShownText(normal).c_str());
        replaced = DetachRecord(normal);
    }
    if (m_aliases.Find(normal)) {
        Log(kLogWarning, "Alias \"%s\" already defined. New procedure overwrites alias.",
            host::CShownText(normal).c_str());
        RemoveAlias(normal);
    }
    try {
        auto record = std::make_shared<CCommandRecord>();
        record->ucKind = CCommandRecord::kProcedure;
        record->name = normal;
        record->help = help;
        record->ulID = NextID();
        for (std::string line : body) {
            Trim(line);
            if (!line.empty() && !IsComment(line)) record->body.push_back(std::move(line));
        }
        const int32_t result = AddRecord(std::move(record), alias);
        if (replaced) PromoteWaiting(*replaced);
        return result;
    } catch (const std::bad_alloc&) {
        return kScriptOutOfMemory;
    }
}

int32_t CScriptEngine::AddRecord(RecordPtr record, const std::string& alias)
{
    // A tier-2 clash keeps the record out of the table (logged there); the
    // registration still counts as done.
    m_commands.Insert(record->name, record);
    const std::string normalAlias = NormalizedKey(alias);
    // An alias already in use is skipped without a word.
    if (!normalAlias.empty()) AttachAlias(record, normalAlias);
    return 0;
}

int32_t CScriptEngine::AttachAlias(const RecordPtr& record, const std::string& normalAlias)
{
    if (m_aliases.Find(normalAlias)) return kCommandNameInUse;
    m_aliases.Insert(normalAlias, record);
    record->aliases.push_back(normalAlias);
    return 0;
}

int32_t CScriptEngine::CreateAlias(const std::string& commandName, const std::string& alias)
{
    const std::string normalAlias = NormalizedKey(alias);
    if (m_aliases.Find(normalAlias)) return kCommandNameInUse;
    RecordPtr* record = m_commands.Find(commandName);
    if (!record || !*record) return kCommandUnrecognized;
    try {
        return AttachAlias(*record, normalAlias);
    } catch (const std::bad_alloc&) {
        return kScriptOutOfMemory;
    }
}

CScriptEngine::RecordPtr CScriptEngine::DetachRecord(const std::string& normalName)
{
    RecordPtr* found = m_commands.Find(normalName);
    if (!found || !*found) return nullptr;
    // Held by the caller, and by any run of it still going on, until they end.
    RecordPtr record = *found;
    m_commands.Remove(normalName);
    for (const std::string& alias : record->aliases)
        if (!m_aliases.Remove(alias)) LogString("F", kLogInfo);
    return record;
}

int32_t CScriptEngine::RemoveCommands(const std::string& name)
{
    const RecordPtr record = DetachRecord(NormalizedKey(name));
    if (record) PromoteWaiting(*record);
    return 0;
}

int32_t CScriptEngine::RemoveOwnedCommands(const std::string& name, const void* owner)
{
    const std::string normal = NormalizedKey(name);
    if (auto waiting = m_waiting.find(normal); waiting != m_waiting.end()) {
        waiting->second.remove_if([owner](const SWaitingOffer& offer) { return offer.pOwner == owner; });
        if (waiting->second.empty()) m_waiting.erase(waiting);
    }
    RecordPtr* found = m_commands.Find(normal);
    if (found && *found && (*found)->ucKind == CCommandRecord::kNative && (*found)->pOwner == owner)
        RemoveCommands(normal);
    return 0;
}

void CScriptEngine::KeepOffer(const std::string& normalName, const std::string& alias, const std::string& help,
                              void* owner, PFNCommandHandler handler)
{
    if (!owner) return;
    if (RecordPtr* held = m_commands.Find(normalName); held && *held && (*held)->pOwner == owner) return;
    std::list<SWaitingOffer>& offers = m_waiting[normalName];
    for (const SWaitingOffer& offer : offers)
        if (offer.pOwner == owner) return;
    offers.push_back({alias, help, owner, handler});
}

void CScriptEngine::PromoteWaiting(const CCommandRecord& freed)
{
    PromoteWaiting(freed.name);
    for (const std::string& alias : freed.aliases) PromoteWaiting(alias);
}

void CScriptEngine::PromoteWaiting(const std::string& normalName)
{
    auto waiting = m_waiting.find(normalName);
    if (waiting == m_waiting.end() || m_commands.Find(normalName) || m_aliases.Find(normalName)) return;
    SWaitingOffer offer = std::move(waiting->second.front());
    waiting->second.pop_front();
    if (waiting->second.empty()) m_waiting.erase(waiting);
    try {
        auto record = std::make_shared<CCommandRecord>();
        record->ucKind = CCommandRecord::kNative;
        record->name = normalName;
        record->help = offer.help;
        record->ulID = NextID();
        record->pOwner = offer.pOwner;
        record->pfnHandler = offer.pfnHandler;
        AddRecord(std::move(record), offer.alias);
    } catch (const std::bad_alloc&) {
        Log(kLogError, "Command \"%s\" could not take its name: out of memory.", host::CShownText(normalName).c_str());
    }
}

int32_t CScriptEngine::RemoveAlias(const std::string& alias)
{
    const std::string normal = NormalizedKey(alias);
    RecordPtr* found = m_aliases.Find(normal);
    if (!found || !*found) return kCommandUnrecognized;
    const RecordPtr record = *found;
    m_aliases.Remove(normal);
    auto listed = std::find(record->aliases.begin(), record->aliases.end(), normal);
    if (listed != record->aliases.end()) record->aliases.erase(listed);
    return 0;
}

CScriptEngine::RecordPtr CScriptEngine::FindEntry(const SHashedName& hashed)
{
    if (RecordPtr* record = m_commands.FindHashed(hashed.ulPrimary, hashed.ulSecondary); record && *record)
        return *record;
    if (RecordPtr* record = m_aliases.FindHashed(hashed.ulPrimary, hashed.ulSecondary); record && *record)
        return *record;
    return nullptr;
}

int32_t CScriptEngine::FindCommand(const std::string& name, std::string& help)
{
    const std::string normal = NormalizedKey(name);
    const RecordPtr record = FindEntry({HashString(normal), SecondaryHashString(normal)});
    if (!record) return kCommandUnrecognized;
    help = record->help;
    return 0;
}

int32_t CScriptEngine::ListCommands(std::list<std::string>& lines)
{
    lines.clear();
    m_commands.Walk([&lines](const RecordPtr& record) {
        if (record) lines.push_back(record->ucKind == CCommandRecord::kProcedure ? "Proc: " + record->name : record->name);
    });
    lines.sort();
    return 0;
}

// --- Running lines ---

void CScriptEngine::PrepareForPlay(size_t argumentTextRoom)
{
    // A value of a line is one of its fields, no longer than the line, or
    // what a reference among them names: a variable's value or an argument
    // of the procedure running the line, a field of the calling line or an
    // argument handed to the command from outside (a bound key's).
    size_t valueRoom = std::max(kMaxLineLength, argumentTextRoom);
    for (const auto& [name, variable] : m_variables) {
        const uint8_t kind = variable.value.GetType();
        if (kind == kValueString || kind == kValueEnum)
            valueRoom = std::max(valueRoom, variable.value.TextInPlace().size());
    }
    CLineScratch::Prepare(valueRoom);
    CValueList::PrepareSpareValues(kValueTextRoom);
    // A variable's name is no longer than a line.
    ReferenceKey().reserve(kMaxLineLength);
    PrepareSpareVariables();
}

int32_t CScriptEngine::ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                                   const CValueList* procedureArguments)
{
    if (line.size() > kMaxLineLength) {
        ReportScriptError(kScriptSyntaxError, "Line longer than 511 characters.");
        return kScriptSyntaxError;
    }
    // The line is read as text up to its first zero byte: what follows one
    // would be lost without a word.
    if (line.find('\0') != std::string::npos) {
        ReportScriptError(kScriptSyntaxError, "A zero byte inside the line.");
        return kScriptSyntaxError;
    }
    const CLineScratch scratch;
    std::string& word = scratch->text;
    const char* rest = CCommandLine::ParseCommandName(line.c_str(), word);
    if (word.empty()) return 0;
    MakeLower(word);
    const std::string_view restText = rest ? std::string_view(rest) : std::string_view();
    if (word == "set") return ExecuteSet(restText, procedureArguments);
    if (word == "unset") {
        ExecuteUnset(restText);
        return 0;
    }
    bool handled = false;
    const int32_t dispatchResult = ExecuteDispatchCall(std::string_view(line.c_str()), procedureArguments, handled);
    if (handled) return dispatchResult;

    // Split also empties the list of the line that used it before.
    CValueList& arguments = scratch->values;
    arguments.Split(restText, ',', 1, 1);
    return ExecuteCommandLine(word, arguments, errorText, errorArgument, procedureArguments);
}

int32_t CScriptEngine::ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                                          int32_t& errorArgument, const CValueList* procedureArguments)
{
    const CLineScratch scratch;
    std::string& normal = scratch->text;
    normal.assign(name);
    NormalizeKey(normal);
    if (!normal.empty() && normal[0] == '$') {
        int32_t result = 0;
        if (const CValue* named = FindReferenced(normal.c_str(), procedureArguments, result)) {
            const uint8_t kind = named->GetType();
            if (named->IsEmpty()) {
                normal.clear();
            } else if (kind == kValueString || kind == kValueEnum) {
                // Read where it stands: a text's own.
                normal.assign(named->TextInPlace());
                NormalizeKey(normal);
            } else {
                // A number's text is made in a copy, not in the named value.
                normal = NormalizedKey(CValue(*named).ToString());
            }
        }
    }
    if (normal.empty() || IsComment(normal)) return 0;

    // Hashed once for both tables.
    const RecordPtr record = FindEntry({HashString(normal), SecondaryHashString(normal)});
    if (!record) {
        Log(kLogError, "Unrecognized console command \"%s\"", host::CShownText(normal).c_str());
        return kCommandUnrecognized;
    }
    ResolveArguments(arguments, procedureArguments);
    if (record->ucKind == CCommandRecord::kNative)
        return record->pfnHandler ? record->pfnHandler(record->pOwner, arguments, errorText, errorArgument) : 0;

    if (m_ulNestingDepth >= kMaxNestingDepth) {
        Log(kLogError, "Procedure \"%s\" not run: procedures and scripts nested deeper than %u.",
            host::CShownText(record->name).c_str(), static_cast<unsigned>(kMaxNestingDepth));
        m_bUnwinding = true;
        return kScriptFailed;
    }
    const CNestingLevel level(m_ulNestingDepth, m_bUnwinding);
    // Errors do not stop a procedure; each failing line is reported. Only a
    // refusal for depth stops the procedures it happened in, all the way
    // out: a procedure that calls itself twice would otherwise go on for
    // 2^depth calls.
    for (const std::string& line : record->body) {
        const int32_t result = ExecuteLine(line, errorText, errorArgument, &arguments);
        if (result != 0) {
            Log(kLogWarning, "Error encountered in procedure \"%s\", Err = 0x%08X",
                host::CShownText(record->name).c_str(), static_cast<unsigned>(result));
            Log(kLogWarning, "Error line: \"%s\"", host::CShownText(line).c_str());
            if (!errorText.empty()) Log(kLogWarning, "%s", host::CShownText(errorText).c_str());
        }
        if (m_bUnwinding) break;
    }
    return 0;
}

void CScriptEngine::ResolveArguments(CValueList& arguments, const CValueList* procedureArguments)
{
    const uint32_t count = arguments.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const CValue& argument = arguments.GetAt(i);
        if (argument.GetType() != kValueString) continue;
        const char* text = argument.AsCString();
        if (!text || text[0] != '$') continue;
        // Copied straight into the argument's own value, which has room for
        // it when the list is a line's (an argument naming itself is left
        // as it is).
        int32_t result = 0;
        if (const CValue* named = FindReferenced(text, procedureArguments, result)) arguments.SetAt(i, *named);
    }
}

const CValue* CScriptEngine::FindReferenced(const char* text, const CValueList* procedureArguments,
                                            int32_t& result)
{
    result = 0;
    if (!text || text[0] != '$') {
        result = kScriptNotReference;
        return nullptr;
    }
    const char* name = text + 1;
    if (IsNumberText(name)) {
        const int64_t number = IntegerPart(name);
        if (procedureArguments && number >= 1 && number <= procedureArguments->GetCount())
            return &procedureArguments->GetAt(static_cast<uint32_t>(number - 1));
        result = kScriptArgumentOutOfRange;
        return nullptr;
    }
    std::string& key = ReferenceKey();
    key.assign(name);
    NormalizeKey(key);
    auto found = m_variables.find(key);
    return found != m_variables.end() ? &found->second.value : &CValueList::GetEmptyValue();
}

int32_t CScriptEngine::ResolveReference(const char* text, const CValueList* procedureArguments, CValue& value)
{
    int32_t result = 0;
    const CValue* named = FindReferenced(text, procedureArguments, result);
    if (named)
        value = *named;
    else if (result == kScriptArgumentOutOfRange)
        value.Clear();
    return result;
}

void CScriptEngine::ReportScriptError(int32_t code, const std::string& detail)
{
    const char* message = "Unspecified command error.";
    switch (code) {
    case kScriptMismatchedQuotes: message = "Mismatched quotation marks."; break;
    case kScriptBadPropertyReference: message = "Bad property reference."; break;
    case kScriptNotReference:
    case kScriptNoVariable: message = "No variable found with the specified name."; break;
    case kScriptNoObject: message = "No object found with the specified name."; break;
    case kScriptSyntaxError:
    case kScriptSyntaxErrorNear: message = "Syntax error."; break;
    case kScriptArgumentOutOfRange: message = "Argument reference is out of range of parameters passed."; break;
    default: break;
    }
    Log(kLogWarning, "Script Error: %s, Err = 0x%08X", message, static_cast<unsigned>(code));
    if (!detail.empty()) Log(kLogWarning, "     %s", host::CShownText(detail).c_str());
}

int32_t CScriptEngine::ResolvePart(std::string_view part, const CValueList* procedureArguments, std::string& out,
                                   std::string& detail)
{
    if (part.empty() || part[0] != '$') {
        out.assign(part);
        return 0;
    }
    CValue value;
    // The part is no text of its own: it is copied to one kept from call to
    // call (the reference is read before any other part is resolved).
    thread_local std::string text;
    text.assign(part);
    if (ResolveReference(text.c_str(), procedureArguments, value) == kScriptArgumentOutOfRange) {
        detail = NearDetail(part);
        return kScriptArgumentOutOfRange;
    }
    out = value.IsEmpty() ? std::string() : value.ToString();
    return 0;
}

int32_t CScriptEngine::ParseAssignTarget(std::string_view text, const CValueList* procedureArguments,
                                         std::string& name, std::string& property, std::string_view& rest,
                                         std::string& detail)
{
    name.clear();
    property.clear();
    rest = text;
    const std::string_view token = TakeToken(rest);
    // No token at all names the variable with the empty name.
    if (token.empty()) return 0;

    const size_t dot = SingleDot(token);
    if (dot != std::string_view::npos) {
        const std::string_view objectPart = token.substr(0, dot);
        const std::string_view propertyPart = token.substr(dot + 1);
        if (propertyPart.empty()) {
            detail = NearDetail(objectPart);
            return kScriptBadPropertyReference;
        }
        int32_t code = ResolvePart(objectPart, procedureArguments, name, detail);
        if (code == 0) code = ResolvePart(propertyPart, procedureArguments, property, detail);
        if (code != 0) return code;
        if (name.empty() || property.empty()) {
            detail.clear();
            property.clear();
            return kScriptSyntaxError;
        }
        return 0;
    }
    if (token[0] != '$') return kScriptSyntaxError;
    name.assign(token.substr(1));
    if (IsNumberText(name.c_str())) {
        detail = "Global variable names may not be numbers.";
        return kScriptSyntaxError;
    }
    return 0;
}

int32_t CScriptEngine::EvaluateOperand(std::string_view text, const CValueList* procedureArguments, CValue& value,
                                       std::string& detail)
{
    value.Clear();
    text = SkipWhiteSpace(text);
    if (text.empty()) return 0;

    if (text[0] == '"') {
        size_t last = text.size() - 1;
        while (last > 0 && IsWhiteSpace(text[last])) --last;
        if (last == 0 || text[last] != '"') return kScriptMismatchedQuotes;
        value.SetString(std::string(text.substr(1, last - 1)));
        return 0;
    }

    const std::string owned(text);
    const bool hasWhiteSpace = std::any_of(text.begin(), text.end(), IsWhiteSpace);
    const size_t dot = SingleDot(text);
    if (dot == std::string_view::npos || hasWhiteSpace) {
        if (text[0] != '$') {
            value.SetFromText(owned.c_str());
            return 0;
        }
        if (ResolveReference(owned.c_str(), procedureArguments, value) == kScriptArgumentOutOfRange) {
            detail = NearDetail(text);
            return kScriptArgumentOutOfRange;
        }
        return 0;
    }
    if (IsFloatText(owned.c_str())) {
        value.SetFromText(owned.c_str());
        return 0;
    }

    const std::string_view objectPart = text.substr(0, dot);
    const std::string_view propertyPart = text.substr(dot + 1);
    if (propertyPart.empty()) {
        detail = NearDetail(objectPart);
        return kScriptBadPropertyReference;
    }
    std::string objectName, propertyName;
    int32_t code = ResolvePart(objectPart, procedureArguments, objectName, detail);
    if (code == 0) code = ResolvePart(propertyPart, procedureArguments, propertyName, detail);
    if (code != 0) return code;
    // An object part that resolves to nothing selects no object.
    CGameObject* object = objectName.empty() ? nullptr : FindGameObject(objectName);
    if (!object) {
        detail = ObjectDetail(objectName);
        return kScriptNoObject;
    }
    if (!propertyName.empty()) value = object->GetProperty(propertyName);
    return 0;
}

int32_t CScriptEngine::ExecuteSet(std::string_view text, const CValueList* procedureArguments)
{
    std::string name, property, detail;
    std::string_view rest;
    int32_t code = ParseAssignTarget(text, procedureArguments, name, property, rest, detail);
    if (code == 0) {
        rest = SkipWhiteSpace(rest);
        if (rest.empty() || rest[0] != '=') {
            detail = NearDetail(rest);
            code = kScriptSyntaxErrorNear;
        } else {
            rest.remove_prefix(1);
            CValue value;
            if (!property.empty()) {
                CGameObject* object = FindGameObject(name);
                if (!object) {
                    detail = ObjectDetail(name);
                    code = kScriptNoObject;
                } else if ((code = EvaluateOperand(rest, procedureArguments, value, detail)) == 0) {
                    object->SetProperty(property, value);
                }
            } else if ((code = EvaluateOperand(rest, procedureArguments, value, detail)) == 0) {
                if (!AssignVariable(NormalizedKey(name), value)) code = kScriptOutOfMemory;
            }
        }
    }
    if (code != 0) ReportScriptError(code, detail);
    return code;
}

void CScriptEngine::ExecuteUnset(std::string_view text)
{
    if (text.empty()) return;
    ForgetVariable(NormalizedKey(std::string(text)));
}

int32_t CScriptEngine::ExecuteDispatchCall(std::string_view line, const CValueList* procedureArguments, bool& handled)
{
    handled = false;
    std::string_view rest = line;
    const std::string_view token = TakeToken(rest);
    if (token.empty()) {
        handled = true;
        return 0;
    }
    const size_t dot = SingleDot(token);
    if (dot == std::string_view::npos) return kScriptSyntaxError;

    const std::string_view objectPart = token.substr(0, dot);
    const std::string_view methodPart = token.substr(dot + 1);
    if (methodPart.empty()) {
        ReportScriptError(kScriptBadPropertyReference, NearDetail(objectPart));
        return kScriptBadPropertyReference;
    }
    // The names and the arguments go to storage kept for this depth of
    // lines, as the line's own words do.
    const CLineScratch scratch;
    std::string& objectName = scratch->object;
    std::string& methodName = scratch->method;
    std::string detail;
    int32_t code = ResolvePart(objectPart, procedureArguments, objectName, detail);
    if (code == 0) code = ResolvePart(methodPart, procedureArguments, methodName, detail);
    if (code != 0) {
        ReportScriptError(code, detail);
        return code;
    }
    if (objectName.empty() || methodName.empty()) {
        ReportScriptError(kScriptSyntaxError, std::string());
        return kScriptSyntaxError;
    }

    // The line holds no zero byte (ExecuteLine refuses one), so the view
    // splits as its text would.
    CValueList& arguments = scratch->values;
    arguments.Split(rest, ',', 1, 1);
    ResolveArguments(arguments, procedureArguments);
    handled = true;
    CGameObject* object = FindGameObject(objectName);
    if (!object) {
        Log(kLogWarning, "Dispatch object \"%s\" could not be found.", host::CShownText(objectName).c_str());
        return kScriptFailed;
    }
    return object->InvokeMethod(methodName, arguments.GetCount() != 0 ? arguments : object->GetArgumentList());
}

// --- Scripts ---

int32_t CScriptEngine::RunScriptText(CStorage& storage, std::string& errorLine, uint32_t& lineNumber,
                                     const char* scriptName)
{
    if (!storage.IsOpen()) return kScriptFailed;
    if (m_ulNestingDepth >= kMaxNestingDepth) {
        Log(kLogError, "Script \"%s\" not run: procedures and scripts nested deeper than %u.",
            host::CShownText(scriptName ? scriptName : "").c_str(), static_cast<unsigned>(kMaxNestingDepth));
        m_bUnwinding = true;
        return kScriptFailed;
    }
    const CNestingLevel level(m_ulNestingDepth, m_bUnwinding);

    errorLine.clear();
    lineNumber = 0;
    uint32_t count = 0;
    bool inDefinition = false;
    bool stopped = false;
    std::string line, lower, errorText;
    int32_t errorArgument = 0;
    // The stopping line's result and the last warning or error it logged.
    int32_t lineResult = 0;
    std::string said;
    CValueList header;
    std::list<std::string> body;
    uint32_t definitionLine = 0;
    while (!stopped && !storage.IsEndOfData()) {
        const uint32_t before = storage.GetPosition();
        storage.ReadUntil(line, '\n', true);
        // A store whose reads fail does not move on; its text ends here.
        if (storage.GetPosition() == before) break;
        ++count;
        // A zero byte ends a read line as a line feed does. One that only
        // zero bytes follow ends the text; any other would run the rest of
        // its line as a line of its own.
        bool textEnds = false;
        if (EndsAtZeroByte(storage, before, line.size(), textEnds) && !textEnds) {
            line += "\\0" + RestOfLine(storage);
            Log(kLogError, "Script \"%s\" line %u holds a zero byte; the script stops there.",
                host::CShownText(scriptName ? scriptName : "").c_str(), static_cast<unsigned>(count));
            lineResult = kScriptSyntaxError;
            said = GetLastLoggedProblem();
            stopped = true;
            lineNumber = count;
            errorLine = line;
            break;
        }
        Trim(line);
        if (line.empty() || IsComment(line)) {
            if (textEnds) break;
            continue;
        }
        lower = line;
        MakeLower(lower);

        bool stop = false;
        if (lower.compare(0, 7, "defproc") == 0) {
            const size_t white = std::find_if(line.begin(), line.end(), IsWhiteSpace) - line.begin();
            header.Split(line.substr(white), ',', 1, 1);
            if (inDefinition || header.GetCount() == 0) {
                stop = true;
            } else {
                body.clear();
                inDefinition = true;
                definitionLine = count;
            }
        } else if (lower.compare(0, 7, "endproc") == 0) {
            if (!inDefinition) {
                stop = true;
            } else {
                std::string alias = header.GetAt(1).ToString();
                std::string help = header.GetAt(2).ToString();
                Trim(alias);
                Trim(help);
                stop = DefineProcedure(header.GetAt(0).ToString(), alias, help, body) != 0;
                inDefinition = false;
            }
        } else if (inDefinition) {
            body.push_back(line);
        } else {
            const uint64_t problemsBefore = GetLoggedProblemCount();
            lineResult = ExecuteLine(line, errorText, errorArgument, nullptr);
            stop = lineResult != 0 || m_bUnwinding;
            said = stop && GetLoggedProblemCount() != problemsBefore ? GetLastLoggedProblem() : std::string();
            PumpMessages();
        }
        if (stop) {
            stopped = true;
            lineNumber = count;
            errorLine = line;
        }
        if (textEnds) break;
    }
    // A definition still open at the end is dropped, and said so: the
    // commands that would have been its body are not run either.
    if (inDefinition && !stopped) {
        std::string name = header.GetAt(0).ToString();
        Trim(name);
        Log(kLogWarning, "Script \"%s\": the procedure \"%s\" begun at line %u has no \"endproc\"; it is not defined.",
            host::CShownText(scriptName ? scriptName : "").c_str(), host::CShownText(name).c_str(),
            static_cast<unsigned>(definitionLine));
    }
    if (!m_pLastErrorLine) m_pLastErrorLine = std::make_unique<std::string>();
    *m_pLastErrorLine = errorLine;
    if (!m_pLastErrorReason) m_pLastErrorReason = std::make_unique<std::string>();
    m_pLastErrorReason->clear();
    if (stopped) {
        // A line that stopped inside a procedure definition's markers.
        if (lineResult == 0 && said.empty()) lineResult = kCommandSyntaxError;
        *m_pLastErrorReason = std::to_string(lineResult) + " (" + DescribeResult(lineResult) + ")";
        if (!said.empty()) *m_pLastErrorReason += ": " + said;
    }
    m_ulLastErrorLineNumber = lineNumber;
    return stopped ? kScriptStoppedAtLine : 0;
}

int32_t CScriptEngine::RunScriptResource(const std::string& path, std::string& errorLine, uint32_t& lineNumber)
{
    const std::unique_ptr<CStorage> storage(CreatePlatformStore(path, kOpenMustExist | kOpenReadOnly));
    if (!storage) return kScriptOutOfMemory;
    if (storage->Open() != kStorageOK) return kScriptFileNotOpened;
    const int32_t result = RunScriptText(*storage, errorLine, lineNumber, path.c_str());
    storage->Close();
    return result;
}

const std::string& CScriptEngine::GetLastErrorReason() const
{
    static const std::string kNone;
    return m_pLastErrorReason ? *m_pLastErrorReason : kNone;
}

const char* CScriptEngine::DescribeResult(int32_t result)
{
    switch (result) {
    case kScriptFailed: return "failed";
    case kScriptOutOfMemory: return "out of memory";
    case kCommandNameInUse: return "name in use";
    case kCommandUnrecognized: return "unknown command";
    case kCommandWrongArgumentCount: return "wrong number of arguments";
    case kCommandSyntaxError: return "an argument the command does not take";
    case kCommandUnimplemented: return "not implemented";
    case kScriptFileNotOpened: return "script file not found";
    case kCommandBadValue: return "bad value";
    case kScriptStoppedAtLine: return "a script it ran stopped at an error";
    case kScriptMismatchedQuotes: return "mismatched quotes";
    case kScriptBadPropertyReference:
    case kScriptNotReference:
    case kScriptNoVariable:
    case kScriptNoObject: return "a reference that names nothing";
    case kScriptSyntaxError:
    case kScriptSyntaxErrorNear: return "syntax error";
    case kScriptArgumentOutOfRange: return "argument out of range";
    default: return "failed";
    }
}

const std::string& CScriptEngine::GetLastErrorLine() const
{
    static const std::string kNone;
    return m_pLastErrorLine ? *m_pLastErrorLine : kNone;
}

// --- Global variables ---

CScriptEngine::SGlobalVar* CScriptEngine::AssignVariable(const std::string& normalName, const CValue& value)
{
    auto found = m_variables.find(normalName);
    if (found != m_variables.end()) {
        found->second.value = value;
        return &found->second;
    }
    try {
        if (!m_spareVariables.empty()) {
            auto node = std::move(m_spareVariables.back());
            m_spareVariables.pop_back();
            node.key() = normalName;
            node.mapped().value = value;
            node.mapped().ulID = NextID();
            return &m_variables.insert(std::move(node)).position->second;
        }
        SGlobalVar& variable = m_variables[normalName];
        variable.value = value;
        variable.ulID = NextID();
        return &variable;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CScriptEngine::ForgetVariable(const std::string& normalName)
{
    auto found = m_variables.find(normalName);
    if (found == m_variables.end()) return;
    if (m_spareVariables.size() < kSpareVariables)
        m_spareVariables.push_back(m_variables.extract(found));
    else
        m_variables.erase(found);
}

int32_t CScriptEngine::SetGlobalVar(const std::string& name, const CValue& value)
{
    const std::string key = NormalizedKey(name);
    // No line could name a variable called "": it would only be saved.
    if (key.empty()) return kScriptFailed;
    return AssignVariable(key, value) ? 0 : kScriptOutOfMemory;
}

int32_t CScriptEngine::GetGlobalVar(const std::string& name, CValue& value)
{
    auto found = m_variables.find(NormalizedKey(name));
    if (found == m_variables.end()) return 1;
    value = found->second.value;
    return 0;
}

int32_t CScriptEngine::RemoveGlobalVar(const std::string& name)
{
    ForgetVariable(NormalizedKey(name));
    return 0;
}

int32_t CScriptEngine::GetGlobalVars(std::map<std::string, CValue>& variables)
{
    variables.clear();
    for (const auto& [name, variable] : m_variables) variables.emplace(name, variable.value);
    return 0;
}

// --- Bookmarks ---

void CScriptEngine::GoToBookmark(uint32_t mark)
{
    // Collected first: the tables must not change while they are walked.
    std::vector<std::string> names;
    m_commands.Walk([&names, mark](const RecordPtr& record) {
        if (record && record->ulID >= mark) names.push_back(record->name);
    });
    for (const std::string& name : names) RemoveCommands(name);

    names.clear();
    for (const auto& [name, variable] : m_variables)
        if (variable.ulID >= mark) names.push_back(name);
    for (const std::string& name : names) m_variables.erase(name);

    m_pLastErrorLine.reset();
    m_ulLastErrorLineNumber = 0;
}
