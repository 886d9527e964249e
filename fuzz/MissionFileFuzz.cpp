// Mission files come from outside: any text read by the VRML reader and
// handed to the mission node filters (from every "VrmlFilter" factory, as the
// game fills its filter manager) must build into a fresh mission manager
// without a crash, a leak or undefined behaviour, and the mission must then
// run and go away cleanly: a few frames with game time passing, a trigger of
// every registered condition found by name (as "FireMMgrEvent" does), the
// destruction of some of them by name, more frames, and the manager's
// clearing. Afterwards the manager must hold nothing. The first byte picks
// one or two players (its low bit); the rest is the mission text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "god/GameObjectDB.h"
#include "mission/MissionMgrTask.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "support/FakeInputDevice.h"
#include "support/MissionTestObjects.h"
#include "support/VrmlText.h"

namespace missionfilefuzz {

namespace {

// The names of the conditions as the manager registers them.
class CRegistrations : public CConditionStatusSink {
public:
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*) override
    {
        if (event.kind == CConditionStatusEvent::kRegistered && event.condition)
            names.push_back(event.condition->GetName());
        return true;
    }
    std::vector<std::string> names;
};

struct SWorld {
    std::unique_ptr<CGameObjectDB> database;
    CFilterManager filters;
    CFakeGameClock clock;
    CTestMissionPlayerInfo players;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        database = std::make_unique<CGameObjectDB>();
        GetClassManager()->RegisterObject("GOD", database.get());
        GetClassManager()->RegisterObject("GameClock", &clock);
        GetClassManager()->RegisterObject("MissionPlayerInfo", &players);
        filters.AddRegisteredFilters();
    }
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "MissionFileFuzz: %s\n", what);
    __builtin_trap();
}

void Frames(CMissionMgrTask& manager, CFakeGameClock& clock, int count)
{
    for (int i = 0; i < count; ++i) {
        clock.time += 250.0f;
        manager.Execute(250.0f, 250.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld world;
    if (size == 0) return 0;
    world.players.SetNumPlayers(static_cast<uint8_t>(1 + (data[0] & 1)));
    CVrmlParseTree tree;
    ReadVrmlText(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), tree);

    CTaskManager tasks;
    auto* manager = new CMissionMgrTask;
    tasks.AddTask("MissionMgr", manager, 0, CTaskManager::kTaskAtEnd);
    tasks.Start();
    manager->OnPause(false);
    CRegistrations registrations;
    manager->CConditionStatusSource::AddSink(&registrations);

    world.filters.ProcessParseTree(tree, nullptr, true);
    Frames(*manager, world.clock, 3);
    for (const std::string& name : registrations.names)
        if (CMissionCondition* condition = manager->FindCondition(name)) condition->Trigger();
    Frames(*manager, world.clock, 3);
    // Every third one by name, as "DestroyMissionEvent" would.
    for (size_t i = 0; i < registrations.names.size(); i += 3)
        if (CMissionCondition* condition = manager->FindCondition(registrations.names[i]))
            manager->DestroyCondition(condition);
    Frames(*manager, world.clock, 3);
    manager->ClearConditions();
    manager->ClearMissionData();
    if (manager->GetConditionCount() != 0) Fail("the cleared manager still holds registered conditions");
    if (manager->GetTopLevelCount() != 0) Fail("the cleared manager still holds top-level conditions");
    if (!manager->GetParked().empty()) Fail("the cleared manager still holds parked conditions");
    if (!manager->GetPolled().empty()) Fail("the cleared manager still polls conditions");
    if (!manager->AreQueuesEmpty()) Fail("the cleared manager still holds queued conditions");
    manager->CConditionStatusSource::RemoveSink(&registrations);
    tasks.RemoveAllTasks();
    delete manager;
    return 0;
}

}  // namespace missionfilefuzz
