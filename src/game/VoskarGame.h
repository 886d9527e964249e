#pragma once
// CVoskarGame is the program's one application: main builds it on its
// stack between the program arguments and the platform shut-down. Its
// constructor builds, wires and names every engine manager and starts
// nothing; Initialize reads the root settings, adds the first tasks and
// configures the resources; the task "InitGame" (the application itself)
// brings the rest up one stage per frame; Run hands the main loop to the
// task manager; Terminate takes the system apart; the destructor deletes
// what the application still owns, also after a failed initialisation.
//
// The application owns every object it creates and every embedded service.
// Other parts find them only through the lookup names it publishes.
//
// Every list of the application (creation, wiring, commands, names, start-up
// stages, shut-down, destruction) is written as the ordered table it is, one
// row per object; a manager not built yet has no row. The lists live in
// VoskarGame.cpp (construction, initialisation, shut-down, destruction),
// VoskarGameStartup.cpp (stages) and commands/ (command tables).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actorctrl/InputTask.h"
#include "core/Application.h"
#include "core/Console.h"
#include "core/EventSource.h"
#include "core/ImplementsCommands.h"
#include "core/Task.h"
#include "core/TaskManager.h"
#include "engine3d/DisplayMode.h"
#include "engine3d/RenderEvents.h"
#include "god/ComponentRegistry.h"
#include "god/ControllerManager.h"
#include "god/ControllerTask.h"
#include "god/GameObjectClass.h"
#include "input/InputManager.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"

class CActiveObjectCtrl;
class CActor;
class CAnimationCtrl;
class CBannerManager;
class CCatalogManager;
class C3DSoundManager;
class CPS2SoundManager;
class CStreamManager;
class CVideoManager;
class CZOVObject;
class CCraftManager;
class CLowHealthManager;
class CAITask;
class CCollisionTask;
class CDirector;
class CCommandLine;
class CConfiguration;
class CEffectCtrl;
class CExplosionCtrl;
class CExplosionManager;
class CShieldCtrl;
class CFreeMoveCtrl;
class CControllerMapper;
class CGlobalGlueCtrl;
class CBombletManager;
class CGlueCtrl;
class CProjectileCtrl;
class CParticleCtrl;
class CHiddenObjectManager;
class CTargetSetMgr;
class CZenthHostMgr;
class CShadowCtrl;
class CDebugText;
class CFontManager;
class CLightManager;
class CLightningCtrl;
class CLittleLerperCtrl;
class CSurfaceCtrl;
class CSimpleMoveCtrl;
class CGameCameraMan;
class CMessagePumpTask;
class CMetabase;
class CMissionCondition;
class CMissionMgrTask;
class CMissionStats;
class COverseer;
class CMouseMoveCtrl;
class CMouseRotateCtrl;
class CPerformance;
class CPS2Console;
class CRandom;
class CRenderer;
class CResource;
class CScene;
class CScriptEngine;
class CTargetManager;
class CWeaponsManager;
class CTemplateManager;
class CPageManager;
class CValue;
class CValueList;
class CViewManager;
class CVoskar3DEngine;
class CSGGameObject;
class CWorldNode;
struct ComponentRecord;

using CRenderChangeSink = CEventSink<CRenderChangeEvent>;
using CRenderChangeSource = CEventSource<CRenderChangeSink, CRenderChangeEvent>;

// The memory hooks the application installs around allocations that must
// come from the system heap. One flag, not a count: nested brackets leave
// the bins off until the memory manager installs them again.
void SuspendBinAllocation();
void ResumeBinAllocation();

// The title of the game's message boxes.
inline constexpr const char* kGameCaption = "Project Voskar";

