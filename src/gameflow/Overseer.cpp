// The overseer as a task: its set-up by the start-up, the start states
// (splash, intro, start page), the per-frame driver and its event handlers.
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/Console.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/Task.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/RenderEvents.h"
#include "gameflow/GameARC.h"
#include "gameflow/Overseer.h"

#include "core/Utilities.h"

#include "core/Configuration.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "hud/CreditsPage.h"
#include "input/ControllerMapper.h"
#include "media/catalog/CatalogManager.h"
#include "motion/ViewManager.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "storage/ResourceManager.h"
#include "weapons/Letterbox.h"

namespace {

// The button that ends a demo at once.
constexpr uint32_t kDemoQuitButton = 8;
// The step phases of the demo's end splash.
constexpr uint8_t kPhaseEndSplash = 19;
constexpr uint8_t kPhaseQuitting = 20;
// Frames between two looks at select and start.
constexpr uint32_t kButtonCheckInterval = 10;
constexpr float kIntroTriggerDelayMs = 1000.0f;
constexpr float kMenuMapDelayMs = 750.0f;
constexpr float kTriggerAfterNoInputMs = 1000.0f;
constexpr float kDemoEndQuitMs = 10000.0f;
constexpr const char* kIntroMovie = "ZOVIntro.pss";

const char* const kConfiguredMaps[] = {"noinput.ctrl", "trigger.ctrl", "menu.ctrl",   "confirm.ctrl",
                                       "unlock.ctrl",  "credits.ctrl", "default.ctrl"};

// The launch vector the demo-disc parser keeps: it must outlive every
// overseer, since the launcher's return writes into it.
std::vector<std::string>& LaunchTexts()
{
    static std::vector<std::string> texts;
    return texts;
}
std::vector<char*>& LaunchVector()
{
    static std::vector<char*> vector;
    return vector;
}

}  // namespace

CGameObject* COverseer::FindObject(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? database->FindObjectByName(name) : nullptr;
}

void COverseer::DestroyObject(const std::string& name)
{
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD(); database && database->FindObjectByName(name))
        database->DestroyObjectByName(name);
}

