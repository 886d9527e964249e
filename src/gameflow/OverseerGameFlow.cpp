// The game flow: the Game ARC's steps run one by one (script, command,
// video and mission steps), and a mission step's phases from its intro
// movie through the loading screen, the cut-scenes and play to its outro,
// driven every frame of state 9 and by the movie and curtain notices.
#include <string>

#include "core/Log.h"
#include "core/MemoryManager.h"
#include "core/PlatformStartup.h"
#include "core/PropertySet.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "gameflow/GameARC.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"
#include "mission/MissionMgrTask.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "storage/FileProblem.h"
#include "storage/Package.h"
#include "storage/ResourceManager.h"

namespace game_flow {
namespace {

// Step phases (one byte; 0 while no mission step is under way).
enum : uint8_t {
    kPhaseNone = 0,
    kPhaseIntroMovie = 1,
    kPhaseIntroMovieEnded = 2,
    kPhaseLoadingScreenOpening = 3,
    kPhaseLoading = 4,
    kPhaseLoaded = 5,
    kPhaseLoadingScreenClosing = 6,
    kPhaseIntroCineractive = 7,
    kPhaseIntroCineractiveEnded = 8,
    kPhasePlaying = 9,
    kPhaseOutroCineractive = 11,
    kPhaseOutroCineractiveEnded = 12,
    kPhaseOutroMovieWaiting = 14,
    kPhaseOutroMovie = 15,
    kPhaseOutroMovieEnded = 16,
    kPhaseRestart = 18,
    kPhaseDemoEnd = 19,
    kPhaseQuitting = 20,
};

// Lines that play's start runs, made with the program rather than as play
// begins (each is longer than a string holds without the heap).
const std::string kLetterboxOffLine = "_letterbox.offfull";
const std::string kDirectorOffLine = "_director.deactivate";
// Step keys read as play begins and ends, in their normal form.
const std::string kIntroCineractiveKey = "intro-cineractive";
const std::string kOutroCineractiveKey = "outro-cineractive";

constexpr float kDemoEndQuitMs = 10000.0f;
constexpr float kDemoMissionMs = 120000.0f;

// A step's text value, empty when the key is absent.
std::string StepText(CPropertySet* step, const std::string& key)
{
    if (!step) return std::string();
    const CValue& value = step->GetProperty(key);
    return value.IsEmpty() ? std::string() : value.ToString();
}

// StepText for a key kept in its normal form (lower case, no blanks): the
// read copies no key.
std::string StepTextOfNormalKey(CPropertySet* step, const std::string& normalKey)
{
    if (!step) return std::string();
    const CValue& value = step->GetNormalProperty(normalKey);
    return value.IsEmpty() ? std::string() : value.ToString();
}

bool StepHas(CPropertySet* step, const std::string& key) { return !StepText(step, key).empty(); }

std::string Trimmed(std::string text)
{
    TrimLeft(text);
    TrimRight(text);
    return text;
}

// "cut-scene[, stream]".
void SplitCineractive(const std::string& value, std::string& cutscene, std::string& stream)
{
    const size_t comma = value.find(',');
    cutscene = Trimmed(value.substr(0, comma));
    stream = comma == std::string::npos ? std::string() : Trimmed(value.substr(comma + 1));
}

}  // namespace
}  // namespace game_flow

namespace gf = game_flow;

CPropertySet* COverseer::GetCurrentStep() const { return mpARC ? mpARC->GetStep(mStepIndex) : nullptr; }

// ---------------------------------------------------------------------------
// The video manager
// ---------------------------------------------------------------------------

CVideoManager* COverseer::GetVideoManager()
{
    return mpVideoManager && mVideoManager.Get() == mpVideoManager ? mpVideoManager : nullptr;
}

void COverseer::AttachVideoManager()
{
    DetachVideoManager();
    mpVideoManager = mVideoManager.Get();
    if (mpVideoManager) mpVideoManager->AddSink(this);
}