class CVoskarGame : public CApplication,
                    public CTask,
                    public CImplementsCommands,
                    public CRenderChangeSource,
                    public CEventSink<CFramePulseEvent>,
                    public CGOBLifecycleSink,
                    public CConsoleEventSink {
public:
    static constexpr uint32_t kClassID = 22001;
    // Room kept for the name of a mission event being fired.
    static constexpr size_t kFiredEventNameRoom = 64;
    // The staged start-up's fatal answer; it ends the main loop.
    static constexpr int32_t kInitFatal = 901;

    CVoskarGame();
    ~CVoskarGame() override;

    // --- Identity ---
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }
    uint32_t GetVersionMajor() override { return 2; }
    uint32_t GetVersionMinor() override { return 0; }
    uint32_t GetBuildNumber() override { return mBuildNumber; }
    std::string GetBuildDateTime() override;
    std::string GetVersionText() override { return mAdditionalInfo; }
    std::string GetApplicationName() override { return "Voskar"; }

    // --- Life ---
    int32_t Initialize(uint32_t first, uint32_t second) override;
    int32_t Run() override;
    void Terminate() override;

    // --- The task "InitGame" ---
    int32_t Execute(float realMs, float gameMs) override;
    // One pulse of the staged start-up: 0, or kInitFatal.
    int32_t InitGame();
    uint32_t GetInitPulses() const { return mInitPulses; }
    // Stage 60: registers "DebugFont" at "DebugLines" lines (default "Arial"
    // at 40) as the font manager's default font, retrying with "Arial";
    // each failure is logged at level 5. Always 0.
    int32_t RegisterDefaultFont();
    // Stage 130: the metabase's start-up (native classes, "Common.pak").
    int32_t InitMetabase();
    // The per-kind explosion limits of the "Limits" section; a kind
    // without a key keeps its limit.
    void ReadExplosionLimits();
    // The text of the line that stopped the last script, empty when none.
    std::string GetLastScriptErrorLine() const;

    // --- Commands ---
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;
    // The rows, in order, of all eight tables (for listings and tests).
    static std::vector<std::pair<const char*, const char*>> GetCommandRows();

    // --- Events ---
    bool HandleEvent(CFramePulseEvent& event, CFramePulseEventSource* source) override;
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CConsoleEvent& event, CConsoleEventSink::SourceType* source) override;
    using CRenderChangeSource::AddSink;
    using CRenderChangeSource::RemoveSink;
    using CRenderChangeSource::SendEvent;

    // --- Banner and input ---
    void PrintBanner();
    // The console's title: the game's name, version and build, and the
    // additional information when there is some.
    std::string GetConsoleTitle();
    int32_t SwitchInputToGame();
    int32_t SwitchInputToConsole();
    int32_t SwitchInputToConsolePriv();
    int32_t CrashHook() { return 0; }

    // --- Renderers ---
    int32_t LoadRendererInfo();
    int32_t CreateRenderer();
    int32_t SelectRenderer(ComponentRecord* record);
    int32_t ApplyDisplayMode(const CDisplayMode& mode, CRenderer* renderer);
    int32_t SuspendRendering();
    int32_t ResumeRendering();
    int32_t DestroyRenderer();
    int32_t SaveRendererChoice();
    void ClearRendererInfo();
    CRenderer* GetRenderer() const { return mpRenderer; }
    ComponentRecord* GetCurrentRenderer() const { return mpCurrentRenderer; }
    const CDisplayMode& GetDisplayMode() const { return mDisplayMode; }
    bool IsRenderingSuspended() const { return mbRenderingSuspended != 0; }
    CComponents& GetComponents() { return mComponents; }

    // --- Command handlers (the member each table row forwards to) ---
    int32_t Quit(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowRenderers(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ChangeRenderer(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetDisplayMode(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DumpFrame(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DebugTextures(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MouseRotate(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MouseMove(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MouseLook(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleMouseLook(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowCameras(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ChangeCamera(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetCameraFOV(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewActor(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowVersion(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleGameDebugText(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RunScript(CValueList& args, std::string& errorText, int32_t& errorArgument);

    // --- Inspection ---
    CTaskManager& GetTaskManager() { return mTaskMgr; }
    CResourceManager& GetResourceManager() { return mResourceMgr; }
    CInputManager& GetInputManager() { return mInputMgr; }
    CControllerManager& GetControllerManager() { return mCtrlMgr; }
    CControllerTask& GetPeriodicControllerTask() { return mPeriodicCtrlTask; }
    CControllerTask& GetFrameControllerTask() { return mFrameCtrlTask; }
    CControllerTask& GetUIControllerTask() { return mUICtrlTask; }
    CInputTask& GetInputTask() { return mInputTask; }
    CScriptEngine* GetScriptEngine() const { return mpScript; }
    CCommandLine* GetCommandLine() const { return mpCommandLine; }
    CPS2Console* GetPlatformConsole() const { return mpConsole; }
    CMessagePumpTask* GetMessageLoop() const { return mpMsgLoop; }
    CResource* GetScene() const { return mpScene; }
    CVoskar3DEngine* Get3DEngine() const { return mp3DEngine; }
    CTemplateManager* GetTemplateManager() const { return mpTemplMgr; }
    CCollisionTask* GetCollisionTask() const { return mpCollisionTask; }
    CAITask* GetAITask() const { return mpAITask; }
    CTargetManager* GetTargetManager() const { return mpTargetMgr; }
    CWeaponsManager* GetWeaponsManager() const { return mpWeaponsMgr; }
    CPageManager* GetPageManager() const { return mpPageMgr; }
    CCatalogManager* GetCatalogManager() const { return mpCatalogMgr; }
    CGameCameraMan* GetCameraMan() const { return mpCameras; }
    CBannerManager* GetBannerManager() const { return mpBannerMgr; }
    CCraftManager* GetCraftManager() const { return mpCraftMgr; }
    CLowHealthManager* GetLowHealthManager() const { return mpLowHealthMgr; }
    CTargetSetMgr* GetTargetSetManager() const { return mpTargetSetMgr; }
    CControllerMapper* GetMapper() const { return mpMapper; }
    CLightManager* GetLightManager() const { return mpLights; }
    CFontManager* GetFontManager() const { return mpFontMgr; }
    CDebugText* GetDebugText() const { return mpDebugOut; }
    CHiddenObjectManager* GetHiddenObjectManager() const { return mpHiddenObjectMgr; }
    CZenthHostMgr* GetZenthHostManager() const { return mpZenthHostMgr; }
    CShadowCtrl* GetShadowCtrl() const { return mpShadowCtrl; }
    CDirector* GetDirector() const { return mpDirector; }
    CActiveObjectCtrl* GetActiveObjectCtrl() const { return mpActiveObjectCtrl; }
    CLightningCtrl* GetLightningCtrl() const { return mpLightningCtrl; }
    CLittleLerperCtrl* GetLittleLerperCtrl() const { return mpLittleLerperCtrl; }
    CSurfaceCtrl* GetSurfaceCtrl() const { return mpSurfaceCtrl; }
    CGlobalGlueCtrl* GetGlobalGlueCtrl() const { return mpGlobalGlueCtrl; }
    CBombletManager* GetBombletManager() const { return mpBombletMgr; }
    CSimpleMoveCtrl* GetSimpleMoveCtrl() const { return mpSimpleMoveCtrl; }
    CMetabase* GetMetabase() const { return mpMetabase; }
    CMissionMgrTask* GetMissionMgr() const { return mpMissionMgr; }
    CMissionStats* GetMissionStats() const { return mpMissionStats; }
    COverseer* GetOverseer() const { return mpOverseer; }
    const std::string& GetAdditionalInfo() const { return mAdditionalInfo; }
    bool IsFlushCacheOnView() const { return mbFlushCacheOnView != 0; }
    bool IsGameInput() const { return mbGameInput != 0; }
    bool IsMouseLook() const { return mbMouseLook != 0; }
    uint32_t GetFrameCount() const { return mFrameCount; }
    bool IsRedirectorBound() const { return mCtrlLifecycleRedirector.GetTarget() != nullptr; }

private:
    using Redirector = CGOBLifecycleEventRedirector<CAbsGameObjectDB>;

    // The construction steps after the heap objects are made, run in this
    // order: the events wired, the commands registered, the lookup names
    // published.
    void WireEvents();
    void RegisterAllCommands();
    void PublishNames();
    // Every tenth frame while shown: the frame's figures on the debug text.
    void ShowGameDebugText();
    // Every lookup name the application publishes, each with its object, in
    // publication order ("Random" first). Only rows whose object exists.
    std::vector<std::pair<const char*, CZOVObject*>> PublishedNames();

    // Initialisation helpers.
    void ReadRootSettings();
    void RegisterVrmlFilters();

    // Shut-down pieces the destructor repeats when Terminate did not run.
    void UnbindRedirector();
    // Withdraws "TargetSetMgr" (when it names the manager), then deletes it.
    void DeleteTargetSetMgr();
    void ClearControllers();
    void ReleaseScene();

    // Staged start-up helpers.
    int32_t StartInputManager();
    void CreateExternalCameras();
    void RegisterBuiltInObject(CGameObject* object, const char* name, bool activate);
    void CreateOrigin();
    // Fatal when a pack the registry names could not be loaded.
    int32_t CheckRegistryPackages();
    int32_t RunAutoExec();
    int32_t EndStartup();
    int32_t Fatal(const std::string& text);

    // Handlers of the mouse commands.
    int32_t LinkMouse(CValueList& args, const char* controller, const char* message, bool clearMouseLook);
    void SendRenderChange(CRenderer* renderer, uint8_t kind, const CDisplayMode* newMode,
                          const CDisplayMode* previousMode);

    // Members in the application's declaration order, which is the order
    // the embedded ones are made in (and the reverse of the order they are
    // destroyed in): the resource manager before the task manager, the input
    // manager before the controller manager that uses it, the
    // controller-lifecycle redirector last. Members of classes not built yet
    // are absent.
    CRenderer* mpRenderer = nullptr;
    CComponents mComponents;
    ComponentRecord* mpCurrentRenderer = nullptr;
    CDisplayMode mDisplayMode;
    uint8_t mbRenderingSuspended = 0;
    CConfiguration* mpConfig = nullptr;
    CVoskar3DEngine* mp3DEngine = nullptr;
    CGameCameraMan* mpCameras = nullptr;
    CMetabase* mpMetabase = nullptr;
    CMissionMgrTask* mpMissionMgr = nullptr;
    CTemplateManager* mpTemplMgr = nullptr;
    CCollisionTask* mpCollisionTask = nullptr;
    CAITask* mpAITask = nullptr;  // also "SimpleAIMgr"
    CTargetManager* mpTargetMgr = nullptr;
    CWeaponsManager* mpWeaponsMgr = nullptr;
    CPageManager* mpPageMgr = nullptr;
    CCatalogManager* mpCatalogMgr = nullptr;
    CBannerManager* mpBannerMgr = nullptr;
    CCraftManager* mpCraftMgr = nullptr;
    CLowHealthManager* mpLowHealthMgr = nullptr;
    CTargetSetMgr* mpTargetSetMgr = nullptr;
    CControllerMapper* mpMapper = nullptr;
    CLightManager* mpLights = nullptr;
    CDebugText* mpDebugOut = nullptr;
    CFontManager* mpFontMgr = nullptr;
    CMissionStats* mpMissionStats = nullptr;
    COverseer* mpOverseer = nullptr;
    CHiddenObjectManager* mpHiddenObjectMgr = nullptr;
    CZenthHostMgr* mpZenthHostMgr = nullptr;
    CShadowCtrl* mpShadowCtrl = nullptr;
    CDirector* mpDirector = nullptr;
    CViewManager* mpViewMgr = nullptr;
    CResourceManager mResourceMgr{1};
    CTaskManager mTaskMgr;
    CInputManager mInputMgr{nullptr};
    CInputRouter* mpRouter = nullptr;
    CInputTask mInputTask;
    CScriptEngine* mpScript = nullptr;
    CPS2Console* mpConsole = nullptr;
    CCommandLine* mpCommandLine = nullptr;
    CResource* mpScene = nullptr;
    CFilterManager mFilterMgr;
    CRandom* mpRandom = nullptr;
    CMessagePumpTask* mpMsgLoop = nullptr;
    CControllerManager mCtrlMgr{&mInputMgr};
    CControllerTask mPeriodicCtrlTask;
    CControllerTask mFrameCtrlTask;
    CControllerTask mUICtrlTask;
    CMouseRotateCtrl* mpMRotCtrl = nullptr;
    CMouseMoveCtrl* mpMMoveCtrl = nullptr;
    CFreeMoveCtrl* mpFreeMoveCtrl = nullptr;
    CGlueCtrl* mpGlueCtrl = nullptr;
    CProjectileCtrl* mpProjectileCtrl = nullptr;
    CParticleCtrl* mpParticleCtrl = nullptr;
    CShieldCtrl* mpShieldCtrl = nullptr;
    CExplosionManager* mpExplosionMgr = nullptr;
    CExplosionCtrl* mpExplosionCtrl = nullptr;
    CAnimationCtrl* mpAnimationCtrl = nullptr;
    CSimpleMoveCtrl* mpSimpleMoveCtrl = nullptr;
    CEffectCtrl* mpEffectCtrl = nullptr;
    CActiveObjectCtrl* mpActiveObjectCtrl = nullptr;
    CLightningCtrl* mpLightningCtrl = nullptr;
    CLittleLerperCtrl* mpLittleLerperCtrl = nullptr;
    CSurfaceCtrl* mpSurfaceCtrl = nullptr;
    CGlobalGlueCtrl* mpGlobalGlueCtrl = nullptr;
    CBombletManager* mpBombletMgr = nullptr;  // "BombletMgr"
    uint32_t mFrameCount = 0;
    uint8_t mbShowGameDebugText = 0;
    CPerformance* mpPerformance = nullptr;
    std::string mAdditionalInfo;
    // The name of the mission event being fired, kept for its log line
    // past the actions (which may destroy the event); its room is kept.
    std::string mFiredEventName;
    uint32_t mInitPulses = 0;
    uint32_t mBuildNumber = 41;
    std::string mLastModel;
    std::string mLastEnv;
    std::string mLastOverlay;
    uint8_t mbGameInput = 0;
    uint8_t mbMouseLook = 0;
    uint8_t mbFlushCacheOnView = 0;
    Redirector mCtrlLifecycleRedirector;
    // Games are never saved (until the player picks a memory card); the
    // mission selection reads it.
    uint8_t mbNeverSaveGames = 1;
    uint8_t mbReturnToBonusScreen = 0;
    // Up to 127 characters are kept.
    std::string machMissionToSelect;

    // --- Miscellaneous commands (commands/MiscCommands.cpp) ---
public:
    int32_t OutputMarker(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowGlobals(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FireWeapon(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowProjectileInfo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MemInfo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetMaxTargetDistance(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetAutoTargetLag(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetBoresightAngle(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetBoresightLag(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BeginBoresightTarget(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t EndBoresightTarget(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Performance(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t EnablePerformance(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DisablePerformance(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LeakMem(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Crash(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Scratch(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Assert(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t TestSpeed(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ControlActor(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AttachActor(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadClassLib(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnloadClassLib(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ConvertRGB(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t HUDMessage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t HUDClear(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetActorLODs(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetBaseLODMultiplier(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetTerrainLODMultiplier(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ScaleCraft(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ScaleDestructibles(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ScaleSGObject(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetVarToItemText(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t NormalizeVariable(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ScaleVariable(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetRand(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetRandRanged(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Scramble(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AutoLevel(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ReturnToCodeWheel(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ReturnToOptions(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t TestCrap(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BindAI(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnbindAI(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnbindAIFromCraft(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadAIFile(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PlayVideo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadVideo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StopVideo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetVideoVolume(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PauseVideo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ResumeVideo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    // --- Sound and music systems (VoskarGameMedia.cpp) and their commands
    // (commands/MediaCommands.cpp) ---
    // Each system is chosen by the default value of its section ("Sound",
    // "Streaming"): ",<class ID>" (a library field names a class library,
    // which this platform cannot load). A failed choice falls back to the
    // null system; 0, or 100 when that cannot be made either.
    int32_t InitSoundSystem();
    int32_t InitMusicSystem();
    int32_t CreateNullSoundSystem();
    int32_t CreateNullMusicSystem();
    // Withdraw the systems' names first, then shut them down and delete
    // them; 0.
    int32_t DestroySoundSystem();
    int32_t DestroyMusicSystem();
    // The video system ("Video": the same value form; the null video
    // manager when the choice fails).
    int32_t InitVideoSystem();
    int32_t CreateNullVideoSystem();
    int32_t DestroyVideoSystem();
    CVideoManager* GetVideoManager() const { return mpVideoMgr; }
    int32_t UnloadSystemClassLibraries();
    C3DSoundManager* GetSoundManager() const { return mpSoundMgr; }
    CStreamManager* GetStreamManager() const { return mpStreamMgr; }
    int32_t PlaySound(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadSound(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StopSound(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PauseSound(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ResumeSound(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetSoundVolume(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ReclaimSoundRes(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PlayStream(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadStream(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StopStream(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PauseStream(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ResumeStream(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetStreamVolume(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StopAllStreams(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ProfileSPU(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t CleanSPU(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SoundTest(CValueList& args, std::string& errorText, int32_t& errorArgument);
    // The front end's return marks; the memory card's start-page command
    // reads and clears them.
    bool IsReturnToCodeWheel() const { return mbReturnToCodeWheel != 0; }
    bool IsReturnToOptions() const { return mbReturnToOptions != 0; }

private:
    // The platform sample manager under the adapter; null over any other.
    CPS2SoundManager* PlatformSoundManager() const;
    // The sound system: the 3D manager the game talks to and the object
    // the choice created (the 2D manager it wraps, or the same object).
    C3DSoundManager* mpSoundMgr = nullptr;
    CZOVObject* mpSoundObject = nullptr;
    CStreamManager* mpStreamMgr = nullptr;
    CVideoManager* mpVideoMgr = nullptr;
    // Both "ScaleCraft" and "ScaleDestructibles": every object of the kind,
    // less those of the excluded kind (0: none), scaled.
    void ScaleObjectsOfKind(uint32_t kind, uint32_t excludedKind, float scale);
    int32_t SetSceneLODMultiplier(CValueList& args, void (CScene::*setter)(float));
    int32_t TransformVariable(CValueList& args, bool scale);

    uint8_t mbReturnToCodeWheel = 0;
    uint8_t mbReturnToOptions = 0;
    // --- Memory-card commands (commands/MemoryCardCommands.cpp) ---
public:
    int32_t MCSetWorkingSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetWorkingSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCSaveToSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCNameSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCEraseSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCLoadSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCTagSaveGameVariable(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCUntagSaveGameVariable(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCIsMemoryCardPresent(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetMemoryCardInfo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCIsCardFormatted(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCreateSaveGameData(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCUnformatCard(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCFormatCard(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetCardState(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetCardToSelect(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCWillAccessMemoryCardOnStart(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetMemoryCardStartPage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetDisplayMessage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetFreeMemory(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetActionScreen(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCActOnMemoryCard(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCanSelectCard(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetSaveGameName(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCanEraseSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCanLoadSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCanRenameSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCanSaveSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetStartingSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCIsHeartbeatNecessary(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCIsGSHeartbeatNecessary(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetNextMissionFromSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCNeverSaveGames(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetFreeMemoryRequired(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCGetCurrentPort(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCCanGoToLoadScreen(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCRepairOldSaveGame(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCOptionsSaveMessage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCMainMenuLoadMessage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCSaveFromOptions(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MCRestoreWorkingSlot(CValueList& args, std::string& errorText, int32_t& errorArgument);
    uint8_t GetWorkingSlot() const { return mWorkingSlot; }
    uint8_t GetSaveSlot() const { return mSaveSlot; }
    uint8_t GetCardPort() const { return mCardPort; }
    uint32_t GetSaveId() const { return mSaveId; }

private:
    // The card state of a port (0 or 1): 1 no card, 3 another kind of
    // card, 7 unformatted, 15 too little space, 31 room for the save
    // data, 63 the save data present.
    uint8_t GetCardState(int32_t port);
    // The first slot on the port whose save file loads and is not in use;
    // 255 for none.
    uint8_t FindFreeSaveSlot(int32_t port);
    std::string SaveDirectory() const;
    std::string SlotFileName(uint8_t slot) const;
    int32_t SetCardResult(const std::string& variable, const CValue& value);

    // The slot the next slot command acts on (1 to 8, 255 none), the slot of
    // the save the running game last loaded or wrote, the port of its card,
    // and that save file's first word (0xBAADF00D: none).
    uint8_t mWorkingSlot = 1;
    uint8_t mSaveSlot = 255;
    uint8_t mCardPort = 0;
    uint32_t mSaveId = 0xBAADF00Du;
    // --- Player commands (commands/PlayerCommands.cpp) ---
public:
    int32_t SetPlayerActor(CValueList& args, std::string& errorText, int32_t& errorArgument);
    // --- Explosion and shake commands (commands/ExplosionCommands.cpp) ---
public:
    int32_t Shake(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddChainShake(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RemoveChainShake(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ExplosionsOff(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ExplosionsOn(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleExplosions(CValueList& args, std::string& errorText, int32_t& errorArgument);

private:
    // Both chain-shake commands: the two actors by name, or the error.
    int32_t ChangeChainShake(CValueList& args, bool add);

    // --- Mission-manager commands (commands/MissionCommands.cpp) ---
public:
    int32_t SetLevelOfDifficulty(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ClearMissionMgrData(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t OverloadMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RunMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    // "LoadMission" and "RunMission": the overseer's load of the named
    // mission, play started or not.
    int32_t LoadMissionThroughOverseer(CValueList& args, std::string& errorText, bool run);
    int32_t RestartMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FireMMgrEvent(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t EnableCondition(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DisableCondition(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowConditions(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DestroyMissionEvent(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StartMissionTimer(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StopMissionTimer(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ResetMissionTimer(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Flash(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetMissionStatus(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetMissionStatus(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetMissionComplete(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetGoalStatus(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetGoalsCompleted(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DisplayStatusInfo(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ClearSavedMissionData(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddBaselineMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddBaselineCutscene(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddBonusRequiresAll(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddBonusRequirement(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t IsBonusMissionUnlocked(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetBonusRequiredMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetBonusRequiredMedal(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetBonusRequiredIsComplete(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t MakeBonusMissionToggleable(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleBonusMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetBonusMissionToggleState(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetHighestSelectableMission(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetMissionToSelect(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetReturnToUI(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetReturnToMissionScreen(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DetermineReturnToUI(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UpdateMMgrToNextStep(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddExtraBonusStep(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetNumExtraBonuses(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetExtraBonusName(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetExtraBonusDescription(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RunExtraBonusByNumber(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetExtraBonusToggleState(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleExtraBonus(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ClearExtraBonusMissions(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetPlayer1Replacement(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetPlayer2Replacement(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AddReplacementConScripts(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RunPlayerConScripts(CValueList& args, std::string& errorText, int32_t& errorArgument);
    // The front end's game-flow fields: where it returns after the mission
    // and which mission it selects next (empty for none).
    bool IsReturnToBonusScreen() const { return mbReturnToBonusScreen != 0; }
    const std::string& GetMissionToSelect() const { return machMissionToSelect; }

private:
    // The condition a one-argument condition command names, with the usage
    // message for another count; null (after the message) when it fails.
    CMissionCondition* FindCommandCondition(CValueList& args, const char* usage);
    // "set $<variable> = <text>" through the script engine; its result is
    // not the command's.
    void SetVariableByLine(const std::string& variable, const std::string& text);
    // Makes the mission (normalised; empty for the lowest incomplete story
    // mission) the one the front end selects next, and sets the return-to-UI
    // mark by whether it is that lowest story mission.
    void SetMissionToSelect(const std::string& mission);
    // The numbered extra bonus's step, empty without a valid number.
    std::string ExtraBonusStep(CValueList& args);
    // --- Viewer, resource and package commands (commands/ViewerCommands.cpp,
    // commands/ResourceCommands.cpp) ---
public:
    int32_t LoadScene(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetStage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RollbackToScene(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewEnv(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewEnvAgain(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewModel(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewModelAgain(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewOverlay(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewOverlayAgain(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewCutscene(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ViewBanner(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowResHeap(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowResCache(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowResLoads(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FlushResCache(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleResCache(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowPackages(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadSandbox(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnloadSandbox(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LoadPackage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnloadPackage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t LockPackage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnlockPackage(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetDefaultRes(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ClearDefaultRes(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowDefaultRes(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetPackagePriority(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetPackageResPath(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t TraceResource(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BootstrapResource(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BootstrapClass(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowReferenceCount(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DumpTextures(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DumpMeshes(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DumpVisible(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DumpRHeapToFile(CValueList& args, std::string& errorText, int32_t& errorArgument);

private:
    // The model of that name instanced for the owner (none for cut-scenes);
    // errors are logged. 0, or the lookup's code (1 without an instance).
    // A model the resource manager could not read is given as its default
    // stand-in unless acceptStandIn is false, which refuses it (1).
    int32_t LoadModelInstance(const std::string& name, CSGGameObject* owner, CWorldNode*& instance,
                              bool acceptStandIn = true);
    // The object or graph of the view's name goes; the cache empties when
    // the flush-on-view setting is on.
    void PrepareView(const char* name);
    int32_t ShowModel(const std::string& name, bool viewerClass);
    int32_t ShowEnvironment(const std::string& name);
    // The viewer takes the input from the controllers that held it, but not
    // from the game flow's pad redirectors, which it never registered: the
    // overseer's inactivity watch and its quit buttons listen through them
    // for the rest of the run.
    void TakeInputForViewer();
    // "_External" becomes player 1's camera and "_Orbit" circles the object.
    void ViewActorNamed(const std::string& name);
    // Mouse look on player 1's camera through "_MouseRotate".
    void SetMouseLook(bool on);
    int32_t ShowOverlay(const std::string& name);
    // --- Console, camera, task, animation, controller, game-clock and input
    // commands (commands/ConsoleCommands.cpp, CameraCommands.cpp,
    // TaskCommands.cpp, ClockInputCommands.cpp) ---
public:
    int32_t Help(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Silent(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t Print(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ClearConsole(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ClearHistory(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowCommands(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowVars(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UserButton(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t GetCommandsHelp(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UserPrint(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetUserPrintColor(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FilterOutput(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ComposeString(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DoProcMultiple(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t CenterView(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetFarClip(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetNearClip(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetAllFOV(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetFarClipMultiplier(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowCameraDeltas(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetAngularDelta(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetPositionalDelta(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowTasks(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowControllers(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PauseTask(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ResumeTask(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowLastTimeSliceLen(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetTaskSkipCount(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ResetTaskAvgHertz(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetMaxGameDelta(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetFrameRate(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t AnimateActor(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RemoveAnimation(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowAnimations(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t PauseAnimation(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnpauseAnimation(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ListAnimations(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ActivateController(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t DeactivateController(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UpdateJoyRumble(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowGameTime(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StopGameTime(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t StartGameTime(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleGameTime(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetGameTimeMult(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetZenthReflexTimeMult(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetGameTime(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t InputToGame(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t InputToConsole(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t InputToConsolePriv(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ToggleInput(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t ShowInputControllers(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t CallCommand(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t CreateAlias(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t RemoveAlias(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BindKey(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnbindKey(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BindMouseButton(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnbindMouseButton(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BindJoystickButton(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnbindJoystickButton(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t BindJoystickButton2(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t UnbindJoystickButton2(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetMouseSensitivity(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FlipMouseXAxis(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FlipMouseYAxis(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetMouseExclusive(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetJoystickSensitivity(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetJoystickExponent(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetJoystickExponentNormalized(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t SetJoystickResponse(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FlipJoystickXAxis(CValueList& args, std::string& errorText, int32_t& errorArgument);
    int32_t FlipJoystickYAxis(CValueList& args, std::string& errorText, int32_t& errorArgument);
    float GetFarClip() const { return mFarClip; }
    float GetFarClipMultiplier() const { return mFarClipMult; }
    float GetReflexTimeMultiplier() const { return mReflexTimeMult; }
    CAnimationCtrl* GetAnimationCtrl() const { return mpAnimationCtrl; }
    CMouseRotateCtrl* GetMouseRotateCtrl() const { return mpMRotCtrl; }
    CMouseMoveCtrl* GetMouseMoveCtrl() const { return mpMMoveCtrl; }
    CFreeMoveCtrl* GetFreeMoveCtrl() const { return mpFreeMoveCtrl; }
    CViewManager* GetViewManager() const { return mpViewMgr; }
    CGlueCtrl* GetGlueCtrl() const { return mpGlueCtrl; }
    CProjectileCtrl* GetProjectileCtrl() const { return mpProjectileCtrl; }
    CParticleCtrl* GetParticleCtrl() const { return mpParticleCtrl; }
    CShieldCtrl* GetShieldCtrl() const { return mpShieldCtrl; }
    CExplosionManager* GetExplosionManager() const { return mpExplosionMgr; }
    CExplosionCtrl* GetExplosionCtrl() const { return mpExplosionCtrl; }

private:
    // The actor of that name in the game-object database; logs the
    // missing-actor error when there is none.
    static CActor* FindCommandActor(const std::string& name);
    void ApplyFarClip();
    int32_t BindButton(CValueList& args, uint8_t device, uint32_t controller, std::string& errorText,
                       int32_t& errorArgument);
    int32_t UnbindButton(CValueList& args, uint8_t device, uint32_t controller, std::string& errorText,
                         int32_t& errorArgument);

    float mFarClip = 10000.0f;
    float mFarClipMult = 1.0f;
    float mReflexTimeMult = 1.0f;
};
