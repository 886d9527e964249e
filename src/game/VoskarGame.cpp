#include "game/VoskarGame.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/Director.h"
#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "weapons/BombletManager.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/LightManager.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "ai/AITask.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/CommandLine.h"
#include "core/Configuration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/MemoryManager.h"
#include "core/PS2CommandLine.h"
#include "hud/PS2Console.h"
#include "core/Performance.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/LowHealthManager.h"
#include "craft/TargetManager.h"
#include "powers/ZenthHostMgr.h"
#include "engine3d/EffectCtrl.h"
#include "engine3d/Voskar3DEngine.h"
#include "game/VoskarGOD.h"
#include "geometry/AnimationCtrl.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "god/Controller.h"
#include "engine3d/Renderer.h"
#include "god/GameObjectDB.h"
#include "hud/DebugText.h"
#include "hud/FontManager.h"
#include "hud/PageManager.h"
#include "input/ControllerMapper.h"
#include "input/MessagePump.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"
#include "media/video/VideoManager.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "mission/MissionMgrTask.h"
#include "mission/TargetSetMgr.h"
#include "motion/BannerManager.h"
#include "motion/CameraMan.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/ViewManager.h"
#include "motion/GlueCtrl.h"
#include "motion/MouseMoveCtrl.h"
#include "motion/MouseRotateCtrl.h"
#include "particles/ParticleCtrl.h"
#include "particles/ParticleSystem.h"
#include "platform/vu0/Vu0Random.h"
#include "script/ScriptEngine.h"
#include "weapons/ActiveObject.h"
#include "weapons/Destructible.h"
#include "weapons/Explosion.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Lightning.h"
#include "weapons/LittleLerper.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Surface.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsManager.h"
#include "script/scene/TemplateManager.h"
#include "script/classes/Metabase.h"
#include "script/scene/Scene.h"

namespace {

constexpr const char* kSource = "VoskarGame";
// Both configuration keys; the sample registry and its tests use this one.
constexpr const char* kConfigKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";
constexpr float kVuSeedFactor = 2823.1233f;  // bits 0x453071F9

// The suspended-by-hook flag the two memory hooks share.
uint8_t g_bBinsSuspendedByHook = 0;

void ForwardInputEnqueueHook(CInputManager::EventQueue*) { SuspendBinAllocation(); }

CGameObjectDB* GameObjectDB() { return dynamic_cast<CGameObjectDB*>(CAbsGameObjectDB::GetGOD()); }

template <class T>
void DeleteOwned(T*& member)
{
    delete member;
    member = nullptr;
}

}  // namespace

void SuspendBinAllocation()
{
    g_bBinsSuspendedByHook = 0;
    CMemoryManager* manager = GetMemoryManager();
    if (manager && manager->AreBinsEnabled()) {
        manager->DisableBins();
        g_bBinsSuspendedByHook = 1;
    }
}

