// The mission's end sequences (a player's death, failure, success): three
// small machines on one stopwatch, each step a run of console lines; the
// objective bookkeeping that starts them, with its banners; and the record
// of a won mission with the menu or credits that follow it.
#include <algorithm>
#include <string>
#include <vector>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "core/Log.h"
#include "core/MemoryManager.h"
#include "core/PropertySet.h"
#include "core/TaskManager.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "gameflow/GameARC.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "media/catalog/CatalogManager.h"
#include "mission/MissionMgrTask.h"
#include "motion/ViewManager.h"
#include "platform/launcher/Launcher.h"
#include "powers/ZenthHost.h"
#include "script/ScriptEngine.h"

namespace overseer_end_sequences {
namespace {

// When each step runs, in stopwatch milliseconds (strictly after).
constexpr float kDeathFollowMs = 500.0f;
constexpr float kDeathBannerMs = 2000.0f;
constexpr float kDeathEndMs = 4000.0f;
constexpr float kEndingBannerMs = 1000.0f;
constexpr float kEndingFlybyMs = 2000.0f;
constexpr float kEndingEndMs = 7000.0f;
// A requested restart waits this long in the director phase for the curtain.
constexpr float kRestartDirectorMs = 100000.0f;
// The step phase in which the success sequence closes the curtain.
constexpr uint8_t kPhaseSuccessCurtain = 10;
// The collision bit that keeps a player's craft out of harm in a flyby.
constexpr uint8_t kFlybyCollisionBit = 4;
// The sound-item class the catalog stops starting once a mission ends.
constexpr uint32_t kEndingSoundMask = 1;
// The finale: its first completion ends in the credits.
constexpr const char* kFinaleMission = "m16_fleet";
// Lines every ending runs, made with the program rather than per ending.
const std::string kLetterboxOffFull = "_letterbox.offfull";
const std::string kLetterboxActivate = "_letterbox.activate";
const std::string kFireMissionFailure = "EventFire OnMissionFailure";
const std::string kFireMissionSuccess = "EventFire OnMissionSuccess";

// "" for player 1, "2" for player 2.
std::string Suffix(uint32_t index) { return index == 0 ? std::string() : std::to_string(index + 1); }

void ShutDownPowers(CGameObject* actor)
{
    auto* craft = dynamic_cast<CCraft*>(actor);
    if (CZenthHost* host = craft ? craft->GetZenthHost() : nullptr) host->DeactivateAllPowers();
}

void ResetZooms()
{
    if (auto* views = FindNamedObject<CViewManager>("ViewMgr")) {
        views->ResetZoom(0);
        views->ResetZoom(1);
    }
}

void SetShouldSave(CScriptEngine* engine)
{
    if (engine) engine->SetGlobalVar("gShouldSave", CValue(true));
}

}  // namespace
}  // namespace overseer_end_sequences

namespace oes = overseer_end_sequences;

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

bool COverseer::IsEndSequenceActive() const
{
    return mEndSequenceStates[kDeathSequence] != 0 || mEndSequenceStates[kFailureSequence] != 0 ||
           mEndSequenceStates[kSuccessSequence] != 0;
}

int32_t COverseer::OnPlayerDeath(uint32_t playerNumber)
{
    if (IsEndSequenceActive()) return 0;
    const uint8_t index = static_cast<uint8_t>(playerNumber - 1);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* actor = dynamic_cast<CActor*>(database ? database->GetPlayer(index) : nullptr);
    // A number that names no player has no death to play.
    if (!actor) return 0;
    mpDeadPlayer = actor;
    mDeadPlayerHandle = CGameObjectHandle(actor);
    mDeadPlayerIndex = index;
    mEndSequenceStates[kDeathSequence] = 1;
    Wake();
    return 0;
}

int32_t COverseer::OnMissionFailure()
{
    if (IsEndSequenceActive()) return 0;
    mEndSequenceStates[kFailureSequence] = 1;
    Wake();
    return 0;
}

