// The overseer's 47 console commands, one row each in registration order,
// and the Game ARC operations they share with the game flow.
#include <cmath>
#include <string>

#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "gameflow/GameARC.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

// Named, so that nothing here meets a like-named helper of another file
// built in the same unit.
namespace overseer_commands {
namespace {

// The start-up screens the trigger moves on.
constexpr uint8_t kStateIntroPlaying = 2;
constexpr uint8_t kStateStopIntro = 3;
constexpr uint8_t kStateStartPage = 5;
constexpr uint8_t kStateLeaveStartPage = 6;
constexpr uint8_t kStateGameFlow = 9;
constexpr uint8_t kPhaseMissionLoaded = 5;
// How long an attract-mode demo plays before the trigger may end it.
constexpr float kDemoTriggerMs = 120000.0f;

COverseer& Overseer(void* owner) { return *static_cast<COverseer*>(owner); }

std::string Text(const CValueList& args, uint32_t index) { return args.GetAt(index).AsString(); }

// A whole number of 0 or more that fits 32 bits; false, after the refusal
// line, otherwise.
bool ReadCount(const CValueList& args, uint32_t index, const char* command, const char* argument, uint32_t& out,
               int32_t& errorArgument)
{
    float number = 0.0f;
    if (!ReadCommandNumber(args, index, command, argument, ECommandNumber::kNotNegative, number, errorArgument))
        return false;
    if (number != std::floor(number) || number >= 4294967296.0f) {
        Log(kLogWarning, "\"%s\" refused: the %s %s is not a whole number that fits.",
            host::CShownText(command).c_str(), argument,
            host::CShownText(args.GetAt(index).ToString()).c_str());
        errorArgument = static_cast<int32_t>(index) + 1;
        return false;
    }
    out = static_cast<uint32_t>(number);
    return true;
}

int32_t LoadARCFileRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    return Overseer(owner).LoadARCFile(Text(args, 0));
}

int32_t RunARCFileRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    return args.GetCount() == 1 ? Overseer(owner).RunARCFile(Text(args, 0)) : Overseer(owner).RunARCFile();
}

int32_t MoveToStepRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    return Overseer(owner).MoveToStep(Text(args, 0));
}

int32_t MoveToNextStepRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).MoveToNextStep();
    return kCommandOK;
}

int32_t MoveToPreviousStepRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).MoveToPreviousStep();
    return kCommandOK;
}

int32_t RedoCurrentStepRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).RedoCurrentStep();
    return kCommandOK;
}

int32_t RestartARCFileRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).RestartARCFile();
    return kCommandOK;
}

int32_t FinishARCFileRow(void* owner, CValueList&, std::string&, int32_t&)
{
    return Overseer(owner).FinishARCFile();
}

// "SetMainControlMap map [player]": player 0 or none is the first player.
// Without a map name there is nothing to load, and a player's base map
// never becomes empty.
int32_t SetMainControlMapRow(void* owner, CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() >= 3) return kCommandWrongArgumentCount;
    if (args.GetCount() == 0 || NormalizedKey(GetPathFileTitle(Text(args, 0))).empty()) return 1;
    uint32_t player = 0;
    if (args.GetCount() == 2 && !ReadCount(args, 1, "SetMainControlMap", "player", player, errorArgument)) return 1;
    return Overseer(owner).LoadPlayerControllerMap(Text(args, 0), player == 0 ? 0 : player - 1);
}

// "EndCutscene [event]".
int32_t EndCutsceneRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    Overseer(owner).EndCutscene(args.GetCount() == 1 ? Text(args, 0) : std::string());
    return kCommandOK;
}

int32_t TriggerRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).Trigger();
    return kCommandOK;
}

// "ShowCreditsDefer [frames]": one frame without a count.
int32_t ShowCreditsDeferRow(void* owner, CValueList& args, std::string&, int32_t& errorArgument)
{
    uint32_t frames = 1;
    if (args.GetCount() >= 1 && !ReadCount(args, 0, "ShowCreditsDefer", "count", frames, errorArgument)) return 1;
    Overseer(owner).DeferCredits(frames);
    return kCommandOK;
}

int32_t SetNumPlayersRow(void* owner, CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    uint32_t players = 0;
    if (!ReadCount(args, 0, "SetNumPlayers", "player count", players, errorArgument)) return 1;
    if (players != 1 && players != 2) return 1;
    Overseer(owner).SetNumPlayers(static_cast<uint8_t>(players));
    Log(kLogInfo, "We now have %d players.", int(players));
    return kCommandOK;
}

int32_t ResetPauseTimerRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).ResetPauseTimer();
    return kCommandOK;
}

// "StartCineractive name [stream] [end event]".
int32_t StartCineractiveRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    std::string texts[3];
    const int32_t read = COverseer::ReadCineractiveArguments(args, texts);
    return read != kCommandOK ? read : Overseer(owner).StartCineractive(texts[0], texts[1], texts[2]);
}

