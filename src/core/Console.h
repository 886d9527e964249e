#pragma once
// CConsole is the base of the program's console: the one place every log
// line ends up. The newest console is the singleton and is connected to the
// log for as long as it lives; it is also an event source of CConsoleEvent
// (opened and closed), whose listeners pause the game while it is open.
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "core/Log.h"

class CCommandLine;

struct CConsoleEvent {
    enum : uint8_t { kClosed = 0, kOpened = 1 };
    uint8_t ucKind = kClosed;
};

using CConsoleEventSink = CEventSink<CConsoleEvent>;

class CConsole : public CEventSource<CConsoleEventSink, CConsoleEvent> {
public:
    // Becomes the singleton (replacing an earlier console) and the log's console.
    CConsole();
    // Leaves the singleton and the log when it still holds them.
    ~CConsole() override;
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // Starts the console before the application uses it: 0, or the code
    // that ends the application's initialisation. A console without a
    // start answers 0.
    virtual int32_t Initialize() { return 0; }
    // The application's title line (a console without a window ignores it).
    virtual void SetTitle(const std::string&) {}
    // The console's window, null when it has none.
    virtual void* GetWindow() { return nullptr; }
    // Whether the console offers a command line of its own, which the
    // application then uses (and leaves to the console) instead of making one.
    virtual bool HasCommandLine() const { return false; }
    virtual CCommandLine* GetCommandLine() { return nullptr; }

    virtual void Close() = 0;
    virtual void Open() = 0;
    virtual bool IsClosed() const = 0;
    virtual void OutputLine(const std::string& line, uint8_t level) = 0;
    // Whether OutputLine writes its lines to the program's streams.
    virtual bool WritesLinesToStreams() const { return false; }
    // The screen's direct line (assertion reports); 2 when a console has none.
    virtual int32_t OutputLineDirect(const std::string& line, uint8_t level);
    virtual void Printf(uint8_t level, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void PrintInfo(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void ReleaseInput() {}
    virtual void CreatePage() {}
    virtual void Clear() {}
    virtual void HookInput() {}
    virtual void HidePage() {}

private:
    // What the log calls; it hands the lines on to this console.
    class CLogAdapter : public CLogConsoleOutput {
    public:
        explicit CLogAdapter(CConsole& console) : m_console(console) {}
        void OutputLine(const std::string& line, uint8_t level) override { m_console.OutputLine(line, level); }
        void OutputLineDirect(const std::string& line, uint8_t level) override
        {
            m_console.OutputLineDirect(line, level);
        }
        bool WritesLinesToStreams() const override { return m_console.WritesLinesToStreams(); }

    private:
        CConsole& m_console;
    };

    CLogAdapter m_logAdapter{*this};
};

// The console singleton; null before the first and after the last console.
CConsole* GetConsole();