int32_t COverseer::OnMissionSuccess()
{
    if (IsEndSequenceActive()) return 0;
    CPropertySet* step = mbARCRunning ? CurrentMissionStep() : nullptr;
    auto* stats = FindNamedObject<CMissionStats>("MissionStats");
    if (step && stats) {
        const std::string name = step->GetProperty("Name").ToString();
        CScriptEngine* engine = GetScriptEngine();
        if (mBonusCount != 0) {
            if (!stats->IsBonusObjComplete(name)) oes::SetShouldSave(engine);
            RunCommand("mstat_SetBonusObjComplete " + name);
        }
        if (mHiddenCount != 0) {
            const bool two = GetNumPlayers() >= 2;
            if (!(two ? stats->Is2pHiddenObjComplete(name) : stats->Is1pHiddenObjComplete(name)))
                oes::SetShouldSave(engine);
            RunCommand((two ? "mstat_Set2pHiddenObjComplete " : "mstat_Set1pHiddenObjComplete ") + name);
        }
    }
    mEndSequenceStates[kSuccessSequence] = 1;
    Wake();
    return 0;
}

// ---------------------------------------------------------------------------
// The machines
// ---------------------------------------------------------------------------

void COverseer::TickEndSequences()
{
    // Each machine's steps for states 1 to 4: the stopwatch time a step
    // waits for (strictly after; below 0 the next tick) and the step.
    struct SStep {
        float afterMs;
        void (COverseer::*run)();
    };
    static const SStep kDeath[] = {{-1.0f, &COverseer::BeginDeathSequence},
                                   {oes::kDeathFollowMs, &COverseer::DeathSequenceFollowWreck},
                                   {oes::kDeathBannerMs, &COverseer::DeathSequenceBanner},
                                   {oes::kDeathEndMs, &COverseer::DeathSequenceEnd}};
    static const SStep kFailure[] = {{-1.0f, &COverseer::BeginFailureSequence},
                                     {oes::kEndingBannerMs, &COverseer::FailureSequenceBanner},
                                     {oes::kEndingFlybyMs, &COverseer::FailureSequenceFlyby},
                                     {oes::kEndingEndMs, &COverseer::FailureSequenceEnd}};
    static const SStep kSuccess[] = {{-1.0f, &COverseer::BeginSuccessSequence},
                                     {oes::kEndingBannerMs, &COverseer::SuccessSequenceBanner},
                                     {oes::kEndingFlybyMs, &COverseer::SuccessSequenceFlyby},
                                     {oes::kEndingEndMs, &COverseer::SuccessSequenceEnd}};
    const SStep* const machines[3] = {kDeath, kFailure, kSuccess};
    for (uint32_t which = kDeathSequence; which <= kSuccessSequence; ++which) {
        const uint8_t state = mEndSequenceStates[which];
        if (state == 0 || state >= kSequenceFinished) continue;
        // While the game quits, a sequence goes no further than its first
        // step: the curtain is closing for the end splash, which unloads the
        // mission, and no banner, flyby brain, map or menu of the sequence
        // may come after it. A success the quit overtook is not recorded.
        if (mbQuitting && state > 1) continue;
        const float elapsed = mEndSequenceTimer.GetElapsedMsFloat();
        if (state >= 1 && state <= 4) {
            const SStep& step = machines[which][state - 1];
            if (step.afterMs < 0.0f || elapsed > step.afterMs) (this->*step.run)();
        } else if (state == kSequenceDirector && which != kSuccessSequence &&
                   (mDirectorTimeMs == 0.0f || elapsed > mDirectorTimeMs)) {
            StartSafeActorOrbit();
            mEndSequenceStates[which] = kSequenceFinished;
        }
    }
}

CPropertySet* COverseer::CurrentMissionStep() const
{
    return mbARCRunning && mStepPhase != 0 && mpARC ? mpARC->GetStep(mStepIndex) : nullptr;
}

CActor* COverseer::DeadPlayer() const
{
    // Found again by its handle: the kept pointer may have outlived the actor.
    return mpDeadPlayer ? dynamic_cast<CActor*>(mDeadPlayerHandle.Get()) : nullptr;
}

void COverseer::SetDeadPlayerHitPoints()
{
    if (CActor* player = DeadPlayer()) {
        player->SetProperty("MinHitPoints", CValue(0.0f));
        player->SetProperty("HitPoints", CValue(-100.0f));
    }
}

void COverseer::ReadDirectorTime()
{
    mDirectorTimeMs = 0.0f;
    if (CPropertySet* step = CurrentMissionStep()) {
        const CValue& seconds = step->GetProperty("director_time");
        if (!seconds.IsEmpty()) mDirectorTimeMs = seconds.AsFloat() * 1000.0f;
    }
}

