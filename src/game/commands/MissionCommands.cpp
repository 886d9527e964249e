// Mission-manager commands: the level of difficulty and the player count,
// clearing, overloading and restarting missions, firing, enabling,
// disabling, listing and destroying mission conditions, mission timers,
// mission status and goals, baseline and bonus bookkeeping, the front end's
// return marks, extra bonuses and the player's replacement craft with its
// console scripts. Results reach scripts through global variables.
#include <charconv>
#include <cstdio>
#include <string>

#include "core/ClassManager.h"
#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "gameflow/MissionPlayerInfo.h"
#include "gameflow/MissionStats.h"
#include "mission/MissionCondition.h"
#include "mission/MissionMgrTask.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "storage/VrmlParseTree.h"

namespace {

constexpr const char* kNoMissionMgrMessage = "Unable to find mission mgr.";
constexpr const char* kDefaultReturnVariable = "greturn";

CMissionMgrTask* FindMissionManager()
{
    return FindNamedObject<CMissionMgrTask>("MissionMgrTask");
}

// The argument as text, empty past the end.
std::string ArgText(const CValueList& args, uint32_t index)
{
    return args.GetAt(index).ToString();
}

// The argument at `index` as a whole unsigned decimal number no larger than
// `max`; false for anything else (signs, fractions, trailing text, empty).
bool ParseWholeArg(const CValueList& args, uint32_t index, uint32_t max, uint32_t& number)
{
    std::string text = ArgText(args, index);
    TrimLeft(text);
    TrimRight(text);
    uint32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end || parsed > max) return false;
    number = parsed;
    return true;
}

// The variable named by the argument at `index`, else the default.
std::string ReturnVariable(const CValueList& args, uint32_t index, const char* fallback = kDefaultReturnVariable)
{
    return args.GetCount() > index ? ArgText(args, index) : std::string(fallback);
}

// Runs one line through the engine; its result is the caller's to judge.
int32_t RunMissionLine(CScriptEngine* engine, const std::string& line)
{
    if (!engine) return 1;
    std::string errorText;
    int32_t errorArgument = 0;
    return engine->ExecuteLine(line, errorText, errorArgument, nullptr);
}

void SetReturnVariable(CScriptEngine* engine, const std::string& name, const CValue& value)
{
    if (engine) engine->SetGlobalVar(name, value);
}

// A number argument that is not one is named, and the command does nothing.
void WarnNotAWholeNumber(const CValueList& args, uint32_t index, uint32_t max)
{
    Log(kLogWarning, "\"%s\" is not a number from 0 to %u.", host::CShownText(ArgText(args, index)).c_str(),
        static_cast<unsigned>(max));
}

}  // namespace

// ---------------------------------------------------------------------------
// Difficulty, missions
// ---------------------------------------------------------------------------

