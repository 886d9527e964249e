#include "core/CommandSource.h"

#include "core/Utilities.h"
#include "platform/host/ShownText.h"

std::string CCommandSource::FormatCommandDescription(const std::string& name, const std::string& alias,
                                                     const std::string& usage, const std::string& help)
{
    std::string description = name;
    TrimLeft(description);
    TrimRight(description);
    description += " ";
    description += usage;
    if (!alias.empty()) description += " (Alias: \"" + host::ShownText(alias) + "\")";
    description += "\n";
    description += help;
    return description;
}

int32_t CCommandSource::RegisterCommandWithUsage(const std::string& name, const std::string& alias,
                                                 const std::string& usage, const std::string& help, void* owner,
                                                 PFNCommandHandler handler)
{
    return RegisterCommandWithHelp(name, alias, FormatCommandDescription(name, alias, usage, help), owner, handler);
}

int32_t CCommandSource::RegisterCommandTable(const SCommandTableEntry* table, void* owner)
{
    for (const SCommandTableEntry* entry = table; entry && entry->pszName; ++entry)
        RegisterCommand(entry->pszName, entry->pszAlias ? entry->pszAlias : "", owner, entry->pfnHandler);
    return 0;
}

int32_t CCommandSource::UnregisterCommandTable(const SCommandTableEntry* table, const void* owner)
{
    for (const SCommandTableEntry* entry = table; entry && entry->pszName; ++entry)
        RemoveOwnedCommands(entry->pszName, owner);
    return 0;
}

int32_t CommandNotImplemented(void*, CValueList&, std::string&, int32_t&) { return kCommandUnimplemented; }
