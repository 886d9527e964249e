#pragma once
// A console-command script ("con") loaded as a resource: the whole text in
// memory, run any number of times through the script engine or read as a
// list of lines. The resource remembers where its own last run stopped.
// Console scripts are never purged from the resource cache on their own.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/MemoryStore.h"
#include "storage/Resource.h"

class CConsoleScript : public CResource {
public:
    static constexpr uint16_t kResTypeID = 1542;

    CConsoleScript() = default;
    ~CConsoleScript() override = default;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Frees the text; the size goes back to that of the object.
    void Unload() override;
    bool IsPurgeable() const override { return false; }

    // Runs the text from its start with the engine registered as
    // "ScriptEngine": the run's result (0 or 707); 1 without an engine or
    // without text.
    int32_t Run();
    // Every line of the text up to each LF, trimmed; with skipComments set,
    // empty lines and "//" lines are left out. 1 (lines untouched) without
    // text, else 0.
    int32_t ReadLines(std::vector<std::string>& lines, bool skipComments);

    CMemoryStore& GetScriptStore() { return m_script; }
    // Where the last run stopped: empty and 0 after a clean run.
    const std::string& GetLastErrorLine() const { return m_lastErrorLine; }
    uint32_t GetLastErrorLineNumber() const { return m_ulLastErrorLineNumber; }

private:
    bool HasText() const { return m_script.IsOpen() && m_script.GetSize() != 0; }

    CMemoryStore m_script;
    std::string m_lastErrorLine;
    uint32_t m_ulLastErrorLineNumber = 0;
};
