// The overseer's screens outside the menus: the main interface at the end
// of the start-up, the user interface's return, the demo disc's watch,
// playback, end splash and exit.
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/ValueList.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "input/InputEventRedirector.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/StreamManager.h"

namespace {
// The attract mode's demo steps, one picked at random.
constexpr const char* kDemoSteps = "demo1, demo2";
}  // namespace

int32_t COverseer::RaiseMainUserInterface()
{
    if (mpConsole) mpConsole->Clear();
    RunCommand("itc");
    RunCommand("ver");
    Log(kLogInfo, "Initialization complete.");
    return 0;
}

int32_t COverseer::RaiseUserInterface(bool reload)
{
    if (!mpUserInterface) return 1;
    if (reload) {
        UnloadMission(kRollbackBaseline, kBinsUninstall, true, true);
        if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->DownloadCatalogSounds();
    } else {
        RunCommand("mi");
    }
    if (CStreamManager* streams = GetStreamManager()) streams->StopStream(0);
    RunCommand("ropt bgcolor,0,0,0");
    CoverScreen();
    RenderFrameNow();
    HideCurtain();
    return 0;
}

int32_t COverseer::ReturnToUserInterface()
{
    mbReturnToMissionScreen = false;
    mbRestartDeferred = false;
    mStepPhase = 0;
    for (uint8_t& state : mEndSequenceStates) state = 0;
    mpDeadPlayer = nullptr;
    HideCurtain();
    UnloadMission(kRollbackBaseline, kBinsDisable, true, true);
    if (mpUserInterface && mUIReturnArgs.GetCount() > 0) return RaiseUserInterface(true);
    Log(kLogWarning, "No user-interface object exists.");
    return 0;
}

void COverseer::StartDemoTimer()
{
    mbInactivityWatchRunning = true;
    mInactivityTimer.Reset();
    mInactivityTimer.Start();
    if (mpRedirectors[0]) mpRedirectors[0]->SetUISink(static_cast<CEventSink<CButtonEvent>*>(this));
    mbInactivityWatch = true;
}

void COverseer::StopDemoTimer()
{
    mbInactivityWatchRunning = false;
    mbInactivityWatch = false;
}

int32_t COverseer::StartDemoPlayback()
{
    if (!mbARCRunning) return 1;
    if (mpStartPage) {
        DestroyObject("_start");
        mpStartPage = nullptr;
    }
    PopAllControllerMaps();
    mbDemoMissionRunning = true;
    CValueList steps;
    steps.Split(std::string(kDemoSteps), ',', 0, 0);
    std::vector<std::string> names;
    steps.GetStringArray(names);
    RunCommand("MoveToStep " + names[static_cast<size_t>(NextRandom()) % names.size()]);
    mState = 9;
    return 0;
}

void COverseer::EndDemoPlayback()
{
    UnloadMission(kRollbackBaseline, kBinsUninstall, true, true);
    if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->DownloadCatalogSounds();
    RunCommand("ropt bgcolor,0,0,0");
    mbDemoMissionRunning = false;
    if (!mbAttractMode)
        mState = 4;
    else
        QuitGame(mbInactivityWatch ? 0 : 1);
}

void COverseer::ShowEndSplash()
{
    if (mbDemoEndShown) return;
    mbDemoEndShown = true;
    if (mpStartPage) {
        DestroyObject("_start");
        mpStartPage = nullptr;
    }
    UnloadMission(kRollbackBaseline, kBinsUninstall, true, true);
    RunCommand("ropt bgcolor,0,0,0");
    HideCurtain();
    RunCommand("loadpage OSDemoEndSplash.page, endsplash, true, 3");
    RenderFrameNow();
    mStepPhase = 19;
    mDemoEndTimer.Reset();
    mDemoEndTimer.Start();
}

void COverseer::QuitGame(int32_t exitCode)
{
    if (mbQuitting) return;
    mbQuitting = true;
    PopAllControllerMaps();
    mbInactivityWatchRunning = false;
    StoreExitCode(exitCode);
    // The end splash follows once the curtain has covered the screen; with
    // no curtain to wait for it follows at once.
    if (mpCurtain)
        CloseCurtain();
    else
        ShowEndSplash();
}
