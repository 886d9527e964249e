#include "core/CommandLine.h"

#include "core/Utilities.h"

namespace {
bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

int32_t CCommandLine::SetUserButton(uint32_t, const std::string&, const std::string&) { return 2; }

const char* CCommandLine::ParseCommandName(const char* line, std::string& word)
{
    word.clear();
    if (!line || !*line) return nullptr;
    if (line[0] == '/' && line[1] == '/') return nullptr;
    const char* p = line;
    while (*p && !IsWhiteSpace(*p)) ++p;
    word.assign(line, p);
    TrimLeft(word);
    TrimRight(word);
    return p;
}
