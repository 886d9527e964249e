// Loading and unloading missions: the tear-down with its rollback levels
// and bin modes, the mission's memory bins, the loading screen with its
// gauge fed by the resource and parse-tree notices, the objective
// bookkeeping's reset and the pages the game flow keeps between missions.
#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/Console.h"
#include "core/DispatchMethods.h"
#include "core/Log.h"
#include "core/MemoryManager.h"
#include "core/PropertySet.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/LowHealthManager.h"
#include "craft/TargetManager.h"
#include "engine3d/Abs3DEngine.h"
#include "gameflow/GameARC.h"
#include "gameflow/Overseer.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"
#include "god/ControllerManager.h"
#include "god/Actor.h"
#include "god/GameObject.h"
#include "hud/AbsGauge.h"
#include "hud/FontManager.h"
#include "hud/HUDPage.h"
#include "hud/PageManager.h"
#include "input/ControllerMapper.h"
#include "input/InputManager.h"
#include "input/InputRouter.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"
#include "mission/MissionMgrTask.h"
#include "motion/ViewItem.h"
#include "motion/ViewManager.h"
#include "powers/LightningDisabledCrafts.h"
#include "powers/ZenthHostMgr.h"
#include "script/ScriptEngine.h"
#include "script/scene/TemplateManager.h"
#include "script/scene/Scene.h"
#include "storage/VrmlParseTree.h"
#include "weapons/ExplosionManager.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

constexpr const char* kBaseline = "_Baseline";
constexpr const char* kMissionStartMark = "ucl_bookmark";
constexpr std::string_view kMissionBackupSuffix = "-backup";
// Every page of the game flow lives on the full-screen panel.
constexpr const char* kPagePanel = "3";
// The world's extent after a rollback to the baseline.
constexpr float kWorldLimit = 25000.0f;
// The loading gauge moves in steps of this much.
constexpr float kProgressStep = 0.01f;

CAbsGameObjectDB* Database() { return CAbsGameObjectDB::GetGOD(); }

void Show(CGameObject* object)
{
    if (object && object->IsHidden()) object->SetHidden(false);
}

void Hide(CGameObject* object)
{
    if (object && !object->IsHidden()) object->SetHidden(true);
}

// A name of a backup mission file loses its "-backup" ending.
void DropBackupSuffix(std::string& name)
{
    if (name.ends_with(kMissionBackupSuffix)) name.resize(name.size() - kMissionBackupSuffix.size());
}

// A whole unsigned decimal number that fits.
bool ParseCount(std::string text, uint32_t& out)
{
    TrimLeft(text);
    TrimRight(text);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && next == end;
}

