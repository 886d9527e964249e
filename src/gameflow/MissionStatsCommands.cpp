// The campaign statistics' "mstat_" commands, one row each in registration
// order. Each checks its argument count (702), lower-cases its names, reads
// a level word when it takes one (703 for any other word) and calls one
// operation; a question stores its answer as text ("true"/"false", a level
// word, a name) in the global variable named by its optional last argument,
// else "gReturn", and answers 706 when it has none to give.
#include "gameflow/MissionStats.h"

#include <iterator>

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "script/ScriptEngine.h"

namespace {

constexpr int32_t kNoAnswer = 706;
constexpr const char* kDefaultVariable = "gReturn";
const char* const kLevelWords[] = {"undefined", "easy", "medium", "hard"};

using QueryFn = bool (CMissionStats::*)(const std::string&) const;
using ChangeFn = void (CMissionStats::*)(const std::string&);
using PairFn = void (CMissionStats::*)(const std::string&, const std::string&);
using LevelFn = void (CMissionStats::*)(const std::string&, uint8_t);
using AddFn = int32_t (CMissionStats::*)(const std::string&);

std::string Name(const CValueList& args, uint32_t index) { return NormalizedKey(args.GetAt(index).AsString()); }

const char* TruthWord(bool flag) { return flag ? "true" : "false"; }

// The level of a level word in any case, or -1.
int32_t Level(const CValueList& args, uint32_t index)
{
    const std::string word = Name(args, index);
    for (int32_t level = 0; level < 4; ++level)
        if (word == kLevelWords[level]) return level;
    return -1;
}

// The variable named at the index, or the default one when the argument is not there.
std::string Variable(const CValueList& args, uint32_t index)
{
    return args.GetCount() > index ? Name(args, index) : std::string(kDefaultVariable);
}

int32_t Store(CMissionStats& stats, const std::string& variable, const std::string& text)
{
    stats.GetScriptEngine()->SetGlobalVar(variable, CValue(text));
    return kCommandOK;
}

// "<command> name [var]": a truth about the name.
int32_t Truth(void* owner, const CValueList& args, QueryFn query, const char* logFormat)
{
    CMissionStats& stats = *static_cast<CMissionStats*>(owner);
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    if (!stats.GetScriptEngine()) return kNoAnswer;
    const std::string name = Name(args, 0);
    const char* answer = TruthWord((stats.*query)(name));
    LogInfo(logFormat, name.c_str(), answer);
    return Store(stats, Variable(args, 1), answer);
}

// "<command> name": one change of the name's record.
int32_t Change(void* owner, const CValueList& args, ChangeFn change)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    (static_cast<CMissionStats*>(owner)->*change)(Name(args, 0));
    return kCommandOK;
}

// "<command> bonus, mission": one flag of a per-mission requirement.
int32_t Pair(void* owner, const CValueList& args, PairFn change)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    (static_cast<CMissionStats*>(owner)->*change)(Name(args, 0), Name(args, 1));
    return kCommandOK;
}

// "<command> name, level".
int32_t NameLevel(void* owner, const CValueList& args, LevelFn change)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const int32_t level = Level(args, 1);
    if (level < 0) return kCommandSyntaxError;
    (static_cast<CMissionStats*>(owner)->*change)(Name(args, 0), static_cast<uint8_t>(level));
    return kCommandOK;
}

// "<command> name": adds a mission or cutscene to the campaign.
int32_t Add(void* owner, const CValueList& args, AddFn add, const char* addedFormat, const char* failedFormat)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Name(args, 0);
    if ((static_cast<CMissionStats*>(owner)->*add)(name) != 0) {
        LogInfo(failedFormat, name.c_str());
        return 1;
    }
    LogInfo(addedFormat, name.c_str());
    return kCommandOK;
}

int32_t NoArguments(const CValueList& args) { return args.GetCount() == 0 ? kCommandOK : kCommandWrongArgumentCount; }

int32_t LowestStory(void* owner, const CValueList& args)
{
    CMissionStats& stats = *static_cast<CMissionStats*>(owner);
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    if (!stats.GetScriptEngine()) return kNoAnswer;
    std::string name;
    bool allComplete = false;
    if (stats.GetLowestIncompleteStoryMission(name, allComplete) != 0) {
        LogInfo("Error encountered getting lowest incomplete story mission");
        return kNoAnswer;
    }
    // With the whole story done the front end offers the last mission.
    if (allComplete) name = "m16_fleet";
    LogInfo("Successfully retrieved lowest incomplete story mission");
    return Store(stats, Variable(args, 0), name);
}

