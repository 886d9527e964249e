#include "hud/ScreenConsole.h"

#include <cstdarg>
#include <cstdio>

#include "core/ClassManager.h"
#include "core/TaskManager.h"
#include "god/AbsGameObjectDB.h"
#include "hud/PageManager.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "input/InputEventRedirector.h"
#include "input/InputManager.h"
#include "script/ScriptEngine.h"

namespace {
constexpr const char* kConsoleName = "Console";
constexpr const char* kPageName = "console.page";
constexpr const char* kOutputListName = "_console\\outtext";
constexpr const char* kInputFieldName = "_console\\intext";
constexpr int32_t kConsolePanel = 2;
// The keyboard's persistent mask (never evicted), on controller 0.
constexpr uint32_t kRedirectorMask = 256;

// The text formatted into the console's buffer: at most kMaxText
// characters, the rest cut.
std::string Format(const char* format, va_list args)
{
    char buffer[CScreenConsole::kMaxText + 1];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0) return {};
    return buffer;
}
}  // namespace

CScreenConsole::CScreenConsole()
{
    SetName(kConsoleName);
    if (CClassManager* manager = GetClassManager()) manager->RegisterObject(kConsoleName, this);
}

CScreenConsole::~CScreenConsole()
{
    if (CClassManager* manager = GetClassManager())
        if (manager->FindObject(kConsoleName) == this) manager->UnregisterObject(kConsoleName);
    mpRedirector.reset();
}

const char* CScreenConsole::GetPrefix(uint8_t level)
{
    switch (level) {
    case kLogDebug:
        return "DBG: ";
    case kLogHelp:
        return "HELP: ";
    case kLogInfo:
        return "INFO: ";
    case kLogWarning:
        return "WARN: ";
    case kLogError:
        return "ERR: ";
    default:
        return "";
    }
}

void CScreenConsole::WriteToStream(const std::string& text, uint8_t level)
{
    std::FILE* stream = level == kLogWarning || level == kLogError ? GetLogWarningStream() : stdout;
    std::fputs(GetPrefix(level), stream);
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void CScreenConsole::AddToOutputList(const std::string& text)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || mOutputList == 0) return;
    // Found again by Net ID every time: the list may have been destroyed.
    if (auto* list = dynamic_cast<CTextList*>(database->FindObjectMadeHere(mOutputList))) list->AddTextBottom(text);
}

void CScreenConsole::OutputLine(const std::string& line, uint8_t level)
{
    if (mbClosed) return;
    WriteToStream(line, level);
    if (mbShown) AddToOutputList(line);
}

int32_t CScreenConsole::OutputLineDirect(const std::string& line, uint8_t level)
{
    if (mbClosed) return 0;
    WriteToStream(line, level);
    return 0;
}

void CScreenConsole::Printf(uint8_t level, const char* format, ...)
{
    if (mbClosed) return;
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    WriteToStream(text, level);
    if (mbShown) AddToOutputList(text);
}

void CScreenConsole::PrintInfo(const char* format, ...)
{
    if (mbClosed) return;
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    WriteToStream(text, kLogInfo);
    AddToOutputList(text);
}

void CScreenConsole::CreatePage()
{
    if (!mpRedirector) {
        mpRedirector = std::make_unique<CInputEventRedirector>(kRedirectorMask, 0);
        mpRedirector->SetConsoleSink(this);
    }
    mpPageManager = FindNamedObject<CPageManager>("PageMgr");
    if (mpPageManager) {
        int32_t pageID = 0;
        if (mpPageManager->LoadPage(kPageName, pageID, nullptr, kConsolePanel) == 0) mPageID = pageID;
    }
    mOutputList = 0;
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        if (auto* list = dynamic_cast<CTextList*>(database->FindObjectByName(kOutputListName)))
            mOutputList = list->GetNetID();
    ShowInputLine();
    mbPageCreated = 1;
}

void CScreenConsole::ShowInputLine()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    if (auto* field = dynamic_cast<CTextField*>(database->FindObjectByName(kInputFieldName))) field->SetText(mInputLine);
}

void CScreenConsole::HookInput()
{
    if (mbShown) return;
    if (auto* inputManager = FindNamedObject<CInputManager>("InputMgr")) inputManager->DisableDevices();
    if (mpPageManager && mPageID != 0) mpPageManager->ShowPage(mPageID, 0, kConsolePanel);
    ShowInputLine();
    mbShown = 1;
}

void CScreenConsole::HidePage()
{
    mbShown = 0;
    if (mpPageManager && mPageID != 0) mpPageManager->HidePage(mPageID, kConsolePanel);
}

void CScreenConsole::Clear()
{
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        if (mOutputList != 0)
            if (auto* list = dynamic_cast<CTextList*>(database->FindObjectMadeHere(mOutputList))) list->ClearAllLines();
        if (auto* field = dynamic_cast<CTextField*>(database->FindObjectByName(kInputFieldName))) field->SetText("");
    }
    mInputLine.clear();
}

int32_t CScreenConsole::Init(CTaskManager* taskManager)
{
    mpTaskManager = taskManager;
    SuspendSelf();
    return 0;
}

int32_t CScreenConsole::Execute(float, float) { return ExecuteLine(); }

void CScreenConsole::SuspendSelf()
{
    if (mpTaskManager) mpTaskManager->SuspendTask(GetName());
}

void CScreenConsole::ResumeSelf()
{
    if (mpTaskManager) mpTaskManager->ResumeTask(GetName());
}

bool CScreenConsole::HandleEvent(CKeyboardEvent& event, CEventSource<CEventSink<CKeyboardEvent>, CKeyboardEvent>*)
{
    if (!mbShown) return true;
    if (!(event.mFlags & CKeyboardEvent::kKeyPressed)) return false;
    switch (event.mKeyCode) {
    case kKeyBackspace:
        if (!mInputLine.empty()) {
            mInputLine.pop_back();
            ShowInputLine();
        }
        break;
    case kKeyEscape:
        if (auto* script = FindNamedObject<CScriptEngine>("ScriptEngine")) {
            std::string errorText;
            int32_t errorArgument = 0;
            script->ExecuteLine("InputToGame", errorText, errorArgument, nullptr);
        }
        break;
    case kKeyEnter:
    case kKeyPadEnter:
        ResumeSelf();
        break;
    default:
        if (const char c = event.GetCharacter()) {
            mInputLine.push_back(c);
            ShowInputLine();
        }
        break;
    }
    return false;
}

int32_t CScreenConsole::ExecuteLine()
{
    SuspendSelf();
    if (mInputLine.empty()) return 0;
    auto* script = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!script) return 0;
    const std::string line = mInputLine;
    mInputLine.clear();
    ShowInputLine();
    std::string errorText;
    int32_t errorArgument = 0;
    const int32_t result = script->ExecuteLine(line, errorText, errorArgument, nullptr);
    switch (result) {
    case 0:
        break;
    case 703:
        if (errorArgument != 0)
            Log(kLogError, "Command syntax error at argument #%ld", static_cast<long>(errorArgument));
        else
            Log(kLogError, "Command syntax error.");
        break;
    case 702:
        Log(kLogError, "Wrong number of arguments specified.");
        break;
    case 704:
        Log(kLogError, "Unimplemented command.");
        break;
    case 701:
        Log(kLogError, "Unrecognized command.");
        break;
    default:
        Log(kLogError, "Command error (Err Code = %d)", static_cast<int>(result));
        if (!errorText.empty()) Log(kLogError, "%s", errorText.c_str());
        break;
    }
    return 0;
}