// The user-interface rows do nothing but warn while no interface is installed.
bool WarnWithoutInterface(const COverseer& overseer)
{
    if (!overseer.IsUserInterfaceMissing()) return false;
    Log(kLogWarning, "RaiseUI: There is no user-interface object installed.");
    return true;
}

int32_t RaiseUIRow(void* owner, CValueList&, std::string&, int32_t&)
{
    if (WarnWithoutInterface(Overseer(owner))) return kCommandOK;
    return Overseer(owner).RaiseUserInterface(true);
}

// "RaiseUIEx" four numbers and one or more further arguments.
int32_t RaiseUIExRow(void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    if (args.GetCount() < 5) return kCommandWrongArgumentCount;
    return RaiseUIRow(owner, args, errorText, errorArgument);
}

int32_t LowerUIRow(void* owner, CValueList&, std::string&, int32_t&)
{
    if (!WarnWithoutInterface(Overseer(owner))) Overseer(owner).SetUserInterfaceLowered(true);
    return kCommandOK;
}

int32_t SetUIVariableRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    WarnWithoutInterface(Overseer(owner));
    return kCommandOK;
}

int32_t OnMissionSuccessRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).OnMissionSuccess();
    return kCommandOK;
}

int32_t OnMissionFailureRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).OnMissionFailure();
    return kCommandOK;
}

// "OnPlayerDeath [player number]": player 1 without one.
int32_t OnPlayerDeathRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    Overseer(owner).OnPlayerDeath(args.GetCount() >= 1 ? args.GetAt(0).AsULong() : 1);
    return kCommandOK;
}

int32_t OnEndCreditsFinalRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).OnEndCreditsFinal();
    return kCommandOK;
}

int32_t RaisePauseMenuRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).RequestPause();
    return kCommandOK;
}

// "UpdateObjective number, status [kind]": the number counts from 1.
int32_t UpdateObjectiveRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 2 || args.GetCount() > 3) return 1;
    const uint32_t number = args.GetAt(0).AsULong();
    if (number == 0) return 1;
    const std::string word = NormalizedKey(Text(args, 1));
    uint8_t status = COverseer::kObjectiveNone;
    if (word == "revealed" || word == "reveal") status = COverseer::kObjectiveRevealed;
    else if (word == "completed" || word == "complete") status = COverseer::kObjectiveCompleted;
    else if (word == "failed" || word == "fail") status = COverseer::kObjectiveFailed;
    uint8_t kind = 0;
    if (args.GetCount() == 3) {
        const std::string kindWord = NormalizedKey(Text(args, 2));
        if (kindWord == "bonus") kind = 1;
        else if (kindWord == "hidden") kind = 2;
    }
    return Overseer(owner).UpdateObjective(number - 1, status, kind);
}

int32_t SetCategoryVolumeRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    return Overseer(owner).SetCategoryVolume(Text(args, 0), args.GetAt(1).AsFloat());
}

int32_t SetStereoRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    Overseer(owner).SetStereo(args.GetAt(0).AsBool());
    return kCommandOK;
}

int32_t ShowCreditsRow(void* owner, CValueList&, std::string&, int32_t&)
{
    Overseer(owner).ShowCredits();
    return kCommandOK;
}

int32_t Run2PMissionRow(void* owner, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) {
        Log(kLogError, "Wrong number of arguments: use \"run2pmission <mission.wrl>\".");
        return kCommandWrongArgumentCount;
    }
    return Overseer(owner).Run2PMission(Text(args, 0));
}

// The menus' rows: each forwards to its menu operation.
template <int32_t (COverseer::*Operation)()>
int32_t MenuRow(void* owner, CValueList&, std::string&, int32_t&)
{
    return (Overseer(owner).*Operation)();
}

template <void (COverseer::*Operation)()>
int32_t SelectionRow(void* owner, CValueList&, std::string&, int32_t&)
{
    (Overseer(owner).*Operation)();
    return kCommandOK;
}

