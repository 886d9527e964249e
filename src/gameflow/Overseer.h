#pragma once
// The game-flow director: a task pulsed every frame that shows the start-up
// pages, plays the Game ARC and loads missions. This header holds the
// overseer's state and the small operations the game flow, the end
// sequences and the menus share (console lines, cached managers, the
// per-player controller-map stacks, the curtain, vibration, cameras and pad
// removal), with the per-frame driver that runs the start-up states
// (splash, intro, start page) and the game flow.
#include <cstdint>
#include <string>

#include "core/ImplementsCommands.h"
#include "core/NamedObjectCache.h"
#include "core/PS2Timer.h"
#include "core/Task.h"
#include "gameflow/MissionPlayerInfo.h"
#include "core/ValueList.h"
#include "input/InputEvent.h"

class C3DSoundManager;
class CAbs3DEngine;
class CCatalogManager;
class CConsole;
class CProgramArgs;
struct CCreditsEvent;
struct CLetterboxEvent;
struct CRenderFrameEvent;
class CControllerMapper;
class CGameARC;
class CGameObject;
class CInputEventRedirector;
class CInputManager;
class CLetterbox;
class CResourceManager;
class CScriptEngine;
class CStreamManager;
class CTaskManager;

class COverseer : public CTask,
                  public CImplementsCommands,
                  public CEventSink<CMouseEvent>,
                  public CEventSink<CJoystickEvent>,
                  public CEventSink<CJoystickStatusEvent>,
                  public CEventSink<CButtonEvent>,
                  public CEventSink<CRenderFrameEvent>,
                  public CEventSink<CLetterboxEvent>,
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
    bool IsStepPending() const { return mbStepPending; }
    uint32_t GetStepIndex() const { return mStepIndex; }

    // --- commands (OverseerCommands.cpp) ---
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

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
    // Frames since select and start were last checked.
    uint32_t mButtonCheckFrames = 0;
};
