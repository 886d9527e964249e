// The staged start-up: the task "InitGame" runs one stage per counted pulse
// so that no frame holds more than one stage's work.
#include <string>

#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/Director.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "ai/AITask.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "hud/PS2Console.h"
#include "mission/MissionMgrTask.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ValueList.h"
#include "engine3d/EffectCtrl.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "particles/ParticleCtrl.h"
#include "powers/ZenthHostMgr.h"
#include "weapons/ExplosionManager.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/WeaponsManager.h"
#include "geometry/AnimationCtrl.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "god/Controller.h"
#include "hud/DebugText.h"
#include "hud/FontManager.h"
#include "hud/PageManager.h"
#include "motion/CameraMan.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/ViewManager.h"
#include "motion/GlueCtrl.h"
#include "motion/MouseMoveCtrl.h"
#include "motion/MouseRotateCtrl.h"
#include "platform/host/ShownText.h"
#include "engine3d/Renderer.h"
#include "script/ScriptEngine.h"
#include "script/scene/TemplateManager.h"
#include "script/classes/Metabase.h"
#include "storage/FileProblem.h"

namespace {

// Adds a task the way every stage does: interval 0, appended.
void AddStageTask(CTaskManager& manager, const char* name, CTask* task)
{
    manager.AddTask(name, task, 0, CTaskManager::kTaskAtEnd);
}

}  // namespace

int32_t CVoskarGame::Fatal(const std::string& text)
{
    ShowMessage(kMessageError, kGameCaption, text);
    // The start-up's task answers kInitFatal, which only ends the loop: the
    // process learns of the failure through the exit code.
    StoreExitCode(kExitCodeStartFailed);
    return kInitFatal;
}

