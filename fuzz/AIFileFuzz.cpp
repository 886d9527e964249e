// AI definition files come from the disc: any text is read as one and
// processed through every registered AI filter, once as a craft's brain
// under a context name and once as a turret's sub-brain under the craft;
// the brain is then registered and activated over a flight model, thinks
// and moves a few frames with its sub-brain, and is deactivated and
// released. Every call must return, nothing is left once the database is
// emptied, and no sanitizer reports.
//
// Input: the whole input is the file's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/AIVrmlGenerator.h"
#include "ai/AIVrmlParseTree.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "god/GameObjectClass.h"
#include "storage/FilterManager.h"
#include "storage/MemoryStore.h"

namespace aifilefuzz {

namespace {

CCraft* MakeCraft(CAbsGameObjectDB& db, const std::string& name, CGameObject* parent)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    if (db.AddObject(craft, parent) != 0) {
        GetClassManager()->DestroyObject(craft);
        return nullptr;
    }
    return craft;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 8192) return 0;

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CRandom random(7);
    GetClassManager()->RegisterObject("Random", &random);
    CControllerManager controllers(nullptr);
    controllers.Attach();
    GetClassManager()->RegisterObject("CtrlMgr", &controllers);
    CAITask task;
    task.Init(nullptr);
    GetClassManager()->RegisterObject("AITask", &task);
    CFilterManager filters;
    filters.AddRegisteredFilters();

    CCraft* pilot = MakeCraft(*db, "pilot", nullptr);
    CCraft* gun = pilot ? MakeCraft(*db, "gun", pilot) : nullptr;
    CGOBCreateArgs modelArgs("pilotfm");
    GetClassManager()->CreateObjectByName("CFlightModelPYAICtrl", &modelArgs);

    CAIVrmlGenerator generator;
    CAIVrmlParseTree tree;
    CMemoryStore store;
    if (store.Open() == 0 && (size == 0 || store.Write(data, static_cast<uint32_t>(size)) == 0)) {
        store.SeekToStart();
        if (generator.ReadResource(nullptr, &tree, store, nullptr, 0) == 0 && pilot && gun) {
            filters.ProcessParseTreeWithContext(tree, "pilotai", nullptr, true);
            auto* brain = dynamic_cast<CBrain*>(db->FindObjectByName("pilotai"));
            filters.ProcessParseTreeWithContext(tree, "gunai", pilot, true);
            auto* subBrain = dynamic_cast<CSubBrain*>(db->FindObjectByName("pilot\\gunai"));
            if (brain) {
                brain->SetCraft(pilot);
                brain->SetFlightModel("pilotfm");
                if (subBrain && subBrain != brain) {
                    subBrain->SetCraft(gun);
                    brain->AddSubBrain(subBrain);
                }
                if (task.RegisterBrain("pilotai", true) == 0) {
                    for (int frame = 0; frame < 4; ++frame) task.Execute(16.0f, 16.0f);
                    task.UnregisterBrain(brain, true);
                }
                task.ReleaseBrain(brain, true);
            }
        }
    }

    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) __builtin_trap();
    task.Shutdown();
    GetClassManager()->UnregisterObject("AITask");
    controllers.DeactivateAll();
    controllers.Detach();
    GetClassManager()->UnregisterObject("CtrlMgr");
    CVoskarGOD::DeleteGOD();
    GetClassManager()->UnregisterObject("Random");
    return 0;
}

}  // namespace aifilefuzz
