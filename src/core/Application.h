#pragma once
// CApplication is the base of the program's one application object. Its
// life is four operations that RunApplication calls in order: pre-initialise,
// initialise, run and shut down (Terminate); a failed pre-initialise or
// initialise ends the program without a shut-down. Listeners hear when the
// application has initialised and when it terminates. The application owns
// the program-arguments object it hands out.
#include <cstdint>
#include <memory>
#include <string>

#include "core/EventSource.h"

class CProgramArgs;

struct CApplicationLifecycleEvent {
    enum : uint8_t { kInitialized = 1, kTerminating = 2 };
    uint8_t ucKind = 0;
};

using CApplicationLifecycleSink = CEventSink<CApplicationLifecycleEvent>;
using CApplicationLifecycleSource = CEventSource<CApplicationLifecycleSink, CApplicationLifecycleEvent>;

class CApplication : public CApplicationLifecycleSource {
public:
    // Becomes the singleton; a second application is a fatal assertion.
    CApplication();
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // The life of the program, in RunApplication's order.
    virtual int32_t PreInitialize(uint32_t second);
    // Sends kInitialized; a game's own Initialize calls it at its end.
    virtual int32_t Initialize(uint32_t first, uint32_t second);
    virtual int32_t Run() = 0;
    // The shut-down: sends kTerminating; a game's own calls it first.
    virtual void Terminate();

    // Queries a game may answer; the base answers 0 and empty texts.
    virtual uint32_t GetVersionMajor();
    virtual uint32_t GetVersionMinor();
    virtual uint32_t GetBuildNumber();
    virtual std::string GetBuildDateTime();
    virtual std::string GetVersionText();
    virtual std::string GetApplicationName();

    // Made on first use from the arguments main parsed; owned here.
    CProgramArgs* GetProgramArgs();
    // The configuration's "GameDir" (root key, both trees), or the
    // platform's default when it has none. Always 0.
    int32_t GetGameDirectory(std::string& directory);

private:
    std::unique_ptr<CProgramArgs> mpProgramArgs;
};

// The singleton, or null outside an application's life.
CApplication* GetApplication();

// Runs the singleton's life; 1 when there is no application.
int32_t RunApplication(uint32_t first, uint32_t second);

// The platform's default game directory: empty on this platform.
void GetDefaultGameDirectory(std::string& directory);