constexpr SCommandTableEntry kCommands[] = {
    {"LoadARCFile", "", &LoadARCFileRow},
    {"RunARCFile", "", &RunARCFileRow},
    {"MoveToStep", "", &MoveToStepRow},
    {"MoveToNextStep", "", &MoveToNextStepRow},
    {"MoveToPreviousStep", "", &MoveToPreviousStepRow},
    {"RedoCurrentStep", "", &RedoCurrentStepRow},
    {"RestartARCFile", "Restart", &RestartARCFileRow},
    {"FinishARCFile", "Finish", &FinishARCFileRow},
    {"RaiseUI", "UI+", &RaiseUIRow},
    {"RaiseUIEx", "UIEx+", &RaiseUIExRow},
    {"LowerUI", "UI-", &LowerUIRow},
    {"SetUIVariable", "", &SetUIVariableRow},
    {"SetMainControlMap", "", &SetMainControlMapRow},
    {"EndCutscene", "", &EndCutsceneRow},
    {"StartCineractive", "", &StartCineractiveRow},
    {"OnMissionSuccess", "", &OnMissionSuccessRow},
    {"OnMissionFailure", "", &OnMissionFailureRow},
    {"OnPlayerDeath", "[<player num>]", &OnPlayerDeathRow},
    {"OnEndCreditsFinal", "", &OnEndCreditsFinalRow},
    {"Trigger", "", &TriggerRow},
    {"RaisePauseMenu", "", &RaisePauseMenuRow},
    {"UpdateObjective", "", &UpdateObjectiveRow},
    {"SetCategoryVolume", "catvol", &SetCategoryVolumeRow},
    {"SetStereo", "", &SetStereoRow},
    {"ShowCredits", "", &ShowCreditsRow},
    {"ShowCreditsDefer", "", &ShowCreditsDeferRow},
    {"Run2PMission", "run2pm", &Run2PMissionRow},
    {"SetNumPlayers", "", &SetNumPlayersRow},
    {"OSPrivSelectNext", "", &SelectionRow<&COverseer::SelectNextMenuOption>},
    {"OSPrivSelectPrev", "", &SelectionRow<&COverseer::SelectPreviousMenuOption>},
    {"OSPrivActivateSelection", "", &SelectionRow<&COverseer::ActivateMenuSelection>},
    {"OSPrivPauseContinue", "", &MenuRow<&COverseer::PauseContinue>},
    {"OSPrivPauseRestart", "", &MenuRow<&COverseer::PauseAskRestart>},
    {"OSPrivPauseQuit", "", &MenuRow<&COverseer::PauseAskQuit>},
    {"OSPrivPauseRealRestart", "", &MenuRow<&COverseer::PauseRealRestart>},
    {"OSPrivPauseRealQuit", "", &MenuRow<&COverseer::PauseRealQuit>},
    {"OSPrivPauseRestore", "", &MenuRow<&COverseer::BuildPauseMenu>},
    {"OSPrivRetryRestartImd", "", &MenuRow<&COverseer::RetryRestartImmediate>},
    {"OSPrivRetryQuitImd", "", &MenuRow<&COverseer::RetryQuitImmediate>},
    {"OSPrivRetryRestart", "", &MenuRow<&COverseer::RetryRestart>},
    {"OSPrivRetryQuit", "", &MenuRow<&COverseer::RetryQuit>},
    {"OSPrivSuccessContinue", "", &MenuRow<&COverseer::SuccessContinue>},
    {"OSPrivSuccessQuit", "", &MenuRow<&COverseer::SuccessQuit>},
    {"OSPrivUnlockYes", "", &MenuRow<&COverseer::UnlockYes>},
    {"OSPrivConfirmYes", "", &MenuRow<&COverseer::ConfirmYes>},
    {"OSPrivConfirmNo", "", &MenuRow<&COverseer::ConfirmNo>},
    {"OSPrivResetPauseTimer", "", &ResetPauseTimerRow},
    {nullptr, nullptr, nullptr},
};

}  // namespace
}  // namespace overseer_commands

namespace oc = overseer_commands;

int32_t COverseer::RegisterCommands(CCommandSource* source)
{
    return source ? source->RegisterCommandTable(oc::kCommands, this) : 0;
}

int32_t COverseer::UnregisterCommands(CCommandSource* source)
{
    return source ? source->UnregisterCommandTable(oc::kCommands, this) : 0;
}

void COverseer::PrintCommandUsage(std::list<std::string>& output) const
{
    for (const SCommandTableEntry* row = oc::kCommands; row->pszName; ++row)
        output.push_back('"' + std::string(row->pszName) + '"');
}

int32_t COverseer::ReadCineractiveArguments(const CValueList& args, std::string texts[3])
{
    if (args.GetCount() == 0 || args.GetCount() >= 4) return kCommandWrongArgumentCount;
    for (uint32_t i = 0; i < 3; ++i) texts[i] = i < args.GetCount() ? oc::Text(args, i) : std::string();
    // A script that runs the command with parameters it was not given
    // passes their names on unfilled.
    if (texts[1] == "$2") texts[1].clear();
    if (texts[2] == "$3") texts[2].clear();
    return kCommandOK;
}

// --- The Game ARC ---

