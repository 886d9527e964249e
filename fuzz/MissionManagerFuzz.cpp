// The mission manager of an initialised application under any sequence of
// calls: conditions of the test kinds registered and activated with any
// names, repeats, intervals, percentages, delays and player validity, in
// one- and two-player games; conditions nested under chain actions; actions
// that trigger, destroy and clear (directly, through a destroy event, through
// "DestroyMissionEvent" and from a script action of the condition itself);
// conditions that listen to the manager's timers from before they start and
// hand their actions a context; timer events;
// triggers, enables, disables and destructions from outside; frames with and
// without game time; pause and suspension; "ClearMissionMgrData"; and lines
// of the mission commands with argument lists of any length and kind ("Flash"
// among them, on an actor "beacon" that lives with the application).
// Every call must return; after each input the conditions are cleared, and
// then no condition the input made may be left and no table or queue may
// hold anything. The input is a list of operations: one byte picks the
// operation, the bytes after it are its arguments, and a short input simply
// ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "game/VoskarGame.h"
#include "god/GameObjectClass.h"
#include "mission/ChainEventAction.h"
#include "mission/MissionAction.h"
#include "mission/MissionMgrTask.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "script/ScriptEngine.h"
#include "support/MissionTestObjects.h"

namespace missionmanagerfuzz {

namespace {

// Conditions the input made and that still exist.
int g_live = 0;

template <class Base>
class CCounted : public Base {
public:
    explicit CCounted(const std::string& name) : Base(name) { ++g_live; }
    ~CCounted() override { --g_live; }
};

using CFuzzMessage = CCounted<CTestMessageCondition>;
using CFuzzPolled = CCounted<CTestPolledCondition>;

const char* const kConfigKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";

// The mission rows the lines pick from (and one left unbuilt).
const char* const kRows[] = {
    "lodiff",        "ClearMMgr",       "Overload",       "RestartMission",   "eventfire",
    "enablecond",    "disablecond",     "showconds",      "destroyevent",     "timer+",
    "timer-",        "ResetMissionTimer", "mstatus",      "SetMissionStatus", "mcomplete",
    "gstatus",       "SetGoalsCompleted", "mmgrstatus",   "clearsavedmdata",  "addbase",
    "addbasecut",    "addbonusall",     "addbonusreq",    "bonusunlocked",    "getbonusreqmiss",
    "getbonusreqmedal", "getbonusreqcomplete", "MakeBonusMissionToggleable", "ToggleBonusMission",
    "GetBonusMissionToggleState", "selectmission", "GetMissionToSelect", "returntoui", "returntomscreen",
    "AddExtraBonusStep", "GetNumExtraBonuses", "GetExtraBonusName", "GetExtraBonusDescription",
    "RunExtraBonusByNumber", "GetExtraBonusToggleState", "ToggleExtraBonus", "ClearExtraBonusMissions",
    "replacep1",     "replacep2",       "AddReplacementConScripts", "RunPlayerConScripts", "LoadMission",
    "Flash",
};

struct SReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Up to 10 bytes of text; the first picks the length.
    std::string Text()
    {
        std::string text;
        const uint8_t length = Byte() % 11;
        for (uint8_t i = 0; i < length && More(); ++i) text += static_cast<char>(Byte());
        return text;
    }
};

struct SWorld {
    CVoskarGame* game = nullptr;
    CMissionMgrTask* manager = nullptr;
    CTaskManager tasks;
    CTestMissionPlayerInfo players;
    float gameMs = 0.0f;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("zov-mission-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        const std::vector<std::pair<std::string, std::string>> files = {
            {"AutoExec.con", "\r\n"},
            {"one.con", "set $first = one\r\n"},
            {"two.con", "eventfire alarm\r\n"},
            {"mission.wrl", "#VRML V2.0 utf8\nGroup { }\n"},
        };
        std::vector<PackWriterItem> items;
        for (const auto& [name, text] : files) {
            PackWriterItem item;
            item.name = name;
            item.data.assign(text.begin(), text.end());
            items.push_back(std::move(item));
        }
        std::string error;
        WritePackFile(root / "fuzz.pak", items, PackWriterOptions(), &error);
        std::ofstream(root / "zov.reg", std::ios::binary)
            << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" << kConfigKey << "]\r\n\"Packages\"=\"fuzz.pak\"\r\n";
        game = new CVoskarGame;
        if (game->Initialize(0, 0) != 0) {
            std::fprintf(stderr, "MissionManagerFuzz: the application did not initialise\n");
            __builtin_trap();
        }
        std::filesystem::remove_all(root);
        CGOBCreateArgs beacon("beacon");
        GetClassManager()->CreateObjectByName("CActor", &beacon);
        manager = game->GetMissionMgr();
        // A task manager of its own runs the manager's frames, pauses and
        // suspensions; the game's clock gives the game time.
        tasks.AddTask("MissionMgr", manager, 0, CTaskManager::kTaskAtEnd);
        tasks.Start();
        manager->OnPause(false);
    }
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "MissionManagerFuzz: %s\n", what);
    __builtin_trap();
}

