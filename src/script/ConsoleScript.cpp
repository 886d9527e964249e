#include "script/ConsoleScript.h"

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "script/ScriptEngine.h"

void CConsoleScript::Unload()
{
    SetSize(0);
    m_script.Close();
    SetSize(static_cast<uint32_t>(sizeof(CConsoleScript)));
}

int32_t CConsoleScript::Run()
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine || !HasText()) return 1;
    m_script.SeekToStart();
    return engine->RunScriptText(m_script, m_lastErrorLine, m_ulLastErrorLineNumber, GetNameText().c_str());
}

int32_t CConsoleScript::ReadLines(std::vector<std::string>& lines, bool skipComments)
{
    if (!HasText()) return 1;
    lines.clear();
    m_script.SeekToStart();
    std::string line;
    while (!m_script.IsEndOfData()) {
        m_script.ReadUntil(line, '\n', true);
        TrimLeft(line);
        TrimRight(line);
        if (skipComments && (line.empty() || line.compare(0, 2, "//") == 0)) continue;
        lines.push_back(line);
    }
    return 0;
}