void COverseer::RenderFrameNow()
{
    if (CTask* engine = dynamic_cast<CTask*>(Get3DEngine())) engine->Execute(0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

void COverseer::InitPresentation(uint8_t showSplash)
{
    if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->AddCatalog("OSText.catalog");
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!mpCurtain && database) {
        if (CLetterbox* curtain = CreateObjectAs<CLetterbox>(CLetterbox::kClassID)) {
            curtain->SetName("_letterboxoverseer");
            if (database->AddObject(curtain, nullptr) == 0) {
                mpCurtain = curtain;
                mpCurtain->CLetterboxSource::AddSink(this);
                mpCurtain->SetProperty("fullscreen", CValue(true));
                mpCurtain->SetProperty("usecputime", CValue(true));
                mpCurtain->SetProperty("rate", CValue(75.0f));
                mpCurtain->SetProperty("depth", CValue(0.05f));
            } else {
                curtain->Release();
            }
        }
    }
    if (showSplash != 1) return;
    RunCommand("loadpage OSDemoSplash.page, _splash, true, 3");
    mpSplashPage = FindObject("_splash");
    mpSplashGauge = FindObject("_splash\\splash\\progress");
    if (mpSplashPage) OpenCurtain();
}

void COverseer::SetLoadingGaugeValue(float fraction)
{
    if (mpSplashGauge) mpSplashGauge->SetProperty("currentvalue", CValue(fraction));
}

bool COverseer::GetLoadingPageFlag() const { return mpSplashPage ? mbSplashShown : true; }

void COverseer::Configure(const std::string& gameDirectory, CProgramArgs* args, CConsole* console)
{
    // 1
    AttachVideoManager();
    // 2
    mbARCRunning = false;
    mGameDirectory = gameDirectory;
    if (mGameDirectory.empty() || mGameDirectory.back() != '/') mGameDirectory += '/';
    // 3
    if (CScriptEngine* engine = GetScriptEngine()) engine->SetGlobalVar("OSStep", CValue(std::string()));
    // 4
    if (CControllerMapper* mapper = GetControllerMapper())
        for (const char* map : kConfiguredMaps) mapper->LoadControllerMap(map);
    // Nothing the pads press acts before the screens take them over: the
    // players' flight maps come with a mission, never before it loads.
    PushControllerMap("noinput", 0);
    PushControllerMap("noinput", 1);
    // 5
    mSavedUnzoomedFov = CViewManager::GetUnzoomedFOV();
    mSavedZoomedFov = CViewManager::GetZoomedFOV();
    // 6
    mpConsole = console;
    if (mpConsole) mpConsole->CreatePage();
    // 7: the demo disc's start values, all 0 without a launcher. The
    // launcher's vector is the program's name and its plain arguments: the
    // switches (and the "--" that ends them) are the program's own, and
    // would shift the launcher's numbers out of their places.
    std::vector<std::string>& texts = LaunchTexts();
    std::vector<char*>& vector = LaunchVector();
    texts.clear();
    if (args) {
        texts.push_back(CProgramArgs::GetProgramPath());
        for (uint32_t i = 0; i < CProgramArgs::GetEntryCount(); ++i) {
            const CProgramArgEntry* entry = CProgramArgs::GetEntry(i);
            if (entry && !entry->ucSwitch) texts.push_back(entry->name);
        }
    }
    vector.clear();
    for (std::string& text : texts) vector.push_back(text.data());
    vector.push_back(nullptr);
    if (!texts.empty()) Log(kLogInfo, "%s", texts.front().c_str());
    const int32_t argc = static_cast<int32_t>(texts.size());
    Log(kLogInfo, "Number of arguments: %d", argc);
    Log(kLogInfo, "Calling demo start");
    uint16_t values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    ParseDemoDiscArguments(argc, vector.data(), &values[0], &values[1], &values[2], &values[3], &values[4],
                           &values[5], &values[6], &values[7]);
    Log(kLogInfo, "Done calling demo start");
    mbAttractMode = values[2] == 1;
    if (values[3] != 0) mInactivityTimeoutMs = 1000.0f * values[3];
    if (values[4] != 0) mTotalTimeoutMs = 1000.0f * values[4];
    // 8: the game flow's ARC. One that cannot be loaded is as none: the
    // load has said why, and the game flow waits for console commands.
    if (auto* config = FindNamedObject<CConfiguration>("Config")) {
        CValue value;
        if (config->GetValue("", "GameArc", value, kConfigBoth) == 0) {
            const std::string name = NormalizedKey(value.ToString());
            if (!name.empty() && LoadARCFile(name) != 0)
                Log(kLogError, "Overseer: the game flow \"%s\" could not be loaded; waiting for console commands.",
                    host::CShownText(name).c_str());
        }
    }
    // 9
    if (mpSplashPage)
        CloseCurtain();
    else
        mState = 1;
}

// ---------------------------------------------------------------------------
// Task
// ---------------------------------------------------------------------------

int32_t COverseer::Init(CTaskManager* taskManager)
{
    mpTaskManager = taskManager;
    return 0;
}

int32_t COverseer::Execute(float realMs, float gameMs)
{
    // Select and start together end the demo from the start page or play.
    if (++mButtonCheckFrames >= kButtonCheckInterval) {
        mButtonCheckFrames = 0;
        if (mbInactivityWatch && !mbAttractMode) {
            CControllerMapper* mapper = GetControllerMapper();
            if (mapper && mapper->ConfigureJoystick("btn_select", 0) && mapper->ConfigureJoystick("btn_start", 0))
                QuitGame(5);
        }
    }
    if (mState == 9) {
        TickMenus();
        TickUserInterface(realMs, gameMs);
        TickEndSequences();
        if (mbARCRunning)
            RunGameFlow();
        else
            CheckPlayTimeOuts();
    } else {
        RunStartStates();
    }
    // The end splash stands for ten seconds, then the game ends.
    if (mbDemoEndShown && mDemoEndTimer.GetElapsedMsFloat() > kDemoEndQuitMs) RunCommand("quit");
    return 0;
}

void COverseer::RunStartStates()
{
    switch (mState) {
    case 1:
        if (CVideoManager* video = GetVideoManager()) {
            // A manager that ends the movie within its play request has
            // already moved the state on to 4.
            mState = 2;
            if (video->PlayVideo(kIntroMovie, mDialogueVolume) != 0) {
                // The front end takes over from here; without one nothing
                // ever would, and the game ends as a step whose mission
                // cannot load does.
                const bool ends = !mpUserInterface;
                Log(kLogError, "Could not start intro video (\"%s\").%s", kIntroMovie,
                    ends ? " With no front end to go to, the game ends." : "");
                RaiseMainUserInterface();
                mState = 9;
                if (ends) EndGameOnFailure();
            }
        } else {
            // No video manager plays the intro: as a movie that ends at
            // once, the pre-start screen follows.
            mState = 4;
        }
        mStepTimer.Reset();
        mStepTimer.Start();
        break;
    case 2:
        if (mStepTimer.GetElapsedMsFloat() > kIntroTriggerDelayMs) {
            PopAllControllerMaps();
            PushTriggerMap();
            mStepTimer.Stop();
            mStepTimer.Reset();
        }
        break;
    case 3:
        // The stop is asked for until the movie's end is reported; with no
        // manager left there is nothing to wait for.
        if (CVideoManager* video = GetVideoManager())
            video->StopVideo();
        else
            mState = 4;
        break;
    case 4:
        Log(kLogInfo, "In pre-start screen");
        if (mbAttractMode) {
            mState = 6;
            break;
        }
        StartDemoTimer();
        Log(kLogInfo, "Loading start page");
        RunCommand("loadpage OSStart.page, _start, true, 3");
        mpStartPage = FindObject("_start");
        if (!mpStartPage) {
            mState = 6;
            break;
        }
        PopAllControllerMaps();
        PushControllerMap("start", 0);
        mbTriggerBlocked = false;
        OpenCurtain();
        mStartPageTimer.Reset();
        mStartPageTimer.Start();
        mState = 5;
        break;
    case 5:
        if (mbInactivityWatchRunning && !mbAttractMode &&
            mInactivityTimer.GetElapsedMsFloat() > mInactivityTimeoutMs)
            QuitGame(2);
        break;
    case 6:
        PopAllControllerMaps();
        CloseCurtain();
        mState = 7;
        break;
    case 8:
        if (mpStartPage) {
            DestroyObject("_start");
            mpStartPage = nullptr;
        }
        HideCurtain();
        if (mbAttractMode) {
            StartDemoPlayback();
        } else {
            StopDemoTimer();
            // The game flow begins at the ARC's last step.
            const uint32_t count = mbARCRunning && mpARC ? mpARC->GetStepCount() : 0;
            if (count > 0) {
                mStepIndex = count - 1;
                mbStepPending = true;
                Wake();
            }
        }
        mState = 9;
        break;
    default:
        // 0 waits for the splash's curtain, 7 for the curtain over the
        // start page.
        break;
    }
}

void COverseer::TickMenus()
{
    // The quit popped every map for good: no menu or trigger map comes back.
    if (mbQuitting) return;
    CheckControllerRemoved();
    if (mMenuRequest >= 1 && mMenuRequest <= 4 && mStepTimer.GetElapsedMsFloat() > kMenuMapDelayMs) {
        const char* map = mMenuRequest == 3 ? "confirm" : (mMenuRequest == 4 ? "unlock" : "menu");
        PopToBaseControllerMaps();
        PushControllerMap(map, 0);
        PushControllerMap(map, 1);
        mStepTimer.Reset();
        mStepTimer.Stop();
        mMenuRequest = 5;
    }
    if (mNoInputMode == kNoInputMapPushed && mStepTimer.GetElapsedMsFloat() > kTriggerAfterNoInputMs) {
        PushTriggerMap();
        mNoInputMode = kNoInputTriggerPushed;
    }
}

void COverseer::TickUserInterface(float, float)
{
    if (mbPauseRequested) RaisePauseMenu();
    if (mbRestartDeferred) ReturnToUserInterface();
}

int32_t COverseer::Shutdown()
{
    if (mpARC) {
        CResource* arc = mpARC;
        if (CResourceManager* resources = GetResourceManager())
            resources->ReleaseResource(arc);
        mpARC = nullptr;
    }
    if (mpCurtain) mpCurtain->CLetterboxSource::RemoveSink(this);
    DetachVideoManager();
    DetachCreditsSink();
    DeleteInputRedirectors();
    mMovieName.clear();
    mCineractiveEndEvent.clear();
    mStepIndex = 0;
    mbARCRunning = false;
    mbStepPending = false;
    mStepPhase = 0;
    for (uint8_t& state : mEndSequenceStates) state = 0;
    mpCurtain = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------
// Event handlers
// ---------------------------------------------------------------------------

bool COverseer::HandleEvent(CMouseEvent& event, CEventSink<CMouseEvent>::SourceType*)
{
    return HandleMouseEvent(event);
}
bool COverseer::HandleEvent(CJoystickEvent& event, CEventSink<CJoystickEvent>::SourceType*)
{
    return HandleJoystickEvent(event);
}
bool COverseer::HandleEvent(CButtonEvent& event, CEventSink<CButtonEvent>::SourceType*)
{
    return HandleButtonEvent(event);
}
bool COverseer::HandleEvent(CRenderFrameEvent& event, CEventSink<CRenderFrameEvent>::SourceType*)
{
    return HandleRenderFrameEvent(event);
}
bool COverseer::HandleEvent(CVideoEvent& event, CEventSink<CVideoEvent>::SourceType*)
{
    return HandleVideoEvent(event);
}
bool COverseer::HandleEvent(CLetterboxEvent& event, CEventSink<CLetterboxEvent>::SourceType*)
{
    return HandleLetterboxEvent(event);
}
bool COverseer::HandleEvent(CCreditsEvent& event, CEventSink<CCreditsEvent>::SourceType*)
{
    return HandleCreditsEvent(event);
}

// No source sends these to the overseer; they let every notice pass.
bool COverseer::HandleMouseEvent(CMouseEvent&) { return true; }
bool COverseer::HandleJoystickEvent(CJoystickEvent&) { return true; }
bool COverseer::HandleRenderFrameEvent(CRenderFrameEvent&) { return true; }

bool COverseer::HandleButtonEvent(CButtonEvent& event)
{
    if (mbInactivityWatchRunning) {
        mInactivityTimer.Reset();
        mInactivityTimer.Start();
    }
    if (event.GetButton() == kDemoQuitButton && event.IsPressed() == 1) {
        if (mStepPhase == kPhaseEndSplash) {
            mStepPhase = kPhaseQuitting;
            RunCommand("quit");
        } else if (mStepPhase != kPhaseQuitting) {
            QuitGame(5);
        }
    }
    return true;
}

bool COverseer::HandleLetterboxEvent(CLetterboxEvent& event)
{
    const bool closed = event.ucKind == CLetterboxEvent::kFullyShown;
    const bool opened = event.ucKind == CLetterboxEvent::kFullyHidden;
    if (closed && mbQuitting) {
        ShowEndSplash();
        return true;
    }
    if (mState != 9) {
        if (mpSplashPage) {
            if (opened) {
                mbSplashShown = true;
            } else if (closed) {
                DestroyObject("_splash");
                mpSplashPage = nullptr;
                mpSplashGauge = nullptr;
                HideCurtain();
                if (mState == 0) mState = 1;
            }
        }
        if (closed && mState == 7) mState = 8;
        return true;
    }
    if (closed && mbDemoMissionRunning) {
        EndDemoPlayback();
        return true;
    }
    if (closed && mbRestartRequested) {
        mbRestartRequested = false;
        if (mbReturnToMissionScreen) {
            mbRestartDeferred = true;
            return true;
        }
        if (mbARCRunning) {
            mStepPhase = 18;
        } else {
            HideCurtain();
            RunCommand("RestartMission");
        }
        Wake();
        return true;
    }
    if (!mbARCRunning) {
        if (mEndSequenceStates[kSuccessSequence] == kSequenceFinished) {
            HideCurtain();
            RunCommand("RestartMission");
            Wake();
        }
        return true;
    }
    // With the ARC running the step's phases answer the curtain.
    CPropertySet* step = GetCurrentStep();
    if (closed && mStepPhase == 10) {
        StartOutroCineractive(step);
    } else if (closed && mStepPhase == 6) {
        HideLoadingScreen();
        StartIntroCineractive(step);
    } else if (opened && mStepPhase == 3) {
        LoadStepMission(step);
    }
    return true;
}

bool COverseer::HandleCreditsEvent(CCreditsEvent& event)
{
    if (event.ucKind == CCreditsEvent::kEnded) RunCommand("EventFire OnEndCredits");
    return true;
}
