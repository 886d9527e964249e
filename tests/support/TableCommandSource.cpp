#include "support/TableCommandSource.h"

#include "core/Utilities.h"
#include "core/ValueList.h"

int32_t CTableCommandSource::RegisterCommandWithHelp(const std::string& name, const std::string& alias,
                                                     const std::string& description, void* owner,
                                                     PFNCommandHandler handler) {
    const std::string key = NormalizedKey(name);
    const std::string aliasKey = NormalizedKey(alias);
    if (key.empty() || mCommands.count(key) || mAliases.count(key)) return kCommandNameInUse;
    if (!aliasKey.empty() && (mCommands.count(aliasKey) || mAliases.count(aliasKey))) return kCommandNameInUse;
    mCommands[key] = {name, description, owner, handler};
    if (!aliasKey.empty()) mAliases[aliasKey] = key;
    return kCommandOK;
}

int32_t CTableCommandSource::RegisterCommand(const std::string& name, const std::string& alias, void* owner,
                                             PFNCommandHandler handler) {
    return RegisterCommandWithHelp(name, alias, name, owner, handler);
}

int32_t CTableCommandSource::CreateAlias(const std::string& commandName, const std::string& alias) {
    const std::string key = NormalizedKey(commandName);
    const std::string aliasKey = NormalizedKey(alias);
    if (!mCommands.count(key)) return kCommandUnrecognized;
    if (mCommands.count(aliasKey) || mAliases.count(aliasKey)) return kCommandNameInUse;
    mAliases[aliasKey] = key;
    return kCommandOK;
}

int32_t CTableCommandSource::RemoveCommands(const std::string& name) {
    const std::string key = NormalizedKey(name);
    if (!mCommands.erase(key)) return kCommandUnrecognized;
    for (auto it = mAliases.begin(); it != mAliases.end();) it = it->second == key ? mAliases.erase(it) : ++it;
    return kCommandOK;
}

int32_t CTableCommandSource::RemoveAlias(const std::string& alias) {
    return mAliases.erase(NormalizedKey(alias)) ? kCommandOK : kCommandUnrecognized;
}

int32_t CTableCommandSource::FindCommand(const std::string& name, std::string& help) {
    std::string key = NormalizedKey(name);
    if (const auto alias = mAliases.find(key); alias != mAliases.end()) key = alias->second;
    const auto it = mCommands.find(key);
    if (it == mCommands.end()) return kCommandUnrecognized;
    help = it->second.description;
    return kCommandOK;
}

int32_t CTableCommandSource::ListCommands(std::list<std::string>& lines) {
    lines.clear();
    for (const auto& entry : mCommands) lines.push_back(entry.second.description);
    return kCommandOK;
}

int32_t CTableCommandSource::ExecuteCommandLine(const std::string& name, CValueList& arguments,
                                                std::string& errorText, int32_t& errorArgument, const CValueList*) {
    std::string key = NormalizedKey(name);
    if (const auto alias = mAliases.find(key); alias != mAliases.end()) key = alias->second;
    const auto it = mCommands.find(key);
    if (it == mCommands.end()) return kCommandUnrecognized;
    return it->second.handler(it->second.owner, arguments, errorText, errorArgument);
}

int32_t CTableCommandSource::ExecuteLine(const std::string& line, std::string& errorText, int32_t& errorArgument,
                                         const CValueList* procedureArguments) {
    std::string text = line;
    TrimLeft(text);
    TrimRight(text);
    const size_t space = text.find_first_of(" \t");
    const std::string name = text.substr(0, space);
    CValueList arguments;
    if (space != std::string::npos) arguments.SplitCommaList(text.substr(space + 1));
    return ExecuteCommandLine(name, arguments, errorText, errorArgument, procedureArguments);
}

int32_t CTableCommandSource::Run(const std::string& line) {
    std::string errorText;
    int32_t errorArgument = 0;
    return ExecuteLine(line, errorText, errorArgument, nullptr);
}