int32_t CVoskarGame::InitGame()
{
    struct SStage {
        uint32_t count;
        const char* line;  // logged before the work; null for none
        int32_t (*work)(CVoskarGame& game);
    };
    // One row per stage, in count order. Stages of managers not built yet
    // join at their counts.
    static const SStage kStages[] = {
        {1, nullptr, [](CVoskarGame& g) { return g.CheckRegistryPackages(); }},
        {5, "Starting input manager...", [](CVoskarGame& g) { return g.StartInputManager(); }},
        {10, "Loading renderer information...",
         [](CVoskarGame& g) {
             if (g.LoadRendererInfo() == 0) return 0;
             return g.Fatal("Fatal Error: Could not retrieve renderer information from configuration.");
         }},
        {20, nullptr,
         [](CVoskarGame& g) {
             if (g.mpRenderer) return 0;
             LogString("Creating render object...", kLogInfo);
             if (g.CreateRenderer() == 0) return 0;
             return g.Fatal("Fatal Error: Render object creation failed.");
         }},
        {30, "Preparing 3D-Engine task...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, CVoskar3DEngine::kTaskName, g.mp3DEngine);
             g.mTaskMgr.SuspendTask(CVoskar3DEngine::kTaskName);
             return 0;
         }},
        {40, "Creating external camera...",
         [](CVoskarGame& g) {
             g.CreateExternalCameras();
             return 0;
         }},
        {50, nullptr,
         [](CVoskarGame& g) {
             g.ResumeRendering();
             return 0;
         }},
        {60, "Loading standard fonts...",
         [](CVoskarGame& g) {
             g.RegisterDefaultFont();
             if (CClassManager* manager = GetClassManager()) manager->RegisterObject("FontMgr", g.mpFontMgr);
             return 0;
         }},
        {70, "Starting debug text manager...",
         [](CVoskarGame& g) {
             g.mpDebugOut->Init();
             if (CClassManager* manager = GetClassManager()) manager->RegisterObject("DebugOut", g.mpDebugOut);
             return 0;
         }},
        {80, "Starting the 3D-Engine task...",
         [](CVoskarGame& g) {
             g.mTaskMgr.ResumeTask(CVoskar3DEngine::kTaskName);
             return 0;
         }},
        {90, "Initializing the periodic controllers tasks...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "PeriodicControllers", &g.mPeriodicCtrlTask);
             return 0;
         }},
        {100, "Initializing the frame controllers tasks...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "FrameControllers", &g.mFrameCtrlTask);
             return 0;
         }},
        {110, "Initializing active object controller ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpActiveObjectCtrl, "_ActiveObjectCtrl", true);
             return 0;
         }},
        {112, "Initializing the page-manager controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpPageMgr, "_pagemgr", true);
             return 0;
         }},
        {120, "Second stage initialization of the Overseer...",
         [](CVoskarGame& g) {
             g.mpOverseer->InitPresentation(1);
             return 0;
         }},
        {130, nullptr,
         [](CVoskarGame& g) {
             g.InitMetabase();  // its answer is not looked at
             return 0;
         }},
        {140, "Scheduling collision-detection task...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "Collision", g.mpCollisionTask);
             return 0;
         }},
        {150, "Initializing the view manager...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpViewMgr, "_ViewMgr", true);
             return 0;
         }},
        {160, "Initializing the mouse-rotate controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpMRotCtrl, "_MouseRotate", false);
             return 0;
         }},
        {170, "Initializing the mouse-move controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpMMoveCtrl, "_MouseMove", false);
             return 0;
         }},
        {180, "Initializing the free-move controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpFreeMoveCtrl, "_FreeMove", false);
             return 0;
         }},
        {190, "Initializing the glue controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpGlueCtrl, "_Glue", false);
             return 0;
         }},
        {200, "Initializing the animation controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpAnimationCtrl, "_Animator", true);
             return 0;
         }},
        {210, "Scheduling Mission Mgr task...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "MissionMgr", g.mpMissionMgr);
             if (CClassManager* manager = GetClassManager()) {
                 for (const char* name : {"MissionMgrTask", "LevelOfDifficulty", "SaveGameVars"})
                     manager->RegisterObject(name, g.mpMissionMgr);
             }
             return 0;
         }},
        {220, "Scheduling AI task...",
         [](CVoskarGame& g) {
             // The task's start subscribes it to the database's lifecycle
             // events of crafts, brains, controllers and sub-brains.
             AddStageTask(g.mTaskMgr, "AI", g.mpAITask);
             if (CClassManager* manager = GetClassManager()) manager->RegisterObject("AITask", g.mpAITask);
             return 0;
         }},
        {240, "Scheduling Weapons Manager task...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "Weapons", g.mpWeaponsMgr);
             return 0;
         }},
        {245, "Scheduling Zenth Host Manager task...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "ZenthHosts", g.mpZenthHostMgr);
             return 0;
         }},
        {250, "Initializing the UI controller task...",
         [](CVoskarGame& g) {
             AddStageTask(g.mTaskMgr, "UIControllers", &g.mUICtrlTask);
             return 0;
         }},
        {260, "Loading sound system...",
         [](CVoskarGame& g) {
             if (g.InitSoundSystem() != 0) LogString("Could not initialize any sound system", kLogError);
             if (g.InitMusicSystem() != 0) LogString("Could not initialize any music system", kLogError);
             return 0;
         }},
        {270, "Loading video system...",
         [](CVoskarGame& g) {
             if (g.InitVideoSystem() != 0) LogString("Could not initialize any video system", kLogError);
             return 0;
         }},
        {280, "Initializing shadow...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpShadowCtrl, "_ShadowCtrl", true);
             return 0;
         }},
        {290, "Initializing particle systems ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpParticleCtrl, "_ParticleCtrl", true);
             return 0;
         }},
        {295, "Initializing lightning ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpLightningCtrl, "_LightningCtrl", true);
             return 0;
         }},
        {296, "Initializing little lerper ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpLittleLerperCtrl, "_LittleLerperCtrl", true);
             return 0;
         }},
        {297, "Initializing Surface ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpSurfaceCtrl, "_SurfaceCtrl", true);
             return 0;
         }},
        {299, "Initializing global glue controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpGlobalGlueCtrl, "_GlobalGlueCtrl", true);
             return 0;
         }},
        {300, "Initializing simple-move controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpSimpleMoveCtrl, "_SimpleMover", true);
             return 0;
         }},
        {305, "Initializing hidden object manager...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpHiddenObjectMgr, "_HiddenObjectMgr", false);
             return 0;
         }},
        {310, "Initializing shield controller ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpShieldCtrl, "_ShieldCtrl", true);
             return 0;
         }},
        {315, "Initializing effect controller ...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpEffectCtrl, "_EffectCtrl", true);
             return 0;
         }},
        {320, "Initializing the projectile controller...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpProjectileCtrl, "_ProjectileCtrl", true);
             return 0;
         }},
        {340, "Initializing the explosion system...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpExplosionCtrl, "_ExplosionCtrl", true);
             if (g.mpExplosionMgr) g.mpExplosionMgr->LookUpManagers();
             g.ReadExplosionLimits();
             return 0;
         }},
        {350, "Creating origin ...",
         [](CVoskarGame& g) {
             g.CreateOrigin();
             return 0;
         }},
        {360, "Creating Director...",
         [](CVoskarGame& g) {
             g.RegisterBuiltInObject(g.mpDirector, "_director", true);
             if (CClassManager* manager = GetClassManager(); manager && g.mpDirector)
                 manager->RegisterObject("Director", g.mpDirector);
             return 0;
         }},
        {370, "Resetting and pausing the game clock...",
         [](CVoskarGame& g) {
             g.mTaskMgr.PauseGameClock();
             g.mTaskMgr.ResetGameClock();
             return 0;
         }},
        {380, "Running autoexec script...", [](CVoskarGame& g) { return g.RunAutoExec(); }},
        {390, nullptr,
         [](CVoskarGame& g) {
             // Releasing key 1 hands the input to the console.
             g.mpRouter->BindKey(1, 2, "InputToConsolePriv", CValueList());
             return 0;
         }},
        {410, nullptr,
         [](CVoskarGame& g) {
             if (!g.mDisplayMode.windowed) g.SwitchInputToGame();
             return 0;
         }},
        {430, "Shutting down the game initialization task...", [](CVoskarGame& g) { return g.EndStartup(); }},
    };

    // While the splash page is still opening the frame is not counted.
    if (!mpOverseer->GetLoadingPageFlag()) return 0;
    ++mInitPulses;
    mpOverseer->SetLoadingGaugeValue(static_cast<float>(static_cast<int32_t>(mInitPulses) - 120) / 310.0f);
    for (const SStage& stage : kStages) {
        if (stage.count != mInitPulses) continue;
        if (stage.line) LogString(stage.line, kLogInfo);
        return stage.work(*this) == kInitFatal ? kInitFatal : 0;
    }
    return 0;
}

