// The weapon select widget, the wingman command pad, the bombing pip, the
// quad and lightning widgets, and the radar and objective trackers take
// page-file properties, script arguments and events: any sequence of them
// with frames of any game time must return, keep every opacity, colour and
// node position a finite number, and leave nothing once the database is
// emptied.
//
// The input is read as lines of commands (blanks separate the words):
//   new <0..4>             a weapon select widget, wingman pad, bombing pip,
//                          quad or lightning widget becomes the current
//                          widget (at most eight alive)
//   set <name> <value...>  a property of the current widget, read as a page
//                          file reads it ("numstates", "iconinfo3",
//                          "canceldirection", "whichframe", "alpha" ...)
//   call <method> <args..> a script method with the arguments as values
//                          ("Select 257", "Select -1 2", "AcceptingInput")
//   apply, craft (the owner craft handed to it), show <panel>,
//   hide <panel>, pos <x> <y>, size <height> <width>, depth <d>, destroy
//   bolt <intensity> <duration> <viewport> <flag>
//                          a lightning event through the controller
//   page <name> <value>    a property of the HUD page the trackers read
//                          ("radarfadeneardistance", "objectivetracker..")
//   radar, objective       the radar (activated) or objective tracker made
//                          anew over the page
//   spawn <x> <y> <z> <affiliation word>
//                          a destructible target (at most six alive), also
//                          the objective tracker's objective
//   kill <n>               destroys target n
//   frame <game ms>        every widget's update and the trackers' updates
// Numbers are read as strtof reads them ("nan", "-inf", 1e39 ...). The
// set-up: the program's classes, the game's database, the engine as
// "3DEngine", a collision task, a target manager, a scene with ground, a
// lightning controller, a resource manager with materials and two models;
// each input gets a fresh owner craft (the player) and a page.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actorctrl/LightningCtrl.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/SubMesh.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectHandle.h"
#include "hud/BombingPip.h"
#include "hud/ObjectiveTracker.h"
#include "hud/Page.h"
#include "hud/QuadWidget.h"
#include "hud/RadarTracker.h"
#include "hud/StateIcon.h"
#include "hud/WeaponSelectWidget.h"
#include "hud/WingmanCommands.h"
#include "script/scene/Scene.h"
#include "storage/ResourceManager.h"
#include "support/GaugeResources.h"
#include "support/TriangleModel.h"
#include "weapons/Destructible.h"
#include "WidgetFuzzChecks.h"

namespace hudwidgetfuzz {

namespace {

using widgetfuzz::NodesAreFinite;
using widgetfuzz::IsFinite;
using widgetfuzz::Number;
using widgetfuzz::Whole;

struct SHudWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CCollisionTask* task = nullptr;
    CTargetManager* targets = nullptr;
    CAbsTargetSetMgr* sets = nullptr;
    CRandom* random = nullptr;
    CScene* scene = nullptr;
    CLightningCtrl* lightning = nullptr;
    CLightning* bolt = nullptr;
    size_t builtIn = 0;

    SHudWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        engine = new C3DEngine;
        engine->SetNumPanels(2);
        GetClassManager()->RegisterObject("3DEngine", engine);
        task = new CCollisionTask;
        GetClassManager()->RegisterObject("CollisionTask", task);
        database->AddLifecycleSink(CActor::kClassID, task);
        random = new CRandom(1234);
        GetClassManager()->RegisterObject("Random", random);
        sets = new CAbsTargetSetMgr;
        GetClassManager()->RegisterObject("TargetSetMgr", sets);
        targets = new CTargetManager;
        GetClassManager()->RegisterObject("TargetMgr", targets);
        database->AddLifecycleSink(CDestructible::kClassID, targets);
        scene = new CScene;
        scene->SetTerrainFlag(true);
        GetClassManager()->RegisterObject("Scene", scene);
        lightning = new CLightningCtrl;
        bolt = new CLightning;
        resources = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
        AddGaugeResources(*resources);
        resources->AddResource(MakeTriangleModel("m.pmdl", 4));
        resources->AddResource(MakeTriangleModel("n.pmdl", 9));
        std::vector<CGameObject*> objects;
        database->GetAllObjects(objects);
        builtIn = objects.size();
    }
};