int32_t COverseer::LoadARCFile(const std::string& name)
{
    FinishARCFile();
    CResourceManager* resources = GetResourceManager();
    if (!resources) return 1;
    CResource* resource = nullptr;
    const int32_t result = resources->GetResource(name, resource, nullptr, nullptr);
    if (result != 0) return result;
    mpARC = dynamic_cast<CGameARC*>(resource);
    if (!mpARC) {
        // Another kind of resource answers to that name: it is no game flow.
        Log(kLogError, "\"%s\" is not a Game ARC.", host::CShownText(name).c_str());
        resources->ReleaseResource(resource);
        return 1;
    }
    mbARCRunning = true;
    return 0;
}

int32_t COverseer::RunARCFile()
{
    if (!mpARC) return 1;
    Wake();
    mStepIndex = 0;
    mbARCRunning = true;
    mbStepPending = true;
    return 0;
}

int32_t COverseer::RunARCFile(const std::string& name)
{
    const int32_t result = LoadARCFile(name);
    if (result != 0) return result;
    Wake();
    mbARCRunning = true;
    mbStepPending = true;
    return 0;
}

uint32_t COverseer::GetStepCount() const
{
    return mbARCRunning && mpARC ? mpARC->GetStepCount() : 0;
}

int32_t COverseer::MoveToStepIndex(uint32_t number)
{
    if (!mbARCRunning || number == 0 || number > GetStepCount()) return 1;
    mStepIndex = number - 1;
    mbStepPending = true;
    Wake();
    return 0;
}

bool COverseer::IsLastStep() const
{
    return mpARC && mStepIndex + 1 == mpARC->GetStepCount();
}

int32_t COverseer::MoveToStep(const std::string& name)
{
    if (!mbARCRunning || !mpARC) return 1;
    const std::string key = NormalizedKey(name);
    uint32_t index = 0;
    if (!mpARC->FindStep(key, index)) return 1;
    if (CMissionStats* stats = FindNamedObject<CMissionStats>("MissionStats")) {
        const bool bonus = stats->IsBonusMission(key);
        const bool training = !bonus && stats->IsTrainingMission(key);
        SetBonusMission(bonus);
        SetTrainingMission(training);
        if (bonus || training) RunCommand("lodiff medium");
    }
    mStepIndex = index;
    mbStepPending = true;
    Wake();
    return 0;
}

int32_t COverseer::MoveToNextStep()
{
    if (!mbARCRunning) return 1;
    if (++mStepIndex >= GetStepCount()) {
        mbARCRunning = false;
        mbStepPending = false;
        mStepIndex = 0;
        return 0;
    }
    mbStepPending = true;
    Wake();
    return 0;
}

int32_t COverseer::MoveToPreviousStep()
{
    if (!mbARCRunning) return 1;
    if (mStepIndex == 0) return 0;
    --mStepIndex;
    mbStepPending = true;
    Wake();
    return 0;
}

int32_t COverseer::RedoCurrentStep()
{
    if (!mbARCRunning) return 1;
    mbStepPending = true;
    Wake();
    return 0;
}

int32_t COverseer::RestartARCFile()
{
    if (!mpARC) return 1;
    mStepIndex = 0;
    mbARCRunning = true;
    mbStepPending = true;
    Wake();
    return 0;
}

int32_t COverseer::FinishARCFile()
{
    if (mpARC) {
        CResource* resource = mpARC;
        if (CResourceManager* resources = GetResourceManager()) resources->ReleaseResource(resource);
        mpARC = nullptr;
    }
    mStepIndex = 0;
    mbARCRunning = false;
    mbStepPending = false;
    return 0;
}

// --- Trigger and the small rows ---

void COverseer::Trigger()
{
    // Taken once until the trigger map is pushed again.
    if (mbTriggerBlocked) return;
    PopToBaseMapsNoTrigger();
    if (mState != oc::kStateGameFlow) {
        if (mState == oc::kStateStartPage) mState = oc::kStateLeaveStartPage;
        else if (mState == oc::kStateIntroPlaying) mState = oc::kStateStopIntro;
        return;
    }
    // An attract-mode demo that has played long enough ends behind the curtain.
    if (mbDemoMissionRunning && mStartPageTimer.GetElapsedMsFloat() > oc::kDemoTriggerMs) {
        mStartPageTimer.Stop();
        mStartPageTimer.Reset();
        CloseCurtain();
        return;
    }
    // In the director phase of a death or failure the trigger restarts the
    // mission once the curtain has closed.
    if (mEndSequenceStates[kDeathSequence] == kSequenceDirector ||
        mEndSequenceStates[kFailureSequence] == kSequenceDirector) {
        mbRestartRequested = true;
        mbReturnToMissionScreen = false;
        mbRestartDeferred = false;
        CloseCurtain();
        return;
    }
    // The mission loaded behind its loading screen waits for this.
    if (mbARCRunning && mStepPhase == oc::kPhaseMissionLoaded) {
        LeaveLoadingScreen();
        return;
    }
    EndCutscene("");
}

void COverseer::DeferCredits(uint32_t frames)
{
    mCreditsCountdown = frames;
    Wake();
}