void ResumeBinAllocation()
{
    if (!g_bBinsSuspendedByHook) return;
    if (CMemoryManager* manager = GetMemoryManager()) manager->EnableBins();
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CVoskarGame::CVoskarGame()
{
    // Step 1 (bases and embedded members) is the member list of the header.
    mpRouter = &mInputMgr.GetRouter();
    mFiredEventName.reserve(kFiredEventNameRoom);

    // 2, 3: the class manager; the library key reaches no behaviour here.
    CClassManager* manager = GetClassManager();
    if (manager) manager->SetClassLibraryRegistryKey(kConfigKey, "ClassLibs");

    // 4, 5: the generators, seeded from the real-time clock (0 when it
    // cannot be read).
    CDateTime now;
    now.ulMinute = 0;
    now.ulSecond = 0;
    now.ReadClock();  // leaves the fields alone when it fails
    const uint32_t seed = now.ulMinute + now.ulSecond;
    mpRandom = new (std::nothrow) CRandom(seed);
    ZOV_ASSERT(NULL != mpRandom, kSource);
    if (manager) manager->RegisterObject("Random", mpRandom);
    Vu0InitRandom(static_cast<float>(seed) * kVuSeedFactor);

    // 6, 7
    mDisplayMode = CDisplayMode{};
    mDisplayMode.videoFormat = 0;
    mpConfig = new (std::nothrow) CConfiguration(kConfigKey, kConfigKey);
    ZOV_ASSERT(NULL != mpConfig, kSource);

    // 8: the game-object database, bracketed by the memory hooks.
    CVoskarGOD::CreateGOD();
    CVoskarGOD* pVoskarGOD = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
    ZOV_ASSERT(NULL != pVoskarGOD, kSource);
    pVoskarGOD->SetHooks(&SuspendBinAllocation, &ResumeBinAllocation);

    // 9: the heap objects, in creation order (numbers are the rows).
    mpMsgLoop = CreateMessagePumpTask();  // 1
    ZOV_ASSERT(NULL != mpMsgLoop, kSource);
    mpScript = new (std::nothrow) CScriptEngine();  // 2
    ZOV_ASSERT(NULL != mpScript, kSource);
    mpOverseer = new (std::nothrow) COverseer();  // 3
    ZOV_ASSERT(NULL != mpOverseer, kSource);
    mpPerformance = new (std::nothrow) CPerformance();  // 4
    ZOV_ASSERT(NULL != mpPerformance, kSource);
    mTaskMgr.SetPerformance(mpPerformance);
    CVoskar3DEngine* pVoskar3D = new (std::nothrow) CVoskar3DEngine();  // 5
    ZOV_ASSERT(NULL != pVoskar3D, kSource);
    mpCameras = new (std::nothrow) CGameCameraMan();  // 6
    ZOV_ASSERT(NULL != mpCameras, kSource);
    // The light manager joins the database's light events itself.
    mpLights = new (std::nothrow) CLightManager();  // 7
    ZOV_ASSERT(NULL != mpLights, kSource);
    // The debug text listens to the database's objects, so it follows it.
    mpDebugOut = new (std::nothrow) CDebugText();  // 8
    ZOV_ASSERT(NULL != mpDebugOut, kSource);
    mpFontMgr = new (std::nothrow) CFontManager();  // 9
    ZOV_ASSERT(NULL != mpFontMgr, kSource);
    mpMetabase = new (std::nothrow) CMetabase();  // 10
    ZOV_ASSERT(NULL != mpMetabase, kSource);
    mpAnimationCtrl = new (std::nothrow) CAnimationCtrl();  // 11
    ZOV_ASSERT(NULL != mpAnimationCtrl, kSource);
    mpSimpleMoveCtrl = new (std::nothrow) CSimpleMoveCtrl();  // 12
    ZOV_ASSERT(NULL != mpSimpleMoveCtrl, kSource);
    mpExplosionMgr = new (std::nothrow) CExplosionManager();  // 13
    ZOV_ASSERT(NULL != mpExplosionMgr, kSource);
    mpExplosionCtrl = new (std::nothrow) CExplosionCtrl();  // 14
    ZOV_ASSERT(NULL != mpExplosionCtrl, kSource);
    mpMRotCtrl = new (std::nothrow) CMouseRotateCtrl(0, 0);  // 15
    ZOV_ASSERT(NULL != mpMRotCtrl, kSource);
    mpMMoveCtrl = new (std::nothrow) CMouseMoveCtrl(0, 0);  // 16
    ZOV_ASSERT(NULL != mpMMoveCtrl, kSource);
    mpFreeMoveCtrl = new (std::nothrow) CFreeMoveCtrl();  // 17
    ZOV_ASSERT(NULL != mpFreeMoveCtrl, kSource);
    mpGlueCtrl = new (std::nothrow) CGlueCtrl();  // 18
    ZOV_ASSERT(NULL != mpGlueCtrl, kSource);
    mpProjectileCtrl = new (std::nothrow) CProjectileCtrl();  // 19
    ZOV_ASSERT(NULL != mpProjectileCtrl, kSource);
    mpParticleCtrl = new (std::nothrow) CParticleCtrl();  // 20
    ZOV_ASSERT(NULL != mpParticleCtrl, kSource);
    mpShadowCtrl = new (std::nothrow) CShadowCtrl();  // 21
    ZOV_ASSERT(NULL != mpShadowCtrl, kSource);
    mpActiveObjectCtrl = new (std::nothrow) CActiveObjectCtrl();  // 22
    ZOV_ASSERT(NULL != mpActiveObjectCtrl, kSource);
    mpShieldCtrl = new (std::nothrow) CShieldCtrl();  // 23
    ZOV_ASSERT(NULL != mpShieldCtrl, kSource);
    mpEffectCtrl = new (std::nothrow) CEffectCtrl();  // 24
    ZOV_ASSERT(NULL != mpEffectCtrl, kSource);
    mpLightningCtrl = new (std::nothrow) CLightningCtrl();  // 25
    ZOV_ASSERT(NULL != mpLightningCtrl, kSource);
    mpLittleLerperCtrl = new (std::nothrow) CLittleLerperCtrl();  // 26
    ZOV_ASSERT(NULL != mpLittleLerperCtrl, kSource);
    mpSurfaceCtrl = new (std::nothrow) CSurfaceCtrl();  // 27
    ZOV_ASSERT(NULL != mpSurfaceCtrl, kSource);
    mpGlobalGlueCtrl = new (std::nothrow) CGlobalGlueCtrl();  // 28
    ZOV_ASSERT(NULL != mpGlobalGlueCtrl, kSource);
    mpBombletMgr = new (std::nothrow) CBombletManager();  // 29
    ZOV_ASSERT(NULL != mpBombletMgr, kSource);
    mpMissionMgr = new (std::nothrow) CMissionMgrTask();  // 30: registers "MissionMgrTask" itself
    ZOV_ASSERT(NULL != mpMissionMgr, kSource);
    mpTemplMgr = new (std::nothrow) CTemplateManager();  // 31
    ZOV_ASSERT(NULL != mpTemplMgr, kSource);
    mpCollisionTask = new (std::nothrow) CCollisionTask();  // 32
    ZOV_ASSERT(NULL != mpCollisionTask, kSource);
    mpAITask = new (std::nothrow) CAITask();  // 33
    ZOV_ASSERT(NULL != mpAITask, kSource);
    mpTargetMgr = new (std::nothrow) CTargetManager();  // 34
    ZOV_ASSERT(NULL != mpTargetMgr, kSource);
    mpWeaponsMgr = new (std::nothrow) CWeaponsManager();  // 35
    ZOV_ASSERT(NULL != mpWeaponsMgr, kSource);
    mpPageMgr = new (std::nothrow) CPageManager();  // 36
    ZOV_ASSERT(NULL != mpPageMgr, kSource);
    mpCatalogMgr = new (std::nothrow) CCatalogManager();  // 37
    ZOV_ASSERT(NULL != mpCatalogMgr, kSource);
    mpViewMgr = new (std::nothrow) CViewManager();  // 38
    ZOV_ASSERT(NULL != mpViewMgr, kSource);
    // Switching a player's view makes objects the bins must not serve.
    mpViewMgr->SetToggleHooks([](CViewItem*) { SuspendBinAllocation(); }, &ResumeBinAllocation);
    mpBannerMgr = new (std::nothrow) CBannerManager();  // 39
    ZOV_ASSERT(NULL != mpBannerMgr, kSource);
    // The director joins the explosion manager's kill announcements itself
    // while it is in the database.
    mpDirector = new (std::nothrow) CDirector();  // 40
    ZOV_ASSERT(NULL != mpDirector, kSource);
    mpCraftMgr = new (std::nothrow) CCraftManager();  // 41
    ZOV_ASSERT(NULL != mpCraftMgr, kSource);
    mpLowHealthMgr = new (std::nothrow) CLowHealthManager();  // 42
    ZOV_ASSERT(NULL != mpLowHealthMgr, kSource);
    mpTargetSetMgr = new (std::nothrow) CTargetSetMgr();  // 43
    ZOV_ASSERT(NULL != mpTargetSetMgr, kSource);
    mpZenthHostMgr = new (std::nothrow) CZenthHostMgr();  // 44
    ZOV_ASSERT(NULL != mpZenthHostMgr, kSource);
    mpHiddenObjectMgr = new (std::nothrow) CHiddenObjectManager();  // 45
    ZOV_ASSERT(NULL != mpHiddenObjectMgr, kSource);
    mpMapper = new (std::nothrow) CControllerMapper();  // 46
    ZOV_ASSERT(NULL != mpMapper, kSource);
    mpMissionStats = new (std::nothrow) CMissionStats(mpScript);  // 47
    ZOV_ASSERT(NULL != mpMissionStats, kSource);
    // Becomes the console singleton, and so the log's console, and names
    // itself "Console".
    mpConsole = new (std::nothrow) CPS2Console();  // 48
    ZOV_ASSERT(NULL != mpConsole, kSource);

    // 10: the console's own command line, or a reader of "commline.txt"
    // (always, on this platform).
    if (mpConsole->HasCommandLine()) {
        mpCommandLine = mpConsole->GetCommandLine();
    } else {
        mpCommandLine = new (std::nothrow) CPS2CommandLine(nullptr);
        ZOV_ASSERT(NULL != mpCommandLine, kSource);
    }
    mpCommandLine->SetTarget(mpScript);

    // 11 .. 18
    mp3DEngine = pVoskar3D;
    WireEvents();
    RegisterAllCommands();
    mTaskMgr.CFramePulseEventSource::AddSink(this);
    mpRouter->SetCommandTarget(mpScript);
    mInputMgr.SetEnqueueHooks(&ForwardInputEnqueueHook, &ResumeBinAllocation);
    PublishNames();
}

void CVoskarGame::WireEvents()
{
    CGameObjectDB* database = GameObjectDB();
    if (!database) return;
    // 1: actors.
    database->AddLifecycleSink(CActor::kClassID, mpAnimationCtrl);
    database->AddLifecycleSink(CActor::kClassID, mpSimpleMoveCtrl);
    database->AddLifecycleSink(CActor::kClassID, mpCatalogMgr);
    database->AddLifecycleSink(CActor::kClassID, mpCollisionTask);
    database->AddLifecycleSink(CActor::kClassID, &mCtrlMgr);
    // 2
    mCtrlMgr.Attach();
    // 3
    database->AddLifecycleSink(CCamera::kClassID, mpCameras);
    // 4: destructibles join and leave the target lists; the weapons
    // manager forgets the destroyed ones.
    database->AddLifecycleSink(CDestructible::kClassID, mpTargetMgr);
    database->AddLifecycleSink(CDestructible::kClassID, mpWeaponsMgr);
    // 5: crafts get and lose their shadows, and join and leave the craft
    // manager's set.
    database->AddLifecycleSink(CCraft::kClassID, mpShadowCtrl);
    database->AddLifecycleSink(CCraft::kClassID, mpCraftMgr);
    // 6: destructibles are hooked for their damage, then take their shield
    // effects with them.
    database->AddLifecycleSink(CDestructible::kClassID, mpExplosionMgr);
    database->AddLifecycleSink(CDestructible::kClassID, mpShieldCtrl);
    // 7: controllers reach the application through the redirector, which
    // tells them from the direct events by the source.
    if (database->AddLifecycleSink(CController::kClassID, &mCtrlLifecycleRedirector) == 0) {
        mCtrlLifecycleRedirector.SetTarget(this);
        mCtrlLifecycleRedirector.SetDatabase(database);
    }
    // 8: particle systems, their derived classes included.
    database->AddLifecycleSink(CParticleSystem::kClassID, mpParticleCtrl);
    // 9: lightning bolts.
    database->AddLifecycleSink(CLightning::kClassID, mpLightningCtrl);
    // 10, 11: lerpers; surfaces, their derived classes included.
    database->AddLifecycleSink(CLittleLerper::kClassID, mpLittleLerperCtrl);
    database->AddLifecycleSink(CSurface::kClassID, mpSurfaceCtrl);
    // 12
    database->AddLifecycleSink(CActiveObject::kClassID, mpActiveObjectCtrl);
    // 14: explosions are counted and ticked.
    database->AddLifecycleSink(CExplosion::kClassID, mpExplosionCtrl);
    // 13: answers 1 while no banner class is registered, which is ignored.
    database->AddLifecycleSink(CBannerManager::kBannerClassID, mpBannerMgr);
    // 15, 16
    database->AddLifecycleSink(CSGGameObject::kClassID, mpHiddenObjectMgr);
    static_cast<CPlayerChangeSource*>(database)->AddSink(mpHiddenObjectMgr);
    // 17: every game object.
    database->AddLifecycleSinkForAll(this);
    // 18: the view manager follows the targets of its focus crafts.
    mpTargetMgr->CTargetChangeSource::AddSink(mpViewMgr);
    // 19: impacts on the ground and on world objects.
    mpCollisionTask->CCollisionEventSource::AddSink(mpExplosionMgr);
    // 20: the catalog's pauseable items pause and resume with the game clock.
    mTaskMgr.CPauseEventSource::AddSink(mpCatalogMgr);
    // 21: controller activations; the view manager first.
    mCtrlMgr.CCtrlActivateSource::AddSink(mpViewMgr);
    mCtrlMgr.CCtrlActivateSource::AddSink(&mPeriodicCtrlTask);
    mCtrlMgr.CCtrlActivateSource::AddSink(&mFrameCtrlTask);
    mCtrlMgr.CCtrlActivateSource::AddSink(&mUICtrlTask);
    // 22
    mpAnimationCtrl->CAnimationSource::AddSink(mpBannerMgr);
    // 23: players' camera changes.
    mpCameras->CCameraChangeSource::AddSink(mpViewMgr);
    // 24: renderer changes.
    CRenderChangeSource::AddSink(mpLights);
    CRenderChangeSource::AddSink(mpFontMgr);
    CRenderChangeSource::AddSink(mp3DEngine);
    // 25: panel draws.
    mp3DEngine->AddSink(mpParticleCtrl);
    mp3DEngine->AddSink(mpLightningCtrl);
    mp3DEngine->AddSink(mpSurfaceCtrl);
    mp3DEngine->AddSink(mpHiddenObjectMgr);
    // 26: kills.
    mpExplosionMgr->GetKilledSource().AddSink(mpExplosionCtrl);
    mpExplosionMgr->GetKilledSource().AddSink(mpAITask);
    mpExplosionMgr->GetKilledSource().AddSink(mpTargetMgr);
    mpExplosionMgr->GetKilledSource().AddSink(mpWeaponsMgr);
}

void CVoskarGame::RegisterAllCommands()
{
    // Commands register in a fixed order: the engine, the database, the
    // catalog manager, the template manager, the view manager, the
    // overseer, the page manager, the controller mapper, the free-move controller, the mission
    // statistics, the application last.
    mp3DEngine->RegisterCommands(mpScript);
    if (CVoskarGOD* god = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD())) god->RegisterCommands(mpScript);
    mpCatalogMgr->RegisterCommands(mpScript);
    mpTemplMgr->RegisterCommands(mpScript);
    mpViewMgr->RegisterCommands(mpScript);
    mpOverseer->RegisterCommands(mpScript);
    mpPageMgr->RegisterCommands(mpScript);
    mpMapper->RegisterCommands(mpScript);
    mpFreeMoveCtrl->RegisterCommands(mpScript);
    mpMissionStats->RegisterCommands(mpScript);
    RegisterCommands(mpScript);
}