int32_t CVoskarGame::SetLevelOfDifficulty(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    std::string level = NormalizedKey(ArgText(args, 0));
    if (level != "easy" && level != "medium" && level != "hard" && level != "cooperative") level = "medium";
    auto* difficulty = FindNamedObject<CLevelOfDifficultyInfo>("LevelOfDifficulty");
    if (!difficulty) {
        Log(kLogInfo, "Level of difficulty monitor does not exist!");
        return 0;
    }
    const bool cooperative = level == "cooperative";
    // The player count lives with the game flow; without it there is none to
    // set.
    if (auto* players = FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo"))
        players->SetNumPlayers(cooperative ? 2 : 1);
    difficulty->SetLevelOfDifficulty(cooperative ? "hard" : level);
    Log(kLogInfo, "Mission mgr level of difficulty set to be %s.", level.c_str());
    return 0;
}

int32_t CVoskarGame::ClearMissionMgrData(CValueList&, std::string&, int32_t&)
{
    CMissionMgrTask* manager = FindMissionManager();
    if (!manager) {
        Log(kLogInfo, "The mission mgr does not exist!");
        return 0;
    }
    // Running actions belong to conditions that clearing would delete: the
    // manager comes back here at the end of its pass.
    if (!manager->AreActionsIdle()) {
        manager->RequestClear();
        return 0;
    }
    manager->ClearConditions();
    manager->ClearMissionData();
    manager->SetCurrentMissionName(std::string());
    Log(kLogInfo, "Mission manager cleared.");
    return 0;
}

int32_t CVoskarGame::LoadMissionThroughOverseer(CValueList& args, std::string& errorText, bool run)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    if (args.GetCount() == 0) {
        Log(kLogError, "You must specify a mission resource on this platform.");
        return 0;
    }
    if (!mpOverseer) return 1;
    const std::string mission = NormalizedKey(ArgText(args, 0));
    // The load takes down the mission whose actions may be running this
    // line: the manager loads it at the end of its pass.
    if (mpMissionMgr && !mpMissionMgr->AreActionsIdle()) {
        mpMissionMgr->RequestMissionLoad(mission, run);
        return 0;
    }
    if (run) mpOverseer->FinishARCFile();
    const int32_t result = mpOverseer->LoadMission(mission, errorText, run);
    // The failed load took the last mission down: nothing is left to play,
    // as after a step whose mission cannot load, and the game ends so.
    if (result != 0)
        mpOverseer->EndWithoutMission(mission, std::string(run ? "\"RunMission " : "\"LoadMission ") +
                                                   host::ShownText(mission) +
                                                   "\" left no mission to play: " + errorText);
    return result;
}

int32_t CVoskarGame::LoadMission(CValueList& args, std::string& errorText, int32_t&)
{
    return LoadMissionThroughOverseer(args, errorText, false);
}

int32_t CVoskarGame::RunMission(CValueList& args, std::string& errorText, int32_t&)
{
    return LoadMissionThroughOverseer(args, errorText, true);
}

int32_t CVoskarGame::OverloadMission(CValueList& args, std::string& errorText, int32_t&)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    if (args.GetCount() == 0) {
        Log(kLogError, "You must specify a mission resource on this platform.");
        return 0;
    }
    std::string name = ArgText(args, 0);
    TrimLeft(name);
    TrimRight(name);
    Log(kLogInfo, "Loading mission resource %s...", name.c_str());
    CResource* resource = nullptr;
    int32_t result = mResourceMgr.GetResource(name, resource, nullptr, nullptr);
    if (result != 0 || !resource) {
        errorText = "Failed to load mission resource.";
        return result != 0 ? result : 1;
    }
    // A model or any other kind under that name has no nodes to add.
    auto* tree = dynamic_cast<CAbsVrmlParseTree*>(resource);
    if (!tree) {
        mResourceMgr.ReleaseResource(resource);
        errorText = "Failed to load mission resource.";
        return 1;
    }
    result = mFilterMgr.ProcessParseTree(*tree, nullptr, true);
    mResourceMgr.ReleaseResource(resource);
    if (result != 0) {
        errorText = "Failure during VRML parse-tree processing.";
        return result;
    }
    Log(kLogInfo, "File successfully loaded.");
    if (RunMissionLine(mpScript, "itg") != 0) Log(kLogError, "Unable to send input to the game.");
    return 0;
}

int32_t CVoskarGame::RestartMission(CValueList&, std::string&, int32_t&)
{
    // Restarting under running actions would delete them: the manager runs
    // this command again at the end of its pass.
    if (!mpMissionMgr->AreActionsIdle()) {
        mpMissionMgr->RequestRestart();
        return 0;
    }
    const std::string name = mpMissionMgr->GetCurrentMissionName();
    if (name.empty()) {
        Log(kLogWarning, "No current mission to restart!");
        return 0;
    }
    RunMissionLine(mpScript, "runmission " + name);
    Log(kLogInfo, "Mission restarted.");
    return 0;
}