void COverseer::DetachVideoManager()
{
    if (CVideoManager* video = GetVideoManager()) video->RemoveSink(this);
    mpVideoManager = nullptr;
}

int32_t COverseer::PlayStepMovie(const std::string& name)
{
    CVideoManager* video = GetVideoManager();
    mMovieName = name;
    if (video && video->PlayVideo(mMovieName.c_str(), mDialogueVolume) == 0) return 0;
    EndNoInput();
    mMovieName.clear();
    return 1;
}

bool COverseer::HandleVideoEvent(CVideoEvent& event)
{
    if (event.mucKind != CVideoEvent::kEnded) return true;
    if (mState != 9) {
        mState = 4;
        return true;
    }
    if (!mbARCRunning) return true;
    CPropertySet* step = GetCurrentStep();
    if (!step) return true;
    const std::string type = NormalizedKey(gf::StepText(step, "Type"));
    if (type == "video") {
        EndNoInput();
        // The credits follow the last movie of the game.
        if (IsLastStep()) {
            ShowCredits();
            return true;
        }
        if (step->GetProperty("OneOff").AsBool()) {
            RaiseUserInterface(true);
            return true;
        }
        const std::string name = NormalizedKey(gf::StepText(step, "name"));
        auto* stats = FindNamedObject<CMissionStats>("MissionStats");
        if (name == "c01" && !(stats && stats->IsComplete("m01_informant"))) {
            MoveToNextStep();
            return true;
        }
        if (CScriptEngine* script = GetScriptEngine()) script->SetGlobalVar("gShouldSave", CValue(false));
        if (name == "c01") {
            if (auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask"))
                missions->SetReturnToMissionScreen(1);
        }
        RaiseUserInterface(true);
    } else if (type == "mission") {
        if (mStepPhase == gf::kPhaseOutroMovie)
            OnOutroMovieEnded();
        else if (mStepPhase == gf::kPhaseIntroMovie)
            OnIntroMovieEnded();
    }
    return true;
}

// ---------------------------------------------------------------------------
// The per-frame driver
// ---------------------------------------------------------------------------

void COverseer::CheckPlayTimeOuts()
{
    if (mbInactivityWatchRunning && mInactivityTimer.GetElapsedMsFloat() > mInactivityTimeoutMs && !mbAttractMode)
        QuitGame(2);
    if (mTotalPlayTimer.GetElapsedMsFloat() > mTotalTimeoutMs) QuitGame(mbAttractMode ? 1 : 3);
}

void COverseer::RunGameFlow()
{
    // 1: credits deferred by a few frames, on a black screen meanwhile.
    if (mCreditsCountdown != 0) {
        --mCreditsCountdown;
        if (mCreditsCountdown != 0) {
            RunCommand("ropt bgcolor,0,0,0");
            CoverScreen();
            RenderFrameNow();
            HideCurtain();
        } else {
            ShowCredits();
        }
    }
    // 2
    if (mbStepPending) {
        mbStepPending = false;
        if (CPropertySet* step = GetCurrentStep()) ExecuteStep(step);
    }
    // 3
    if (mbInactivityWatchRunning && mInactivityTimer.GetElapsedMsFloat() > mInactivityTimeoutMs && !mbAttractMode)
        QuitGame(2);
    // 4
    if (mStepPhase == gf::kPhaseDemoEnd || mStepPhase == gf::kPhaseQuitting) {
        if (mDemoEndTimer.GetElapsedMsFloat() > gf::kDemoEndQuitMs) RunCommand("quit");
        return;
    }
    // 5
    CPropertySet* step = GetCurrentStep();
    switch (mStepPhase) {
    case gf::kPhaseIntroCineractiveEnded:
        BeginMissionPlay(step);
        break;
    case gf::kPhaseIntroMovieEnded:
    case gf::kPhaseRestart:
        PrepareLoadingScreen();
        break;
    case gf::kPhaseOutroCineractiveEnded:
        PrepareOutroMovie(step);
        break;
    case gf::kPhaseOutroMovieWaiting:
        StartOutroMovie(step);
        break;
    case gf::kPhaseOutroMovie:
        // A manager that went away will never report the movie's end.
        if (!GetVideoManager()) OnOutroMovieEnded();
        break;
    case gf::kPhaseOutroMovieEnded:
        RecordMissionSuccess(step);
        break;
    default:
        break;
    }
    // 6
    if (mTotalPlayTimer.GetElapsedMsFloat() > mTotalTimeoutMs) QuitGame(mbAttractMode ? 1 : 3);
    // 7
    if (mbDemoMissionRunning && mStartPageTimer.GetElapsedMsFloat() > gf::kDemoMissionMs) {
        mStartPageTimer.Stop();
        mStartPageTimer.Reset();
        CloseCurtain();
    }
}

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------

int32_t COverseer::ExecuteStep(CPropertySet* step)
{
    const std::string type = NormalizedKey(gf::StepText(step, "Type"));
    if (gf::StepText(step, "Type").empty()) {
        Log(kLogWarning, "STEP has no TYPE property.");
        return 0;
    }
    if (type == "script") return RunScriptStep(step);
    if (type == "command") return RunCommandStep(step);
    if (type == "video") return RunVideoStep(step);
    if (type == "mission") return RunMissionStep(step);
    Log(kLogWarning, "STEP has an unrecognized TYPE property value.");
    return 0;
}

int32_t COverseer::RunScriptStep(CPropertySet* step)
{
    const std::string script = gf::StepText(step, "Script");
    if (script.empty()) {
        Log(kLogWarning, "Script STEP has no SCRIPT property.");
        return 0;
    }
    RunCommand("RunScript " + script);
    MoveToNextStep();
    return 0;
}

int32_t COverseer::RunCommandStep(CPropertySet* step)
{
    const std::string command = gf::StepText(step, "Command");
    if (command.empty()) {
        Log(kLogWarning, "Command STEP has no COMMAND property.");
        return 0;
    }
    RunCommand(command);
    MoveToNextStep();
    return 0;
}

int32_t COverseer::RunVideoStep(CPropertySet* step)
{
    const std::string video = gf::StepText(step, "Video");
    if (video.empty()) {
        Log(kLogWarning, "Video STEP has no VIDEO property.");
        return 0;
    }
    if (!GetVideoManager()) {
        MoveToNextStep();
        return 0;
    }
    UnloadMission(kRollbackBaseline, kBinsKeep, true, true);
    RunCommand("mi");
    PopAllControllerMaps();
    BeginNoInput();
    if (PlayStepMovie(video) != 0) {
        Log(kLogError, "Could not start VIDEO \"%s\"", host::CShownText(video).c_str());
        return 1;
    }
    return 0;
}

int32_t COverseer::RunMissionStep(CPropertySet* step)
{
    mStepPhase = gf::kPhaseNone;
    const std::string players = gf::StepText(step, "NumPlayers");
    if (!players.empty()) {
        const uint32_t count = step->GetProperty("NumPlayers").AsULong();
        // Only one or two players can play; another count would address
        // pads and crafts that do not exist.
        if (count == 1 || count == 2)
            SetNumPlayers(static_cast<uint8_t>(count));
        else
            Log(kLogWarning, "Mission STEP \"%s\" has NumPlayers \"%s\"; it takes 1 or 2.",
                host::CShownText(gf::StepText(step, "name")).c_str(), host::CShownText(players).c_str());
    }
    RunCommand("itg");
    PopAllControllerMaps();
    for (uint32_t player = 0; player < 2; ++player) PushControllerMap(mPlayerBaseMaps[player], player);
    for (uint32_t player = 0; player < 2; ++player) PushControllerMap("noinput", player);
    mbPauseAllowed = false;
    HideCurtain();
    StartIntroMovie(step);
    return 0;
}

// ---------------------------------------------------------------------------
// A mission step's phases
// ---------------------------------------------------------------------------

void COverseer::StartIntroMovie(CPropertySet* step)
{
    const std::string movie = gf::StepText(step, "intro-pre-rendered");
    if (!GetVideoManager() || movie.empty()) {
        LoadStepMission(step);
        return;
    }
    mStepPhase = gf::kPhaseIntroMovie;
    BeginNoInput();
    UnloadMission(kRollbackBaseline, kBinsInstall, true, true);
    RunCommand("mi");
    if (PlayStepMovie(movie) != 0) {
        Log(kLogError, "Could not start intro pre-rendered cutscene \"%s\"", host::CShownText(movie).c_str());
        LoadStepMission(step);
    }
}

void COverseer::OnIntroMovieEnded()
{
    EndNoInput();
    mStepPhase = gf::kPhaseIntroMovieEnded;
}

void COverseer::PrepareLoadingScreen()
{
    if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->StopAllItems();
    if (C3DSoundManager* sounds = Get3DSoundManager()) sounds->StopAllSamples();
    if (CStreamManager* streams = GetStreamManager()) streams->StopAllStreams();
    UnloadMission(kRollbackMissionStart, kBinsKeep, true, true);
    LoadMenuPages(std::string());
    ShowLoadingScreen(false, true);
    OpenCurtain();
    mStepPhase = gf::kPhaseLoadingScreenOpening;
}

void COverseer::LoadStepMission(CPropertySet* step)
{
    const std::string mission = gf::StepText(step, "Mission");
    if (mission.empty()) {
        StartIntroCineractive(step);
        return;
    }
    RunCommand("SetNumPanels " + std::to_string(GetNumPlayers()));
    mStepPhase = gf::kPhaseLoading;
    HideLoadingOptions();
    std::string errorText;
    if (LoadMission(mission, errorText, false) != 0) {
        EndStepWithoutMission(step, mission, errorText);
        return;
    }
    RunCommand("RunScript OnMissionLoad.con");
    ShowLoadingOptions();
    mStepPhase = gf::kPhaseLoaded;
    if (CScriptEngine* script = GetScriptEngine()) script->SetGlobalVar("OSStep", CValue(gf::StepText(step, "name")));
    PushTriggerMap();
}

// The mission's item and the pack a lookup of it reads, so that a damaged
// file can be found on the disc.
std::string COverseer::DescribeMissionItem(const std::string& mission)
{
    CPackage* package = nullptr;
    CStorage* item = nullptr;
    CResourceManager* resources = GetResourceManager();
    if (resources && resources->OpenResourceItem(mission, item, package) == 0 && package && item) {
        package->CloseItem(item);
        return DescribePackItem(mission, package);
    }
    // An item that does not open: an empty one is named with its pack.
    const CResGeneratorRecord* generator =
        resources ? resources->FindGeneratorByExtension(NormalizedKey(GetPathExtension(mission))) : nullptr;
    if (!generator || !generator->pGenerator)
        return "\"" + host::ShownText(mission) +
               "\": no resource type reads a file named so (a mission file's name ends in \".wrl\")";
    return "\"" + host::ShownText(mission) + "\": " +
           DescribeResourceProblem(mission, generator->pGenerator->GetResTypeID());
}

void COverseer::EndStepWithoutMission(CPropertySet* step, const std::string& mission, const std::string& errorText)
{
    EndWithoutMission(mission, "the step \"" + host::ShownText(gf::StepText(step, "name")) +
                                    "\" has no mission to play: " + errorText);
}

void COverseer::EndWithoutMission(const std::string& mission, const std::string& reason)
{
    Log(kLogError, "Could not load mission %s", host::CShownText(DescribeMissionItem(mission)).c_str());
    // The world is unloaded: playing on would fly no player. The step ends
    // here, back to the front end, or, without one, the game with it.
    mStepPhase = gf::kPhaseNone;
    if (RaiseUserInterface(true) == 0) return;
    Log(kLogError, "Overseer: %s The game ends.", reason.c_str());
    EndGameOnFailure();
}

void COverseer::EndGameOnFailure()
{
    StoreExitCode(kExitCodeStartFailed);
    RunCommand("quit");
}

void COverseer::LeaveLoadingScreen()
{
    mStepPhase = gf::kPhaseLoadingScreenClosing;
    HideLoadingOptions();
    CloseCurtain();
    if (!mbAttractMode) StopDemoTimer();
}

void COverseer::StartIntroCineractive(CPropertySet* step)
{
    const std::string value = gf::StepTextOfNormalKey(step, gf::kIntroCineractiveKey);
    if (value.empty()) {
        BeginMissionPlay(step);
        return;
    }
    if (GetNumPlayers() > 1) RunCommand("SetNumPanels 1");
    std::string cutscene, stream;
    gf::SplitCineractive(value, cutscene, stream);
    mStepPhase = gf::kPhaseIntroCineractive;
    if (mpTaskManager) {
        mpTaskManager->SuspendTask("missionmgr");
        mpTaskManager->SuspendTask("ai");
    }
    if (StartCineractive(cutscene, stream, std::string()) != 0) {
        Log(kLogError, "Could not start intro cineractive \"%s\"", host::CShownText(value).c_str());
        BeginMissionPlay(step);
    } else {
        OpenCurtain();
    }
}

void COverseer::OnIntroCineractiveEnded()
{
    EndCineractive(std::string());
    if (GetNumPlayers() == 2) RunCommand("SetNumPanels 2");
    mStepPhase = gf::kPhaseIntroCineractiveEnded;
}

int32_t COverseer::BeginMissionPlay(CPropertySet* step)
{
    if (CStreamManager* streams = GetStreamManager()) {
        streams->StopAllStreams();
        const std::string soundtrack = gf::StepText(step, "Soundtrack");
        if (!soundtrack.empty())
            streams->PlayStream(GetPathFileTitle(soundtrack).c_str(), 0, 0, mMusicVolume);
    }
    if (mpTaskManager) {
        mpTaskManager->SetGameTime(0.0f);
        for (const char* task : {"collision", "missionmgr", "ai"}) mpTaskManager->ResumeTask(task);
    }
    ShowPlayerCrafts();
    HideCurtain();
    RunCommand(gf::kLetterboxOffLine);
    RunCommand(gf::kDirectorOffLine);
    PopAllControllerMaps();
    for (uint32_t player = 0; player < 2; ++player) PushControllerMap(mPlayerBaseMaps[player], player);
    mbPauseAllowed = true;
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    mStepPhase = gf::kPhasePlaying;
    RestoreRumbleSettings();
    if (!mbAttractMode) StartDemoTimer();
    mTotalPlayTimer.Reset();
    mTotalPlayTimer.Start();
    return 0;
}

void COverseer::StartOutroCineractive(CPropertySet* step)
{
    const std::string value = gf::StepTextOfNormalKey(step, gf::kOutroCineractiveKey);
    if (value.empty()) {
        PrepareOutroMovie(step);
        return;
    }
    ClearScreenNow();
    if (GetNumPlayers() == 2) RunCommand("SetNumPanels 1");
    ClearScreenNow();
    std::string cutscene, stream;
    gf::SplitCineractive(value, cutscene, stream);
    if (step->GetProperty("outro_rollback").AsBool()) UnloadMission(kRollbackMissionStart, kBinsKeep, false, false);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (uint32_t player = 0; player < GetNumPlayers(); ++player) {
        if (CGameObject* craft = database ? database->GetPlayer(player) : nullptr) {
            craft->Disable();
            craft->SetHidden(true);
        }
    }
    mStepPhase = gf::kPhaseOutroCineractive;
    RunCommand("stream-");
    ClearScreenNow();
    if (StartCineractive(cutscene, stream, std::string()) == 0) {
        OpenCurtain();
    } else {
        Log(kLogError, "Could not start outro cineractive \"%s\"", host::CShownText(value).c_str());
        PrepareOutroMovie(step);
    }
}

void COverseer::OnOutroCineractiveEnded()
{
    EndCineractive(std::string());
    mStepPhase = gf::kPhaseOutroCineractiveEnded;
}

void COverseer::PrepareOutroMovie(CPropertySet* step)
{
    const bool hasMovie = gf::StepHas(step, "outro-pre-rendered");
    CMemoryManager* memory = GetMemoryManager();
    if (hasMovie && memory) memory->DisableBins();
    if (!hasMovie || !GetVideoManager()) {
        RecordMissionSuccess(step);
        return;
    }
    mStepPhase = gf::kPhaseOutroMovieWaiting;
    BeginNoInput();
    UnloadMission(kRollbackBaseline, kBinsUninstall, true, false);
    RunCommand("mi");
    RunCommand("ropt bgcolor,0,0,0");
}

void COverseer::StartOutroMovie(CPropertySet* step)
{
    const std::string movie = gf::StepText(step, "outro-pre-rendered");
    if (movie.empty()) {
        RecordMissionSuccess(step);
        return;
    }
    CMemoryManager* memory = GetMemoryManager();
    if (memory && !memory->HasNoBins()) {
        Log(kLogInfo, "MEMORY INFO BECAUSE BINS WEREN'T EMPTIED BEFORE CUTSCENE!");
        RunCommand("mi");
        RecordMissionSuccess(step);
        return;
    }
    RunCommand("mi");
    // Playing before the request: a manager may report the movie's end
    // while it is still answering it.
    mStepPhase = gf::kPhaseOutroMovie;
    if (PlayStepMovie(movie) != 0) {
        mStepPhase = gf::kPhaseOutroMovieWaiting;
        RecordMissionSuccess(step);
        Log(kLogError, "Could not start outro pre-rendered cutscene \"%s\"", host::CShownText(movie).c_str());
    }
}

void COverseer::OnOutroMovieEnded()
{
    EndNoInput();
    LoadMenuPages(std::string());
    if (mpTaskManager) mpTaskManager->SetGameTime(mSavedGameTimes[1]);
    mStepPhase = gf::kPhaseOutroMovieEnded;
}

void COverseer::EndCutscene(const std::string& eventName)
{
    if (mbARCRunning && mStepPhase != gf::kPhaseNone) {
        switch (mStepPhase) {
        case gf::kPhaseIntroMovie:
        case gf::kPhaseOutroMovie:
        case gf::kPhaseOutroMovieEnded:
            if (CVideoManager* video = GetVideoManager()) video->StopVideo();
            mMovieName.clear();
            break;
        case gf::kPhaseOutroCineractive:
            OnOutroCineractiveEnded();
            break;
        case gf::kPhaseIntroCineractive:
            OnIntroCineractiveEnded();
            break;
        default:
            EndCineractive(eventName);
            break;
        }
    } else if (!mMovieName.empty()) {
        if (CVideoManager* video = GetVideoManager()) video->StopVideo();
        mMovieName.clear();
    } else {
        EndCineractive(eventName);
    }
    ClearReflexBlur();
}

int32_t COverseer::StartBugPageMission(CPropertySet* step)
{
    const int32_t result = BeginMissionPlay(step);
    if (result != 0) return result;
    RunCommand("_letterbox.onfull");
    RunCommand("LoadPage OSBug.page, Bug, True, 3");
    RunCommand("_director.activate");
    OpenCurtain();
    PopAllControllerMaps();
    mStartPageTimer.Reset();
    mStartPageTimer.Start();
    return 0;
}