// A line of the mission commands: a row and up to 5 arguments of any kind.
std::string CommandLine(SReader& in, const std::vector<std::string>& names)
{
    std::string line = kRows[in.Byte() % (sizeof kRows / sizeof kRows[0])];
    const uint8_t count = in.Byte() % 6;
    for (uint8_t i = 0; i < count; ++i) {
        line += i == 0 ? " " : ", ";
        switch (in.Byte() % 5) {
        case 0: line += names.empty() ? std::string("x") : names[in.Byte() % names.size()]; break;
        case 1: line += std::to_string(static_cast<int>(in.Byte()) - 8); break;
        case 2: line += "\"" + in.Text() + "\""; break;
        case 3: line += in.Text(); break;
        default: line += (in.Byte() & 1) ? "beacon" : "CActor"; break;
        }
    }
    return line;
}

void RunLine(SWorld& world, const std::string& line)
{
    std::string errorText;
    int32_t errorArgument = 0;
    world.game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
}

// A condition of a test kind with the input's settings and actions.
CMissionCondition* MakeCondition(SReader& in, CMissionMgrTask* manager, std::vector<std::string>& names,
                                 std::vector<std::string>& journal, uint32_t& made)
{
    const uint8_t flags = in.Byte();
    std::string name = (flags & 1) ? in.Text() : "c" + std::to_string(made);
    ++made;
    CTestMessageCondition* condition = nullptr;
    if (flags & 2) {
        auto* polled = new CFuzzPolled(name);
        polled->answer = (flags >> 2) & 1;
        condition = polled;
    } else {
        condition = new CFuzzMessage(name);
    }
    condition->SetStopsWhenPaused(!(flags & 8));
    // Listening to the manager's timers from before it starts, and handing
    // its first action a context.
    if (flags & 16) condition->ListenTo(manager);
    if (flags & 32) condition->context["actor1"] = CValue(name);
    condition->SetRepeats(in.Byte() % 4);
    condition->SetExecuteInterval(in.Byte() % 4);
    condition->SetExecutePercentage(in.Byte());
    const uint8_t delay = in.Byte();
    condition->SetDelay(delay < 128 ? 0.0f : static_cast<float>(delay - 128) * 0.01f);
    condition->SetNumPlayerValidity(in.Byte() % 3);
    condition->AddAction(new CRecordingAction(journal, name));
    const uint8_t actions = in.Byte();
    if (actions & 1) {
        auto* script = new CScriptAction;
        const uint8_t lines = 1 + in.Byte() % 2;
        for (uint8_t i = 0; i < lines; ++i) {
            switch (in.Byte() % 5) {
            case 0: script->AddCommandLine("destroyevent " + name); break;
            case 1: script->AddCommandLine(CommandLine(in, names)); break;
            case 2:
                script->AddCommandLine("eventfire " + (names.empty() ? name : names[in.Byte() % names.size()]));
                break;
            case 4:
                script->AddCommandLine("timer+ " + (names.empty() ? name : names[in.Byte() % names.size()]));
                break;
            default: script->AddCommandLine(in.Byte() & 1 ? "RestartMission" : "ClearMMgr"); break;
            }
        }
        condition->AddAction(script);
    }
    if (actions & 2) {
        auto* destroy = new CDestroyEvent;
        destroy->SetEventName(names.empty() || (actions & 4) ? name : names[in.Byte() % names.size()]);
        condition->AddAction(destroy);
    }
    names.push_back(condition->GetName());
    return condition;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > 4096) return 0;
    CMissionMgrTask* manager = world->manager;
    CClassManager* classes = GetClassManager();
    std::vector<std::string> names;
    std::vector<std::string> journal;
    uint32_t made = 0;
    bool suspended = false;

    SReader in{data, size};
    while (in.More()) {
        const uint8_t op = in.Byte();
        switch (op % 14) {
        case 0:
        case 1: {  // a condition, activated or only registered
            CMissionCondition* condition = MakeCondition(in, manager, names, journal, made);
            if (op & 16)
                manager->AddCondition(condition);
            else
                manager->ActivateCondition(condition, 1);
            // Registering may rename it.
            names.back() = condition->GetName();
            break;
        }
        case 2: {  // a condition whose chain action activates nested ones
            CMissionCondition* condition = MakeCondition(in, manager, names, journal, made);
            auto* chain = new CChainEventAction;
            const uint8_t nested = 1 + in.Byte() % 3;
            for (uint8_t i = 0; i < nested; ++i) {
                CMissionCondition* child = MakeCondition(in, manager, names, journal, made);
                manager->AddCondition(child);
                names.back() = child->GetName();
                chain->AddChild(child);
            }
            condition->AddAction(chain);
            manager->ActivateCondition(condition, 1);
            break;
        }
        case 3: {  // a trigger from outside
            if (names.empty()) break;
            if (CMissionCondition* condition = manager->FindCondition(names[in.Byte() % names.size()])) {
                if (auto* message = dynamic_cast<CTestMessageCondition*>(condition)) message->Fire();
            }
            break;
        }
        case 4:
        case 5: {  // enable or disable
            if (names.empty()) break;
            if (CMissionCondition* condition = manager->FindCondition(names[in.Byte() % names.size()])) {
                if (op % 14 == 4)
                    condition->Enable();
                else
                    condition->Disable();
            }
            break;
        }
        case 6: {  // destroyed directly
            if (names.empty()) break;
            if (CMissionCondition* condition = manager->FindCondition(names[in.Byte() % names.size()]))
                manager->DestroyCondition(condition);
            break;
        }
        case 7: {  // a polled condition's answer
            if (names.empty()) break;
            if (auto* polled =
                    dynamic_cast<CTestPolledCondition*>(manager->FindCondition(names[in.Byte() % names.size()])))
                polled->answer = in.Byte() & 1;
            break;
        }
        case 8: {  // frames, with or without game time
            const uint8_t frames = 1 + in.Byte() % 4;
            const bool still = in.Byte() & 1;
            for (uint8_t i = 0; i < frames; ++i) {
                const float delta = still ? 0.0f : 16.0f;
                world->gameMs += delta;
                world->game->GetTaskManager().SetGameTime(world->gameMs);
                manager->Execute(16.0f, delta);
            }
            break;
        }
        case 9:
            manager->OnPause(in.Byte() & 1);
            break;
        case 10:
            if (suspended)
                world->tasks.ResumeTask("MissionMgr");
            else
                world->tasks.SuspendTask("MissionMgr");
            suspended = !suspended;
            break;
        case 11:
            if (in.Byte() & 1)
                RunLine(*world, "ClearMissionMgrData");
            else
                RunLine(*world, "destroyevent " + (names.empty() ? std::string("x") : names[in.Byte() % names.size()]));
            break;
        case 12:
            RunLine(*world, CommandLine(in, names));
            break;
        default: {  // one or two players
            const uint8_t count = in.Byte() % 3;
            classes->UnregisterObject("MissionPlayerInfo");
            if (count) {
                world->players.SetNumPlayers(count);
                classes->RegisterObject("MissionPlayerInfo", &world->players);
            }
            break;
        }
        }
    }

    if (suspended) world->tasks.ResumeTask("MissionMgr");
    manager->OnPause(false);
    // A last frame carries out a clear or restart an action asked for.
    world->gameMs += 16.0f;
    world->game->GetTaskManager().SetGameTime(world->gameMs);
    manager->Execute(16.0f, 16.0f);
    if (manager->IsClearRequested() || manager->IsRestartRequested() || manager->IsMissionLoadRequested())
        Fail("a request outlived the frame");
    classes->UnregisterObject("MissionPlayerInfo");
    manager->ClearConditions();
    manager->ClearMissionData();
    if (g_live != 0) Fail("a condition outlived the mission data");
    if (manager->GetConditionCount() != 0 || manager->GetTopLevelCount() != 0 || !manager->GetPolled().empty() ||
        !manager->GetParked().empty() || !manager->AreQueuesEmpty())
        Fail("a table or queue still holds a condition");
    // What the lines changed of the manager's game flow goes with the input.
    manager->SetCurrentMissionName(std::string());
    manager->SetReplacementSuspended(true);
    manager->SetLevelOfDifficulty("medium");
    return 0;
}

}  // namespace missionmanagerfuzz