// ---------------------------------------------------------------------------
// Conditions and timers
// ---------------------------------------------------------------------------

int32_t CVoskarGame::FireMMgrEvent(CValueList& args, std::string&, int32_t&)
{
    const uint32_t values = args.GetCount() > 0 ? args.GetCount() - 1 : 0;
    if (values > 0) {
        // As "set $argN = <text>" would: the text takes the type it reads as.
        for (uint32_t i = 1; i <= values; ++i) {
            CValue value;
            value.SetFromString(ArgText(args, i));
            SetReturnVariable(mpScript, "arg" + std::to_string(i), value);
        }
        for (uint32_t i = values + 1; i <= 8; ++i) RunMissionLine(mpScript, "unset arg" + std::to_string(i));
    }
    if (args.GetCount() == 0) {
        Log(kLogError, "Fire mission mgr event takes one argument: the event to fire off.");
        return 0;
    }
    CMissionMgrTask* manager = FindMissionManager();
    if (!manager) {
        Log(kLogError, "%s", kNoMissionMgrMessage);
        return 0;
    }
    // The argument's own text, not a copy of it.
    const std::string& name = args.GetAt(0).AsString();
    CMissionCondition* condition = manager->FindCondition(name);
    if (!condition) {
        Log(kLogWarning, "Mission manager does not contain an event %s.", host::CShownText(name).c_str());
        return 0;
    }
    // The name first: the actions may destroy the condition. Into the kept
    // text, taken out while the actions run (an event they fire has one of
    // its own).
    std::string fired = std::move(mFiredEventName);
    fired.assign(condition->GetName());
    condition->Trigger();
    Log(kLogInfo, "Mission manager fired event %s.", fired.c_str());
    mFiredEventName = std::move(fired);
    return 0;
}

CMissionCondition* CVoskarGame::FindCommandCondition(CValueList& args, const char* usage)
{
    CMissionMgrTask* manager = FindMissionManager();
    if (!manager) {
        Log(kLogError, "%s", kNoMissionMgrMessage);
        return nullptr;
    }
    if (args.GetCount() != 1) {
        Log(kLogError, "%s", usage);
        return nullptr;
    }
    const std::string name = ArgText(args, 0);
    CMissionCondition* condition = manager->FindCondition(name);
    if (!condition) Log(kLogWarning, "Mission manager does not contain an event %s.", host::CShownText(name).c_str());
    return condition;
}

int32_t CVoskarGame::EnableCondition(CValueList& args, std::string&, int32_t&)
{
    CMissionCondition* condition =
        FindCommandCondition(args, "Enable condition takes one argument: the name of the condition to enable.");
    if (!condition) return 0;
    const std::string name = condition->GetName();
    condition->Enable();
    Log(kLogInfo, "Mission manager enabled event %s.", name.c_str());
    return 0;
}

int32_t CVoskarGame::DisableCondition(CValueList& args, std::string&, int32_t&)
{
    CMissionCondition* condition =
        FindCommandCondition(args, "Disable condition takes one argument: the name of the condition to disable.");
    if (!condition) return 0;
    const std::string name = condition->GetName();
    condition->Disable();
    Log(kLogInfo, "Mission manager disabled event %s.", name.c_str());
    return 0;
}

int32_t CVoskarGame::ShowConditions(CValueList& args, std::string&, int32_t&)
{
    CMissionMgrTask* manager = FindMissionManager();
    if (!manager) {
        Log(kLogError, "%s", kNoMissionMgrMessage);
        return 0;
    }
    if (args.GetCount() >= 3) return 0;
    manager->PrintConditions(args.GetAt(0).AsBool(), std::string(), args.GetAt(1).AsBool());
    return 0;
}

int32_t CVoskarGame::DestroyMissionEvent(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (CMissionCondition* condition = mpMissionMgr->FindCondition(ArgText(args, 0)))
        mpMissionMgr->DestroyCondition(condition);
    return 0;
}

