#pragma once
// The managers AI brains run among outside the game, for the fuzz targets
// and benchmarks that drive many brains: a fresh game-object database, the
// 3D engine, a game clock and random numbers, the target-set, target,
// craft, explosion and controller managers and the AI task (its kill
// announcements heard), each registered under the name the game gives it;
// crafts in the database on bare world nodes and brains over them.
// Destroying the world deletes the database first (the objects go while
// the managers still hear of it), then the managers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "core/ClassManager.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "support/AITestObjects.h"
#include "support/FakeInputDevice.h"
#include "weapons/ExplosionManager.h"

class CAIManagerWorld {
public:
    explicit CAIManagerWorld(uint32_t seed) : random(seed)
    {
        CVoskarGOD::CreateGOD();
        db = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
        engine = std::make_unique<C3DEngine>();
        CClassManager* classes = GetClassManager();
        classes->RegisterObject("GameClock", &clock);
        classes->RegisterObject("Random", &random);
        sets = std::make_unique<CAbsTargetSetMgr>();
        classes->RegisterObject("TargetSetMgr", sets.get());
        targets = std::make_unique<CTargetManager>();
        classes->RegisterObject("TargetMgr", targets.get());
        db->AddLifecycleSink(CDestructible::kClassID, targets.get());
        crafts = std::make_unique<CCraftManager>();
        classes->RegisterObject("CraftMgr", crafts.get());
        db->AddLifecycleSink(CCraft::kClassID, crafts.get());
        explosions = std::make_unique<CExplosionManager>();
        classes->RegisterObject("ExplosionMgr", explosions.get());
        controllers = std::make_unique<CControllerManager>(nullptr);
        classes->RegisterObject("CtrlMgr", controllers.get());
        task = std::make_unique<CAITask>();
        task->Init(nullptr);
        classes->RegisterObject("AITask", task.get());
        explosions->GetKilledSource().AddSink(task.get());
    }
    ~CAIManagerWorld()
    {
        explosions->GetKilledSource().RemoveSink(task.get());
        task->Shutdown();
        CVoskarGOD::DeleteGOD();
        for (const char* name : {"AITask", "CtrlMgr", "ExplosionMgr", "CraftMgr", "TargetMgr", "TargetSetMgr",
                                 "Random", "GameClock"})
            GetClassManager()->UnregisterObject(name);
    }
    CAIManagerWorld(const CAIManagerWorld&) = delete;
    CAIManagerWorld& operator=(const CAIManagerWorld&) = delete;

    // A craft of the affiliation in the database, automatically targeted,
    // at the position; null when the database refuses it.
    CCraft* Craft(const std::string& name, uint8_t affiliation, const CVector3& position)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        auto* node = new CWorldNode();
        craft->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        craft->SetName(name);
        craft->SetAffiliation(affiliation);
        craft->SetAutoTarget(true);
        if (db->AddObject(craft, nullptr) != 0) {
            GetClassManager()->DestroyObject(craft);
            return nullptr;
        }
        craft->SetPosition(position);
        return craft;
    }
    // A brain of the class for the craft, over a new controller of the
    // controller class named "<craft> model", given to the task (not yet
    // registered) unless asked.
    template <class T = CBrain>
    T* Brain(CCraft* craft, const char* controllerClass, bool toTask = true)
    {
        CGOBCreateArgs modelArgs(craft->GetName() + " model");
        GetClassManager()->CreateObjectByName(controllerClass, &modelArgs);
        auto* brain = MakeAIObject<T>(craft->GetName() + " brain", nullptr);
        if (toTask) task->AddBrain(brain);
        brain->SetCraft(craft);
        brain->SetFlightModel(craft->GetName() + " model");
        return brain;
    }

    // Empties the database of its volatile objects; true when nothing is
    // left but the engine's own scene objects (named with a leading '_').
    bool EmptiesDatabase()
    {
        db->DestroyVolatileObjects(true);
        std::vector<CGameObject*> left;
        db->GetAllObjects(left);
        for (CGameObject* object : left)
            if (object->GetFullName().rfind('_', 0) != 0) return false;
        return true;
    }

    CFakeGameClock clock;
    CRandom random;
    std::unique_ptr<C3DEngine> engine;
    std::unique_ptr<CAbsTargetSetMgr> sets;
    std::unique_ptr<CTargetManager> targets;
    std::unique_ptr<CCraftManager> crafts;
    std::unique_ptr<CExplosionManager> explosions;
    std::unique_ptr<CControllerManager> controllers;
    std::unique_ptr<CAITask> task;
    CVoskarGOD* db = nullptr;
};
