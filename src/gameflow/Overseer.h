#pragma once
// The game-flow director: a task pulsed every frame that shows the start-up
// pages, plays the Game ARC and loads missions. This header holds the
// overseer's state and the small operations the game flow, the end
// sequences and the menus share (console lines, cached managers, the
// per-player controller-map stacks, the curtain, vibration, cameras and pad
// removal), with the per-frame driver that runs the start-up states
// (splash, intro, start page) and the game flow.
#include <cstdint>
#include <list>
#include <string>

#include "core/ImplementsCommands.h"
#include "core/NamedObjectCache.h"
#include "core/PS2Timer.h"
#include "core/Task.h"
#include "gameflow/MissionPlayerInfo.h"
#include "core/ValueList.h"
#include "input/InputEvent.h"
// mission loading: the loading gauge's two notices
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "god/GameObjectHandle.h"
// the game flow: movies
#include "media/video/VideoManager.h"

class C3DSoundManager;
class CAbs3DEngine;
class CCommandSource;
class CCatalogManager;
class CConsole;
class CProgramArgs;
struct CCreditsEvent;
struct CLetterboxEvent;
struct CRenderFrameEvent;
class CControllerMapper;
class CGameARC;
class CGameObject;
class CPropertySet;
class CInputEventRedirector;
class CInputManager;
class CLetterbox;
class CPropertySet;
class CActor;
class CResourceManager;
class CScriptEngine;
class CStreamManager;
class CTaskManager;
class CValueList;