int32_t CVoskarGame::StartMissionTimer(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) {
        Log(kLogWarning, "You must specify a timer name to this command.");
        return 0;
    }
    mpMissionMgr->StartMissionTimer(NormalizedKey(ArgText(args, 0)));
    return 0;
}

int32_t CVoskarGame::StopMissionTimer(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) {
        Log(kLogWarning, "You must specify a timer name to this command.");
        return 0;
    }
    mpMissionMgr->StopMissionTimer(NormalizedKey(ArgText(args, 0)));
    return 0;
}

int32_t CVoskarGame::ResetMissionTimer(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) {
        Log(kLogWarning, "You must specify a timer name to this command.");
        return 0;
    }
    mpMissionMgr->ResetMissionTimer(NormalizedKey(ArgText(args, 0)));
    return 0;
}

int32_t CVoskarGame::Flash(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() < 3) {
        Log(kLogWarning, "Flash <game object name>, <interval>, <count>");
        return 0;
    }
    float interval = 0.0f;
    if (!ReadCommandNumber(args, 1, "Flash", "interval", ECommandNumber::kNotNegative, interval, errorArgument))
        return kCommandSyntaxError;
    // The count is the timers' repeat count, at most 255.
    uint32_t count = 0;
    if (!ParseWholeArg(args, 2, 255, count)) {
        WarnNotAWholeNumber(args, 2, 255);
        return 0;
    }
    mpMissionMgr->SetUpFlash(ArgText(args, 0), static_cast<uint8_t>(count), interval);
    return 0;
}

// ---------------------------------------------------------------------------
// Mission status and goals
// ---------------------------------------------------------------------------

void CVoskarGame::SetVariableByLine(const std::string& variable, const std::string& text)
{
    RunMissionLine(mpScript, "set $" + variable + " = " + text);
}

int32_t CVoskarGame::GetMissionStatus(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1 && args.GetCount() != 2) {
        Log(kLogWarning, "Unable to comply. Use GetMissionStatus <mission>, [,<returnvar name>].");
        return 0;
    }
    const std::string status = mpMissionMgr->GetMissionStatus(NormalizedKey(ArgText(args, 0)));
    const std::string variable = ReturnVariable(args, 1, "gReturn");
    SetVariableByLine(variable, status);
    Log(kLogInfo, "Mission status %s placed in $%s.", status.c_str(), variable.c_str());
    return 0;
}

int32_t CVoskarGame::SetMissionStatus(CValueList& args, std::string&, int32_t&)
{
    const std::string status = NormalizedKey(ArgText(args, 1));
    if (args.GetCount() != 2 ||
        (status != "easy" && status != "medium" && status != "hard" && status != "incomplete")) {
        Log(kLogWarning, "Unable to comply. Use SetMissionStatus <mission>, <easy|medium|hard|incomplete>.");
        return 0;
    }
    const std::string mission = ArgText(args, 0);
    if (mpMissionMgr->SetMissionStatus(NormalizedKey(mission), status) == 0)
        Log(kLogInfo, "Mission status of %s set to %s.", mission.c_str(), status.c_str());
    else
        Log(kLogWarning, "Error setting status for %s.", host::CShownText(mission).c_str());
    return 0;
}

int32_t CVoskarGame::SetMissionComplete(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) {
        Log(kLogWarning, "Unable to comply. Use SetMissionComplete <mission>.");
        return 0;
    }
    const std::string mission = ArgText(args, 0);
    if (mpMissionMgr->SetMissionComplete(NormalizedKey(mission)) == 0)
        Log(kLogInfo, "%s set to be complete.", mission.c_str());
    else
        Log(kLogWarning, "Unable to set mission as complete.");
    return 0;
}

