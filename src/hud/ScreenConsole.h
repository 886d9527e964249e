#pragma once
// The program's console: every log line, with a short level prefix, goes to
// the program's streams and, while the console page is shown, to the page's
// output list ("_console\outtext"). While shown it takes the keyboard:
// typed characters build an input line shown in "_console\intext", and
// Enter hands the line to the script engine on the next frame (the
// console's task runs only then), reporting the engine's error in words.
// Without its page (before CreatePage) the lines go to the streams only.
// It belongs to the HUD: a page of text widgets fed by the input manager
// and the script engine; core's CConsole stays the log's target.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Console.h"
#include "core/Task.h"
#include "input/InputEvent.h"

class CInputEventRedirector;
class CPageManager;
class CTaskManager;

class CScreenConsole : public CConsole, public CTask, public CEventSink<CKeyboardEvent> {
public:
    static constexpr uint32_t kClassID = 22009;
    // Key codes the console reacts to.
    enum : uint8_t { kKeyEscape = 1, kKeyBackspace = 14, kKeyEnter = 28, kKeyPadEnter = 156 };
    // The longest formatted text; longer text is cut.
    static constexpr size_t kMaxText = 1023;

    // The console singleton, registered as "Console".
    CScreenConsole();
    ~CScreenConsole() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // --- Output (nothing while closed) ---
    void Close() override { mbClosed = 1; }
    void Open() override { mbClosed = 0; }
    bool IsClosed() const override { return mbClosed != 0; }
    bool WritesLinesToStreams() const override { return mbClosed == 0; }
    // The prefixed line to the stream, and to the output list while shown.
    void OutputLine(const std::string& line, uint8_t level) override;
    // The prefixed line to the stream only. 0.
    int32_t OutputLineDirect(const std::string& line, uint8_t level) override;
    void Printf(uint8_t level, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    // At level 4; reaches the output list shown or not.
    void PrintInfo(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // The console's prefix of a level ("" outside 2 to 6).
    static const char* GetPrefix(uint8_t level);

    // --- The page ---
    // Makes the keyboard redirector, loads "console.page" through
    // "PageMgr", finds the output list and shows the input line.
    void CreatePage() override;
    // Takes the input from the game and shows the page on panel 2.
    void HookInput() override;
    // Hides the page from panel 2.
    void HidePage() override;
    // Forgets that it is shown without touching the page.
    void ReleaseInput() override { mbShown = 0; }
    // Empties the output list, the input field and the input line.
    void Clear() override;

    // --- Task: suspended except for the frame after Enter ---
    int32_t Init(CTaskManager* taskManager) override;
    int32_t Execute(float realMs, float gameMs) override;
    // Runs the typed line through "ScriptEngine" and reports its error. 0.
    int32_t ExecuteLine();

    // Keys while shown: false (used up) for every event; true (passed on)
    // while hidden.
    bool HandleEvent(CKeyboardEvent& event, CEventSource<CEventSink<CKeyboardEvent>, CKeyboardEvent>* source) override;

    // --- Inspection ---
    bool IsShown() const { return mbShown != 0; }
    bool IsPageCreated() const { return mbPageCreated != 0; }
    const std::string& GetInputLine() const { return mInputLine; }
    int32_t GetPageID() const { return mPageID; }
    CInputEventRedirector* GetRedirector() const { return mpRedirector.get(); }

protected:
    // The stream of a level: warnings and errors where the log echoes
    // them, the rest to the standard output.
    static void WriteToStream(const std::string& text, uint8_t level);

private:
    void AddToOutputList(const std::string& text);
    void ShowInputLine();
    void SuspendSelf();
    void ResumeSelf();

    uint8_t mbClosed = 0;
    uint8_t mbPageCreated = 0;
    uint8_t mbShown = 0;
    std::unique_ptr<CInputEventRedirector> mpRedirector;
    std::string mInputLine;
    CTaskManager* mpTaskManager = nullptr;
    int32_t mPageID = 0;
    CPageManager* mpPageManager = nullptr;
    uint32_t mOutputList = 0;  // Net ID of the output list, 0 for none
};