int32_t CVoskarGame::RegisterDefaultFont()
{
    std::string name = "Arial";
    uint32_t lines = 40;
    CValue value;
    if (mpConfig->GetValue("", "DebugFont", value, kConfigBoth) == 0) name = value.ToString();
    if (mpConfig->GetValue("", "DebugLines", value, kConfigBoth) == 0) lines = value.AsULong();
    std::string key;
    int32_t result = mpFontMgr->RegisterFont(name, lines, key, 0);
    if (result == 0) {
        mpFontMgr->SetDefaultFontKey(key);
        return 0;
    }
    Log(kLogWarning, "Could not register the default font (\"%s\"). Err = %d", host::CShownText(name).c_str(),
        static_cast<int>(result));
    name = "Arial";
    Log(kLogWarning, "Trying to register the \"%s\" font...", host::CShownText(name).c_str());
    result = mpFontMgr->RegisterFont(name, lines, key, 0);
    if (result == 0) mpFontMgr->SetDefaultFontKey(key);
    else Log(kLogWarning, "Nope. That didn't work either. Sorry. Err = %d", static_cast<int>(result));
    return 0;
}

int32_t CVoskarGame::InitMetabase() { return StartMetabase(*mpMetabase); }

int32_t CVoskarGame::StartInputManager()
{
    // The manager keeps the window it was built with: neither the platform
    // renderer nor the console has one here.
    const int32_t result = mInputMgr.CreateDevices("");
    switch (result) {
    case 0:
        break;
    case CInputManager::kNoKeyboard:
        if (AskMessage(kMessageWarning, kGameCaption, "Warning:\n\nThe keyboard did not initialize correctly.") == 1)
            return kInitFatal;
        break;
    case CInputManager::kNoJoystick:
    case CInputManager::kNoMouse:
    case CInputManager::kKeyboardOnly:
        if (result != CInputManager::kNoMouse) Log(kLogWarning, "The joystick did not initialize correctly.");
        if (result != CInputManager::kNoJoystick)
            ShowMessage(kMessageWarning, kGameCaption, "Warning:\n\nThe mouse did not initialize correctly.");
        break;
    default:
        return Fatal("Fatal Error:\n\nThe input manager could not initialize.");
    }
    mInputTask.SetInputManager(&mInputMgr);
    AddStageTask(mTaskMgr, "Input", &mInputTask);
    mpOverseer->CreateInputRedirectors();
    return 0;
}