int32_t CVoskarGame::GetGoalStatus(CValueList& args, std::string&, int32_t&)
{
    uint32_t goal = 0;
    if ((args.GetCount() != 2 && args.GetCount() != 3) || !ParseWholeArg(args, 1, 3, goal) || goal == 0) {
        Log(kLogWarning, "Unable to comply. Use GetGoalStatus <mission>, <1|2|3> [,<returnvar name>].");
        return 0;
    }
    const std::string status = mpMissionMgr->GetGoalStatus(NormalizedKey(ArgText(args, 0)), static_cast<uint8_t>(goal));
    const std::string variable = ReturnVariable(args, 2, "return");
    SetVariableByLine(variable, status);
    Log(kLogInfo, "Goal status %s placed in $%s.", status.c_str(), variable.c_str());
    return 0;
}

int32_t CVoskarGame::SetGoalsCompleted(CValueList& args, std::string&, int32_t&)
{
    uint32_t count = 0;
    if (args.GetCount() != 2 || !ParseWholeArg(args, 1, 3, count)) {
        Log(kLogWarning, "Unable to comply. Use SetGoalsCompleted <mission>, <0|1|2|3>.");
        return 0;
    }
    if (mpMissionMgr->SetGoalsCompleted(NormalizedKey(ArgText(args, 0)), static_cast<uint8_t>(count)) == 0)
        Log(kLogInfo, "Goals completed set to %d.", static_cast<int>(count));
    else
        Log(kLogWarning, "Warning: there was a problem setting that...");
    return 0;
}

int32_t CVoskarGame::DisplayStatusInfo(CValueList&, std::string&, int32_t&)
{
    mpMissionMgr->PrintStatusData();
    mpMissionMgr->PrintGoalData();
    return 0;
}

int32_t CVoskarGame::ClearSavedMissionData(CValueList&, std::string&, int32_t&)
{
    mpMissionMgr->ClearGoalData();
    mpMissionMgr->ClearStatusData();
    mpMissionMgr->ClearBonusMissions();
    mpMissionMgr->ClearExtraBonusMissions();
    return 0;
}

// ---------------------------------------------------------------------------
// Baseline and bonus bookkeeping
// ---------------------------------------------------------------------------

int32_t CVoskarGame::AddBaselineMission(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    for (uint32_t i = 0; i < args.GetCount(); ++i) mpMissionMgr->AddBaselineMission(NormalizedKey(ArgText(args, i)));
    return 0;
}

int32_t CVoskarGame::AddBaselineCutscene(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    for (uint32_t i = 0; i < args.GetCount(); ++i) mpMissionMgr->AddBaselineCutscene(NormalizedKey(ArgText(args, i)));
    return 0;
}

int32_t CVoskarGame::AddBonusRequiresAll(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    uint32_t goals = 0;
    if (!ParseWholeArg(args, 1, 3, goals)) {
        Log(kLogInfo, "You must specify three goals or fewer.");
        return 0;
    }
    mpMissionMgr->AddBonusRequiresAll(NormalizedKey(ArgText(args, 0)), static_cast<uint8_t>(goals));
    return 0;
}

int32_t CVoskarGame::AddBonusRequirement(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 3) return kCommandWrongArgumentCount;
    uint32_t goals = 0;
    if (!ParseWholeArg(args, 2, 3, goals)) {
        Log(kLogInfo, "You must specify three goals or fewer.");
        return 0;
    }
    mpMissionMgr->AddBonusRequirement(NormalizedKey(ArgText(args, 0)), NormalizedKey(ArgText(args, 1)),
                                      static_cast<uint8_t>(goals));
    return 0;
}

int32_t CVoskarGame::IsBonusMissionUnlocked(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    const bool unlocked = mpMissionMgr->IsBonusMissionUnlocked(NormalizedKey(ArgText(args, 0)));
    SetReturnVariable(mpScript, ReturnVariable(args, 1), CValue(unlocked));
    return 0;
}

