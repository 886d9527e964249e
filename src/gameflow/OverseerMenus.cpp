// The in-flow menus: one active menu of up to three options, each a state
// icon with the console line it runs; the pause menu with its confirmation
// box, the retry menu, the success menu with the unlock message; the stats
// page's time and objective widgets; the credits; and the overseer's sound
// and two-player test rows that reach the same managers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Log.h"
#include "core/PropertySet.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "gameflow/GameARC.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "hud/CreditsPage.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"
#include "mission/MissionMgrTask.h"
#include "platform/host/ShownText.h"
#include "powers/ZenthHost.h"
#include "script/ScriptEngine.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlParseTree.h"

namespace overseer_menus {
namespace {

// Option 1 runs only this long after the last pause request or activation,
// so one press that raised a menu does not also choose its first option.
constexpr float kFirstOptionGuardMs = 500.0f;
constexpr uint8_t kMenuPause = 1;
constexpr uint8_t kMenuSuccess = 2;
constexpr uint8_t kMenuConfirm = 3;
constexpr uint8_t kMenuUnlock = 4;
constexpr uint8_t kExitFromMenu = 5;
// The catalog's volume categories.
constexpr uint8_t kCategoryNone = 0;
constexpr uint8_t kCategoryDialog = 1;
constexpr uint8_t kCategorySfx = 2;
constexpr uint8_t kCategoryMusic = 3;
// Dialogue never falls silent: the lowest setting keeps this much.
constexpr float kDialogFloor = 0.15f;

void ActivateCatalogItem(CCatalogManager* catalogs, const char* item)
{
    int32_t playId = 0;
    if (catalogs) catalogs->ActivateItemByID(item, playId, nullptr, std::string());
}

}  // namespace
}  // namespace overseer_menus

namespace om = overseer_menus;

void COverseer::ShowIfHidden(CGameObject* object)
{
    if (object && object->IsHidden()) object->SetHidden(false);
}

void COverseer::HideIfShown(CGameObject* object)
{
    if (object && !object->IsHidden()) object->SetHidden(true);
}

// ---------------------------------------------------------------------------
// The active menu
// ---------------------------------------------------------------------------

void COverseer::SetActiveMenu(CPageRef& page, CPageRef* options[3], const char* const lines[3])
{
    mActiveMenu.page = page;
    for (uint32_t i = 0; i < 3; ++i) {
        mActiveMenu.options[i] = options[i] ? *options[i] : CPageRef();
        mActiveMenu.lines[i] = lines[i] ? lines[i] : "";
    }
}

void COverseer::SelectMenuOption(uint32_t option, bool forward)
{
    // At most one round: an option without a widget passes the selection on.
    for (uint32_t tries = 0; tries < 3; ++tries) {
        CGameObject* widget = mActiveMenu.options[option - 1].Get();
        if (widget) {
            for (uint32_t other = 1; other <= 3; ++other) {
                if (other == option) continue;
                if (CGameObject* icon = mActiveMenu.options[other - 1].Get())
                    icon->SetProperty("currentstate", CValue(std::string("unselected")));
            }
            widget->SetProperty("currentstate", CValue(std::string("selected")));
            mActiveMenu.selected = static_cast<uint8_t>(option);
            om::ActivateCatalogItem(GetCatalogManager(), "UI_MOVE_BUTTON");
            return;
        }
        option = forward ? option % 3 + 1 : (option + 1) % 3 + 1;
    }
}

void COverseer::SelectMenuOption1(bool forward) { SelectMenuOption(1, forward); }
void COverseer::SelectMenuOption2(bool forward) { SelectMenuOption(2, forward); }
void COverseer::SelectMenuOption3(bool forward) { SelectMenuOption(3, forward); }

void COverseer::SelectNextMenuOption()
{
    switch (mActiveMenu.selected) {
    case 1: SelectMenuOption2(true); break;
    case 2: SelectMenuOption3(true); break;
    default: SelectMenuOption1(true); break;
    }
}

void COverseer::SelectPreviousMenuOption()
{
    switch (mActiveMenu.selected) {
    case 1: SelectMenuOption3(false); break;
    case 3: SelectMenuOption2(false); break;
    default: SelectMenuOption1(false); break;
    }
}