void CVoskarGame::CreateExternalCameras()
{
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!manager || !database) return;
    for (const char* name : {"_external", "_external2"}) {
        CCamera* camera = dynamic_cast<CCamera*>(manager->CreateObject(CCamera::kClassID, nullptr));
        if (!camera) continue;
        camera->SetName(name);
        if (database->AddObject(camera, nullptr) != 0) manager->DestroyObject(camera);
    }
    mpCameras->SetPlayerCamera("_External", 0);
    mpCameras->SetPlayerCamera("_External2", 1);
}

void CVoskarGame::RegisterBuiltInObject(CGameObject* object, const char* name, bool activate)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!object || !database) return;
    object->SetName(name);
    object->SetVolatile(false);
    if (activate)
        if (CController* controller = dynamic_cast<CController*>(object)) controller->RaiseActivation();
    database->AddObject(object, nullptr);
}

void CVoskarGame::ReadExplosionLimits()
{
    static const struct {
        const char* key;
        uint8_t kind;
    } kLimits[] = {
        {"MaxTerrainExplosions", EXPLOSION_TERRAIN}, {"MaxBombletExplosions", EXPLOSION_BOMBLET},
        {"MaxBuildingExplosions", EXPLOSION_BUILDING}, {"MaxShieldExplosions", EXPLOSION_SHIELD},
        {"MaxDefaultExplosions", EXPLOSION_DEFAULT},
    };
    if (!mpExplosionCtrl || !mpConfig) return;
    for (const auto& limit : kLimits) {
        CValue value;
        if (mpConfig->GetValue("Limits", limit.key, value, kConfigBoth) == 0 && !value.IsEmpty())
            mpExplosionCtrl->SetKindLimit(limit.kind, value.AsULong());
    }
}

void CVoskarGame::CreateOrigin()
{
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!manager || !database) return;
    CActor* origin = dynamic_cast<CActor*>(manager->CreateObject(CActor::kClassID, nullptr));
    if (!origin) return;
    origin->SetName("_origin");
    if (CSGNode* node = dynamic_cast<CSGNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
        origin->SetNode(node);
    origin->SetHidden(true);
    if (database->AddObject(origin, nullptr) != 0) manager->DestroyObject(origin);
}

int32_t CVoskarGame::CheckRegistryPackages()
{
    // A game without a pack the registry names would run on with whatever
    // that pack held missing.
    const std::vector<std::string>& missing = mResourceMgr.GetPacksNotLoaded();
    if (missing.empty()) return 0;
    std::string packs;
    for (const std::string& file : missing) packs += "\n" + DescribeFileLocation(file);
    return Fatal("Fatal Error:\n\nThe registry names packs that could not be loaded:" + packs);
}

int32_t CVoskarGame::RunAutoExec()
{
    std::string errorText;
    int32_t errorArgument = 0;
    if (mpScript->ExecuteLine("RunScript AutoExec.con", errorText, errorArgument, nullptr) == 0) return 0;
    // Where it was looked for: the packs the registry's "Packages" named.
    std::string packs;
    for (const CResPackageRecord* record : mResourceMgr.GetPackageList())
        packs += (packs.empty() ? "" : "; ") + DescribeFileLocation(record->fileName);
    if (packs.empty()) packs = "no pack is loaded";
    const std::string& reason = mpScript->GetLastErrorReason();
    return Fatal("Fatal Error:\n\nThe \"AutoExec.con\" file encountered an error.\n\nError line (" +
                 std::to_string(mpScript->GetLastErrorLineNumber()) + "): \"" +
                 host::ShownText(GetLastScriptErrorLine()) + "\"" +
                 (reason.empty() ? std::string() : "\nIt answered " + host::ShownText(reason)) +
                 "\n\nAutoExec.con is read from the packs: " + packs);
}

int32_t CVoskarGame::EndStartup()
{
    mTaskMgr.RemoveTask(static_cast<CTask*>(this));
    mInitPulses = 0;
    std::string directory;
    GetGameDirectory(directory);
    // A game made without program arguments (a test's) hands none.
    mpOverseer->Configure(directory, CProgramArgs::GetInstanceCount() > 0 ? GetProgramArgs() : nullptr, mpConsole);
    uint32_t mark = 0;
    mpScript->SetBookmark("_Baseline", mark);
    mpFontMgr->SetBookmark("_Baseline", mark);
    mpTemplMgr->SetBookmark("_Baseline", mark);
    return 0;
}