namespace {

// The three bonus-requirement queries: bonus mission, number, [variable].
template <class Query>
int32_t AnswerBonusRequirement(CScriptEngine* engine, const CValueList& args, Query query)
{
    if (args.GetCount() < 2) return kCommandWrongArgumentCount;
    uint32_t number = 0;
    if (!ParseWholeArg(args, 1, 255, number)) {
        WarnNotAWholeNumber(args, 1, 255);
        return 0;
    }
    const std::string answer = query(NormalizedKey(ArgText(args, 0)), static_cast<uint8_t>(number));
    SetReturnVariable(engine, ReturnVariable(args, 2), CValue(answer));
    return 0;
}

// "ToggledOn", "ToggledOff", or "None" for a mission that cannot toggle.
const char* BonusToggleState(const CMissionMgrTask& manager, const std::string& mission)
{
    if (!manager.IsBonusMissionToggleable(mission)) return "None";
    return manager.IsBonusMissionToggledOn(mission) ? "ToggledOn" : "ToggledOff";
}

}  // namespace

int32_t CVoskarGame::GetBonusRequiredMission(CValueList& args, std::string&, int32_t&)
{
    return AnswerBonusRequirement(mpScript, args, [this](const std::string& bonus, uint8_t number) {
        return mpMissionMgr->GetBonusRequiredMission(bonus, number);
    });
}

int32_t CVoskarGame::GetBonusRequiredMedal(CValueList& args, std::string&, int32_t&)
{
    return AnswerBonusRequirement(mpScript, args, [this](const std::string& bonus, uint8_t number) {
        return mpMissionMgr->GetBonusRequiredMedal(bonus, number);
    });
}

int32_t CVoskarGame::GetBonusRequiredIsComplete(CValueList& args, std::string&, int32_t&)
{
    return AnswerBonusRequirement(mpScript, args, [this](const std::string& bonus, uint8_t number) {
        return mpMissionMgr->GetBonusRequiredIsComplete(bonus, number);
    });
}

int32_t CVoskarGame::MakeBonusMissionToggleable(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 2)
        mpMissionMgr->MakeBonusMissionToggleable(NormalizedKey(ArgText(args, 0)), NormalizedKey(ArgText(args, 1)));
    return 0;
}

int32_t CVoskarGame::ToggleBonusMission(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 0) mpMissionMgr->ToggleBonusMission(NormalizedKey(ArgText(args, 0)));
    return 0;
}

int32_t CVoskarGame::GetBonusMissionToggleState(CValueList& args, std::string&, int32_t&)
{
    const char* state =
        args.GetCount() != 0 ? BonusToggleState(*mpMissionMgr, NormalizedKey(ArgText(args, 0))) : "None";
    SetReturnVariable(mpScript, ReturnVariable(args, 1), CValue(state));
    return 0;
}

// ---------------------------------------------------------------------------
// Front-end return and mission selection
// ---------------------------------------------------------------------------

int32_t CVoskarGame::GetHighestSelectableMission(CValueList& args, std::string&, int32_t&)
{
    SetReturnVariable(mpScript, ReturnVariable(args, 0), CValue(mpMissionMgr->GetHighestSelectableMission()));
    return 0;
}

int32_t CVoskarGame::GetMissionToSelect(CValueList& args, std::string&, int32_t&)
{
    const bool chosen = !machMissionToSelect.empty() && !mpMissionMgr->TestMissionName(machMissionToSelect);
    const std::string mission = chosen ? machMissionToSelect : mpMissionMgr->GetHighestSelectableMission();
    SetReturnVariable(mpScript, ReturnVariable(args, 0), CValue(mission));
    return 0;
}

int32_t CVoskarGame::SetReturnToUI(CValueList& args, std::string&, int32_t&)
{
    mpMissionMgr->SetReturnToUI(args.GetCount() == 0 || args.GetAt(0).AsBool() ? 1 : 0);
    return 0;
}