std::vector<std::pair<const char*, CZOVObject*>> CVoskarGame::PublishedNames()
{
    return {
        {"Random", mpRandom},
        {"Overseer", static_cast<CTask*>(mpOverseer)},
        {"ViewMgr", static_cast<CZOVObject*>(mpViewMgr)},
        {"3DEngine", static_cast<CAbs3DEngine*>(mp3DEngine)},
        {"CameraMan", static_cast<CZOVObject*>(mpCameras)},
        {"Metabase", mpMetabase},
        {"TargetMgr", mpTargetMgr},
        {"WeaponsMgr", static_cast<CTask*>(mpWeaponsMgr)},
        {"CatalogMgr", static_cast<CZOVObject*>(mpCatalogMgr)},
        {"TemplateMgr", mpTemplMgr},
        {"PageMgr", static_cast<CZOVObject*>(mpPageMgr)},
        {"TaskMgr", &mTaskMgr},
        {"InputMgr", &mInputMgr},
        {"GameClock", &mTaskMgr},
        {"CtrlMgr", &mCtrlMgr},
        {"ScriptEngine", mpScript},
        {"Mapper", mpMapper},
        {"ProjectileCtrl", static_cast<CZOVObject*>(mpProjectileCtrl)},
        {"CollisionTask", static_cast<CTask*>(mpCollisionTask)},
        {"Performance", mpPerformance},
        {"FilterMgr", &mFilterMgr},
        {"ExplosionMgr", static_cast<CZOVObject*>(mpExplosionMgr)},
        {"ShieldCtrl", static_cast<CZOVObject*>(mpShieldCtrl)},
        {"CraftMgr", static_cast<CZOVObject*>(mpCraftMgr)},
        {"LowHealthMgr", mpLowHealthMgr},
        {"TargetSetMgr", mpTargetSetMgr},
        {"ZenthHostMgr", static_cast<CTask*>(mpZenthHostMgr)},
        // The overseer as its player information, which the missions read.
        {"MissionPlayerInfo", static_cast<CTask*>(mpOverseer)},
        {"_LightningCtrl", static_cast<CZOVObject*>(mpLightningCtrl)},
        {"_LittleLerperCtrl", static_cast<CZOVObject*>(mpLittleLerperCtrl)},
        {"_SurfaceCtrl", static_cast<CZOVObject*>(mpSurfaceCtrl)},
        {"GlobalGlueCtrl", static_cast<CZOVObject*>(mpGlobalGlueCtrl)},
        {"SimpleAIMgr", static_cast<CTask*>(mpAITask)},
        {"BombletMgr", static_cast<CZOVObject*>(mpBombletMgr)},
        {"HiddenObjectMgr", static_cast<CZOVObject*>(mpHiddenObjectMgr)},
        {"MissionStats", mpMissionStats},
        {"BannerMgr", static_cast<CZOVObject*>(mpBannerMgr)},
    };
}

