#pragma once
// CProgramArgs answers the program's command-line switches ("-name:value"
// or "/name:value") by name. The first instance parses the arguments that
// main was given; every later instance shares that one table, which lives
// until the last instance goes. Names are matched without regard to case
// and the last of several equal switches wins.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One argument: a switch (flag 1) with its upper-cased name and the text
// after the first ':', or a plain argument (flag 0) kept whole as its name.
struct CProgramArgEntry {
    uint8_t ucSwitch = 0;
    std::string name;
    std::string value;
};

class CProgramArgs {
public:
    // Parses the arguments when no instance exists yet; otherwise shares.
    CProgramArgs(int argc, const char* const* argv);
    // Shares the table; throws ZOVException when nothing was parsed yet.
    CProgramArgs();
    virtual ~CProgramArgs();
    CProgramArgs(const CProgramArgs&) = delete;
    CProgramArgs& operator=(const CProgramArgs&) = delete;

    // The 1-based position of the last switch of that name (case ignored),
    // its value copied out when asked for; -1 when there is none.
    int32_t GetArgument(const std::string& name, std::string* value = nullptr) const;

    static bool IsHelpRequested();
    // One argument's entry as the parse makes it; true (and no entry worth
    // keeping) for the help switch ("-?", "/help", "-h", any case).
    static bool ReadArgument(const std::string& text, CProgramArgEntry& entry);
    static const std::string& GetProgramPath();
    static uint32_t GetEntryCount();
    // The entry at a zero-based table index, or null past the end.
    static const CProgramArgEntry* GetEntry(uint32_t index);
    static uint32_t GetInstanceCount();

    // Deletes every entry and empties the table.
    static void ClearTable();
    // Releases the table's storage itself (at exit).
    static void DestroyTable();

private:
    static void Parse(int argc, const char* const* argv);
};
