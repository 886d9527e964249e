#pragma once
// A small working command source for tests of command owners: it keeps the
// registered commands (names and aliases case-insensitive) and runs lines
// of the form "name arg1,arg2,..." (the arguments a comma list of untyped
// fields). Procedures are not supported.
#include <map>
#include <string>

#include "core/CommandSource.h"

class CTableCommandSource : public CCommandSource {
public:
    int32_t RegisterCommandWithHelp(const std::string& name, const std::string& alias, const std::string& description,
                                    void* owner, PFNCommandHandler handler) override;
    int32_t RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                            PFNCommandHandler handler) override;
    int32_t DefineProcedure(const std::string&, const std::string&, const std::string&,
                            const std::list<std::string>&) override {
        return kCommandUnimplemented;
    }
    int32_t CreateAlias(const std::string& commandName, const std::string& alias) override;
    int32_t RemoveCommands(const std::string& name) override;
    int32_t RemoveAlias(const std::string& alias) override;
    int32_t FindCommand(const std::string& name, std::string& help) override;
    int32_t ListCommands(std::list<std::string>& lines) override;
    int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                               int32_t& errorArgument, const CValueList* procedureArguments) override;
    int32_t ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                        const CValueList* procedureArguments) override;

    // ExecuteLine without the outputs.
    int32_t Run(const std::string& line);

private:
    struct SCommand {
        std::string name;
        std::string description;
        void* owner;
        PFNCommandHandler handler;
    };
    std::map<std::string, SCommand> mCommands; // by normalised name
    std::map<std::string, std::string> mAliases; // normalised alias -> normalised name
};