void CVoskarGame::PublishNames()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return;
    for (const auto& [name, object] : PublishedNames()) {
        if (object && std::strcmp(name, "Random") != 0) manager->RegisterObject(name, object);
    }
}

// ---------------------------------------------------------------------------
// Identity and banner
// ---------------------------------------------------------------------------

std::string CVoskarGame::GetBuildDateTime() { return std::string("Mar  1 2002") + ", " + "11:48:31"; }

std::string CVoskarGame::GetConsoleTitle()
{
    char text[64];
    std::snprintf(text, sizeof text, "Korvessan Taln Vandrellion (Ver: %u.%u, Build %u", GetVersionMajor() & 0xFFu,
                  GetVersionMinor() & 0xFFu, GetBuildNumber());
    std::string title = text;
    if (const std::string info = GetVersionText(); !info.empty()) title += " " + info;
    return title + ")";
}

void CVoskarGame::PrintBanner()
{
    Log(kLogHelp, "Welcome to \"Korvessan Taln Vandrellion\"");
    const std::string info = GetVersionText();
    const unsigned major = GetVersionMajor() & 0xFF;
    const unsigned minor = GetVersionMinor() & 0xFF;
    if (!info.empty())
        Log(kLogHelp, "Version %u.%u, Build %u (%s)", major, minor, GetBuildNumber(), info.c_str());
    else
        Log(kLogHelp, "Version %u.%u, Build %u", major, minor, GetBuildNumber());
    Log(kLogHelp, "Built %s", GetBuildDateTime().c_str());
    switch (GetPlatformID()) {
    case 5: Log(kLogHelp, "Running under Sony Playstation 2"); break;
    case 1: Log(kLogHelp, "Running under Windows 95"); break;
    case 2: Log(kLogHelp, "Running under Windows 98 or later"); break;
    case 3: Log(kLogHelp, "Running under Windows NT 4.0"); break;
    case 4: Log(kLogHelp, "Running under Windows NT 5.0 or later"); break;
    default: Log(kLogWarning, "Running on an unrecognized operating system"); break;
    }
}

std::string CVoskarGame::GetLastScriptErrorLine() const { return mpScript ? mpScript->GetLastErrorLine() : std::string(); }

// ---------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------

void CVoskarGame::ReadRootSettings()
{
    CValue value;
    if (mpConfig->GetValue("", "BuildOverride", value, kConfigBoth) == 0 && !value.IsEmpty() &&
        value.IsInteger())
        mBuildNumber = static_cast<uint32_t>(value.AsLong());
    if (mpConfig->GetValue("", "AdditionalInfo", value, kConfigBoth) == 0 && !value.IsEmpty())
        mAdditionalInfo = value.ToString();
    const bool echo = mpConfig->GetValue("", "LogToCout", value, kConfigBoth) == 0 && !value.IsEmpty() && value.AsBool();
    SetLogEcho(echo ? 1 : 0);
    mbFlushCacheOnView = 0;
    if (mpConfig->GetValue("", "FlushCacheOnView", value, kConfigBoth) == 0 && !value.IsEmpty())
        mbFlushCacheOnView = value.AsBool() ? 1 : 0;
    // The music's share of its volume under a dialog line; 0 keeps the
    // catalog manager's own factor.
    if (mpConfig->GetValue("", "VolumeAutoDim", value, kConfigBoth) == 0 && !value.IsEmpty()) {
        const float factor = value.AsFloat();
        if (factor != 0.0f && !mpCatalogMgr->SetDuckFactor(factor))
            Log(kLogWarning, "\"VolumeAutoDim\" %s is no factor from 0 to 1; the catalog manager keeps %.2f.",
                value.ToString().c_str(), static_cast<double>(mpCatalogMgr->GetDuckFactor()));
    }
    if (mpConfig->GetValue("", "MaxProjectiles", value, kConfigBoth) == 0 && !value.IsEmpty())
        SetMaxProjectiles(value.AsULong());
}