// Every class of the world the mission made registers its script methods
// now: the mission's actions and the player's bound commands call them from
// the first frame of play on, and a class registering at its first call
// would fill the method table in play.
void RegisterWorldDispatchMethods(CAbsGameObjectDB* database)
{
    if (!database) return;
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    for (CGameObject* object : objects)
        if (object) EnsureDispatchMethodsRegistered(*object);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kept pages
// ---------------------------------------------------------------------------

CGameObject* COverseer::CPageRef::Find(const std::string& name)
{
    CGameObject* object = Get();
    if (!object) {
        object = FindObject(name);
        mHandle = CGameObjectHandle(object);
    }
    return object;
}

CGameObject* COverseer::LoadPage(CPageRef& page, const std::string& file, const std::string& objectName, bool visible)
{
    if (page.Get()) return page.Get();
    RunCommand("loadpage " + file + ", " + objectName + ", " + (visible ? "true" : "false") + ", " + kPagePanel);
    return page.Find(objectName);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

void COverseer::LoadMenuPages(const std::string& missionName)
{
    std::string base = NormalizedKey(missionName);
    if (base.empty()) base = NormalizedKey(GetMissionName());
    const std::string title = GetPathFileTitle(base);
    std::string suffix;
    CPropertySet* step = mbARCRunning && mpARC ? mpARC->GetStep(mStepIndex) : nullptr;
    if (mbARCRunning) {
        if (step) suffix = step->GetProperty("Name").ToString();
        if (suffix.empty()) suffix = title;
    } else if (!base.empty() && (base[0] == '0' || base[0] == '1')) {
        suffix = "m" + title;
    }
    auto pageFile = [&](const std::string& kind) {
        std::string file = kind + suffix;
        DropBackupSuffix(file);
        return file + ".page";
    };

    LoadPage(mBackgroundPage, "OSBackground.page", "_background", false);
    if (LoadPage(mLoadingPage, "OSDemoLoading.page", "_loading", false)) {
        mLoadingGauge.Find("_loading\\loading\\progress");
        for (uint32_t i = 0; i < 3; ++i) {
            if (mLoadingOptions[i].Get()) continue;
            Hide(mLoadingOptions[i].Find("_loading\\loading\\optcontinue" + std::to_string(i + 1)));
        }
    }
    LoadPage(mBackdropPage, pageFile("backdrop"), "_backdrop", false);
    if (LoadPage(mPausePage, "OSDemoPause.page", "_pause", false)) {
        mPauseContinue.Find("_pause\\pause\\optcontinue");
        mPauseQuit.Find("_pause\\pause\\optquit");
    }
    if (LoadPage(mConfirmPage, "OSConfirm.page", "_confirm", false)) {
        mConfirmYes.Find("_confirm\\confirm\\optyes");
        mConfirmNo.Find("_confirm\\confirm\\optno");
    }
    if (LoadPage(mStatsPage, "OSStats.page", "_stats", false)) mMissionTimeField.Find("_stats\\stats\\time");
    LoadPage(mObjectivesPage, pageFile("objectives"), "_objectives", false);
}

void COverseer::ClearActiveMenu()
{
    mActiveMenu.page.Clear();
    for (uint32_t i = 0; i < 3; ++i) {
        mActiveMenu.options[i].Clear();
        mActiveMenu.lines[i].clear();
    }
}

void COverseer::DestroyMenuPages()
{
    for (const char* name :
         {"_background", "_loading", "_backdrop", "_success", "_retry", "_pause", "_confirm", "_objectives", "_stats"})
        DestroyObject(name);
    for (CPageRef* page : {&mBackgroundPage, &mLoadingPage, &mBackdropPage, &mLoadingGauge, &mSuccessPage,
                           &mSuccessContinue, &mSuccessQuit, &mRetryPage, &mRetryRestart, &mRetryQuit, &mPausePage,
                           &mPauseContinue, &mPauseQuit, &mConfirmPage, &mConfirmYes, &mConfirmNo, &mUnlockPage,
                           &mUnlockYes, &mObjectivesPage, &mStatsPage, &mMissionTimeField})
        page->Clear();
    for (CPageRef& option : mLoadingOptions) option.Clear();
    ClearActiveMenu();
    mActiveMenu.selected = 0;
    mActiveMenu.pendingYes.clear();
    mActiveMenu.pendingNo.clear();
}

void COverseer::ShowLoadingScreen(bool renderNow, bool resetGauge)
{
    if (resetGauge) {
        if (CGameObject* gauge = mLoadingGauge.Get()) gauge->SetProperty("currentvalue", CValue(0.0f));
    }
    HideLoadingOptions();
    if (mbAttractMode) {
        Show(mBackgroundPage.Get());
        Show(mBackdropPage.Get());
        Show(mObjectivesPage.Get());
    }
    if (CGameObject* page = mLoadingPage.Get()) page->SetHidden(false);
    Hide(FindObject("_dynamicsg"));
    if (renderNow) RenderFrameNow();
    mLoadingProgress = kProgressStep;
}

void COverseer::SetLoadingProgress(float fraction)
{
    // Every load notice may come here: a gauge takes the value straight,
    // any other widget through its property.
    if (CGameObject* gauge = mLoadingGauge.Get()) {
        if (gauge->IsKindOf(CAbsGauge::kClassID))
            static_cast<CAbsGauge*>(gauge)->SetCurrentValue(fraction);
        else
            gauge->SetProperty("currentvalue", CValue(fraction));
    }
    RenderFrameNow();
}

void COverseer::HideLoadingScreen()
{
    if (mbAttractMode) {
        Hide(mBackgroundPage.Get());
        Hide(mBackdropPage.Get());
        Hide(mObjectivesPage.Get());
    }
    if (CGameObject* page = mLoadingPage.Get()) page->SetHidden(true);
    Show(FindObject("_dynamicsg"));
}

void COverseer::ShowLoadingOptions()
{
    for (CPageRef& option : mLoadingOptions)
        if (CGameObject* widget = option.Get()) widget->SetHidden(false);
}

void COverseer::HideLoadingOptions()
{
    for (CPageRef& option : mLoadingOptions) Hide(option.Get());
}

void COverseer::HidePausePages()
{
    for (CPageRef* page : {&mBackgroundPage, &mPausePage, &mStatsPage, &mObjectivesPage}) Hide(page->Get());
    mActiveMenu.selected = 0;
    mMenuRequest = 0;
    ClearActiveMenu();
}

void COverseer::HideRetryPages()
{
    DestroyObject("_retry");
    mRetryPage.Clear();
    mRetryRestart.Clear();
    mRetryQuit.Clear();
    for (CPageRef* page : {&mBackgroundPage, &mStatsPage, &mBackdropPage, &mObjectivesPage}) Hide(page->Get());
    mActiveMenu.selected = 0;
    ClearActiveMenu();
}

void COverseer::HideSuccessPages()
{
    DestroyObject("_success");
    mSuccessPage.Clear();
    mSuccessContinue.Clear();
    mSuccessQuit.Clear();
    for (CPageRef* page : {&mBackgroundPage, &mStatsPage, &mBackdropPage, &mObjectivesPage}) Hide(page->Get());
    mActiveMenu.selected = 0;
    ClearActiveMenu();
}

// ---------------------------------------------------------------------------
// Objectives
// ---------------------------------------------------------------------------

void COverseer::ResetObjectives()
{
    std::fill(std::begin(mPrimaryStatus), std::end(mPrimaryStatus), kObjectiveNone);
    std::fill(std::begin(mBonusStatus), std::end(mBonusStatus), kObjectiveNone);
    mHiddenStatus = kObjectiveNone;
    mBonusCount = 0;
    mHiddenCount = 0;
    mPrimaryDone = 0;
    mPrimaryTotal = 0;
    if (!FindObject("_objectives")) return;
    const std::string prefix = "_objectives\\objectives\\";
    for (uint32_t i = 0; i < kPrimaryObjectives; ++i) {
        CGameObject* primary = FindObject(prefix + "primary" + std::to_string(i + 1));
        if (!primary) continue;
        const CValue& text = primary->GetProperty("text");
        if (!text.IsEmpty() && !text.ToString().empty()) ++mPrimaryTotal;
        if (!primary->IsHidden()) mPrimaryStatus[i] = kObjectiveRevealed;
    }
    for (uint32_t i = 0; i < kBonusObjectives; ++i) {
        CGameObject* bonus = FindObject(prefix + "bonus" + std::to_string(i + 1));
        if (bonus && !bonus->IsHidden()) mBonusStatus[i] = kObjectiveRevealed;
    }
    Hide(FindObject(prefix + "hidden1"));
}

// ---------------------------------------------------------------------------
// The loading gauge
// ---------------------------------------------------------------------------

bool COverseer::HandleEvent(CParseTreeNodeEvent& event, CEventSink<CParseTreeNodeEvent>::SourceType*)
{
    return HandleParseTreeNodeEvent(event);
}

bool COverseer::HandleEvent(CResourceEvent& event, CEventSink<CResourceEvent>::SourceType*)
{
    return HandleResourceEvent(event);
}

bool COverseer::HandleResourceEvent(CResourceEvent& event)
{
    if (mExpectedResources != 0 &&
        (event.ucKind == CResourceEvent::kReloaded || event.ucKind == CResourceEvent::kLoaded)) {
        ++mLoadedResources;
        AdvanceLoadingGauge(static_cast<float>(mLoadedResources) / static_cast<float>(mExpectedResources));
    }
    // Input stays live while the load holds the frame.
    if (CInputManager* input = GetInputManager()) {
        input->PollDevices();
        input->DispatchEvents();
    }
    return true;
}

bool COverseer::HandleParseTreeNodeEvent(CParseTreeNodeEvent& event)
{
    if (event.ulTotal != 0)
        AdvanceLoadingGauge(static_cast<float>(event.ulProcessed) / static_cast<float>(event.ulTotal));
    return true;
}

void COverseer::AdvanceLoadingGauge(float fraction)
{
    // A mission may load more than its step expected: the gauge stops full.
    fraction = std::min(fraction, 1.0f);
    if (fraction <= mLoadingProgress) return;
    SetLoadingProgress(fraction);
    while (mLoadingProgress < fraction) mLoadingProgress += kProgressStep;
}

void COverseer::DetachLoadingSinks()
{
    if (mbResourceSinkOn) {
        if (CResourceManager* resources = GetResourceManager()) {
            resources->RemoveSink(this);
            resources->mucEvents = 0;
        }
        mbResourceSinkOn = false;
    }
    if (mbParseTreeSinkOn) {
        if (auto* filters = FindNamedObject<CFilterManager>("FilterMgr")) filters->RemoveSink(this);
        mbParseTreeSinkOn = false;
    }
}

// ---------------------------------------------------------------------------
// Loading a mission
// ---------------------------------------------------------------------------

std::string COverseer::GetMissionName()
{
    auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    return missions ? missions->GetCurrentMissionName() : std::string();
}

void COverseer::ShowPlayerCrafts()
{
    CAbsGameObjectDB* database = Database();
    auto* views = FindNamedObject<CViewManager>("ViewMgr");
    CScriptEngine* script = GetScriptEngine();
    for (uint32_t player = 0; player < GetNumPlayers(); ++player) {
        CGameObject* craft = database ? database->GetPlayer(player) : nullptr;
        if (!craft) continue;
        craft->SetHidden(false);
        craft->Enable();
        if (!views) continue;
        views->SetViewFocus(craft, player);
        CValue chosen;
        const bool cockpit = script && script->GetGlobalVar("gPlayerView" + std::to_string(player + 1), chosen) == 0 &&
                             NormalizedKey(chosen.ToString()) == "cockpit";
        views->ChangeView(cockpit ? CViewItem::kViewCockpit : CViewItem::kViewChase, player);
    }
}

int32_t COverseer::LoadMission(const std::string& name, std::string& errorText, bool startNow)
{
    auto* filters = FindNamedObject<CFilterManager>("FilterMgr");
    auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    auto* targets = FindNamedObject<CTargetManager>("TargetMgr");
    auto* fonts = FindNamedObject<CFontManager>("FontMgr");
    CResourceManager* resources = GetResourceManager();
    CCatalogManager* catalogs = GetCatalogManager();

    const std::string key = NormalizedKey(name);
    const bool restart = key == NormalizedKey(GetMissionName());
    // A backup mission file shares its main mission's catalog and script.
    std::string title = GetPathFileTitle(key);
    if (title.size() >= 8) DropBackupSuffix(title);

    if (restart)
        UnloadMission(kRollbackMissionStart, kBinsKeep, false, true);
    else
        UnloadMission(kRollbackBaseline, kBinsInstall, true, true);

    if (resources) resources->SetLogLoads(0);
    if (targets) targets->SetMaxTargetDistance(0.0f);
    if (!startNow && mpTaskManager) {
        mpTaskManager->SuspendTask("missionmgr");
        mpTaskManager->SuspendTask("ai");
    }
    if (mpTaskManager) {
        mpTaskManager->PauseGameClock();
        mpTaskManager->ResetGameClock();
    }
    mSavedGameTimes[0] = mSavedGameTimes[1] = 0.0f;
    if (catalogs) {
        CPauseEvent paused;
        paused.paused = 1;
        CEventSink<CPauseEvent>& sink = *catalogs;
        sink.HandleEvent(paused, nullptr);
    }

    std::fill(std::begin(mEndSequenceStates), std::end(mEndSequenceStates), uint8_t{0});
    mpDeadPlayer = nullptr;
    mExpectedResources = 0;
    mLoadedResources = 0;

    RunCommand("mi");
    MissionStartValueHook();
    MissionStartLogHook();
    PreallocateWeaponPool();
    PreallocateWeaponsGroupPool();
    if (fonts) fonts->FillItemPool();
    PreallocateCollisionRecords();

    if (mbARCRunning && mpARC) {
        if (CPropertySet* step = mpARC->GetStep(mStepIndex)) {
            const CValue& expected = step->GetProperty(restart ? "NUM_RESTART_RESOURCES" : "NUM_RESOURCES");
            uint32_t count = 0;
            if (!expected.IsEmpty() && ParseCount(expected.ToString(), count)) mExpectedResources = count;
        }
    }
    if (mExpectedResources != 0 && resources) {
        resources->AddSink(this);
        resources->mucEvents = 1;
        mbResourceSinkOn = true;
    } else if (filters) {
        mExpectedResources = 0;
        filters->AddSink(this);
        mbParseTreeSinkOn = true;
    }

    if (!restart) LoadMenuPages(key);
    ShowLoadingScreen(true, true);
    ResetObjectives();
    RunCommand(GetNumPlayers() < 2 ? "runscript singleplayerprep.con" : "runscript multiplayerprep.con");
    if (catalogs) {
        if (!restart) catalogs->DownloadCatalogSounds();
        catalogs->AddCatalog(title + ".catalog");
    }
    RunCommand("RunScript " + title + "Prep.con");

    // A failed load leaves the world unloaded and says why.
    auto fail = [&](int32_t result, const char* why) {
        if (missions) missions->SetCurrentMissionName(std::string());
        DetachLoadingSinks();
        if (resources) resources->SetLogLoads(1);
        HideLoadingScreen();
        errorText = why;
        return result != 0 ? result : 1;
    };
    Log(kLogInfo, "Loading mission resource %s...", name.c_str());
    CResource* resource = nullptr;
    const int32_t found = resources ? resources->GetResource(name, resource, nullptr, nullptr) : 1;
    if (found != 0 || !resource) return fail(found, "Failed to load mission resource.");
    auto* tree = dynamic_cast<CAbsVrmlParseTree*>(resource);
    if (!tree) {
        resources->ReleaseResource(resource);
        return fail(1, "Failed to load mission resource.");
    }
    const int32_t processed = filters ? filters->ProcessParseTree(*tree, nullptr, true) : 1;
    resources->ReleaseResource(resource);
    if (processed != 0) return fail(processed, "Failure during VRML parse-tree processing.");

    Log(kLogInfo, "File successfully loaded.");
    if (missions) {
        missions->RunMissionLoadActions();
        missions->DeleteMissionLoadActions();
        missions->ReserveForPlay();
        missions->SetCurrentMissionName(name);
    }
    resources->SetLogLoads(1);

    CAbsGameObjectDB* database = Database();
    for (uint32_t player = 0; player < GetNumPlayers(); ++player) {
        if (CGameObject* craft = database ? database->GetPlayer(player) : nullptr)
            craft->SetProperty("minhitpoints", CValue(1.0f));
    }
    if (startNow) ShowPlayerCrafts();

    if (startNow || mbDemoMissionRunning) {
        PopAllControllerMaps();
        for (uint32_t player = 0; player < GetNumPlayers() && player < 2; ++player)
            PushControllerMap(mbDemoMissionRunning ? std::string("trigger") : mPlayerBaseMaps[player], player);
        if (mpTaskManager) {
            for (const char* task : {"collision", "missionmgr", "ai"}) mpTaskManager->ResumeTask(task);
            mpTaskManager->ResumeGameClock();
            mpTaskManager->ResetGameClock();
        }
        mbPauseAllowed = true;
    } else {
        mbPauseAllowed = false;
    }

    SetLoadingProgress(1.0f);
    if (mbResourceSinkOn) {
        DetachLoadingSinks();
        Log(kLogInfo, "Overseer: The mission loaded %u resources. %u were expected.", mLoadedResources,
            mExpectedResources);
        mLoadedResources = 0;
        mExpectedResources = 0;
    } else {
        DetachLoadingSinks();
    }
    // The world's weapons are built: their shots' projectiles are made now,
    // not at their first launches in play. The loading sinks are off by
    // then: these loads are not the mission's and show no loading frames.
    FillProjectilePool();
    CExplosionManager::PrepareForPlay();
    // So are the effects of the crafts' powers.
    if (auto* powers = FindNamedObject<CZenthHostMgr>("ZenthHostMgr")) powers->PrepareForPlay();
    // The HUD's trackers, for the objects the mission now holds.
    if (const auto* pages = FindNamedObject<CPageManager>("PageMgr"))
        for (const auto& [pageID, page] : pages->GetLoadedPages())
            if (auto* hud = dynamic_cast<CHUDPage*>(page)) hud->PrepareForPlay();
    // Play's first frames bind the views' controllers and show the HUD
    // pages: their lists get their room now.
    if (auto* controllers = FindNamedObject<CControllerManager>("CtrlMgr")) controllers->PrepareBindings();
    if (auto* pages = FindNamedObject<CPageManager>("PageMgr")) pages->ReserveShowRoom();
    // The textures the mission loaded get their device copies before play
    // draws them, and the renderer its room for drawing the meshes.
    if (auto* engine = FindNamedObject<CAbs3DEngine>("3DEngine"); engine && resources) {
        engine->UploadResidentTextures(*resources);
        engine->ReserveDrawRoomForLoadedMeshes(*resources);
    }
    RegisterWorldDispatchMethods(Database());
    // The mission step hides the screen itself when it starts play.
    if (!(mbARCRunning && !startNow) || mbDemoMissionRunning) HideLoadingScreen();
    // The inactivity watch runs through play too.
    if (!mbAttractMode) StartDemoTimer();
    if (mbDemoMissionRunning) StartBugPageMission(mbARCRunning ? GetCurrentStep() : nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// Unloading
// ---------------------------------------------------------------------------

int32_t COverseer::InstallMissionBins()
{
    CPropertySet* step = mpARC ? mpARC->GetStep(mStepIndex) : nullptr;
    if (!step) return 0;
    std::vector<SBinDefinition> table;
    for (uint32_t index = 0; index < kMaxMissionBins; ++index) {
        const std::string key = "bin" + std::to_string(index);
        const CValue& value = step->GetProperty(key);
        if (value.IsEmpty()) break;
        const std::string text = value.ToString();
        const size_t colon = text.find(':');
        SBinDefinition bin{};
        // The memory manager stops the program on a table it cannot use:
        // a bad entry is refused here, with the key that holds it.
        const bool read = colon != std::string::npos && ParseCount(text.substr(0, colon), bin.blockSize) &&
                          ParseCount(text.substr(colon + 1), bin.blockCount);
        const bool usable = read && bin.blockSize != 0 && bin.blockSize % 8 == 0 && bin.blockCount != 0 &&
                            (table.empty() || bin.blockSize > table.back().blockSize);
        if (!usable) {
            Log(kLogError, "Overseer: The bin \"%s\" = \"%s\" is not a block size and count that fit the bins.",
                key.c_str(), text.c_str());
            return 1;
        }
        table.push_back(bin);
    }
    CMemoryManager* memory = GetMemoryManager();
    if (table.empty() || !memory) return 0;
    return memory->InstallBins(table.data(), static_cast<uint32_t>(table.size()), 0);
}

int32_t COverseer::UnloadMission(uint8_t rollbackLevel, uint8_t binsMode, bool resetInterface, bool resetObjectives)
{
    CAbsGameObjectDB* database = Database();
    auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    auto* collision = FindNamedObject<CCollisionTask>("CollisionTask");
    auto* views = FindNamedObject<CViewManager>("ViewMgr");
    auto* fonts = FindNamedObject<CFontManager>("FontMgr");
    auto* projectiles = FindNamedObject<CProjectileCtrl>("ProjectileCtrl");
    auto* scene = FindNamedObject<CScene>("Scene");
    auto* templates = FindNamedObject<CTemplateManager>("TemplateMgr");
    auto* simpleMover = dynamic_cast<CSimpleMoveCtrl*>(FindObject("_SimpleMover"));
    CMemoryManager* memory = GetMemoryManager();
    CCatalogManager* catalogs = GetCatalogManager();
    CResourceManager* resources = GetResourceManager();

    if (memory && (binsMode == kBinsUninstall || binsMode == kBinsDisable)) memory->DisableBins();

    RunCommand("_director.deactivate");
    // The controllers forget the mission; they stay in the database.
    if (auto* hidden = FindNamedObject<CHiddenObjectManager>("HiddenObjectMgr")) hidden->ClearMissionState();
    if (auto* animator = dynamic_cast<CAnimationCtrl*>(FindObject("_animator"))) animator->ClearMissionState();
    if (auto* explosions = dynamic_cast<CExplosionCtrl*>(FindObject("_ExplosionCtrl"))) explosions->ClearMissionState();
    if (auto* lowHealth = FindNamedObject<CLowHealthManager>("LowHealthMgr")) lowHealth->ReleaseSmokeStocks();
    if (auto* powers = FindNamedObject<CZenthHostMgr>("ZenthHostMgr")) powers->ReleaseStocks();

    ShutdownLogHook();
    ShutdownValueHook();

    if (CControllerMapper* mapper = GetControllerMapper()) {
        mapper->PopAllControllerMaps(0);
        mapper->PopAllControllerMaps(1);
    }
    RunCommand("_ffeedbackctrl.SetAmplitude 0.0");
    RunCommand("_ffeedbackctrl2.SetAmplitude 0.0");
    if (CInputManager* input = GetInputManager()) {
        input->GetRouter().UnbindAllJoystickButtons();
        input->GetRouter().UnbindAllMouseButtons();
    }

    HidePausePages();
    HideRetryPages();
    HideSuccessPages();
    RunCommand("itg");

    mMovieName.clear();
    mCineractiveEndEvent.clear();

    if (!mbARCRunning) {
        SetNumPlayers(1);
        RunCommand("SetNumPanels 1");
    }

    if (catalogs) {
        catalogs->StopAllItems();
        catalogs->SetSoundItemMask(0);
    }
    if (C3DSoundManager* sounds = Get3DSoundManager()) sounds->StopAllSamples();
    if (CStreamManager* streams = GetStreamManager()) streams->StopAllStreams();

    // Fields of view are given back only once they were saved.
    if (mSavedUnzoomedFov > 0.0f) CViewManager::StoreUnzoomedFOV(mSavedUnzoomedFov);
    if (mSavedZoomedFov > 0.0f) CViewManager::StoreZoomedFOV(mSavedZoomedFov);

    if (projectiles) projectiles->RemoveAllProjectiles();
    FreeProjectilePool();
    if (simpleMover) simpleMover->ClearMissionState();

    if (missions) {
        missions->ClearConditions();
        missions->ClearMissionData();
    }

    if (resetInterface) DestroyMenuPages();
    if (resetObjectives) ResetObjectives();

    for (const char* line : {"_fm.destroyresources", "_fm2.destroyresources", "set _fm.speedtimemult = 1.0",
                             "set _fm.turntimemult = 1.0", "set _fm2.speedtimemult = 1.0",
                             "set _fm2.turntimemult = 1.0", "_director.deactivate", "_letterbox.offfull"})
        RunCommand(line);

    DetachCameraControllers();
    ClearLightningDisabledCrafts();
    if (views) {
        views->ResetZoom(0);
        views->ResetZoom(1);
    }

    if (rollbackLevel == kRollbackBaseline || rollbackLevel == kRollbackBaselineAll) {
        if (catalogs) catalogs->RevertToBookmark(kBaseline);
        if (templates) templates->RevertToBookmark(kBaseline);
        if (C3DSoundManager* sounds = Get3DSoundManager()) sounds->ReleaseAllSounds();
        if (database) database->DestroyVolatileObjects(rollbackLevel == kRollbackBaselineAll);
        if (collision)
            collision->SetWorldBounds(-kWorldLimit, -kWorldLimit, -kWorldLimit, kWorldLimit, kWorldLimit, kWorldLimit);
        if (scene) {
            scene->SetName(std::string());
            scene->RemoveAllProperties();
            scene->ClearObjectList();
        }
        if (missions) missions->SetCurrentMissionName(std::string());
    } else if (rollbackLevel == kRollbackMissionStart) {
        if (database && database->HasBookmark(kMissionStartMark))
            database->RevertToBookmark(kMissionStartMark);
        else if (scene)
            scene->RollbackToSceneBookmark();
        if (collision) collision->RebuildCollisionData();
    }

    if (CScriptEngine* script = GetScriptEngine()) script->RevertToBookmark(kBaseline);
    RunCommand("scriptrollbackproc");
    if (resetInterface && fonts) fonts->RevertToBookmark(kBaseline);

    if (resources) resources->FlushCache(CResourceManager::kAllCategories, 0);
    if (CConsole* console = GetConsole()) console->Clear();
    ClearStaticNameSets();
    ClearDispatchMethods();

    if (binsMode == kBinsUninstall) RunCommand("flush");

    if (fonts) fonts->FreeItemPool();
    FreeCollisionRecordPool();
    FreeWeaponsGroupPool();
    FreeWeaponPool();
    MissionEndValueHook();
    MissionEndLogHook();
    ClearPropertyValueRing();

    if (binsMode == kBinsInstall || binsMode == kBinsUninstall) {
        Log(kLogInfo, "MUCKING WITH BINS! (%s)", binsMode == kBinsInstall ? "Install" : "Uninstall");
        RunCommand("mi");
    }
    if (binsMode == kBinsInstall) {
        InstallMissionBins();
    } else if (binsMode == kBinsUninstall && memory) {
        // A mission that leaves this many blocks behind has leaked them.
        if (memory->GetBinBlocksInUse() >= kLeakedBinBlocks) RunCommand("quit");
        memory->UninstallBins();
    }
    if (memory) memory->EnableBins();
    return 0;
}

void COverseer::EndGame()
{
    UnloadMission(kRollbackBaseline, kBinsUninstall, true, true);
    RunCommand("mi");
    ShutdownLogHook();
    ShutdownValueHook();
    if (CMemoryManager* memory = GetMemoryManager()) {
        memory->DisableBins();
        memory->UninstallBins();
    }
}