int32_t LowestTraining(void* owner, const CValueList& args)
{
    CMissionStats& stats = *static_cast<CMissionStats*>(owner);
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    if (!stats.GetScriptEngine()) return kNoAnswer;
    std::string name;
    bool allComplete = false;
    if (stats.GetLowestIncompleteTrainingMission(name, allComplete) != 0) {
        LogInfo("Error encountered getting lowest incomplete training mission");
        return kNoAnswer;
    }
    LogInfo("Successfully retrieved lowest incomplete training mission");
    return Store(stats, Variable(args, 0), name);
}

int32_t HighestDifficulty(void* owner, const CValueList& args)
{
    CMissionStats& stats = *static_cast<CMissionStats*>(owner);
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    if (!stats.GetScriptEngine()) return kNoAnswer;
    const std::string name = Name(args, 0);
    const uint8_t level = stats.GetHighest1pMissionDifficulty(name);
    if (level > kHighestLevel) return kNoAnswer;
    LogInfo("Call to GetHighest1pMissionDifficulty for name: %s returned %s", name.c_str(), kLevelWords[level]);
    return Store(stats, Variable(args, 1), kLevelWords[level]);
}

// "mstat_GetMissionProperties mission, e, m, h, p2, b, h1, h2".
int32_t MissionProperties(void* owner, const CValueList& args)
{
    CMissionStats& stats = *static_cast<CMissionStats*>(owner);
    if (args.GetCount() != 8) return kCommandWrongArgumentCount;
    if (!stats.GetScriptEngine()) return kNoAnswer;
    const std::string mission = Name(args, 0);
    bool easy = false, medium = false, hard = false;
    if (stats.IsCutscene(mission)) {
        // A cutscene tells its completion through the medium answer.
        medium = stats.IsCutsceneComplete(mission);
    } else {
        switch (stats.GetHighest1pMissionDifficulty(mission)) {
        case 0: break;
        case 1: easy = true; break;
        case 2: medium = true; break;
        case 3: hard = true; break;
        default: return kNoAnswer;
        }
    }
    const bool answers[7] = {easy,
                             medium,
                             hard,
                             stats.Is2pMissionComplete(mission),
                             stats.IsBonusObjComplete(mission),
                             stats.Is1pHiddenObjComplete(mission),
                             stats.Is2pHiddenObjComplete(mission)};
    for (uint32_t i = 0; i < 7; ++i) Store(stats, Name(args, i + 1), TruthWord(answers[i]));
    return kCommandOK;
}

int32_t AddBonusCraft(void* owner, const CValueList& args)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    const std::string mission = Name(args, 0);
    const std::string craft = args.GetCount() == 2 ? Name(args, 1) : mission;
    return static_cast<CMissionStats*>(owner)->AddBonusCraft(mission, craft);
}

int32_t SelectedBonusCraft(void* owner, const CValueList& args)
{
    CMissionStats& stats = *static_cast<CMissionStats*>(owner);
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    if (!stats.GetScriptEngine()) return kNoAnswer;
    std::string mission;
    if (stats.GetSelectedBonusCraft(mission) != 0) mission = "error, two bonus craft selected";
    LogInfo("Call to mstat_GetSelectedBonusCraft returned %s", mission.c_str());
    return Store(stats, Variable(args, 0), mission);
}

#define ZOV_STATS_COMMAND(body)                                                     \
    [](void* owner, CValueList& args, std::string&, int32_t&) -> int32_t {      \
        [[maybe_unused]] CMissionStats& stats = *static_cast<CMissionStats*>(owner); \
        return body;                                                               \
    }
#define ZOV_STATS_TRUTH(query, text) ZOV_STATS_COMMAND(Truth(owner, args, &CMissionStats::query, text))
#define ZOV_STATS_CHANGE(change) ZOV_STATS_COMMAND(Change(owner, args, &CMissionStats::change))
#define ZOV_STATS_PAIR(change) ZOV_STATS_COMMAND(Pair(owner, args, &CMissionStats::change))
#define ZOV_STATS_LEVEL(change) ZOV_STATS_COMMAND(NameLevel(owner, args, &CMissionStats::change))