void CVoskarGame::RegisterVrmlFilters() { mFilterMgr.AddRegisteredFilters(); }

int32_t CVoskarGame::Initialize(uint32_t first, uint32_t second)
{
    // 1
    ReadRootSettings();
    // 2
    int32_t result = mpConsole->Initialize();
    if (result != 0) {
        ShowMessage(kMessageError, kGameCaption, "Fatal Error: The console did not initialize correctly.");
        return result;
    }
    // 3
    mpConsole->SetTitle(GetConsoleTitle());
    // 4, 5: this platform's console is no focus and has no window, so
    // neither the focus nor a message owner is kept.

    // 6: the first tasks; Start orders them by the name table.
    mTaskMgr.AddTask("Overseer", mpOverseer, 0, CTaskManager::kTaskAtEnd);
    mTaskMgr.AddTask("InitGame", this, 0, CTaskManager::kTaskAtEnd);
    mTaskMgr.AddTask("MessageLoop", mpMsgLoop, 0, CTaskManager::kTaskAtEnd);
    if (CTask* commandLineTask = dynamic_cast<CTask*>(mpCommandLine))
        mTaskMgr.AddTask("CommLine", commandLineTask, 0, CTaskManager::kTaskAtEnd);
    mTaskMgr.AddTask("Console", mpConsole, 0, CTaskManager::kTaskAtEnd);

    // 7, 8
    RegisterVrmlFilters();
    mResourceMgr.pfnBeforeCacheInsert = &SuspendBinAllocation;
    mResourceMgr.pfnAfterCacheInsert = &ResumeBinAllocation;
    mResourceMgr.pfnBeforeLiveInsert = &SuspendBinAllocation;
    mResourceMgr.pfnAfterLiveInsert = &ResumeBinAllocation;
    mpCatalogMgr->SetHooks(&SuspendBinAllocation, &ResumeBinAllocation);

    // 9, 10
    result = mResourceMgr.Configure();
    if (result != 0) return result;
    mResourceMgr.AddExtensionAlternates(CResourceManager::kAllPlatforms, "tga", "tex;tga");
    mResourceMgr.AddExtensionAlternates(CResourceManager::kAllPlatforms, "tex", "tex;tga");

    // 11: the main scene, held once more than its creation gave it.
    result = mResourceMgr.CreateResource(CScene::kResTypeID, mpScene, nullptr);
    if (result != 0) return result;
    mpScene->AddRef();
    if (CScene* scene = dynamic_cast<CScene*>(mpScene)) {
        if (CGameObjectDB* database = GameObjectDB()) database->AddLifecycleSink(CSGGameObject::kClassID, scene);
        if (CClassManager* manager = GetClassManager()) manager->RegisterObject("Scene", scene);
    }

    // 12
    result = mpTemplMgr->Init();
    if (result != 0) return result;

    // 13
    result = mTaskMgr.Start();
    if (result != 0) {
        ShowMessage(kMessageError, kGameCaption, "Fatal Error: The TaskManager did not initialize correctly.");
        return result;
    }
    // 14
    return CApplication::Initialize(first, second);
}

// ---------------------------------------------------------------------------
// Run and shut-down
// ---------------------------------------------------------------------------

int32_t CVoskarGame::Run()
{
    const int32_t result = mTaskMgr.Run();
    // The overseer ends the game it was handed at the end of the start-up;
    // a run that stops before then has no mission to end.
    if (mpOverseer && !mTaskMgr.GetTask("InitGame")) mpOverseer->EndGame();
    return result;
}

void CVoskarGame::UnbindRedirector()
{
    CAbsGameObjectDB* database = mCtrlLifecycleRedirector.GetDatabase();
    if (!mCtrlLifecycleRedirector.GetTarget() || !database) return;
    if (database != CAbsGameObjectDB::GetGOD()) return;  // a deleted database is not asked
    if (database->RemoveLifecycleSink(&mCtrlLifecycleRedirector) == 0) {
        mCtrlLifecycleRedirector.SetTarget(nullptr);
        mCtrlLifecycleRedirector.SetDatabase(nullptr);
    }
}

void CVoskarGame::ClearControllers()
{
    mCtrlMgr.DeactivateAll();
    mPeriodicCtrlTask.Clear();
    mFrameCtrlTask.Clear();
    mUICtrlTask.Clear();
    mCtrlMgr.Detach();
}

void CVoskarGame::ReleaseScene()
{
    if (!mpScene) return;
    if (CScene* scene = dynamic_cast<CScene*>(mpScene)) {
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->RemoveLifecycleSink(scene);
        CClassManager* manager = GetClassManager();
        if (manager && manager->FindObject("Scene") == scene) manager->UnregisterObject("Scene");
    }
    mResourceMgr.ReleaseResource(mpScene);
    mpScene = nullptr;
}

void CVoskarGame::DeleteTargetSetMgr()
{
    if (!mpTargetSetMgr) return;
    if (CClassManager* manager = GetClassManager(); manager && manager->FindObject("TargetSetMgr") == mpTargetSetMgr)
        manager->UnregisterObject("TargetSetMgr");
    delete mpTargetSetMgr;
    mpTargetSetMgr = nullptr;
}