int32_t CVoskarGame::SetReturnToMissionScreen(CValueList& args, std::string&, int32_t&)
{
    mpMissionMgr->SetReturnToMissionScreen(args.GetCount() == 0 || args.GetAt(0).AsBool() ? 1 : 0);
    return 0;
}

void CVoskarGame::SetMissionToSelect(const std::string& mission)
{
    bool allComplete = false;
    std::string name = NormalizedKey(mission);
    if (name.empty()) mpMissionStats->GetLowestIncompleteStoryMission(name, allComplete);
    std::string lowest;
    mpMissionStats->GetLowestIncompleteStoryMission(lowest, allComplete);
    mbReturnToBonusScreen = 0;
    // Only the next story mission of a game that is never saved goes on
    // without the front end.
    mpMissionMgr->SetReturnToUI(name == lowest && mbNeverSaveGames ? 0 : 1);
    machMissionToSelect = name.substr(0, 127);
}

int32_t CVoskarGame::DetermineReturnToUI(CValueList& args, std::string&, int32_t&)
{
    const std::string mission = NormalizedKey(ArgText(args, 0));
    if (mpMissionStats->IsBonusMission(mission)) {
        mpMissionMgr->SetReturnToUI(1);
        mbReturnToBonusScreen = 1;
        machMissionToSelect = mission.substr(0, 127);
        mpMissionMgr->SetReturnToMissionScreen(0);
    } else if (mpMissionStats->IsCutscene(mission)) {
        SetMissionToSelect(mission);
        // The opening cut-scene leads straight into the first mission until
        // it has been seen once.
        if (mission != "c01" || mpMissionStats->IsCutsceneComplete(mission)) {
            mpMissionMgr->SetReturnToUI(1);
            mbReturnToBonusScreen = 0;
            mpMissionMgr->SetReturnToMissionScreen(1);
        } else {
            mpMissionMgr->SetReturnToMissionScreen(0);
        }
    } else {
        SetMissionToSelect(mission);
        mpMissionMgr->SetReturnToMissionScreen(0);
    }
    return 0;
}

int32_t CVoskarGame::UpdateMMgrToNextStep(CValueList&, std::string&, int32_t&)
{
    if (!mpMissionMgr->TestMissionName(machMissionToSelect)) SetMissionToSelect(std::string());
    return 0;
}

// ---------------------------------------------------------------------------
// Extra bonuses
// ---------------------------------------------------------------------------

std::string CVoskarGame::ExtraBonusStep(CValueList& args)
{
    uint32_t number = 0;
    if (args.GetCount() == 0) return std::string();
    if (!ParseWholeArg(args, 0, UINT32_MAX, number)) {
        WarnNotAWholeNumber(args, 0, UINT32_MAX);
        return std::string();
    }
    return mpMissionMgr->GetExtraBonusByNumber(number);
}

int32_t CVoskarGame::AddExtraBonusStep(CValueList& args, std::string&, int32_t&)
{
    mpMissionMgr->AddExtraBonusStep(ArgText(args, 0), ArgText(args, 1), ArgText(args, 2));
    return 0;
}

int32_t CVoskarGame::GetNumExtraBonuses(CValueList& args, std::string&, int32_t&)
{
    SetReturnVariable(mpScript, ReturnVariable(args, 0), CValue(mpMissionMgr->GetNumExtraBonuses()));
    return 0;
}

int32_t CVoskarGame::GetExtraBonusName(CValueList& args, std::string&, int32_t&)
{
    uint32_t number = 0;
    std::string name;
    if (args.GetCount() != 0) {
        if (!ParseWholeArg(args, 0, UINT32_MAX, number)) {
            WarnNotAWholeNumber(args, 0, UINT32_MAX);
            return 0;
        }
        name = mpMissionMgr->GetExtraBonusName(number);
    }
    SetReturnVariable(mpScript, ReturnVariable(args, 1), CValue(name));
    return 0;
}

