#pragma once
// CScriptEngine is the interpreter of the command language and the one
// command source of the program. It keeps three registries: commands and
// procedures in one name space, aliases of them, and global variables.
// Names are normalised (trimmed, lower-cased) and found by two hashes, never
// by comparing text, so two names whose hashes both agree are one name.
// Records and variables draw their IDs from one counter; a bookmark is the
// next ID, and going back to it removes everything created since.
//
// What runs stays alive while it runs: a command or procedure removed or
// replaced during its own run (by a rollback, a "defproc" in a script it
// runs ...) is freed when that run ends, and the next call finds the
// replacement. Procedure calls and script runs nest to kMaxNestingDepth; a
// call refused for depth stops the runs it is nested in, out to the
// outermost.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/BookmarkHost.h"
#include "core/CommandSource.h"
#include "core/TwoTierStringHash.h"
#include "core/Value.h"
#include "core/ZOVObject.h"

class CStorage;
class CValueList;

// Results of the command language beyond those of CommandSource.h.
enum : int32_t {
    kScriptFailed = 1,
    kCommandBadValue = 706,
    kScriptFileNotOpened = 705,
    kScriptStoppedAtLine = 707,
    kScriptOutOfMemory = 100,
};

// Errors of the line parser. kScriptNotReference also tells, inside the
// engine, that a text is no "$" reference.
enum : int32_t {
    kScriptMismatchedQuotes = 0x500000,
    kScriptBadPropertyReference = 0x500001,
    kScriptNotReference = 0x500002,
    kScriptNoVariable = 0x500003,
    kScriptNoObject = 0x500004,
    kScriptSyntaxError = 0x500005,
    kScriptSyntaxErrorNear = 0x500006,
    kScriptArgumentOutOfRange = 0x500007,
};

// One command or procedure of the command table.
struct CCommandRecord {
    enum : uint8_t { kNative = 0, kProcedure = 1 };

    uint8_t ucKind = kNative;
    std::string name;  // normalised
    // Every alias offered to the alias table for this record, in order,
    // also those a hash clash kept out of it.
    std::list<std::string> aliases;
    std::string help;
    uint32_t ulID = 0;
    void* pOwner = nullptr;
    PFNCommandHandler pfnHandler = nullptr;
    std::list<std::string> body;  // a procedure's lines, trimmed
};

class CScriptEngine : public CZOVObject, public CCommandSource, public CBookmarkHost {
public:
    static constexpr uint32_t kClassID = 16016;
    // Lines (and so operands and targets) longer than this are refused.
    static constexpr size_t kMaxLineLength = 511;
    // How deep procedure calls and script runs may nest.
    static constexpr uint32_t kMaxNestingDepth = 256;

    CScriptEngine();
    // Logs every global variable still present, then frees everything.
    ~CScriptEngine() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // --- Registration and lookup (the command source) ---
    int32_t RegisterCommandWithHelp(const std::string& name, const std::string& alias, const std::string& help,
                                    void* owner, PFNCommandHandler handler) override;
    int32_t RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                            PFNCommandHandler handler) override;
    // Defines (or replaces) a procedure; its body keeps the lines that are
    // not empty and not "//" comments, trimmed. 0, or 100 out of memory.
    int32_t DefineProcedure(const std::string& name, const std::string& alias, const std::string& help,
                            const std::list<std::string>& body) override;
    int32_t CreateAlias(const std::string& commandName, const std::string& alias) override;
    // Removes a command or procedure with all its aliases; 0 always. An
    // offer waiting for a name it frees takes that name.
    int32_t RemoveCommands(const std::string& name) override;
    int32_t RemoveOwnedCommands(const std::string& name, const void* owner) override;
    int32_t RemoveAlias(const std::string& alias) override;
    int32_t FindCommand(const std::string& name, std::string& help) override;
    // The command table's entries, procedures as "Proc: <name>", sorted.
    int32_t ListCommands(std::list<std::string>& lines) override;

    // --- Running lines ---
    int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                               int32_t& errorArgument, const CValueList* procedureArguments) override;
    int32_t ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                        const CValueList* procedureArguments) override;

    // 0 with the value of a "$" reference ("$<n>": procedure argument n;
    // else the global variable, empty when unknown); kScriptNotReference
    // for a text that is no reference; kScriptArgumentOutOfRange (value
    // cleared) for an argument number outside the procedure's arguments.
    int32_t ResolveReference(const char* text, const CValueList* procedureArguments, CValue& value);
    // Makes the storage lines take as they run on this thread (each depth's
    // words and values, the spare values lists take, the nodes of new
    // variables) with room for the lines of play, so that the lines first
    // run in play find it ready. Kept storage in use is left as it is. A
    // depth's values get room for the longest text a value of a line can
    // hold: a whole line, the longest variable's text, or argumentTextRoom,
    // the longest argument that commands are handed from outside (the
    // bound keys' arguments, which "$1" ... copy).
    void PrepareForPlay(size_t argumentTextRoom = 0);
    // Logs "Script Error: <message>, Err = 0x<code>" and the detail line.
    void ReportScriptError(int32_t code, const std::string& detail);

    // --- Scripts ---
    // Runs the lines of an open storage from its position to its end: 0,
    // 707 with the stopping line and its number, 1 when it is not open.
    // The name, when given, names the script in the nesting refusal.
    int32_t RunScriptText(CStorage& storage, std::string& errorLine, uint32_t& lineNumber,
                          const char* scriptName = nullptr);
    // Opens the file through the platform store and runs it: 100 without a
    // store, 705 when it cannot be opened, else RunScriptText's result.
    int32_t RunScriptResource(const std::string& path, std::string& errorLine, uint32_t& lineNumber);
    // What the last script run left (it overwrites them when it ends).
    const std::string& GetLastErrorLine() const;
    uint32_t GetLastErrorLineNumber() const { return m_ulLastErrorLineNumber; }
    // Why the last script run stopped at its error line: the line's result
    // and its meaning, or the message the line's command logged when it
    // logged one ("" when the run did not stop).
    const std::string& GetLastErrorReason() const;
    // The meaning of a result of a command line ("not implemented", "wrong
    // number of arguments", ...).
    static const char* DescribeResult(int32_t result);

    // --- Global variables ---
    // Creates or assigns (an existing variable keeps its ID). 0, 1 for a
    // blank name, or 100 when a new variable cannot be made.
    int32_t SetGlobalVar(const std::string& name, const CValue& value);
    // 0 with a copy of the value, 1 when there is no such variable.
    int32_t GetGlobalVar(const std::string& name, CValue& value);
    int32_t RemoveGlobalVar(const std::string& name);  // 0
    // Every variable by name in byte order. 0.
    int32_t GetGlobalVars(std::map<std::string, CValue>& variables);

    // --- Bookmarks: a mark is the ID the next record or variable gets ---
    void GoToBookmark(uint32_t mark) override;
    uint32_t GetBookmarkPosition() override { return m_ulNextID + 1; }