void CVoskarGame::Terminate()
{
    // 1: the projectile controller and the collision task leave the
    // database's events.
    if (mpProjectileCtrl) mpProjectileCtrl->DetachSink();
    if (mpCollisionTask) mpCollisionTask->DetachSceneSink();
    // 2
    UnbindRedirector();
    // 3
    DeleteTargetSetMgr();
    // 4, 5
    CApplication::Terminate();
    mTaskMgr.ShutdownTasks();
    // 6: every projectile leaves play. The spent bolts it pools are game
    // objects that no database holds: they go now, while the class manager
    // can destroy them, as a mission's unload would.
    if (mpProjectileCtrl) mpProjectileCtrl->Cleanup();
    FreeProjectilePool();
    // 7
    mpConsole->ReleaseInput();
    // 8
    mpTemplMgr->UnloadAllTemplates();
    // 9, 10
    ClearControllers();
    if (mpShieldCtrl) mpShieldCtrl->Cleanup();
    CAbsGameObjectDB::DeleteGOD();
    // 11: the light manager's sink, then the font manager's.
    if (mpLights && CRenderChangeSource::HasSinkSet()) CRenderChangeSource::RemoveSink(mpLights);
    if (mpFontMgr && CRenderChangeSource::HasSinkSet()) CRenderChangeSource::RemoveSink(mpFontMgr);
    // 12, 13
    UnloadSystemClassLibraries();
    if (mpCatalogMgr) mpCatalogMgr->Cleanup();
    // 14: the first player's view lets go of its camera.
    if (mpViewMgr) mpViewMgr->DeactivateView(0);
    // 15: sound, music, video.
    DestroySoundSystem();
    DestroyMusicSystem();
    DestroyVideoSystem();
    // 16, 17
    SaveRendererChoice();
    mResourceMgr.Shutdown();
    // 18
    if (mpFontMgr) mpFontMgr->Cleanup();
    if (mpShadowCtrl) mpShadowCtrl->Cleanup();
    // 19, 20
    DestroyRenderer();
    mFilterMgr.Cleanup();
    // 21
    mpMetabase->Close();
    // 22
    ReleaseScene();
    // 23
    if (mpMissionMgr) mTaskMgr.RemoveTask(mpMissionMgr);
    // 24: the names this program has, in the shut-down's order.
    if (CClassManager* manager = GetClassManager()) {
        for (const char* name : {"Director", "Scene", "DebugOut", "FontMgr", "3DEngine", "CameraMan", "Metabase", "TaskMgr", "CatalogMgr", "TemplateMgr", "TargetMgr", "WeaponsMgr", "PageMgr",
                                 "GameClock", "AITask", "Config", "ProjectileCtrl", "CollisionTask", "Performance", "Random", "FilterMgr", "ViewMgr", "ScriptEngine", "Overseer", "ExplosionMgr",
                                 "MissionMgrTask", "LevelOfDifficulty", "SaveGameVars", "CraftMgr", "ZenthHostMgr", "MissionPlayerInfo", "HiddenObjectMgr", "_LightningCtrl", "_LittleLerperCtrl",
                                 "BannerMgr"})
            manager->UnregisterObject(name);
    }
    // 25
    if (CClassManager* manager = GetClassManager()) manager->UnloadAllClassLibraries();
}

// ---------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------