void COverseer::ActivateMenuSelection()
{
    om::ActivateCatalogItem(GetCatalogManager(), "UI_SELECT_BUTTON");
    const uint8_t selected = mActiveMenu.selected;
    if (selected == 0) return;
    // The line may lower the menu and so clear what it was read from.
    const std::string line = mActiveMenu.lines[selected - 1];
    if (line.empty()) return;
    if (selected == 1) {
        if (mPauseTimer.GetElapsedMsFloat() <= om::kFirstOptionGuardMs) return;
        mPauseTimer.Restart();
    }
    RunCommand(line);
}

void COverseer::PushNoInputAndTime()
{
    PushControllerMap("noinput", 0);
    PushControllerMap("noinput", 1);
    mStepTimer.Reset();
    mStepTimer.Start();
}

void COverseer::FailRevealedBonuses()
{
    for (uint8_t& status : mBonusStatus)
        if (status == kObjectiveRevealed) status = kObjectiveFailed;
}

void COverseer::DeactivatePlayerPowers()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (uint32_t index = 0; database; ++index) {
        CGameObject* player = database->GetPlayer(index);
        if (!player) break;
        auto* craft = dynamic_cast<CCraft*>(player);
        if (CZenthHost* host = craft ? craft->GetZenthHost() : nullptr) host->DeactivateAllPowers();
    }
}

// ---------------------------------------------------------------------------
// The stats page
// ---------------------------------------------------------------------------

void COverseer::SetMissionTimeText()
{
    CGameObject* field = mMissionTimeField.Get();
    if (!field || !mpTaskManager) return;
    uint8_t hours = 0, minutes = 0, seconds = 0;
    mpTaskManager->GetGameTimeParts(hours, minutes, seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(hours) * 60u + minutes, unsigned(seconds));
    field->SetProperty("text", CValue(std::string(text)));
}

void COverseer::RefreshObjectiveWidgets()
{
    const std::string stats = "_stats\\stats\\";
    const std::string objectives = "_objectives\\objectives\\";
    static const char* const kStates[] = {"unrevealed", "incomplete", "complete", "failed"};
    auto refresh = [&](const std::string& key, uint8_t status) {
        CGameObject* statsWidget = FindObject(stats + key);
        if (!statsWidget) {
            Log(kLogWarning, "Objective has no widget associated with it.");
            return;
        }
        CGameObject* objectivesWidget = FindObject(objectives + key);
        if (!objectivesWidget) return;
        statsWidget->SetProperty("currentstate", CValue(std::string(kStates[status & 3])));
        if (status == kObjectiveNone)
            HideIfShown(objectivesWidget);
        else
            objectivesWidget->SetHidden(false);
    };
    for (uint32_t i = 0; i < kPrimaryObjectives; ++i) refresh("primary" + std::to_string(i + 1), mPrimaryStatus[i]);
    for (uint32_t i = 0; i < kBonusObjectives; ++i) refresh("bonus" + std::to_string(i + 1), mBonusStatus[i]);
    const std::string hidden = GetNumPlayers() < 2 ? "hidden1" : "hidden2p1";
    CGameObject* hiddenWidget = FindObject(objectives + hidden);
    if (!hiddenWidget) return;
    if (mHiddenStatus == kObjectiveCompleted) {
        if (CGameObject* statsWidget = FindObject(stats + hidden)) statsWidget->SetHidden(false);
        hiddenWidget->SetHidden(false);
    } else if (mHiddenStatus == kObjectiveNone) {
        HideIfShown(hiddenWidget);
    }
}

// ---------------------------------------------------------------------------
// Pause menu and confirmation box
// ---------------------------------------------------------------------------

void COverseer::RequestPause()
{
    if (!mbPauseAllowed || mPauseTimer.GetElapsedMsFloat() <= om::kFirstOptionGuardMs) return;
    mPauseTimer.Restart();
    if (mpTaskManager) mpTaskManager->PauseGameClock();
    mbPauseRequested = true;
    Wake();
}

int32_t COverseer::RaisePauseMenu()
{
    mbSpinPause = true;
    if (mbARCRunning && mStepPhase != 0 && mpARC) {
        if (CPropertySet* step = mpARC->GetStep(mStepIndex)) {
            const CValue& spin = step->GetProperty("SpinPause");
            if (!spin.IsEmpty()) mbSpinPause = spin.AsBool();
        }
    }
    mbPauseRequested = false;
    if (CStreamManager* streams = GetStreamManager()) streams->PauseStream(0);
    HideIfShown(FindObject("currbanner"));
    if (mbSpinPause) StartPauseSpinViews();
    for (CPageRef* page : {&mBackgroundPage, &mPausePage, &mStatsPage, &mObjectivesPage}) ShowIfHidden(page->Get());
    SetMissionTimeText();
    RefreshObjectiveWidgets();
    BuildPauseMenu();
    RunCommand("RunScript OnRaisePauseMenu.con");
    PushNoInputAndTime();
    Wake();
    mMenuRequest = om::kMenuPause;
    return 0;
}