void COverseer::BeginDeathSequence()
{
    const std::string s = oes::Suffix(mDeadPlayerIndex);
    CActor* player = DeadPlayer();
    oes::ShutDownPowers(player);
    mbPauseAllowed = false;
    oes::ResetZooms();
    PushControllerMap("noinput", 0);
    PushControllerMap("noinput", 1);
    DetachCameraControllers();
    if (mpTaskManager) mSavedGameTimes[1] = mpTaskManager->GetGameTime();
    CCatalogManager* catalogs = GetCatalogManager();
    if (player && catalogs) {
        const std::string scream = player->GetProperty("DeathScream").ToString();
        if (!scream.empty()) {
            CValueList names;
            names.Split(scream, '|', 0, 0);
            std::vector<std::string> items;
            names.GetStringArray(items);
            int32_t playId = 0;
            catalogs->ActivateRandomItemFrom(items, playId, player, std::string());
        }
    }
    if (catalogs) catalogs->SetSoundItemMask(oes::kEndingSoundMask);
    mEndSequenceTimer.Reset();
    mEndSequenceTimer.Start();
    CPropertySet* step = CurrentMissionStep();
    mbNoFlybys = step && step->GetProperty("no_flybys").AsBool();
    RunCommand("_viewmgr.deactivate");
    RunCommand("ctrl- _fm" + s);
    if (mbNoFlybys) {
        RunCommand("cam _external");
        RunCommand("warp _external" + s + ", _player" + s);
        RunCommand("_letterbox.onfull");
        SetDeadPlayerHitPoints();
        mEndSequenceStates[kDeathSequence] = 3;
    } else {
        RunCommand("_simplemover.addactor _player" + s + ", 0, 0, 40");
        RunCommand("warp _DeathMark, _player" + s);
        RunCommand("warp _fbmark,_player" + s);
        RunCommand("ody _fbmark,100");
        RunCommand("odx _fbmark,20");
        RunCommand("_simplemover.addactor _DeathMark, 0, 0, 0");
        RunCommand("set _DeathMark.VelocityMag = 70");
        RunCommand("ctrl+ _track,_external,focus,_fbmark,link,_DeathMark");
        RunCommand("cam _external," + std::to_string(mDeadPlayerIndex + 1));
        RunCommand("_letterbox.onfull");
        mEndSequenceStates[kDeathSequence] = 2;
    }
    StopRumble();
    Wake();
}

void COverseer::DeathSequenceFollowWreck()
{
    RunCommand("warp _DeathMark, _player" + oes::Suffix(mDeadPlayerIndex));
    RunCommand("_simplemover.addactor _DeathMark, 0, 0, 0");
    RunCommand("set _DeathMark.VelocityMag = 70");
    RunCommand("ctrl+ _track,_external,focus,_fbmark,link,_DeathMark");
    SetDeadPlayerHitPoints();
    mEndSequenceStates[kDeathSequence] = 3;
    StopRumble();
    Wake();
}

void COverseer::DeathSequenceBanner()
{
    RunCommand("viewbanner missionfailed.pmdl");
    mEndSequenceStates[kDeathSequence] = 4;
    Wake();
}

void COverseer::DeathSequenceEnd()
{
    ReadDirectorTime();
    StopRumble();
    if (mpTaskManager) mpTaskManager->SetGameTime(mSavedGameTimes[1]);
    // The program's own word of how the mission ended, for the closing
    // line: the end the mission's script is told of, whatever it prints.
    SetClosingNote("the mission's last end: the player's death");
    RunCommand("EventFire OnPlayerDeath" + oes::Suffix(mDeadPlayerIndex));
    RaiseRetryUnderDirector();
    mEndSequenceStates[kDeathSequence] = kSequenceDirector;
    StopRumble();
    Wake();
}

void COverseer::RaiseRetryUnderDirector()
{
    RaiseRetryMenu(false, false);
    DetachCameraControllers();
    if (mDirectorTimeMs != 0.0f) {
        mEndSequenceTimer.Reset();
        mEndSequenceTimer.Start();
        RunCommand("_director.activate false");
    }
}

void COverseer::BeginEnding(const std::string& eventLine)
{
    DeactivatePlayerPowers();
    mbPauseAllowed = false;
    StopRumble();
    oes::ResetZooms();
    RunCommand(oes::kLetterboxOffFull);
    RunCommand(oes::kLetterboxActivate);
    if (mpTaskManager) mSavedGameTimes[1] = mpTaskManager->GetGameTime();
    RunCommand(eventLine);
    if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->SetSoundItemMask(oes::kEndingSoundMask);
    mEndSequenceTimer.Reset();
    mEndSequenceTimer.Start();
}