CVoskarGame::~CVoskarGame()
{
    // Shut-down deletes the target-set manager; after a failed
    // initialisation it is still here, with its name.
    DeleteTargetSetMgr();
    // A failed initialisation leaves tasks, names, the database and the
    // scene in place: take them down first so nothing is left pointing at
    // what is deleted below.
    mTaskMgr.RemoveAllTasks();
    // The shots in flight and the spares the projectile pool keeps (the
    // mission's load fills it) are game objects no database holds, each with
    // its scene nodes and model: when the shut-down did not free them, they
    // go now, while the class manager and the world they were made in stand.
    // Nothing else would: the pool forgets what it holds at the process's
    // exit.
    if (mpProjectileCtrl) mpProjectileCtrl->Cleanup();
    FreeProjectilePool();
    // So is the low-health smoke made ahead for a mission still loaded.
    if (mpLowHealthMgr) mpLowHealthMgr->ReleaseSmokeStocks();
    // And the powers' effects made ahead.
    if (mpZenthHostMgr) mpZenthHostMgr->ReleaseStocks();
    DestroyRenderer();
    if (CAbsGameObjectDB::GetGOD()) {
        UnbindRedirector();
        ClearControllers();
        // The shield effects are the database's objects: destroyed while
        // it still stands.
        if (mpShieldCtrl) mpShieldCtrl->Cleanup();
        CAbsGameObjectDB::DeleteGOD();
    }
    ReleaseScene();
    // The media systems, when the shut-down did not take them down.
    if (mpSoundMgr) DestroySoundSystem();
    if (mpStreamMgr) DestroyMusicSystem();
    if (mpVideoMgr) DestroyVideoSystem();
    if (CClassManager* manager = GetClassManager()) {
        for (const auto& [name, object] : PublishedNames())
            if (object && manager->FindObject(name) == object) manager->UnregisterObject(name);
    }

    // The start-up publishes the mission manager under three names that
    // PublishedNames does not hold; withdraw those that still name it.
    if (CClassManager* manager = GetClassManager(); manager && mpMissionMgr) {
        for (const char* name : {"MissionMgrTask", "LevelOfDifficulty", "SaveGameVars"})
            if (manager->FindObject(name) == mpMissionMgr) manager->UnregisterObject(name);
    }

    // 1: the sinks on sources that outlive this step.
    if (mpCatalogMgr) mTaskMgr.CPauseEventSource::RemoveSink(mpCatalogMgr);  // 1
    if (mpCollisionTask && mpExplosionMgr) mpCollisionTask->CCollisionEventSource::RemoveSink(mpExplosionMgr);  // 2
    if (mpExplosionMgr) {  // 6
        if (mpAITask) mpExplosionMgr->GetKilledSource().RemoveSink(mpAITask);
        if (mpTargetMgr) mpExplosionMgr->GetKilledSource().RemoveSink(mpTargetMgr);
        if (mpExplosionCtrl) mpExplosionMgr->GetKilledSource().RemoveSink(mpExplosionCtrl);
        if (mpWeaponsMgr) mpExplosionMgr->GetKilledSource().RemoveSink(mpWeaponsMgr);
    }
    if (mp3DEngine) CRenderChangeSource::RemoveSink(mp3DEngine);  // 3
    if (mpLights) CRenderChangeSource::RemoveSink(mpLights);  // Terminate's 11, when it did not run
    if (mpFontMgr) CRenderChangeSource::RemoveSink(mpFontMgr);
    mCtrlMgr.CCtrlActivateSource::RemoveSink(&mPeriodicCtrlTask);  // 5
    mCtrlMgr.CCtrlActivateSource::RemoveSink(&mFrameCtrlTask);
    mCtrlMgr.CCtrlActivateSource::RemoveSink(&mUICtrlTask);
    mTaskMgr.CFramePulseEventSource::RemoveSink(this);
    if (mpAnimationCtrl && mpBannerMgr) mpAnimationCtrl->CAnimationSource::RemoveSink(mpBannerMgr);
    if (mp3DEngine && mpParticleCtrl) mp3DEngine->RemoveSink(mpParticleCtrl);  // 4
    if (mp3DEngine && mpLightningCtrl) mp3DEngine->RemoveSink(mpLightningCtrl);
    if (mp3DEngine && mpSurfaceCtrl) mp3DEngine->RemoveSink(mpSurfaceCtrl);
    if (mp3DEngine && mpHiddenObjectMgr) mp3DEngine->RemoveSink(mpHiddenObjectMgr);

    // 1.5: the view manager's sinks, its activation sink first.
    if (mpViewMgr) {
        mCtrlMgr.CCtrlActivateSource::RemoveSink(mpViewMgr);
        if (mpTargetMgr) mpTargetMgr->CTargetChangeSource::RemoveSink(mpViewMgr);
        if (mpCameras) mpCameras->CCameraChangeSource::RemoveSink(mpViewMgr);
    }

    // A start-up that stopped after scheduling the AI task leaves its name.
    if (CClassManager* manager = GetClassManager(); manager && mpAITask && manager->FindObject("AITask") == mpAITask)
        manager->UnregisterObject("AITask");

    // The start-up names the director; a failed start-up leaves the name.
    if (CClassManager* manager = GetClassManager(); manager && mpDirector && manager->FindObject("Director") == mpDirector)
        manager->UnregisterObject("Director");
    // So does stage 70 the debug text, and stage 60 the font manager.
    if (CClassManager* manager = GetClassManager(); manager && mpDebugOut && manager->FindObject("DebugOut") == mpDebugOut)
        manager->UnregisterObject("DebugOut");
    if (CClassManager* manager = GetClassManager(); manager && mpFontMgr && manager->FindObject("FontMgr") == mpFontMgr)
        manager->UnregisterObject("FontMgr");

    // 2: the owned objects, in order (numbers are the rows).
    DeleteOwned(mpConfig);         // 1
    DeleteOwned(mpEffectCtrl);     // 2
    DeleteOwned(mpShieldCtrl);     // 3
    DeleteOwned(mpActiveObjectCtrl);  // 4
    DeleteOwned(mpShadowCtrl);     // 5
    DeleteOwned(mpParticleCtrl);   // 6
    DeleteOwned(mpMRotCtrl);       // 7
    DeleteOwned(mpMMoveCtrl);      // 8
    DeleteOwned(mpFreeMoveCtrl);   // 9
    DeleteOwned(mpGlueCtrl);       // 10
    DeleteOwned(mpProjectileCtrl); // 11
    DeleteOwned(mpExplosionCtrl);  // 12
    DeleteOwned(mpExplosionMgr);   // 13
    DeleteOwned(mpLightningCtrl);     // 14
    DeleteOwned(mpLittleLerperCtrl);  // 15
    DeleteOwned(mpSurfaceCtrl);       // 16
    DeleteOwned(mpGlobalGlueCtrl);    // 17
    DeleteOwned(mpBombletMgr);        // 18
    DeleteOwned(mpDirector);       // 19
    // Its name went with the published names above; its commands go now.
    if (mpCatalogMgr && mpScript) mpCatalogMgr->UnregisterCommands(mpScript);
    DeleteOwned(mpCatalogMgr);     // 20
    DeleteOwned(mpTemplMgr);       // 21
    DeleteOwned(mpMissionMgr);     // 22
    DeleteOwned(mpCollisionTask);  // 23
    DeleteOwned(mpAITask);         // 24
    DeleteOwned(mpDebugOut);       // 25
    DeleteOwned(mpFontMgr);        // 26
    DeleteOwned(mpPageMgr);        // 27
    DeleteOwned(mpTargetMgr);      // 28
    DeleteOwned(mpWeaponsMgr);     // 29
    DeleteOwned(mpLights);         // 30
    DeleteOwned(mpCameras);        // 31
    if (mpViewMgr && mpScript) mpViewMgr->UnregisterCommands(mpScript);
    DeleteOwned(mpViewMgr);        // 32
    DeleteOwned(mp3DEngine);       // 33
    DeleteOwned(mpAnimationCtrl);  // 34
    DeleteOwned(mpBannerMgr);      // 35
    DeleteOwned(mpSimpleMoveCtrl); // 36
    DeleteOwned(mpHiddenObjectMgr);  // 46
    DeleteOwned(mpMetabase);       // 37
    mTaskMgr.SetPerformance(nullptr);
    DeleteOwned(mpPerformance);    // 38
    DeleteOwned(mpRandom);         // 39
    if (mpOverseer && mpScript) mpOverseer->UnregisterCommands(mpScript);
    DeleteOwned(mpOverseer);       // 40
    DeleteOwned(mpCraftMgr);       // 41
    DeleteOwned(mpLowHealthMgr);   // 42
    DeleteOwned(mpZenthHostMgr);   // 43
    if (mpMapper && mpScript) mpMapper->UnregisterCommands(mpScript);
    DeleteOwned(mpMapper);         // 44
    if (mpMissionStats && mpScript) mpMissionStats->UnregisterCommands(mpScript);
    DeleteOwned(mpMissionStats);   // 45
    // 47: a command line of the console's own is the console's to delete.
    if (mpConsole && mpConsole->HasCommandLine()) mpCommandLine = nullptr;
    else DeleteOwned(mpCommandLine);
    DeleteOwned(mpConsole);        // 48
    DeleteOwned(mpScript);         // 49
    DeleteOwned(mpMsgLoop);        // 50

    // 3: the redirector (its database is gone by now, so it is only forgotten).
    mCtrlLifecycleRedirector.SetTarget(nullptr);
    mCtrlLifecycleRedirector.SetDatabase(nullptr);
    ClearRendererInfo();
    // 4 .. 7: texts, embedded members and bases, by the language.
}

// ---------------------------------------------------------------------------
// Tasks and events
// ---------------------------------------------------------------------------

int32_t CVoskarGame::Execute(float, float) { return InitGame(); }