bool WidgetIsFinite(CScreenWidget* widget)
{
    if (auto* select = dynamic_cast<CWeaponSelectWidget*>(widget))
        for (const auto& entry : select->GetIcons())
            if (!NodesAreFinite(entry.mpIcon->GetNode())) return false;
    if (auto* quad = dynamic_cast<CQuadWidget*>(widget); quad && quad->GetSubMesh()) {
        CSubMesh* sub = quad->GetSubMesh();
        // Never more than the one quad, whatever was asked of it.
        if (sub->GetNumActiveVertices() > 4) return false;
        for (uint32_t i = 0; i < sub->GetNumActiveVertices(); ++i)
            if (!IsFinite(sub->GetVertexPosition(i), 3)) return false;
    }
    return NodesAreFinite(widget->GetNode());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SHudWorld* world = new SHudWorld();
    if (size > (1u << 14)) return 0;

    static const uint32_t kClasses[] = {CWeaponSelectWidget::kClassID, CWingmanCommands::kClassID,
                                        CBombingPip::kClassID, CQuadWidget::kClassID, CLightningWidget::kClassID};
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CClassManager* classes = GetClassManager();
    auto* owner = dynamic_cast<CCraft*>(classes->CreateObject(CCraft::kClassID, nullptr));
    if (!owner) __builtin_trap();
    owner->SetNode(new CWorldNode);
    world->engine->GetDynamicRootNode()->AddChild(owner->GetNode());
    owner->SetName("owner");
    owner->SetAffiliation(kAffiliationFriendly);
    if (database->AddObject(owner, nullptr) != 0) __builtin_trap();
    owner->SetPosition(CVector3(0, 0, 100));
    database->SetPlayer(owner, 0);
    auto* page = dynamic_cast<CPage*>(classes->CreateObject(CPage::kClassID, nullptr));
    if (!page) __builtin_trap();
    page->SetName("hud");
    if (database->AddObject(page, nullptr) != 0) __builtin_trap();
    for (const char* key : {"friendlyonscreentrackmodel", "hostileonscreentrackmodel", "objectiveonscreentrackmodel",
                            "objectivetrackertargetmodel"})
        page->SetProperty(key, CValue("m.pmdl"));

    std::vector<CGameObjectHandle> widgets;
    std::vector<CGameObjectHandle> targets;
    std::unique_ptr<CRadarTracker> radar;
    std::unique_ptr<CObjectiveTracker> objectives;
    CScreenWidget* widget = nullptr;
    int made = 0;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        widget = widgets.empty() ? nullptr : dynamic_cast<CScreenWidget*>(widgets.back().Get());
        if (command == "new") {
            const long pick = Whole(words);
            size_t alive = 0;
            for (const CGameObjectHandle& each : widgets) alive += each.Get() != nullptr;
            if (alive >= 8 || pick < 0 || pick > 4) continue;
            widget = dynamic_cast<CScreenWidget*>(classes->CreateObject(kClasses[pick], nullptr));
            if (!widget) __builtin_trap();
            widget->SetName("widget" + std::to_string(made++));
            if (database->AddObject(widget, nullptr) != 0) __builtin_trap();
            widgets.emplace_back(widget);
            continue;
        }
        if (command == "spawn") {
            const float x = Number(words), y = Number(words), z = Number(words);
            std::string affiliation;
            words >> std::ws;
            std::getline(words, affiliation);
            size_t alive = 0;
            for (const CGameObjectHandle& each : targets) alive += each.Get() != nullptr;
            if (alive >= 6) continue;
            auto* target = dynamic_cast<CDestructible*>(classes->CreateObject(CDestructible::kClassID, nullptr));
            if (!target) __builtin_trap();
            target->SetNode(new CWorldNode);
            world->engine->GetDynamicRootNode()->AddChild(target->GetNode());
            target->SetName("target" + std::to_string(targets.size()));
            target->SetAffiliation(static_cast<uint8_t>(targets.size() % 5));
            target->SetAutoTarget(true);
            target->SetProperty("radaraffiliation", CValue(affiliation));
            if (database->AddObject(target, nullptr) != 0) __builtin_trap();
            target->SetPosition(CVector3(x, y, z));
            if (objectives) objectives->AddObjective(target);
            targets.emplace_back(target);
            continue;
        }
        if (command == "kill") {
            const long n = Whole(words);
            if (n >= 0 && static_cast<size_t>(n) < targets.size()) {
                if (CGameObject* target = targets[n].Get()) {
                    if (objectives) objectives->RemoveObjective(target);
                    database->DestroyObjectByNetID(target->GetNetID());
                }
            }
            continue;
        }
        if (command == "page") {
            std::string name, text;
            words >> name >> std::ws;
            std::getline(words, text);
            CValue value;
            value.SetFromString(text);
            page->SetProperty(name, value);
            continue;
        }
        if (command == "radar") {
            radar.reset();
            radar = std::make_unique<CRadarTracker>(owner, page);
            radar->Activate();
            continue;
        }
        if (command == "objective") {
            objectives.reset();
            objectives = std::make_unique<CObjectiveTracker>(owner, page);
            continue;
        }
        if (command == "bolt") {
            const float intensity = Number(words), duration = Number(words);
            const long viewport = Whole(words), flag = Whole(words);
            world->bolt->SetFlashDuration(duration);
            CLightningEvent event{world->bolt, static_cast<uint32_t>(viewport), intensity,
                                  static_cast<uint8_t>(flag)};
            world->lightning->GetLightningSource().SendEvent(event);
            continue;
        }
        if (command == "frame") {
            const float gameMs = Number(words);
            for (const CGameObjectHandle& each : widgets)
                if (auto* alive = dynamic_cast<CScreenWidget*>(each.Get()); alive && alive->NeedsUpdate())
                    alive->Update(16.0f, gameMs);
            if (radar) radar->Update();
            if (objectives) objectives->Update();
        } else if (!widget) {
            continue;
        } else if (command == "set") {
            std::string name, text;
            words >> name >> std::ws;
            std::getline(words, text);
            CValue value;
            value.SetFromString(text);
            widget->SetProperty(name, value);
        } else if (command == "call") {
            std::string method, argument;
            words >> method;
            CValueList arguments;
            while (words >> argument) {
                CValue value;
                value.SetFromString(argument);
                arguments.Add(value);
            }
            widget->InvokeMethod(method, arguments);
        } else if (command == "craft") {
            if (auto* select = dynamic_cast<CWeaponSelectWidget*>(widget)) select->SetCraft(owner);
            if (auto* pip = dynamic_cast<CBombingPip*>(widget)) pip->SetCraft(owner);
        } else if (command == "apply") {
            widget->ApplyProperties();
        } else if (command == "show") {
            widget->Show(static_cast<int32_t>(Whole(words) % 3));
        } else if (command == "hide") {
            widget->Hide(static_cast<int32_t>(Whole(words) % 3));
        } else if (command == "pos") {
            const float x = Number(words);
            widget->SetPosition(x, Number(words));
        } else if (command == "size") {
            const float height = Number(words);
            widget->SetSize(height, Number(words));
        } else if (command == "depth") {
            widget->SetDepth(Number(words));
        } else if (command == "destroy") {
            for (int32_t panel = 0; panel < 3; ++panel) widget->Hide(panel);
            database->DestroyObjectByNetID(widget->GetNetID());
        }
        for (const CGameObjectHandle& each : widgets)
            if (auto* alive = dynamic_cast<CScreenWidget*>(each.Get()); alive && !WidgetIsFinite(alive))
                __builtin_trap();
        if (!NodesAreFinite(page->GetNode())) __builtin_trap();
        if (const auto* set = page->GetChildren())
            for (CGameObject* child : *set)
                if (auto* tracker = dynamic_cast<CScreenWidget*>(child); tracker && !NodesAreFinite(tracker->GetNode()))
                    __builtin_trap();
    }

    radar.reset();
    objectives.reset();
    for (const CGameObjectHandle& each : widgets)
        if (auto* alive = dynamic_cast<CScreenWidget*>(each.Get()))
            for (int32_t panel = 0; panel < 3; ++panel) alive->Hide(panel);
    database->SetPlayer(nullptr, 0);
    database->DestroyVolatileObjects(true);
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    if (objects.size() != world->builtIn) __builtin_trap();
    for (uint32_t panel = 0; panel <= CAbs3DEngine::kFullScreenPanel; ++panel) {
        if (world->engine->GetPanelOverlayRoot(panel)->GetNumChildren() != 0) __builtin_trap();
        if (world->engine->GetPanelSceneRoot(panel)->GetNumChildren() != 0) __builtin_trap();
    }
    return 0;
}

} // namespace hudwidgetfuzz