int32_t COverseer::BuildPauseMenu()
{
    CPageRef* options[3] = {&mPauseContinue, nullptr, &mPauseQuit};
    const char* const lines[3] = {"OSPrivPauseContinue", nullptr, "OSPrivPauseQuit"};
    SetActiveMenu(mPausePage, options, lines);
    SelectMenuOption1(true);
    return 0;
}

void COverseer::LowerPauseMenu()
{
    PopToBaseControllerMaps();
    ShowIfHidden(FindObject("currbanner"));
    if (mbSpinPause) RestorePauseViews();
    HidePausePages();
    RunCommand("RunScript OnLowerPauseMenu.con");
    if (CStreamManager* streams = GetStreamManager()) streams->ResumeStream(0);
}

int32_t COverseer::PauseContinue()
{
    LowerPauseMenu();
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    return 0;
}

// Both real answers end the mission through the failure sequence's restart;
// quitting returns to the mission screen on the way.
void COverseer::RestartFromPause(bool returnToMissionScreen)
{
    LowerPauseMenu();
    mEndSequenceStates[kFailureSequence] = 1;
    mbRestartRequested = true;
    mbReturnToMissionScreen = returnToMissionScreen;
    mbRestartDeferred = false;
    Wake();
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
}

int32_t COverseer::PauseRealRestart()
{
    RestartFromPause(false);
    return 0;
}

int32_t COverseer::PauseRealQuit()
{
    RestartFromPause(true);
    QuitGame(om::kExitFromMenu);
    return 0;
}

int32_t COverseer::PauseAskQuit()
{
    mActiveMenu.pendingYes = "OSPrivPauseRealQuit";
    mActiveMenu.pendingNo = "OSPrivPauseRestore";
    return RaiseConfirmMenu();
}

int32_t COverseer::PauseAskRestart()
{
    mActiveMenu.pendingYes = "OSPrivPauseRealRestart";
    mActiveMenu.pendingNo = "OSPrivPauseRestore";
    return RaiseConfirmMenu();
}

int32_t COverseer::RaiseConfirmMenu()
{
    ShowIfHidden(mConfirmPage.Get());
    CPageRef* options[3] = {&mConfirmYes, nullptr, &mConfirmNo};
    const char* const lines[3] = {"OSPrivConfirmYes", nullptr, "OSPrivConfirmNo"};
    SetActiveMenu(mConfirmPage, options, lines);
    SelectMenuOption1(true);
    RunCommand("RunScript OnRaiseConfirm.con");
    PushNoInputAndTime();
    mMenuRequest = om::kMenuConfirm;
    return 0;
}

void COverseer::LowerConfirm()
{
    HideIfShown(mConfirmPage.Get());
    ClearActiveMenu();
    RunCommand("RunScript OnLowerConfirm.con");
    PopToBaseControllerMaps();
}

int32_t COverseer::ConfirmYes()
{
    LowerConfirm();
    const std::string yes = mActiveMenu.pendingYes;
    mActiveMenu.pendingYes.clear();
    mActiveMenu.pendingNo.clear();
    if (!yes.empty()) RunCommand(yes);
    return 0;
}

int32_t COverseer::ConfirmNo()
{
    LowerConfirm();
    PopToBaseControllerMaps();
    PushNoInputAndTime();
    mMenuRequest = om::kMenuPause;
    mActiveMenu.pendingYes.clear();
    const std::string no = mActiveMenu.pendingNo;
    mActiveMenu.pendingNo.clear();
    if (!no.empty()) RunCommand(no);
    return 0;
}

// ---------------------------------------------------------------------------
// Retry menu
// ---------------------------------------------------------------------------

