#pragma once
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/CommandSource.h"
#include "core/Utilities.h"
#include "core/ValueList.h"

// A command source as the script engine behaves towards owners: names and
// aliases normalised, a taken name or alias refused with 700, commands run
// by name or alias with the handler's result.
class FakeCommandSource : public CCommandSource {
public:
    struct SCommand {
        std::string alias;
        std::string description;
        void* owner;
        PFNCommandHandler handler;
    };
    std::map<std::string, SCommand> commands;
    std::map<std::string, std::string> aliases;
    std::vector<std::string> registrationOrder;
    std::vector<std::string> removals;

    int32_t RegisterCommandWithHelp(const std::string& name, const std::string& alias,
                                    const std::string& description, void* owner, PFNCommandHandler handler) override
    {
        const std::string key = NormalizedKey(name);
        const std::string aliasKey = NormalizedKey(alias);
        registrationOrder.push_back(key);
        if (commands.count(key) || aliases.count(key)) return kCommandNameInUse;
        commands[key] = {aliasKey, description, owner, handler};
        if (!aliasKey.empty() && !aliases.count(aliasKey)) aliases[aliasKey] = key;
        return 0;
    }
    int32_t RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                            PFNCommandHandler handler) override
    {
        return RegisterCommandWithHelp(name, alias, "", owner, handler);
    }
    int32_t DefineProcedure(const std::string&, const std::string&, const std::string&,
                            const std::list<std::string>&) override
    {
        return 704;
    }
    int32_t CreateAlias(const std::string&, const std::string&) override { return 704; }
    int32_t RemoveCommands(const std::string& name) override
    {
        const std::string key = NormalizedKey(name);
        removals.push_back(key);
        auto it = commands.find(key);
        if (it == commands.end()) return 0;
        aliases.erase(it->second.alias);
        commands.erase(it);
        return 0;
    }
    int32_t RemoveOwnedCommands(const std::string& name, const void* owner) override
    {
        const std::string key = NormalizedKey(name);
        removals.push_back(key);
        auto it = commands.find(key);
        if (it == commands.end() || it->second.owner != owner) return 0;
        aliases.erase(it->second.alias);
        commands.erase(it);
        return 0;
    }
    int32_t RemoveAlias(const std::string& alias) override { return aliases.erase(NormalizedKey(alias)) ? 0 : 701; }
    int32_t FindCommand(const std::string& name, std::string& help) override
    {
        std::string key = NormalizedKey(name);
        if (!commands.count(key) && aliases.count(key)) key = aliases[key];
        if (!commands.count(key)) return kCommandUnrecognized;
        help = commands[key].description;
        return 0;
    }
    int32_t ListCommands(std::list<std::string>& lines) override
    {
        lines.clear();
        for (const auto& entry : commands) lines.push_back(entry.first);
        return 0;
    }
    int32_t ExecuteCommandLine(const std::string& name, CValueList& arguments, std::string& errorText,
                               int32_t& errorArgument, const CValueList*) override
    {
        std::string key = NormalizedKey(name);
        if (!commands.count(key) && aliases.count(key)) key = aliases[key];
        const auto it = commands.find(key);
        if (it == commands.end()) return kCommandUnrecognized;
        return it->second.handler(it->second.owner, arguments, errorText, errorArgument);
    }
    int32_t ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                        const CValueList* procedureArguments) override
    {
        std::string word;
        const char* rest = CCommandLine::ParseCommandName(line.c_str(), word);
        if (!rest) return 0;
        CValueList arguments;
        arguments.Split(rest, ' ', 1, 1);
        return ExecuteCommandLine(word, arguments, errorText, errorArgument, procedureArguments);
    }
};
