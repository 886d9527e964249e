#pragma once
// CCommandSource is the interface through which every owner of console
// commands registers them with the one command source (the script engine),
// one by one or as a whole table. The source keeps, finds and runs the
// commands; names and aliases are case-insensitive there, and a name or
// alias already taken answers kCommandNameInUse.
//
// An owner withdraws only what it registered (RemoveOwnedCommands, the
// table form): when two objects offer the same command, the first to
// register it answers while both live; the later offer is kept and takes
// the name once the first owner withdraws it.
#include <cstdint>
#include <list>
#include <string>

#include "core/EventSource.h"

class CValueList;

// Results of the command language that owners and callers rely on.
enum : int32_t {
    kCommandOK = 0,
    kCommandNameInUse = 700,
    kCommandUnrecognized = 701,
    kCommandWrongArgumentCount = 702,
    kCommandSyntaxError = 703,
    kCommandUnimplemented = 704,
};

// A command's handler: the owner that registered it, the arguments, an
// error text it may fill and the 1-based number of a bad argument it may
// set; the result is 0 or a code above.
using PFNCommandHandler = int32_t (*)(void* owner, CValueList& arguments, std::string& errorText,
                                      int32_t& errorArgument);

// The handler of a registered command whose work is not built: it answers
// kCommandUnimplemented and does nothing else.
int32_t CommandNotImplemented(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);

// One row of an owner's static command table; the table ends with a row
// whose name is null. An empty alias means none.
struct SCommandTableEntry {
    const char* pszName;
    const char* pszAlias;
    PFNCommandHandler pfnHandler;
};

// The source sends none of these; listeners may subscribe all the same.
struct CCommandLifecycleEvent {
    enum : uint8_t { kRegistered = 1, kRemoved = 2 };
    uint8_t ucKind = 0;
    const char* pszName = nullptr;
};

using CCommandLifecycleSink = CEventSink<CCommandLifecycleEvent>;

class CCommandSource : public CEventSource<CCommandLifecycleSink, CCommandLifecycleEvent> {
public:
    CCommandSource() = default;
    ~CCommandSource() override = default;

    // Registers with a description built from the usage and help texts:
    // the trimmed name, " ", the usage, " (Alias: \"a\")" when there is an
    // alias, "\n" and the help.
    virtual int32_t RegisterCommandWithUsage(const std::string& name, const std::string& alias,
                                             const std::string& usage, const std::string& help, void* owner,
                                             PFNCommandHandler handler);
    virtual int32_t RegisterCommandWithHelp(const std::string& name, const std::string& alias,
                                            const std::string& description, void* owner,
                                            PFNCommandHandler handler) = 0;
    virtual int32_t RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                                    PFNCommandHandler handler) = 0;
    virtual int32_t DefineProcedure(const std::string& name, const std::string& alias, const std::string& help,
                                    const std::list<std::string>& body) = 0;
    virtual int32_t CreateAlias(const std::string& commandName, const std::string& alias) = 0;
    // Removes whatever command holds the name, whoever registered it.
    virtual int32_t RemoveCommands(const std::string& name) = 0;
    // Removes the owner's command of that name, or its offer still waiting
    // for the name; another owner's command stays. 0 always.
    virtual int32_t RemoveOwnedCommands(const std::string& name, const void* owner) = 0;
    virtual int32_t RemoveAlias(const std::string& alias) = 0;
    virtual int32_t FindCommand(const std::string& name, std::string& help) = 0;
    virtual int32_t ListCommands(std::list<std::string>& lines) = 0;
    // Runs one parsed command line: the command word and its arguments.
    virtual int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                                       int32_t& errorArgument, const CValueList* procedureArguments) = 0;
    // Runs one line of text.
    virtual int32_t ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                                const CValueList* procedureArguments) = 0;
    // Reserved; no source supports it.
    virtual int32_t QueryExtension() { return 2; }

    // RegisterCommand for each row in order; refusals are not looked at, so
    // a taken name leaves the rest of the table registered. Always 0.
    int32_t RegisterCommandTable(const SCommandTableEntry* table, void* owner);
    // RemoveOwnedCommands for each row's name. Always 0.
    int32_t UnregisterCommandTable(const SCommandTableEntry* table, const void* owner);

    // The description RegisterCommandWithUsage registers.
    static std::string FormatCommandDescription(const std::string& name, const std::string& alias,
                                                const std::string& usage, const std::string& help);
};