void COverseer::BeginFailureSequence()
{
    SetClosingNote("the mission's last end: failure");
    BeginEnding(oes::kFireMissionFailure);
    mEndSequenceStates[kFailureSequence] = 2;
    StopRumble();
    Wake();
}

void COverseer::FailureSequenceBanner()
{
    StopRumble();
    if (mbQuitting) return;
    RunCommand("viewbanner missionfailed.pmdl");
    mEndSequenceStates[kFailureSequence] = 3;
    StopRumble();
    Wake();
}

void COverseer::RunEndFlyby(bool success)
{
    PushControllerMap("noinput", 0);
    PushControllerMap("noinput", 1);
    DetachCameraControllers();
    CPropertySet* step = CurrentMissionStep();
    mbNoFlybys = step && step->GetProperty("no_flybys").AsBool();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const uint32_t players = GetNumPlayers() < 2 ? 1 : 2;
    for (uint32_t i = 0; i < players; ++i) {
        if (auto* craft = dynamic_cast<CCraft*>(database ? database->GetPlayer(i) : nullptr))
            craft->SetCollision(static_cast<uint8_t>(craft->GetCollisionFlags() | oes::kFlybyCollisionBit));
    }
    if (!success) RunCommand("_viewmgr.deactivate");
    for (uint32_t i = 0; i < players; ++i) {
        const std::string s = oes::Suffix(i);
        const std::string player = "_player" + s;
        const std::string external = "_external" + s;
        const std::string mark = "_fbmark" + s;
        const std::string panel = std::to_string(i + 1);
        if (success) RunCommand("_viewmgr.deactivate");
        RunCommand("set " + player + ".invincible = true");
        RunCommand("bindai " + player + ", player.ai, cflightmodelpyaictrl");
        if (mbNoFlybys) {
            RunCommand("cam " + external + "," + panel);
            RunCommand("warp " + external + "," + player);
        } else {
            RunCommand("warp " + mark + "," + player);
            RunCommand("ody " + mark + ",350");
            RunCommand("odx " + mark + ",20");
            RunCommand("warp " + external + "," + mark);
            RunCommand("ctrl+ _track" + s + "," + external + ",focus," + mark + ",link," + player);
            RunCommand("cam " + external + "," + panel);
        }
    }
}

void COverseer::FailureSequenceFlyby()
{
    RunEndFlyby(false);
    mEndSequenceStates[kFailureSequence] = 4;
    StopRumble();
    Wake();
}