int32_t COverseer::RaiseRetryMenu(bool immediate, bool reload)
{
    mbRetryReload = reload;
    FailRevealedBonuses();
    if (!mRetryPage.Get() && LoadPage(mRetryPage, "OSDemoRetry.page", "_retry", false)) {
        mRetryRestart.Find("_retry\\retry\\optrestart");
        mRetryQuit.Find("_retry\\retry\\optquit");
    }
    ShowIfHidden(mBackgroundPage.Get());
    ShowIfHidden(mRetryPage.Get());
    ShowIfHidden(mStatsPage.Get());
    if (reload) ShowIfHidden(mBackdropPage.Get());
    ShowIfHidden(mObjectivesPage.Get());
    SetMissionTimeText();
    RefreshObjectiveWidgets();
    CPageRef* options[3] = {nullptr, &mRetryRestart, &mRetryQuit};
    const char* const immediateLines[3] = {nullptr, "OSPrivRetryRestartImd", "OSPrivRetryQuitImd"};
    const char* const lines[3] = {nullptr, "OSPrivRetryRestart", "OSPrivRetryQuit"};
    SetActiveMenu(mRetryPage, options, immediate ? immediateLines : lines);
    SelectMenuOption2(true);
    RunCommand("RunScript OnRaiseRetryMenu.con");
    PopAllControllerMaps();
    PushControllerMap("menu", 0);
    PushControllerMap("menu", 1);
    Wake();
    return 0;
}

void COverseer::LowerRetryMenu()
{
    HideRetryPages();
    RunCommand("RunScript OnLowerRetryMenu.con");
    PopAllControllerMaps();
}