bool CVoskarGame::HandleEvent(CFramePulseEvent&, CFramePulseEventSource*)
{
    if (mFrameCount % 10 == 0) {
        // The media managers give back what finished playing.
        if (mpSoundMgr) mpSoundMgr->ReclaimResources();
        if (mpStreamMgr) mpStreamMgr->Update();
        if (mpVideoMgr) mpVideoMgr->Poll();
        if (mbShowGameDebugText && mpDebugOut) ShowGameDebugText();
    }
    if (mFrameCount % 30 == 0) {
        if (mbShowGameDebugText && mpDebugOut && mpPerformance) mpDebugOut->EnablePerformanceNodes(mpPerformance, 30);
        if (mpPerformance) mpPerformance->ResetTimes();
    }
    if (mpCollisionTask) mpCollisionTask->GetCounters().Clear();
    ++mFrameCount;
    return true;
}

void CVoskarGame::ShowGameDebugText()
{
    uint32_t frames = 0, sinceRun = 0, sliceMs = 0;
    mTaskMgr.GetFrameStatistics(frames, sinceRun, sliceMs);
    CDebugText& text = *mpDebugOut;
    text.SetLine("Frames/sec", CValue(frames));
    if (mpRenderer) {
        const SRenderStatistics stats = mpRenderer->GetStatistics();
        text.SetLine("# Meshes", CValue(stats.meshes));
        text.SetLine("# Submeshes", CValue(stats.subMeshes));
        text.SetLine("# Verts", CValue(stats.vertices));
        text.SetLine("# Tris", CValue(stats.triangles));
        text.SetLine("Tris/sec", CValue(stats.triangles * frames));
        text.SetLine("Texture (8bit)", CValue(stats.textures8));
        text.SetLine("Texture (all other)", CValue(stats.texturesOther));
        text.SetLine("Uploaded (8bit)", CValue(stats.uploads8));
        text.SetLine("Uploaded (all other)", CValue(stats.uploadsOther));
        const CCollisionCounters none;
        const CCollisionCounters& c = mpCollisionTask ? mpCollisionTask->GetCounters() : none;
        text.SetLine("# Sectors Checked:", CValue(c.sectorsChecked));
        text.SetLine("# Actors  Checked:", CValue(c.actorsChecked));
        text.SetLine("# Meshes  Checked:", CValue(c.meshesChecked));
        text.SetLine("# Actor vs Actor    Checks:", CValue(c.actorVsActorChecks));
        text.SetLine("# Actor vs Mesh     Checks:", CValue(c.actorVsMeshChecks));
        text.SetLine("# Actor vs Terrain  Checks:", CValue(c.actorVsTerrainChecks));
        text.SetLine("# Actor vs Plane    Checks:", CValue(c.actorVsPlaneChecks));
        text.SetLine("# Laser vs Actor    Checks:", CValue(c.laserVsActorChecks));
        text.SetLine("# Laser vs Terrain  Checks:", CValue(c.laserVsTerrainChecks));
        text.SetLine("# Terrain Following Checks:", CValue(c.terrainFollowingChecks));
    }
    // The arenas' highest footprint: the heap's end address is a host
    // address here and says nothing of the program's size.
    if (CMemoryManager* memory = GetMemoryManager()) {
        SMemoryStatistics stats{};
        memory->GetStatistics(stats);
        if (stats.highFootprint != 0) {
            char high[32];
            std::snprintf(high, sizeof high, "%.2f MB", stats.highFootprint / 1048576.0);
            text.SetLine("High Mem", CValue(high));
        }
    }
    text.SetLine("Res Heap", CValue(mResourceMgr.GetLiveBytes()));
    text.SetLine("Res Cache", CValue(mResourceMgr.GetCacheBytes()));
    const auto* god = dynamic_cast<const CGameObjectDB*>(CAbsGameObjectDB::GetGOD());
    text.SetLine("GOD Size", CValue(static_cast<uint32_t>(god ? god->GetObjectCount() : 0)));
    uint8_t hours = 0, minutes = 0, seconds = 0;
    mTaskMgr.GetGameTimeParts(hours, minutes, seconds);
    char clock[64];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d (x%.1f)", hours, minutes, seconds, static_cast<double>(mTaskMgr.GetTimeScale()));
    text.SetLine("Mission Time", CValue(clock));
    text.SetLine(" ", CValue(" "));
    text.RefreshWatchedObjects();
}

bool CVoskarGame::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (source == static_cast<CGOBLifecycleSource*>(&mCtrlLifecycleRedirector)) {
        CController* controller = dynamic_cast<CController*>(event.pObject);
        if (!controller) return true;
        const bool add = event.ucKind == CGOBLifecycleEvent::kAdded;
        if (event.ucKind != CGOBLifecycleEvent::kAdded && event.ucKind != CGOBLifecycleEvent::kDestroyed) return true;
        auto route = [&](CControllerTask& task) {
            if (add) task.AddController(controller);
            else task.RemoveController(controller);
        };
        if (controller->GetUpdatePriority() == 500) {
            route(mUICtrlTask);
        } else {
            const uint32_t caps = controller->GetCaps();
            if (caps & CController::kCapsPeriodicUpdate) route(mPeriodicCtrlTask);
            if (caps & CController::kCapsFrameUpdate) route(mFrameCtrlTask);
        }
        return true;
    }
    CImplementsCommands* commands = dynamic_cast<CImplementsCommands*>(event.pObject);
    if (!commands || !mpScript) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) commands->RegisterCommands(mpScript);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) commands->UnregisterCommands(mpScript);
    return true;
}

bool CVoskarGame::HandleEvent(CConsoleEvent&, CConsoleEventSink::SourceType*) { return true; }

// ---------------------------------------------------------------------------
// Input switches
// ---------------------------------------------------------------------------

int32_t CVoskarGame::SwitchInputToGame()
{
    if (!mDisplayMode.windowed) ResumeRendering();
    mInputMgr.DisableDevices();
    if (mpCommandLine) mpCommandLine->Enable();
    mpConsole->HidePage();
    mbGameInput = 1;
    return 0;
}

int32_t CVoskarGame::SwitchInputToConsole()
{
    if (!mDisplayMode.windowed) SuspendRendering();
    mInputMgr.EnableDevices();
    if (mpCommandLine) mpCommandLine->Disable();
    mpConsole->HookInput();
    mbGameInput = 0;
    return 0;
}

int32_t CVoskarGame::SwitchInputToConsolePriv() { return SwitchInputToConsole(); }
