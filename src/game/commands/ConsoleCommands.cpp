// The console's own commands of the first table: help, listings, silencing
// and clearing the console, printing at chosen levels, composing texts into
// variables and repeated calls.
#include <cstring>
#include <list>
#include <map>
#include <string>

#include "core/CommandLine.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "hud/PS2Console.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"

// Only asks: the loop ends after the current frame, and shut-down follows it.
int32_t CVoskarGame::Quit(CValueList&, std::string&, int32_t&)
{
    mTaskMgr.Stop();
    return 0;
}

int32_t CVoskarGame::Help(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) {
        Log(kLogHelp, "To get help on a command, enter \"help <Command Name>\"");
        Log(kLogHelp, "You can use the ShowCommands command to get a list of known commands");
        return 0;
    }
    std::string name = args.GetAt(0).ToString();
    TrimLeft(name);
    TrimRight(name);
    std::string help;
    if (mpScript->FindCommand(name, help) == kCommandUnrecognized) {
        Log(kLogHelp, "No help available for unrecognized command \"%s\"",
            host::CShownText(args.GetAt(0).ToString()).c_str());
        return 0;
    }
    CValueList lines;
    lines.Split(help, '\n', 1, 0);
    for (uint32_t i = 0; i < lines.GetCount(); ++i) LogString(lines.GetAt(i).ToString(), kLogHelp);
    return 0;
}

// Only the console's own output goes quiet; the log's other outputs go on.
int32_t CVoskarGame::Silent(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (args.GetAt(0).AsBool())
        mpConsole->Close();
    else
        mpConsole->Open();
    return 0;
}

int32_t CVoskarGame::Print(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    if (args.GetCount() == 0) {
        LogString("", kLogInfo);
        return 0;
    }
    const CValue& value = args.GetAt(0);
    if (const char* text = value.AsCString()) {
        // The script's text is shown escaped and cut, as all outside text
        // is: it can start no line of its own.
        const host::CShownText shown(text);
        if (shown.View() != text) {
            LogString(std::string(shown.View()), kLogInfo);
            return 0;
        }
        // The value's own text when it is the whole line (a map's lines
        // print as play begins): no copy of it is made.
        const std::string& own = value.AsString();
        if (own.c_str() == text && own.size() == std::strlen(text))
            LogString(own, kLogInfo);
        else
            LogString(text, kLogInfo);
    }
    return 0;
}

int32_t CVoskarGame::ClearConsole(CValueList&, std::string&, int32_t&)
{
    mpConsole->Clear();
    return 0;
}

// The platform's reader keeps no history; the call is there for readers that do.
int32_t CVoskarGame::ClearHistory(CValueList&, std::string&, int32_t&)
{
    if (mpCommandLine) mpCommandLine->ClearHistory();
    return 0;
}

int32_t CVoskarGame::ShowCommands(CValueList&, std::string&, int32_t&)
{
    std::list<std::string> lines;
    mpScript->ListCommands(lines);
    Log(kLogHelp, "Known commands:");
    for (const std::string& line : lines) Log(kLogHelp, "     %s", line.c_str());
    return 0;
}

int32_t CVoskarGame::ShowVars(CValueList&, std::string&, int32_t&)
{
    // The map orders the names by their bytes.
    std::map<std::string, CValue> variables;
    mpScript->GetGlobalVars(variables);
    Log(kLogInfo, "Defined global vars:");
    for (const auto& [name, value] : variables)
        Log(kLogInfo, "     %s = %s", name.c_str(), value.ToString().c_str());
    return 0;
}

int32_t CVoskarGame::UserButton(CValueList& args, std::string&, int32_t&)
{
    const uint32_t buttons = mpCommandLine ? mpCommandLine->GetUserButtonCount() : 0;
    if (buttons == 0) {
        Log(kLogError, "User buttons are not supported on this platform.");
        return 0;
    }
    if (args.GetCount() >= 4 || args.GetCount() == 2) return kCommandWrongArgumentCount;
    const uint32_t number = args.GetAt(0).AsULong();
    if (number == 0 || number > buttons) {
        Log(kLogError, "Invalid button number %d (must be in the range 1-%d)", static_cast<int>(number),
            static_cast<int>(buttons));
        return 0;
    }
    if (args.GetCount() == 1) {
        mpCommandLine->SetUserButton(number - 1, "", "");
        Log(kLogInfo, "User button number %d successfully unassigned", static_cast<int>(number));
    } else {
        mpCommandLine->SetUserButton(number - 1, args.GetAt(1).ToString(), args.GetAt(2).ToString());
        Log(kLogInfo, "User button number %d successfully set", static_cast<int>(number));
    }
    return 0;
}

int32_t CVoskarGame::GetCommandsHelp(CValueList&, std::string&, int32_t&)
{
    Log(kLogInfo, "Command not supported on PS2.");
    return 0;
}

int32_t CVoskarGame::UserPrint(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() >= 3) return kCommandWrongArgumentCount;
    const uint32_t number = args.GetAt(0).AsULong();
    // 1 to 5 are the user levels 7 to 11, printed without a prefix.
    const uint8_t level = number >= 1 && number <= 5 ? static_cast<uint8_t>(number + 6) : uint8_t{kLogInfo};
    if (args.GetCount() < 2) {
        LogString("", kLogInfo);
        return 0;
    }
    // Printed without a prefix, the script's text begins the line: shown
    // escaped, it can begin no other.
    if (const char* text = args.GetAt(1).AsCString()) Log(level, "%s", host::CShownText(text).c_str());
    return 0;
}

int32_t CVoskarGame::SetUserPrintColor(CValueList& args, std::string&, int32_t&)
{
    return args.GetCount() == 4 ? 0 : kCommandWrongArgumentCount;
}

int32_t CVoskarGame::FilterOutput(CValueList& args, std::string&, int32_t&)
{
    return args.GetCount() == 1 || args.GetCount() == 2 ? 0 : kCommandWrongArgumentCount;
}

int32_t CVoskarGame::ComposeString(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 3) return kCommandWrongArgumentCount;
    std::string text;
    for (uint32_t i = 1; i < args.GetCount(); ++i) text += args.GetAt(i).ToString();
    if (mpScript->SetGlobalVar(args.GetAt(0).ToString(), CValue(text)) != 0) Log(kLogError, "Unspecified error!");
    return 0;
}

int32_t CVoskarGame::DoProcMultiple(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 3) return 0;
    const uint32_t count = args.GetAt(1).AsULong();
    const std::string name = args.GetAt(0).ToString();
    CValueList runArgs;
    runArgs.Add(CValue(uint32_t{1}));
    for (uint32_t i = 2; i < args.GetCount(); ++i) runArgs.Add(args.GetAt(i));
    for (uint32_t run = 1; run <= count; ++run) {
        runArgs.SetAt(0, CValue(run));
        // The runs' error reports stay with this command, not its caller.
        std::string errorText;
        int32_t errorArgument = 0;
        const int32_t result = mpScript->ExecuteCommandLine(name, runArgs, errorText, errorArgument, nullptr);
        if (result != 0) return result;
    }
    return 0;
}