namespace overseer_menus {
namespace {

bool ShouldSave(CScriptEngine* engine)
{
    CValue value;
    return engine && engine->GetGlobalVar("gShouldSave", value) == 0 && value.AsBool();
}

void SetReturnToMissionScreen()
{
    if (auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask")) missions->SetReturnToMissionScreen(1);
}

}  // namespace
}  // namespace overseer_menus

int32_t COverseer::RetryRestartImmediate()
{
    LowerRetryMenu();
    DeactivatePlayerPowers();
    CPropertySet* step = mbARCRunning && mpARC ? mpARC->GetStep(mStepIndex) : nullptr;
    auto* stats = FindNamedObject<CMissionStats>("MissionStats");
    if (step) {
        const std::string name = step->GetProperty("Name").ToString();
        CScriptEngine* engine = GetScriptEngine();
        if (!(stats && stats->IsBonusMission(name)) && om::ShouldSave(engine)) {
            engine->SetGlobalVar("OSNextStep", CValue(name));
            mbRestartRequested = mbReturnToMissionScreen = mbRestartDeferred = false;
            Wake();
            RaiseUserInterface(true);
            return 0;
        }
    }
    mbReturnToMissionScreen = mbRestartDeferred = false;
    Wake();
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    if (mbRetryReload) {
        // The mission reloads behind the loading screen, as a new step's does.
        PrepareLoadingScreen();
    } else {
        mbRestartRequested = true;
        if (mbARCRunning) CloseCurtain();
    }
    return 0;
}

int32_t COverseer::RetryQuitImmediate()
{
    LowerRetryMenu();
    om::SetReturnToMissionScreen();
    mbRestartRequested = mbReturnToMissionScreen = mbRestartDeferred = false;
    Wake();
    const bool toFrontEnd = RaiseUserInterface(true) == 0;
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    if (mbARCRunning) CloseCurtain();
    // Without a front end to go back to, the quit ends the game, as the
    // success menu's does: the closing curtain would otherwise cover the
    // screen for good and leave the player nothing to press.
    if (!toFrontEnd) QuitGame(om::kExitFromMenu);
    return 0;
}

int32_t COverseer::RetryRestart()
{
    LowerRetryMenu();
    DeactivatePlayerPowers();
    mbRestartRequested = true;
    mbReturnToMissionScreen = mbRestartDeferred = false;
    Wake();
    CPropertySet* step = mbARCRunning && mpARC ? mpARC->GetStep(mStepIndex) : nullptr;
    CScriptEngine* engine = GetScriptEngine();
    if (step && om::ShouldSave(engine)) {
        engine->SetGlobalVar("OSNextStep", CValue(step->GetProperty("Name").ToString()));
        RaiseUserInterface(true);
        return 0;
    }
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    CloseCurtain();
    return 0;
}

int32_t COverseer::RetryQuit()
{
    LowerRetryMenu();
    om::SetReturnToMissionScreen();
    mbRestartRequested = mbReturnToMissionScreen = true;
    mbRestartDeferred = false;
    Wake();
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    CloseCurtain();
    QuitGame(om::kExitFromMenu);
    return 0;
}

// ---------------------------------------------------------------------------
// Success menu and the unlock message
// ---------------------------------------------------------------------------

int32_t COverseer::RaiseSuccessMenu()
{
    FailRevealedBonuses();
    if (!mSuccessPage.Get() && LoadPage(mSuccessPage, "OSDemoSuccess.page", "_success", false))
        mSuccessQuit.Find("_success\\success\\optquit");
    for (CPageRef* page : {&mBackgroundPage, &mSuccessPage, &mStatsPage, &mBackdropPage, &mObjectivesPage})
        ShowIfHidden(page->Get());
    SetMissionTimeText();
    RefreshObjectiveWidgets();
    CPageRef* options[3] = {nullptr, nullptr, &mSuccessQuit};
    const char* const lines[3] = {nullptr, nullptr, "OSPrivSuccessQuit"};
    SetActiveMenu(mSuccessPage, options, lines);
    SelectMenuOption1(true);
    RunCommand("RunScript OnRaiseSuccessMenu.con");
    auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    if (missions && missions->GetUnlockMessage()) {
        missions->SetUnlockMessage(false);
        if (CGameObject* page = mUnlockPage.Get())
            ShowIfHidden(page);
        else if (LoadPage(mUnlockPage, "OS2PMessage.page", "_unlock", true))
            mUnlockYes.Find("_unlock\\unlock\\optyes");
        CPageRef* unlockOptions[3] = {&mUnlockYes, nullptr, nullptr};
        const char* const unlockLines[3] = {"OSPrivUnlockYes", nullptr, nullptr};
        SetActiveMenu(mUnlockPage, unlockOptions, unlockLines);
        SelectMenuOption1(true);
        RunCommand("RunScript OnRaiseUnlock.con");
        mMenuRequest = om::kMenuUnlock;
    } else {
        mMenuRequest = om::kMenuSuccess;
    }
    PushNoInputAndTime();
    Wake();
    return 0;
}

int32_t COverseer::UnlockYes()
{
    DestroyObject("_unlock");
    mUnlockPage.Clear();
    mUnlockYes.Clear();
    ClearActiveMenu();
    RunCommand("RunScript OnLowerUnlock.con");
    PopToBaseControllerMaps();
    PushNoInputAndTime();
    CPageRef* options[3] = {&mSuccessContinue, nullptr, &mSuccessQuit};
    const char* const lines[3] = {"OSPrivSuccessContinue", nullptr, "OSPrivSuccessQuit"};
    SetActiveMenu(mSuccessPage, options, lines);
    SelectMenuOption1(true);
    mMenuRequest = om::kMenuSuccess;
    return 0;
}

void COverseer::LowerSuccessMenu()
{
    HideSuccessPages();
    RunCommand("RunScript OnLowerSuccessMenu.con");
    PopAllControllerMaps();
}

int32_t COverseer::SuccessQuit()
{
    LowerSuccessMenu();
    om::SetReturnToMissionScreen();
    RaiseUserInterface(true);
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    Wake();
    CoverScreen();
    QuitGame(om::kExitFromMenu);
    return 0;
}

int32_t COverseer::SuccessContinue()
{
    LowerSuccessMenu();
    mbRestartRequested = mbReturnToMissionScreen = mbRestartDeferred = false;
    Wake();
    if (!mbARCRunning) {
        if (mpTaskManager) mpTaskManager->ResumeGameClock();
        CoverScreen();
        return 0;
    }
    CPropertySet* next = mpARC ? mpARC->GetStep(mStepIndex + 1) : nullptr;
    if (next) {
        if (CScriptEngine* engine = GetScriptEngine())
            engine->SetGlobalVar("OSNextStep", CValue(next->GetProperty("Name").ToString()));
    }
    return RaiseUserInterface(true);
}

// ---------------------------------------------------------------------------
// Credits
// ---------------------------------------------------------------------------

int32_t COverseer::ShowCredits()
{
    mbRestartRequested = mbReturnToMissionScreen = mbRestartDeferred = false;
    Wake();
    if (const int32_t unloaded = UnloadMission(kRollbackBaseline, kBinsKeep, true, true); unloaded != 0)
        return unloaded;
    CResourceManager* resources = GetResourceManager();
    if (resources) resources->SetLogLoads(0);
    if (mpTaskManager) {
        mpTaskManager->PauseGameClock();
        mpTaskManager->ResetGameClock();
    }
    ResetObjectives();
    RunCommand("runscript creditsprep.con");
    CResource* resource = nullptr;
    if (resources && resources->GetResource("credits.wrl", resource, nullptr, nullptr) == 0 && resource) {
        if (auto* tree = dynamic_cast<CAbsVrmlParseTree*>(resource)) {
            if (auto* filters = FindNamedObject<CFilterManager>("FilterMgr")) filters->ProcessParseTree(*tree, nullptr, true);
        }
        resources->ReleaseResource(resource);
        if (auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask")) {
            missions->RunMissionLoadActions();
            missions->DeleteMissionLoadActions();
            missions->SetCurrentMissionName("credits.wrl");
        }
        PopAllControllerMaps();
        PushControllerMap("credits", 0);
        PushControllerMap("credits", 1);
        if (mpTaskManager) {
            for (const char* task : {"collision", "missionmgr", "ai"}) mpTaskManager->ResumeTask(task);
            mpTaskManager->ResumeGameClock();
            mpTaskManager->ResetGameClock();
        }
    }
    if (CStreamManager* streams = GetStreamManager()) streams->PlayStream("credits", 0, 0, mMusicVolume);
    HideCurtain();
    RunCommand("LoadPage OSCredits.page, c, true, 3");
    RunCommand("warp _external, _origin");
    RunCommand("cam _external");
    RunCommand("c\\credits.start");
    if (auto* page = dynamic_cast<CCreditsPage*>(FindObject("c\\credits"))) {
        if (!page->CCreditsSource::HasSink(this)) page->CCreditsSource::AddSink(this);
        mCreditsPage = CGameObjectHandle(page);
    }
    if (resources) resources->SetLogLoads(1);
    return 0;
}

void COverseer::DetachCreditsSink()
{
    if (auto* page = dynamic_cast<CCreditsPage*>(mCreditsPage.Get())) page->CCreditsSource::RemoveSink(this);
    mCreditsPage = CGameObjectHandle();
}

int32_t COverseer::OnEndCreditsFinal()
{
    if (mpUserInterface && mUIReturnArgs.GetCount() > 0) {
        om::SetReturnToMissionScreen();
        mbReturnToMissionScreen = mbRestartDeferred = true;
        Wake();
    } else {
        Log(kLogWarning, "No user-interface object exists.");
    }
    mCreditsCountdown = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Volumes, stereo and the two-player test step
// ---------------------------------------------------------------------------

int32_t COverseer::SetCategoryVolume(const std::string& category, float volume)
{
    // A volume that is no number would reach the catalog's table unclamped.
    if (!std::isfinite(volume)) return 1;
    const std::string word = NormalizedKey(category);
    uint8_t which = om::kCategoryNone;
    if (word == "none") {
        which = om::kCategoryNone;
    } else if (word == "sfx") {
        which = om::kCategorySfx;
    } else if (word == "music") {
        mMusicVolume = volume;
        if (CStreamManager* streams = GetStreamManager()) streams->SetStreamVolume(0, volume);
        which = om::kCategoryMusic;
    } else if (word == "dialog") {
        volume = om::kDialogFloor + (1.0f - om::kDialogFloor) * std::clamp(volume, 0.0f, 1.0f);
        mDialogueVolume = volume;
        which = om::kCategoryDialog;
    } else {
        Log(kLogError, "Invalid volume category \"%s\" specified.", host::CShownText(category).c_str());
        return 0;
    }
    CCatalogManager* catalogs = GetCatalogManager();
    return catalogs ? catalogs->SetCategoryVolume(which, volume) : 1;
}

void COverseer::SetStereo(bool on)
{
    const char* value = on ? "true" : "false";
    if (C3DSoundManager* sounds = Get3DSoundManager()) sounds->SetOption("stereo", value);
    if (CStreamManager* streams = GetStreamManager()) streams->SetOption("stereo", value);
}

int32_t COverseer::Run2PMission(const std::string& missionFile)
{
    if (!mpARC && LoadARCFile("default.game") != 0) {
        Log(kLogError, "Unable to create a temporary arc file, sorry.");
        return 1;
    }
    const std::string name = NormalizedKey(GetPathFileTitle(missionFile));
    auto* step = new CPropertySet;
    step->SetProperty("Name", CValue(name));
    step->SetProperty("Type", CValue(std::string("Mission")));
    step->SetProperty("NumPlayers", CValue(uint8_t{2}));
    step->SetProperty("Mission", CValue(name + ".wrl"));
    // The ARC takes the step over, whatever it answers.
    if (mpARC->SetStep(name, step) != 0) Log(kLogError, "Unable to add the step the the arc file. Sorry.");
    if (MoveToStep(name) != 0) Log(kLogError, "Error moving to the step. Sorry.");
    return 0;
}
