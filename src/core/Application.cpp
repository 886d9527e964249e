#include "core/Application.h"

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ProgramArgs.h"

#include <cstddef>

namespace {
CApplication* mpApp = nullptr;
}  // namespace

CApplication::CApplication()
{
    // The report keeps the same line whatever edits this file sees, so logs
    // of different builds compare.
    if (!(NULL == mpApp)) ReportAssertion("NULL == mpApp", "Application", 100);
    mpApp = this;
}

CApplication::~CApplication()
{
    if (mpApp == this) mpApp = nullptr;
    mpProgramArgs.reset();
}

int32_t CApplication::PreInitialize(uint32_t) { return 0; }

int32_t CApplication::Initialize(uint32_t, uint32_t)
{
    CApplicationLifecycleEvent event;
    event.ucKind = CApplicationLifecycleEvent::kInitialized;
    SendEvent(event);
    return 0;
}

void CApplication::Terminate()
{
    CApplicationLifecycleEvent event;
    event.ucKind = CApplicationLifecycleEvent::kTerminating;
    SendEvent(event);
}

uint32_t CApplication::GetVersionMajor() { return 0; }
uint32_t CApplication::GetVersionMinor() { return 0; }
uint32_t CApplication::GetBuildNumber() { return 0; }
std::string CApplication::GetBuildDateTime() { return std::string(); }
std::string CApplication::GetVersionText() { return std::string(); }
std::string CApplication::GetApplicationName() { return std::string(); }

CProgramArgs* CApplication::GetProgramArgs()
{
    if (!mpProgramArgs) mpProgramArgs = std::make_unique<CProgramArgs>();
    return mpProgramArgs.get();
}

int32_t CApplication::GetGameDirectory(std::string& directory)
{
    directory.clear();
    if (CConfiguration* config = FindNamedObject<CConfiguration>("Config")) {
        CValue value;
        if (config->GetValue(std::string(), "GameDir", value, kConfigBoth) == 0) directory = value.ToString();
    }
    if (directory.empty()) GetDefaultGameDirectory(directory);
    return 0;
}

CApplication* GetApplication() { return mpApp; }

int32_t RunApplication(uint32_t first, uint32_t second)
{
    CApplication* app = mpApp;
    if (!app) return 1;
    int32_t result = app->PreInitialize(second);
    if (result != 0) return result;
    result = app->Initialize(first, second);
    if (result != 0) return result;
    result = app->Run();
    app->Terminate();
    return result;
}

void GetDefaultGameDirectory(std::string& directory) { directory.clear(); }