class COverseer : public CTask,
                  public CImplementsCommands,
                  public CEventSink<CMouseEvent>,
                  public CEventSink<CJoystickEvent>,
                  public CEventSink<CJoystickStatusEvent>,
                  public CEventSink<CButtonEvent>,
                  public CEventSink<CRenderFrameEvent>,
                  public CEventSink<CVideoEvent>,
                  public CEventSink<CParseTreeNodeEvent>,
                  public CEventSink<CLetterboxEvent>,
                  public CEventSink<CResourceEvent>,
                  public CEventSink<CCreditsEvent>,
                  public CMissionPlayerInfo {
public:
    static constexpr uint32_t kClassID = 22004;

    // No-input modes.
    enum : uint8_t { kNoInputOff = 0, kNoInputMapPushed = 1, kNoInputTriggerPushed = 2 };
    // The step phase of play, when a lost pad pauses the game.
    static constexpr uint8_t kPhasePlay = 9;

    COverseer();
    ~COverseer() override;
    COverseer(const COverseer&) = delete;
    COverseer& operator=(const COverseer&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // --- task ---
    // The set-up the start-up calls: the text catalog and the curtain, and
    // with 1 the splash page with its gauge, behind the opening curtain.
    void InitPresentation(uint8_t showSplash);
    // Takes over the game once the start-up is done: maps, fields of view,
    // the console's page, the demo-disc values and the game flow's ARC.
    void Configure(const std::string& gameDirectory, CProgramArgs* args, CConsole* console);
    void SetLoadingGaugeValue(float fraction);
    // The start-up counts its frames only while this is true.
    bool GetLoadingPageFlag() const;
    int32_t Init(CTaskManager* taskManager) override;
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override;

    bool HandleEvent(CMouseEvent& event, CEventSink<CMouseEvent>::SourceType* source) override;
    bool HandleEvent(CJoystickEvent& event, CEventSink<CJoystickEvent>::SourceType* source) override;
    bool HandleEvent(CButtonEvent& event, CEventSink<CButtonEvent>::SourceType* source) override;
    bool HandleEvent(CRenderFrameEvent& event, CEventSink<CRenderFrameEvent>::SourceType* source) override;
    bool HandleEvent(CLetterboxEvent& event, CEventSink<CLetterboxEvent>::SourceType* source) override;
    bool HandleEvent(CCreditsEvent& event, CEventSink<CCreditsEvent>::SourceType* source) override;
    virtual bool HandleMouseEvent(CMouseEvent& event);
    virtual bool HandleJoystickEvent(CJoystickEvent& event);
    virtual bool HandleButtonEvent(CButtonEvent& event);
    virtual bool HandleRenderFrameEvent(CRenderFrameEvent& event);
    virtual bool HandleLetterboxEvent(CLetterboxEvent& event);
    virtual bool HandleCreditsEvent(CCreditsEvent& event);

    // --- task: screens ---
    int32_t RaiseMainUserInterface();
    // 1 while no user-interface object is installed.
    int32_t RaiseUserInterface(bool reload);
    int32_t ReturnToUserInterface();
    bool IsUserInterfaceMissing() const { return mpUserInterface == nullptr; }
    // The demo disc's inactivity watch on the start page and in play.
    void StartDemoTimer();
    void StopDemoTimer();
    int32_t StartDemoPlayback();
    void EndDemoPlayback();
    void ShowEndSplash();
    // Ends the game once with the code for the launcher (0 to 5).
    void QuitGame(int32_t exitCode);

    // --- task: state read by the start-up and the tests ---
    CGameObject* GetSplashPage() const { return mpSplashPage; }
    CGameObject* GetStartPage() const { return mpStartPage; }
    bool IsAttractMode() const { return mbAttractMode; }
    bool IsInactivityWatchOn() const { return mbInactivityWatch; }
    bool IsInactivityWatchRunning() const { return mbInactivityWatchRunning; }
    bool IsQuitting() const { return mbQuitting; }
    bool IsDemoEndShown() const { return mbDemoEndShown; }
    float GetInactivityTimeoutMs() const { return mInactivityTimeoutMs; }
    float GetTotalTimeoutMs() const { return mTotalTimeoutMs; }
    const std::string& GetGameDirectory() const { return mGameDirectory; }
    CConsole* GetConsole() const { return mpConsole; }

    // --- Console and managers (looked up by name, kept once found) ---
    int32_t RunCommand(const std::string& line);
    // Called after the flow's flags change; nothing waits on it.
    void Wake() {}
    CCatalogManager* GetCatalogManager();
    CStreamManager* GetStreamManager();
    C3DSoundManager* Get3DSoundManager();
    CScriptEngine* GetScriptEngine();
    CControllerMapper* GetControllerMapper();
    CAbs3DEngine* Get3DEngine();
    CResourceManager* GetResourceManager();
    CInputManager* GetInputManager();

    // --- Controller maps (player 1 is controller 0, player 2 controller 1) ---
    int32_t PushControllerMap(const std::string& name, uint32_t player);
    int32_t PopAllControllerMaps();
    int32_t PopToBaseControllerMaps();
    int32_t PopToBaseMapsNoTrigger();
    int32_t PushTriggerMap();
    int32_t LoadPlayerControllerMap(const std::string& name, uint32_t player);
    void BeginNoInput();
    void EndNoInput();

    // --- The curtain: the overseer's full-screen letterbox ---
    void SetCurtain(CLetterbox* curtain) { mpCurtain = curtain; }
    CLetterbox* GetCurtain() const { return mpCurtain; }
    void CloseCurtain();
    void OpenCurtain();
    void HideCurtain();
    void CoverScreen();

    // --- Vibration and cameras ---
    void StopRumble();
    void RestoreRumbleSettings();
    void DetachCameraControllers();
    // The pause menu's spinning cameras, and the views they replaced.
    void StartPauseSpinViews();
    void RestorePauseViews();
    // The end sequences' orbit round one of the step's "safe_actors".
    void StartSafeActorOrbit();

    // --- Pads ---
    void CreateInputRedirectors();
    // Before the input manager goes: the redirectors have joined it.
    void DeleteInputRedirectors();
    void CheckControllerRemoved();
    bool HandleEvent(CJoystickStatusEvent& event, CEventSink<CJoystickStatusEvent>::SourceType* source) override;
    virtual bool HandleJoystickStatusEvent(CJoystickStatusEvent& event);

    void ClearReflexBlur();

    // End sequences and objectives
    enum : uint8_t { kDeathSequence = 0, kFailureSequence = 1, kSuccessSequence = 2 };
    // Each machine runs 0 (idle), 1 (requested), 2-5, then stays at 6.
    static constexpr uint8_t kSequenceFinished = 6;
    static constexpr uint8_t kSequenceDirector = 5;
    // The requests: 0, ignored while any sequence is active. The player
    // number counts from 1.
    int32_t OnPlayerDeath(uint32_t playerNumber);
    int32_t OnMissionFailure();
    int32_t OnMissionSuccess();
    // One step of each machine at most, death first, then failure, success.
    void TickEndSequences();
    // index from 0; status 0-3; kind 0 primary, 1 bonus, 2 hidden. 1 for an
    // index outside the kind's range.
    int32_t UpdateObjective(uint32_t index, uint8_t status, uint8_t kind);
    // The ARC step whose "Name" is the mission: the statistics, then the
    // credits or the next menu.
    int32_t RecordMissionSuccess(CPropertySet* step);
    bool IsEndSequenceActive() const;
    uint8_t GetEndSequenceState(uint32_t which) const { return which < 3 ? mEndSequenceStates[which] : 0; }
    float GetDirectorTimeMs() const { return mDirectorTimeMs; }
    bool IsRestartRequested() const { return mbRestartRequested; }
    bool IsReturnToMissionScreen() const { return mbReturnToMissionScreen; }
    bool IsRestartDeferred() const { return mbRestartDeferred; }

    // Menus
    void SelectMenuOption1(bool forward);
    void SelectMenuOption2(bool forward);
    void SelectMenuOption3(bool forward);
    void SelectNextMenuOption();
    void SelectPreviousMenuOption();
    void ActivateMenuSelection();
    // The "RaisePauseMenu" command: asks the pulse for the pause menu.
    void RequestPause();
    int32_t RaisePauseMenu();
    int32_t BuildPauseMenu();
    int32_t PauseContinue();
    int32_t PauseAskQuit();
    int32_t PauseAskRestart();
    int32_t PauseRealQuit();
    int32_t PauseRealRestart();
    int32_t RaiseConfirmMenu();
    int32_t ConfirmYes();
    int32_t ConfirmNo();
    int32_t RaiseRetryMenu(bool immediate, bool reload);
    int32_t RetryRestartImmediate();
    int32_t RetryQuitImmediate();
    int32_t RetryRestart();
    int32_t RetryQuit();
    int32_t RaiseSuccessMenu();
    int32_t UnlockYes();
    int32_t SuccessContinue();
    int32_t SuccessQuit();
    // The stats page's time, "%u:%02u" (minutes, seconds) of the game clock.
    void SetMissionTimeText();
    void RefreshObjectiveWidgets();
    int32_t ShowCredits();
    int32_t OnEndCreditsFinal();
    // "SetCategoryVolume": the catalog's result, 0 for an unknown category.
    int32_t SetCategoryVolume(const std::string& category, float volume);
    void SetStereo(bool on);
    // A two-player step for any mission file, then a move to it.
    int32_t Run2PMission(const std::string& missionFile);
    uint8_t GetSelectedMenuOption() const { return mActiveMenu.selected; }
    const std::string& GetMenuLine(uint32_t option) const { return mActiveMenu.lines[option < 3 ? option : 0]; }
    float GetDialogueVolume() const { return mDialogueVolume; }
    bool IsUserInterfaceLowered() const { return mbUserInterfaceLowered; }
    void SetUserInterfaceLowered(bool lowered) { mbUserInterfaceLowered = lowered; }

    // --- Mission loading ---
    // Objective statuses.
    enum : uint8_t { kObjectiveNone = 0, kObjectiveRevealed = 1, kObjectiveCompleted = 2, kObjectiveFailed = 3 };
    static constexpr uint32_t kPrimaryObjectives = 7;
    static constexpr uint32_t kBonusObjectives = 3;
    // Bin keys "bin0" to "bin11" of a step.
    static constexpr uint32_t kMaxMissionBins = 12;
    // Bin blocks still in use at an uninstall that mean the mission leaked.
    static constexpr uint32_t kLeakedBinBlocks = 22;
    // Rollback levels and bins modes of UnloadMission.
    enum : uint8_t { kRollbackMissionStart = 0, kRollbackBaseline = 1, kRollbackBaselineAll = 2, kRollbackNone = 3 };
    enum : uint8_t { kBinsUninstall = 0, kBinsInstall = 1, kBinsDisable = 2, kBinsKeep = 3 };

    // Replaces the loaded mission by the named one (or restarts it): 0, or
    // the resource or filter manager's result with the error text set.
    int32_t LoadMission(const std::string& name, std::string& errorText, bool startNow);
    // Tears the mission down as far as asked. Always 0.
    int32_t UnloadMission(uint8_t rollbackLevel, uint8_t binsMode, bool resetInterface, bool resetObjectives);
    // The bins the current step asks for: the install's result, 0 when none.
    int32_t InstallMissionBins();
    std::string GetMissionName();
    // The end of the run: everything unloaded, the bins uninstalled.
    void EndGame();
    bool HandleEvent(CParseTreeNodeEvent& event, CEventSink<CParseTreeNodeEvent>::SourceType* source) override;
    bool HandleEvent(CResourceEvent& event, CEventSink<CResourceEvent>::SourceType* source) override;
    virtual bool HandleParseTreeNodeEvent(CParseTreeNodeEvent& event);
    virtual bool HandleResourceEvent(CResourceEvent& event);
    void ResetObjectives();

    // Loading screen and the in-flow pages.
    void LoadMenuPages(const std::string& missionName);
    void DestroyMenuPages();
    void ShowLoadingScreen(bool renderNow, bool resetGauge);
    void SetLoadingProgress(float fraction);
    void HideLoadingScreen();
    void ShowLoadingOptions();
    void HideLoadingOptions();
    void HidePausePages();
    void HideRetryPages();
    void HideSuccessPages();

    // In-engine cut-scenes.
    int32_t StartCineractive(const std::string& cutscene, const std::string& stream, const std::string& endEvent);
    void EndCineractive(const std::string& eventName);

    uint32_t GetExpectedResources() const { return mExpectedResources; }
    float GetLoadingProgress() const { return mLoadingProgress; }
    uint8_t GetPrimaryStatus(uint32_t index) const { return index < kPrimaryObjectives ? mPrimaryStatus[index] : 0; }
    uint8_t GetBonusStatus(uint32_t index) const { return index < kBonusObjectives ? mBonusStatus[index] : 0; }
    uint8_t GetHiddenStatus() const { return mHiddenStatus; }
    int32_t GetPrimaryTotal() const { return mPrimaryTotal; }
    CGameObject* GetLoadingPage() { return mLoadingPage.Get(); }
    CGameObject* GetLoadingGauge() { return mLoadingGauge.Get(); }
    void SetSavedFieldsOfView(float unzoomed, float zoomed)
    {
        mSavedUnzoomedFov = unzoomed;
        mSavedZoomedFov = zoomed;
    }

    // --- commands: the console command table and the Game ARC it plays ---
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;
    // One line per command, its name in double quotes, in table order.
    void PrintCommandUsage(std::list<std::string>& output) const;
    // Releases any held ARC and loads the named one; no step starts yet.
    int32_t LoadARCFile(const std::string& name);
    // From the first step, of the held ARC (1 without one) or a new one.
    int32_t RunARCFile();
    int32_t RunARCFile(const std::string& name);
    uint32_t GetStepCount() const;
    // Step numbers count from 1.
    int32_t MoveToStepIndex(uint32_t number);
    bool IsLastStep() const;
    // Bonus and training missions are always played at medium difficulty.
    int32_t MoveToStep(const std::string& name);
    int32_t MoveToNextStep();
    int32_t MoveToPreviousStep();
    int32_t RedoCurrentStep();
    int32_t RestartARCFile();
    int32_t FinishARCFile();
    // The skip or continue button of scripted scenes.
    void Trigger();
    void DeferCredits(uint32_t frames);
    void ResetPauseTimer() { mPauseTimer.Restart(); }
    // "StartCineractive name [stream] [end event]": an unfilled script
    // parameter ("$2", "$3") counts as empty. 0, or 702 for no text or more
    // than three.
    static int32_t ReadCineractiveArguments(const CValueList& args, std::string texts[3]);
    uint32_t GetStepIndex() const { return mStepIndex; }
    bool IsStepPending() const { return mbStepPending; }
    CGameARC* GetARC() const { return mpARC; }
    uint32_t GetCreditsCountdown() const { return mCreditsCountdown; }
    float GetMusicVolume() const { return mMusicVolume; }
    // --- end commands ---

    // --- State read by the game flow and its tests ---
    uint8_t GetOverseerState() const { return mState; }
    void SetOverseerState(uint8_t state) { mState = state; }
    uint8_t GetStepPhase() const { return mStepPhase; }
    void SetStepPhase(uint8_t phase) { mStepPhase = phase; }
    bool IsARCRunning() const { return mbARCRunning; }
    void SetARCRunning(bool running) { mbARCRunning = running; }
    uint8_t GetNoInputMode() const { return mNoInputMode; }
    bool IsTriggerBlocked() const { return mbTriggerBlocked; }
    bool IsPadPresent(uint32_t pad) const { return pad < 2 && mbPadPresent[pad]; }
    bool IsPauseAllowed() const { return mbPauseAllowed; }
    bool IsPauseRequested() const { return mbPauseRequested; }
    uint8_t GetMenuRequest() const { return mMenuRequest; }
    void SetMenuRequest(uint8_t request) { mMenuRequest = request; }
    void SetEndSequenceState(uint32_t which, uint8_t state) { if (which < 3) mEndSequenceStates[which] = state; }
    const std::string& GetPlayerBaseMap(uint32_t player) const { return mPlayerBaseMaps[player & 1]; }
    CInputEventRedirector* GetInputRedirector(uint32_t pad) const { return mpRedirectors[pad & 1]; }
    CPS2Timer& GetStepTimer() { return mStepTimer; }
    void SetTaskManager(CTaskManager* taskManager) { mpTaskManager = taskManager; }
    void SetARC(CGameARC* arc, uint32_t stepIndex) { mpARC = arc; mStepIndex = stepIndex; }

    // --- Mission step flow: the ARC's steps, the phases of a mission step, movies ---
    // The per-frame driver of state 9 while the ARC runs.
    void RunGameFlow();
    // The inactivity and total-play time-outs, which RunGameFlow checks
    // while the ARC runs; after "RunMission" has finished the ARC they are
    // checked on their own, so that a mission run from a script (one that
    // runs itself again, too) still ends with an idle pad or in time.
    void CheckPlayTimeOuts();
    // Runs a step by its "Type": 0, or 1 when a video step's movie fails.
    int32_t ExecuteStep(CPropertySet* step);
    int32_t RunScriptStep(CPropertySet* step);
    int32_t RunCommandStep(CPropertySet* step);
    int32_t RunVideoStep(CPropertySet* step);
    int32_t RunMissionStep(CPropertySet* step);
    void StartIntroMovie(CPropertySet* step);
    void OnIntroMovieEnded();
    // Phases 2 and 18: the mission rolled back to its start behind the
    // loading screen, which the opening curtain then shows.
    void PrepareLoadingScreen();
    void LoadStepMission(CPropertySet* step);
    // A step whose mission could not be loaded ends without play.
    void EndStepWithoutMission(CPropertySet* step, const std::string& mission, const std::string& errorText);
    // After a load of the mission that failed (the world is unloaded): the
    // mission is named with its pack, and the game goes back to the front
    // end or, without one, ends with the failure code, the reason logged.
    void EndWithoutMission(const std::string& mission, const std::string& reason);
    // The game flow cannot go on and no front end takes over: the game ends
    // with the program's failure code (the caller has said why).
    void EndGameOnFailure();
    std::string DescribeMissionItem(const std::string& mission);
    // The player's continue on the loaded mission's loading screen.
    void LeaveLoadingScreen();
    void StartIntroCineractive(CPropertySet* step);
    void OnIntroCineractiveEnded();
    int32_t BeginMissionPlay(CPropertySet* step);
    void StartOutroCineractive(CPropertySet* step);
    void OnOutroCineractiveEnded();
    void PrepareOutroMovie(CPropertySet* step);
    void StartOutroMovie(CPropertySet* step);
    void OnOutroMovieEnded();
    // Ends early what plays in the current phase (a movie or a cut-scene).
    void EndCutscene(const std::string& eventName);
    // A demo mission: play with the bug page over it.
    int32_t StartBugPageMission(CPropertySet* step);
    // The ARC's step at the step index, or none.
    CPropertySet* GetCurrentStep() const;
    bool HandleEvent(CVideoEvent& event, CEventSink<CVideoEvent>::SourceType* source) override;
    virtual bool HandleVideoEvent(CVideoEvent& event);
    // The manager the overseer listens to, while it is still "VideoMgr".
    CVideoManager* GetVideoManager();
    const std::string& GetMovieName() const { return mMovieName; }

protected:
    // --- task ---
    // States 0 to 8: splash, intro, start page, and the way into the game flow.
    void RunStartStates();
    // State 9: menu maps after their delay, and the trigger after no-input.
    void TickMenus();
    void TickUserInterface(float realMs, float gameMs);
    // Draws one frame at once (the engine's frame with no time passing).
    void RenderFrameNow();
    // The game-object database's object of that name, or none.
    static CGameObject* FindObject(const std::string& name);
    static void DestroyObject(const std::string& name);

    // Pops player 1's stack to a depth and, when that succeeds in a
    // two-player game, player 2's.
    int32_t PopBothToDepth(uint32_t depth);
    // A new random number made non-negative (0 without "Random").
    int32_t NextRandom();
    // Sets an orbit camera's elevation and a rotation rate whose direction
    // follows the rate's parity.
    void SetOrbitAngles(CGameObject* orbit, int32_t elevationRange, int32_t elevationBase);

    // --- Mission loading ---
    // A page or widget found by name and kept; a kept object that has left
    // the database (a rollback, a console command) reads as none.
    class CPageRef {
    public:
        CGameObject* Get() const { return mHandle.Get(); }
        void Clear() { mHandle = CGameObjectHandle(); }
        // Looks the name up when none is kept.
        CGameObject* Find(const std::string& name);

    private:
        CGameObjectHandle mHandle;
    };
    // The menu on screen: its page, three options in selection order and
    // the console line each runs.
    struct SActiveMenu {
        CPageRef page;
        CPageRef options[3];
        std::string lines[3];
        uint8_t selected = 0;
        std::string pendingYes;
        std::string pendingNo;
    };
    // Runs "loadpage <file>, <object>, <visible>, 3" unless the page is kept.
    CGameObject* LoadPage(CPageRef& page, const std::string& file, const std::string& objectName, bool visible);
    void ClearActiveMenu();
    // The loading sinks off the managers and the load notices off.
    void DetachLoadingSinks();
    // Each player's craft shown and enabled, the view on it as chosen.
    void ShowPlayerCrafts();
    // Clears the screen to black and shows it at once.
    void ClearScreenNow();

    CActor* mpDeadPlayer = nullptr;
    uint8_t mPrimaryStatus[kPrimaryObjectives] = {};
    uint8_t mBonusStatus[kBonusObjectives] = {};
    uint8_t mHiddenStatus = 0;
    int32_t mBonusCount = 0;
    int32_t mHiddenCount = 0;
    int32_t mPrimaryTotal = 0;
    int32_t mPrimaryDone = 0;
    bool mbResourceSinkOn = false;
    bool mbParseTreeSinkOn = false;
    CPageRef mBackgroundPage;
    CPageRef mLoadingPage;
    CPageRef mBackdropPage;
    CPageRef mLoadingGauge;
    CPageRef mLoadingOptions[3];
    CPageRef mSuccessPage;
    CPageRef mSuccessContinue;
    CPageRef mSuccessQuit;
    CPageRef mRetryPage;
    CPageRef mRetryRestart;
    CPageRef mRetryQuit;
    CPageRef mPausePage;
    CPageRef mPauseContinue;
    CPageRef mPauseQuit;
    CPageRef mConfirmPage;
    CPageRef mConfirmYes;
    CPageRef mConfirmNo;
    CPageRef mUnlockPage;
    CPageRef mUnlockYes;
    CPageRef mObjectivesPage;
    CPageRef mStatsPage;
    CPageRef mMissionTimeField;
    SActiveMenu mActiveMenu;

    CTaskManager* mpTaskManager = nullptr;
    CNamedObjectCache<CCatalogManager> mCatalogManager{"CatalogMgr"};
    CNamedObjectCache<CStreamManager> mStreamManager{"StreamMgr"};
    CNamedObjectCache<C3DSoundManager> m3DSoundManager{"3DSoundMgr"};
    CNamedObjectCache<CScriptEngine> mScriptEngine{"ScriptEngine"};
    CNamedObjectCache<CControllerMapper> mControllerMapper{"Mapper"};
    CNamedObjectCache<CAbs3DEngine> m3DEngine{"3DEngine"};
    CNamedObjectCache<CResourceManager> mResourceManager{"ResMgr"};
    CNamedObjectCache<CInputManager> mInputManager{"InputMgr"};
    CLetterbox* mpCurtain = nullptr;
    CInputEventRedirector* mpRedirectors[2] = {nullptr, nullptr};
    std::string mGameDirectory;

    uint8_t mState = 0;
    uint8_t mStepPhase = 0;
    CGameARC* mpARC = nullptr;
    uint32_t mStepIndex = 0;
    bool mbARCRunning = false;
    bool mbStepPending = false;
    uint8_t mNoInputMode = kNoInputOff;
    uint32_t mSavedMapDepth = 0;
    uint8_t mEndSequenceStates[3] = {0, 0, 0};
    uint8_t mMenuRequest = 0;
    bool mbPadPresent[2] = {false, false};
    bool mbPauseAllowed = false;
    bool mbPauseRequested = false;
    bool mbTriggerBlocked = false;
    bool mbRestartRequested = false;
    bool mbReturnToMissionScreen = false;
    bool mbRestartDeferred = false;
    bool mbRetryReload = false;
    uint32_t mCreditsCountdown = 0;
    bool mbSpinPause = true;
    uint32_t mExpectedResources = 0;
    uint32_t mLoadedResources = 0;
    float mLoadingProgress = 0.0f;
    float mMusicVolume = 1.0f;
    float mDialogueVolume = 1.0f;
    float mSavedZoomedFov = 0.0f;
    float mSavedUnzoomedFov = 0.0f;
    float mSavedGameTimes[2] = {0.0f, 0.0f};
    // The view kinds the pause spin replaced, -1 when none was saved.
    int16_t mSavedViewKinds[2] = {-1, -1};
    std::string mMovieName;
    std::string mCineractiveEndEvent;
    std::string mPlayerBaseMaps[2] = {"default", "default"};
    CPS2Timer mStepTimer;
    CPS2Timer mStartPageTimer;
    CPS2Timer mPauseTimer;
    CPS2Timer mTotalPlayTimer;
    CPS2Timer mInactivityTimer;
    CPS2Timer mDemoEndTimer;

    bool mbAttractMode = false;
    bool mbInactivityWatch = false;
    bool mbInactivityWatchRunning = false;
    float mInactivityTimeoutMs = 30000.0f;
    float mTotalTimeoutMs = 600000.0f;
    bool mbQuitting = false;
    bool mbDemoEndShown = false;
    bool mbDemoMissionRunning = false;
    bool mbSplashShown = false;

    // --- task ---
    CConsole* mpConsole = nullptr;
    CGameObject* mpSplashPage = nullptr;
    CGameObject* mpSplashGauge = nullptr;
    CGameObject* mpStartPage = nullptr;
    // The installed front-end interface; none is ever installed here.
    CZOVObject* mpUserInterface = nullptr;
    // What the interface hands back when it lowers.
    CValueList mUIReturnArgs;
    // StopRumble's argument: 0.
    CValueList mRumbleStopArgs;
    // Frames since select and start were last checked.
    uint32_t mButtonCheckFrames = 0;

    // Loading gauge
    // Shows a loaded fraction (at most full) when it is above the shown
    // progress, which then rises to it in hundredths.
    void AdvanceLoadingGauge(float fraction);

    // --- Mission step flow ---
    // Joins the video manager registered now, leaving any earlier one.
    void AttachVideoManager();
    void DetachVideoManager();
    // Plays a movie at the dialogue volume as the movie now playing; on
    // failure the no-input mode ends and the name is emptied. 0 or 1.
    int32_t PlayStepMovie(const std::string& name);
    CNamedObjectCache<CVideoManager> mVideoManager{"VideoMgr"};
    CVideoManager* mpVideoManager = nullptr;
    // End sequences and objectives
    void BeginDeathSequence();
    void DeathSequenceFollowWreck();
    void DeathSequenceBanner();
    void DeathSequenceEnd();
    void BeginFailureSequence();
    void FailureSequenceBanner();
    void FailureSequenceFlyby();
    void FailureSequenceEnd();
    void BeginSuccessSequence();
    void SuccessSequenceBanner();
    void SuccessSequenceFlyby();
    void SuccessSequenceEnd();
    // The flyby the failure and success sequences share.
    void RunEndFlyby(bool success);
    // The step a mission is playing, or none.
    CPropertySet* CurrentMissionStep() const;
    // The dead player while the database still holds it.
    CActor* DeadPlayer() const;
    void SetDeadPlayerHitPoints();
    // Director time from the step's "director_time" (seconds).
    void ReadDirectorTime();
    // The ending's common start: powers off, zoom reset, the clock kept.
    void BeginEnding(const std::string& eventLine);
    // The retry menu over the director view, which lasts the director time.
    void RaiseRetryUnderDirector();
    CPS2Timer mEndSequenceTimer;
    CGameObjectHandle mDeadPlayerHandle;
    uint8_t mDeadPlayerIndex = 0;
    float mDirectorTimeMs = 0.0f;
    bool mbNoFlybys = false;

    // Menus
    static void ShowIfHidden(CGameObject* object);
    static void HideIfShown(CGameObject* object);
    void SelectMenuOption(uint32_t option, bool forward);
    // The menu on screen becomes this page with these options and lines.
    void SetActiveMenu(CPageRef& page, CPageRef* options[3], const char* const lines[3]);
    // Bonus objectives still only revealed count as failed.
    void FailRevealedBonuses();
    void LowerPauseMenu();
    void RestartFromPause(bool returnToMissionScreen);
    void LowerRetryMenu();
    void LowerSuccessMenu();
    void LowerConfirm();
    void PushNoInputAndTime();
    void DeactivatePlayerPowers();
    // The credits page's notices off, when it still holds the overseer.
    void DetachCreditsSink();
    bool mbUserInterfaceLowered = false;
    CGameObjectHandle mCreditsPage;
};
