#pragma once
// The list of global script variables that belong in a save game. Scripts
// tag names once; saving writes the current value of every tagged variable
// that exists into the save's body, and loading sets them again as global
// variables of the script engine ("ScriptEngine"). The mission-manager task
// derives from this list, so the game has exactly one.
//
// The block: a count byte, then per record the name (as tagged) with a zero
// byte and the value as the storage's tagged-value encoding. A block never
// holds more than 255 records.
#include <cstdint>
#include <list>
#include <string>

class CStorage;

class CSaveGameVars {
public:
    static constexpr uint32_t kMaxRecords = 255;

    // Adds the trimmed, lower-cased name at the end unless it is tagged or
    // blank.
    void TagVariable(const std::string& name);
    void UntagVariable(const std::string& name);
    const std::list<std::string>& GetTaggedNames() const { return mTagged; }

    // Writes the block (the first 255 tagged variables that exist, with one
    // warning for any left out). 0.
    int32_t WriteVariables(CStorage& storage);
    // Sets a global variable for each whole record of the block; reading
    // stops at a record that ends early or has an empty name, and skips one
    // whose name is blank (with a warning). 0.
    int32_t ReadVariables(CStorage& storage);

private:
    std::list<std::string> mTagged;
};