int32_t CVoskarGame::GetExtraBonusDescription(CValueList& args, std::string&, int32_t&)
{
    uint32_t number = 0;
    std::string description;
    if (args.GetCount() != 0) {
        if (!ParseWholeArg(args, 0, UINT32_MAX, number)) {
            WarnNotAWholeNumber(args, 0, UINT32_MAX);
            return 0;
        }
        description = mpMissionMgr->GetExtraBonusDescription(number);
    }
    SetReturnVariable(mpScript, ReturnVariable(args, 1), CValue(description));
    return 0;
}

int32_t CVoskarGame::RunExtraBonusByNumber(CValueList& args, std::string&, int32_t&)
{
    const std::string step = ExtraBonusStep(args);
    if (step.empty()) return 0;
    RunMissionLine(mpScript, "movetostep " + step);
    mpMissionMgr->SetReturnToUI(1);
    mbReturnToBonusScreen = 1;
    machMissionToSelect = step.substr(0, 127);
    mpMissionMgr->SetReplacementSuspended(true);
    mpMissionMgr->SetReturnToMissionScreen(0);
    return 0;
}

int32_t CVoskarGame::GetExtraBonusToggleState(CValueList& args, std::string&, int32_t&)
{
    const std::string step = ExtraBonusStep(args);
    const char* state = step.empty() ? "None" : BonusToggleState(*mpMissionMgr, step);
    SetReturnVariable(mpScript, ReturnVariable(args, 1), CValue(state));
    return 0;
}

int32_t CVoskarGame::ToggleExtraBonus(CValueList& args, std::string&, int32_t&)
{
    const std::string step = ExtraBonusStep(args);
    if (!step.empty()) mpMissionMgr->ToggleBonusMission(step);
    return 0;
}

int32_t CVoskarGame::ClearExtraBonusMissions(CValueList&, std::string&, int32_t&)
{
    mpMissionMgr->ClearExtraBonusMissions();
    return 0;
}

// ---------------------------------------------------------------------------
// Player replacements
// ---------------------------------------------------------------------------

int32_t CVoskarGame::SetPlayer1Replacement(CValueList& args, std::string&, int32_t&)
{
    mpMissionMgr->SetPlayer1Replacement(args.GetCount() == 1 ? ArgText(args, 0) : std::string());
    return 0;
}

int32_t CVoskarGame::SetPlayer2Replacement(CValueList& args, std::string&, int32_t&)
{
    mpMissionMgr->SetPlayer2Replacement(args.GetCount() == 1 ? ArgText(args, 0) : std::string());
    return 0;
}

int32_t CVoskarGame::AddReplacementConScripts(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 2) {
        Log(kLogWarning, "Use AddReplacementConScripts class, conscript1 [, conscript2 [...]] instead.");
        return 0;
    }
    const std::string className = ArgText(args, 0);
    for (uint32_t i = 1; i < args.GetCount(); ++i)
        if (mpMissionMgr->AddReplacementConScript(className, ArgText(args, i)) != 0) return 1;
    return 0;
}

int32_t CVoskarGame::RunPlayerConScripts(CValueList& args, std::string&, int32_t&)
{
    // The replacement is read as empty while an extra bonus runs.
    const std::string replacement = mpMissionMgr->GetPlayer1Replacement();
    const auto* info = FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo");
    const bool storyForOne =
        !info || (!info->IsBonusMission() && !info->IsTrainingMission() && info->GetNumPlayers() != 2);
    CValueList scripts;
    if (storyForOne && !replacement.empty()) {
        const std::string recorded = mpMissionMgr->GetPlayerConScripts(replacement);
        if (!recorded.empty()) scripts.Split(recorded, '|', 1, 0);
    } else {
        scripts = args;
    }
    for (uint32_t i = 0; i < scripts.GetCount(); ++i) {
        const int32_t result = RunMissionLine(mpScript, "runscript " + ArgText(scripts, i));
        if (result != 0) return result;
    }
    return 0;
}