private:
    using RecordPtr = std::shared_ptr<CCommandRecord>;
    struct SGlobalVar {
        CValue value;
        uint32_t ulID = 0;
    };
    // A command offered by an owner while another owner's command or alias
    // held its name.
    struct SWaitingOffer {
        std::string alias;
        std::string help;
        void* pOwner = nullptr;
        PFNCommandHandler pfnHandler = nullptr;
    };
    // A name already normalised, hashed once for both tables.
    struct SHashedName {
        uint32_t ulPrimary;
        uint32_t ulSecondary;
    };

    int32_t AddRecord(RecordPtr record, const std::string& alias);
    // Takes the record of the name out of both tables; null when none.
    RecordPtr DetachRecord(const std::string& normalName);
    // Keeps an owner's offer of a taken name, unless the owner already
    // holds or waits for it (an offer without an owner could never be
    // withdrawn, so it is not kept).
    void KeepOffer(const std::string& normalName, const std::string& alias, const std::string& help, void* owner,
                   PFNCommandHandler handler);
    // The oldest offer waiting for each name the record held takes it when free.
    void PromoteWaiting(const CCommandRecord& freed);
    void PromoteWaiting(const std::string& normalName);
    // Appends the alias to the record's list and enters it in the alias
    // table unless that already holds it (then 700).
    int32_t AttachAlias(const RecordPtr& record, const std::string& alias);
    RecordPtr FindEntry(const SHashedName& hashed);
    int32_t RunRecord(const RecordPtr& record, CValueList& arguments, std::string& errorText, int32_t& errorArgument);
    void ResolveArguments(CValueList& arguments, const CValueList* procedureArguments);
    // The value a "$" reference names, as ResolveReference reads it: the
    // shared empty value for an unknown variable; null, with the result,
    // for a text that is no reference or an argument out of range.
    const CValue* FindReferenced(const char* text, const CValueList* procedureArguments, int32_t& result);

    int32_t ExecuteSet(std::string_view text, const CValueList* procedureArguments);
    void ExecuteUnset(std::string_view text);
    int32_t ExecuteDispatchCall(std::string_view line, const CValueList* procedureArguments, bool& handled);
    int32_t ParseAssignTarget(std::string_view text, const CValueList* procedureArguments, std::string& object,
                              std::string& property, std::string_view& rest, std::string& detail);
    int32_t EvaluateOperand(std::string_view text, const CValueList* procedureArguments, CValue& value,
                            std::string& detail);
    // Resolves one part of object.name: a reference's text, else the part.
    int32_t ResolvePart(std::string_view part, const CValueList* procedureArguments, std::string& out,
                        std::string& detail);
    SGlobalVar* AssignVariable(const std::string& normalName, const CValue& value);
    // Makes spare variable nodes up to the prepared count, each with room.
    void PrepareSpareVariables();
    // Removes the variable, keeping its node as a spare while there is room.
    void ForgetVariable(const std::string& normalName);
    uint32_t NextID() { return ++m_ulNextID; }

    TTwoTierStringHash<RecordPtr> m_commands;
    TTwoTierStringHash<RecordPtr> m_aliases;
    // By normalised name, oldest first.
    std::unordered_map<std::string, std::list<SWaitingOffer>> m_waiting;
    std::unordered_map<std::string, SGlobalVar> m_variables;
    // Nodes of removed variables, taken again by the next new ones: a
    // mission's action contexts set and remove the same few variables at
    // every firing, which would otherwise allocate a node (and a text) each.
    std::vector<std::unordered_map<std::string, SGlobalVar>::node_type> m_spareVariables;
    uint32_t m_ulNextID = 0;
    std::unique_ptr<std::string> m_pLastErrorLine;
    std::unique_ptr<std::string> m_pLastErrorReason;
    uint32_t m_ulLastErrorLineNumber = 0;
    uint32_t m_ulNestingDepth = 0;
    // Set when a call was refused for depth, until the outermost run ends.
    bool m_bUnwinding = false;
};