constexpr SCommandTableEntry kCommands[] = {
    {"mstat_AddStoryMissionSequential", "",
     ZOV_STATS_COMMAND(Add(owner, args, &CMissionStats::AddStoryMissionSequential, "Story mission %s added successfully",
                           "Error encountered while adding story mission: %s"))},
    {"mstat_AddCutsceneSequential", "",
     ZOV_STATS_COMMAND(Add(owner, args, &CMissionStats::AddCutsceneSequential, "Cutscene %s added successfully",
                           "Error encountered while adding cutscene: %s"))},
    {"mstat_AddBonusMission", "",
     ZOV_STATS_COMMAND(Add(owner, args, &CMissionStats::AddBonusMission, "Bonus mission %s added successfully",
                           "Error encountered while adding Bonus mission: %s"))},
    {"mstat_AddTrainingMissionSequential", "",
     ZOV_STATS_COMMAND(Add(owner, args, &CMissionStats::AddTrainingMissionSequential,
                           "Training mission %s added successfully",
                           "Error encountered while adding Training mission: %s"))},
    {"mstat_GetLowestIncompStoryMission", "", ZOV_STATS_COMMAND(LowestStory(owner, args))},
    {"mstat_GetLowestIncompTrainingMission", "", ZOV_STATS_COMMAND(LowestTraining(owner, args))},
    {"mstat_IsBonusMissionUnlocked", "",
     ZOV_STATS_TRUTH(IsBonusMissionUnlocked, "Call to IsBonusMissionUnlocked for mission: %s returned %s")},
    {"mstat_IsTrainingMissionUnlocked", "",
     ZOV_STATS_TRUTH(IsTrainingMissionUnlocked, "Call to IsTrainingMissionUnlocked for mission: %s returned %s")},
    {"mstat_ClearAllData", "", ZOV_STATS_COMMAND(NoArguments(args) != kCommandOK ? kCommandWrongArgumentCount
                                                  : (stats.ClearAllData(),
                                                     LogInfo("All statistical data cleared for current game"),
                                                     kCommandOK))},
    {"mstat_IsComplete", "", ZOV_STATS_TRUTH(IsComplete, "Call to IsComplete for: %s returned %s")},
    {"mstat_IsMissionComplete", "",
     ZOV_STATS_TRUTH(IsMissionComplete, "Call to IsMissionComplete for mission: %s returned %s")},
    {"mstat_IsCutsceneComplete", "",
     ZOV_STATS_TRUTH(IsCutsceneComplete, "Call to IsCutsceneComplete for mission: %s returned %s")},
    {"mstat_Is2pMissionComplete", "",
     ZOV_STATS_TRUTH(Is2pMissionComplete, "Call to Is2pMissionComplete for mission: %s returned %s")},
    {"mstat_IsBonusObjComplete", "",
     ZOV_STATS_TRUTH(IsBonusObjComplete, "Call to IsBonusObjComplete for mission: %s returned %s")},
    {"mstat_Is1pHiddenObjComplete", "",
     ZOV_STATS_TRUTH(Is1pHiddenObjComplete, "Call to Is1pHiddenObjComplete for mission: %s returned %s")},
    {"mstat_Is2pHiddenObjComplete", "",
     ZOV_STATS_TRUTH(Is2pHiddenObjComplete, "Call to Is2pHiddenObjComplete for mission: %s returned %s")},
    {"mstat_IsStoryMission", "", ZOV_STATS_TRUTH(IsStoryMission, "Call to IsStoryMission for name: %s returned %s")},
    {"mstat_IsBonusMission", "", ZOV_STATS_TRUTH(IsBonusMission, "Call to IsBonusMission for name: %s returned %s")},
    {"mstat_IsCutscene", "", ZOV_STATS_TRUTH(IsCutscene, "Call to IsCutscene for name: %s returned %s")},
    {"mstat_IsTrainingMission", "",
     ZOV_STATS_TRUTH(IsTrainingMission, "Call to IsTrainingMission for name: %s returned %s")},
    {"mstat_GetHighest1pMissionDifficulty", "", ZOV_STATS_COMMAND(HighestDifficulty(owner, args))},
    {"mstat_SetMissionComplete", "", ZOV_STATS_LEVEL(SetMissionComplete)},
    {"mstat_SetMissionIncomplete", "", ZOV_STATS_CHANGE(SetMissionIncomplete)},
    {"mstat_Set2pMissionComplete", "", ZOV_STATS_CHANGE(Set2pMissionComplete)},
    {"mstat_Set2pMissionIncomplete", "", ZOV_STATS_CHANGE(Set2pMissionIncomplete)},
    {"mstat_SetCutsceneComplete", "", ZOV_STATS_CHANGE(SetCutsceneComplete)},
    {"mstat_SetCutsceneIncomplete", "", ZOV_STATS_CHANGE(SetCutsceneIncomplete)},
    {"mstat_SetBonusObjComplete", "", ZOV_STATS_CHANGE(SetBonusObjComplete)},
    {"mstat_SetBonusObjIncomplete", "", ZOV_STATS_CHANGE(SetBonusObjIncomplete)},
    {"mstat_Set1pHiddenObjComplete", "", ZOV_STATS_CHANGE(Set1pHiddenObjComplete)},
    {"mstat_Set1pHiddenObjIncomplete", "", ZOV_STATS_CHANGE(Set1pHiddenObjIncomplete)},
    {"mstat_Set2pHiddenObjComplete", "", ZOV_STATS_CHANGE(Set2pHiddenObjComplete)},
    {"mstat_Set2pHiddenObjIncomplete", "", ZOV_STATS_CHANGE(Set2pHiddenObjIncomplete)},
    {"mstat_ClearMissionStats", "", ZOV_STATS_CHANGE(ClearMissionStats)},
    {"mstat_ClearCutsceneStats", "", ZOV_STATS_CHANGE(ClearCutsceneStats)},
    {"mstat_AddBonusReqComplete", "", ZOV_STATS_PAIR(AddBonusReqComplete)},
    {"mstat_AddBonusReq2pComplete", "", ZOV_STATS_PAIR(AddBonusReq2pComplete)},
    {"mstat_AddBonusReqLOD", "",
     ZOV_STATS_COMMAND(args.GetCount() != 3 ? kCommandWrongArgumentCount
                       : Level(args, 2) < 0 ? kCommandSyntaxError
                                            : (stats.AddBonusReqLOD(Name(args, 0), Name(args, 1),
                                                                    static_cast<uint8_t>(Level(args, 2))),
                                               kCommandOK))},
    {"mstat_AddBonusReqBonusObj", "", ZOV_STATS_PAIR(AddBonusReqBonusObj)},
    {"mstat_AddBonusReqHiddenObj1p", "", ZOV_STATS_PAIR(AddBonusReqHiddenObj1p)},
    {"mstat_AddBonusReqHiddenObj2p", "", ZOV_STATS_PAIR(AddBonusReqHiddenObj2p)},
    {"mstat_AddAllStoryBonusReqComplete", "", ZOV_STATS_CHANGE(AddAllStoryBonusReqComplete)},
    {"mstat_AddAllStoryBonusReq2pComplete", "", ZOV_STATS_CHANGE(AddAllStoryBonusReq2pComplete)},
    {"mstat_AddAllStoryBonusReqLOD", "", ZOV_STATS_LEVEL(AddAllStoryBonusReqLOD)},
    {"mstat_AddAllStoryBonusReqBonusObj", "", ZOV_STATS_CHANGE(AddAllStoryBonusReqBonusObj)},
    {"mstat_AddAllStoryBonusReqHiddenObj1p", "", ZOV_STATS_CHANGE(AddAllStoryBonusReqHiddenObj1p)},
    {"mstat_AddAllStoryBonusReqHiddenObj2p", "", ZOV_STATS_CHANGE(AddAllStoryBonusReqHiddenObj2p)},
    {"mstat_ForceHighest1pDifficulty", "", ZOV_STATS_LEVEL(ForceHighest1pDifficulty)},
    {"mstat_DumpGameblocks", "",
     ZOV_STATS_COMMAND(NoArguments(args) != kCommandOK ? kCommandWrongArgumentCount
                                                        : (stats.DumpGameblocks(), kCommandOK))},
    {"mstat_GetMissionProperties", "", ZOV_STATS_COMMAND(MissionProperties(owner, args))},
    {"mstat_AddBonusCraft", "", ZOV_STATS_COMMAND(AddBonusCraft(owner, args))},
    {"mstat_SelectCraft", "",
     ZOV_STATS_COMMAND(args.GetCount() != 1 ? kCommandWrongArgumentCount : stats.SelectCraft(Name(args, 0)))},
    {"mstat_UnselectAllBonusCraft", "",
     ZOV_STATS_COMMAND(NoArguments(args) != kCommandOK ? kCommandWrongArgumentCount
                                                        : (stats.UnselectAllBonusCraft(), kCommandOK))},
    {"mstat_IsBonusCraftSelected", "",
     ZOV_STATS_TRUTH(IsBonusCraftSelected, "Call to IsBonusCraftSelected for name: %s returned %s")},
    {"mstat_GetSelectedBonusCraft", "", ZOV_STATS_COMMAND(SelectedBonusCraft(owner, args))},
    {nullptr, nullptr, nullptr},
};

#undef ZOV_STATS_LEVEL
#undef ZOV_STATS_PAIR
#undef ZOV_STATS_CHANGE
#undef ZOV_STATS_TRUTH
#undef ZOV_STATS_COMMAND

static_assert(std::size(kCommands) == 56, "55 commands and the end row");

}  // namespace

int32_t CMissionStats::RegisterCommands(CCommandSource* source)
{
    return source ? source->RegisterCommandTable(kCommands, this) : 0;
}

int32_t CMissionStats::UnregisterCommands(CCommandSource* source)
{
    return source ? source->UnregisterCommandTable(kCommands, this) : 0;
}

void CMissionStats::PrintCommandUsage(std::list<std::string>& output) const
{
    for (const SCommandTableEntry* row = kCommands; row->pszName; ++row) output.emplace_back(row->pszName);
}