void COverseer::FailureSequenceEnd()
{
    DeactivatePlayerPowers();
    ReadDirectorTime();
    PopToBaseControllerMaps();
    if (mbRestartRequested) {
        if (mbReturnToMissionScreen) {
            if (auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask"))
                missions->SetReturnToMissionScreen(1);
        }
        mDirectorTimeMs = oes::kRestartDirectorMs;
        CloseCurtain();
    } else {
        if (mpTaskManager) mpTaskManager->SetGameTime(mSavedGameTimes[1]);
        RaiseRetryUnderDirector();
    }
    mEndSequenceStates[kFailureSequence] = kSequenceDirector;
    StopRumble();
    Wake();
}

void COverseer::BeginSuccessSequence()
{
    SetClosingNote("the mission's last end: success");
    BeginEnding(oes::kFireMissionSuccess);
    if (mbARCRunning) mStepPhase = oes::kPhaseSuccessCurtain;
    mEndSequenceStates[kSuccessSequence] = 2;
    Wake();
}

void COverseer::SuccessSequenceBanner()
{
    RunCommand("viewbanner missionsuccess.pmdl");
    mEndSequenceStates[kSuccessSequence] = 3;
    Wake();
}

void COverseer::SuccessSequenceFlyby()
{
    RunEndFlyby(true);
    mEndSequenceStates[kSuccessSequence] = 4;
    Wake();
}

void COverseer::SuccessSequenceEnd()
{
    CloseCurtain();
    mEndSequenceStates[kSuccessSequence] = kSequenceFinished;
    Wake();
}

// ---------------------------------------------------------------------------
// Objectives
// ---------------------------------------------------------------------------

int32_t COverseer::UpdateObjective(uint32_t index, uint8_t status, uint8_t kind)
{
    const bool quiet = !IsEndSequenceActive();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* player = database ? database->GetPlayer(0) : nullptr;
    if (kind == 1) {
        if (index >= kBonusObjectives) return 1;
        if (mBonusStatus[index] == status) return 0;
        mBonusStatus[index] = status;
        if (status != kObjectiveCompleted) return 0;
        ++mBonusCount;
        static const char* const kMedals[] = {"bronzemedal", "silvermedal", "goldmedal"};
        const char* medal = mBonusCount >= 1 && mBonusCount <= 3 ? kMedals[mBonusCount - 1] : nullptr;
        if (quiet && player) {
            const std::string banner = medal ? player->GetProperty(medal).ToString() : std::string();
            RunCommand("viewbanner " + (banner.empty() ? std::string("bonuscomplete.pmdl") : banner));
        }
        return 0;
    }
    if (kind == 2) {
        if (index >= 1) return 1;
        if (status == mHiddenStatus || status == kObjectiveRevealed || status == kObjectiveFailed) return 0;
        mHiddenStatus = status;
        ++mHiddenCount;
        if (status == kObjectiveCompleted && quiet && player)
            RunCommand(GetNumPlayers() < 2 ? "viewbanner hiddencomplete.pmdl" : "viewbanner hiddencompletep2.pmdl");
        return 0;
    }
    if (index >= kPrimaryObjectives) return 1;
    if (mPrimaryStatus[index] == status) return 0;
    mPrimaryStatus[index] = status;
    if (status == kObjectiveCompleted) {
        ++mPrimaryDone;
        if (mPrimaryDone > mPrimaryTotal) {
            Log(kLogWarning, "You have completed more primaries (%d) than you have (%d). Mission success is impossible.",
                int(mPrimaryDone), int(mPrimaryTotal));
        } else if (quiet) {
            if (mPrimaryDone != mPrimaryTotal)
                RunCommand("viewbanner objectivecomplete.pmdl");
            else
                OnMissionSuccess();
        }
    } else if (status == kObjectiveFailed && quiet) {
        BeginFailureSequence();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The record of a won mission
// ---------------------------------------------------------------------------

int32_t COverseer::RecordMissionSuccess(CPropertySet* step)
{
    auto* stats = FindNamedObject<CMissionStats>("MissionStats");
    const std::string name = step ? step->GetProperty("Name").ToString() : std::string();
    mStepPhase = 0;
    std::fill(std::begin(mEndSequenceStates), std::end(mEndSequenceStates), uint8_t{0});
    mpDeadPlayer = nullptr;
    mDeadPlayerHandle = CGameObjectHandle();
    mbRestartRequested = false;
    mbReturnToMissionScreen = false;
    mbRestartDeferred = false;
    if (step && !step->GetProperty("outro-pre-rendered").IsEmpty()) {
        if (CMemoryManager* memory = GetMemoryManager()) memory->EnableBins();
    }
    bool firstFinale = false;
    bool doneBefore = false;
    bool bonus = false;
    if (!name.empty() && stats) {
        CScriptEngine* engine = GetScriptEngine();
        bonus = stats->IsBonusMission(name);
        if (GetNumPlayers() < 2) {
            const CLevelOfDifficultyInfo fallback;
            const auto* difficulty = FindNamedObject<CLevelOfDifficultyInfo>("LevelOfDifficulty");
            const std::string level = (difficulty ? difficulty : &fallback)->GetLevelOfDifficulty();
            if (NormalizedKey(name) == oes::kFinaleMission)
                (!stats->IsMissionComplete(name) && !stats->Is2pMissionComplete(name) ? firstFinale : doneBefore) = true;
            if (stats->IsMissionComplete(name)) {
                doneBefore = true;
                const uint8_t recorded = stats->GetHighest1pMissionDifficulty(name);
                if ((recorded == 1 && (level == "medium" || level == "hard")) || (recorded == 2 && level == "hard"))
                    oes::SetShouldSave(engine);
            } else {
                oes::SetShouldSave(engine);
                if (stats->Is2pMissionComplete(name)) doneBefore = true;
            }
            RunCommand("mstat_SetMissionComplete " + name + ", " + level);
        } else {
            if (!stats->Is2pMissionComplete(name)) {
                oes::SetShouldSave(engine);
                if (stats->IsMissionComplete(name)) doneBefore = true;
            }
            stats->Set2pMissionComplete(name);
        }
    }
    if (mpTaskManager) {
        mpTaskManager->PauseGameClock();
        mpTaskManager->SetGameTime(mSavedGameTimes[1]);
    }
    if (firstFinale) return ShowCredits();
    if (bonus || doneBefore)
        RaiseRetryMenu(true, true);
    else
        RaiseSuccessMenu();
    OpenCurtain();
    return 0;
}
