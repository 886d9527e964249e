// Trackers, state icons, reticles and viewers are configured from page
// files and scripts and driven every frame: any sequence of property
// writes, script methods, state entries, targets made and destroyed,
// visibility changes and frames must return, keep every node position,
// scale and rotation a finite number, and leave nothing once the database
// is emptied.
//
// The input is read as lines of commands (blanks separate the words):
//   new <0..5>             a target tracker, craft tracker, state icon,
//                          reticle (under the owner craft), model viewer or
//                          target viewer becomes the current widget (at
//                          most eight alive)
//   set <name> <value...>  a property of the current widget, the value read
//                          as a page file reads it ("state2", "CurrentState",
//                          "tt_ons_health_class", "minscale", "nan" ...)
//   call <method>          a script method without arguments ("ShowStates")
//   entry <i> <name> <id>  the current icon's (or reticle's icon's) entry
//   resize <count>         the current icon's list length
//   spawn <x> <y> <z> <d>  a target at the point (a destructible when d is
//                          1, a plain actor otherwise; at most four alive)
//   kill <n>               destroys target n
//   aim <n>                target n (none when there is no such target) for
//                          the current tracker, viewer or target viewer
//   gauges, apply, show <panel>, hide <panel>, pos <x> <y>,
//   size <height> <width>, destroy (the current widget)
//   frame <game ms>        every widget's update
// Numbers are read as strtof reads them ("nan", "-inf", 1e39 ...). The
// set-up: the program's classes, the game's database, the engine as
// "3DEngine", a collision task as "CollisionTask", a resource manager as
// "ResMgr" with materials, the gauges' default texture and two models; each
// input gets a fresh owner craft, which is the player of panel 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/AbsGameObjectDB.h"
#include "hud/AbsGauge.h"
#include "hud/CraftTracker.h"
#include "hud/DynamicReticle.h"
#include "hud/ModelViewer.h"
#include "hud/StateIcon.h"
#include "hud/TargetTracker.h"
#include "hud/TargetViewer.h"
#include "storage/ResourceManager.h"
#include "support/GaugeResources.h"
#include "support/TriangleModel.h"
#include "weapons/Destructible.h"
#include "WidgetFuzzChecks.h"

namespace trackerwidgetfuzz {

namespace {

using widgetfuzz::NodesAreFinite;
using widgetfuzz::Number;
using widgetfuzz::Whole;

struct STrackerWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CCollisionTask* task = nullptr;
    size_t builtIn = 0;

    STrackerWorld()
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
    if (auto* reticle = dynamic_cast<CDynamicReticle*>(widget)) return NodesAreFinite(reticle->GetIcon().GetNode());
    if (auto* tracker = dynamic_cast<CTargetTracker*>(widget)) {
        for (CAbsGauge* gauge : {tracker->GetOnScreenHealthGauge(), tracker->GetOffScreenHealthGauge(),
                                 tracker->GetOnScreenShieldGauge(), tracker->GetOffScreenShieldGauge()})
            if (gauge && !NodesAreFinite(gauge->GetNode())) return false;
    }
    return NodesAreFinite(widget->GetNode());
}

CStateIcon* IconOf(CScreenWidget* widget)
{
    if (auto* reticle = dynamic_cast<CDynamicReticle*>(widget)) return &reticle->GetIcon();
    return dynamic_cast<CStateIcon*>(widget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static STrackerWorld* world = new STrackerWorld();
    if (size > (1u << 14)) return 0;

    static const uint32_t kClasses[] = {CTargetTracker::kClassID, CCraftTracker::kClassID, CStateIcon::kClassID,
                                        CDynamicReticle::kClassID, CModelViewer::kClassID, CTargetViewer::kClassID};
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CClassManager* classes = GetClassManager();
    auto* owner = dynamic_cast<CCraft*>(classes->CreateObject(CCraft::kClassID, nullptr));
    if (!owner) __builtin_trap();
    owner->SetNode(new CWorldNode);
    owner->SetName("owner");
    owner->SetAffiliation(kAffiliationFriendly);
    if (database->AddObject(owner, nullptr) != 0) __builtin_trap();
    database->SetPlayer(owner, 0);

    std::vector<CGameObjectHandle> widgets;
    std::vector<CGameObjectHandle> targets;
    CScreenWidget* widget = nullptr;
    int made = 0;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        // The current widget may have gone with a target or a destroy.
        widget = widgets.empty() ? nullptr : dynamic_cast<CScreenWidget*>(widgets.back().Get());
        if (command == "new") {
            const long pick = Whole(words);
            size_t alive = 0;
            for (const CGameObjectHandle& each : widgets) alive += each.Get() != nullptr;
            if (alive >= 8 || pick < 0 || pick > 5) continue;
            widget = dynamic_cast<CScreenWidget*>(classes->CreateObject(kClasses[pick], nullptr));
            if (!widget) __builtin_trap();
            widget->SetName("widget" + std::to_string(made++));
            if (database->AddObject(widget, pick == 3 ? owner : nullptr) != 0) __builtin_trap();
            if (auto* tracker = dynamic_cast<CTargetTracker*>(widget)) tracker->SetOwnerCraft(owner);
            if (auto* viewer = dynamic_cast<CTargetViewer*>(widget)) viewer->SetOwnerCraft(owner);
            widgets.emplace_back(widget);
            continue;
        }
        if (command == "spawn") {
            const float x = Number(words), y = Number(words), z = Number(words);
            const bool destructible = Whole(words) == 1;
            size_t alive = 0;
            for (const CGameObjectHandle& each : targets) alive += each.Get() != nullptr;
            if (alive >= 4) continue;
            auto* actor = dynamic_cast<CActor*>(
                destructible ? classes->CreateObject(CDestructible::kClassID, nullptr)
                             : classes->CreateObjectByName("CActor", nullptr));
            if (!actor) __builtin_trap();
            actor->SetNode(new CWorldNode);
            world->engine->GetDynamicRootNode()->AddChild(actor->GetNode());
            actor->SetName("target" + std::to_string(targets.size()));
            actor->SetAffiliation(static_cast<uint8_t>(targets.size() % 5));
            if (database->AddObject(actor, nullptr) != 0) __builtin_trap();
            actor->SetPosition(CVector3(x, y, z));
            targets.emplace_back(actor);
            continue;
        }
        if (command == "kill") {
            const long n = Whole(words);
            if (n >= 0 && static_cast<size_t>(n) < targets.size() && targets[n].Get())
                database->DestroyObjectByNetID(targets[n].GetNetID());
            continue;
        }
        if (command == "frame") {
            const float gameMs = Number(words);
            for (const CGameObjectHandle& each : widgets)
                if (auto* alive = dynamic_cast<CScreenWidget*>(each.Get()); alive && alive->NeedsUpdate())
                    alive->Update(16.0f, gameMs);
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
            std::string method;
            words >> method;
            widget->InvokeMethod(method, CValueList());
        } else if (command == "entry") {
            const long index = Whole(words);
            std::string name, id;
            words >> name >> id;
            if (CStateIcon* icon = IconOf(widget)) icon->SetStateEntry(static_cast<uint32_t>(index), name, id);
        } else if (command == "resize") {
            const long count = Whole(words);
            if (CStateIcon* icon = IconOf(widget)) icon->ResizeStates(static_cast<uint32_t>(count));
        } else if (command == "aim") {
            const long n = Whole(words);
            CGameObject* target = n >= 0 && static_cast<size_t>(n) < targets.size() ? targets[n].Get() : nullptr;
            if (auto* tracker = dynamic_cast<CTargetTracker*>(widget)) tracker->SetTarget(dynamic_cast<CActor*>(target));
            if (auto* viewer = dynamic_cast<CModelViewer*>(widget))
                viewer->SetTrackedObject(dynamic_cast<CSGGameObject*>(target));
            if (auto* viewer = dynamic_cast<CTargetViewer*>(widget)) viewer->SetTarget(target);
        } else if (command == "gauges") {
            if (auto* tracker = dynamic_cast<CTargetTracker*>(widget)) tracker->CreateGauges();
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
        } else if (command == "destroy") {
            for (int32_t panel = 0; panel < 3; ++panel) widget->Hide(panel);
            database->DestroyObjectByNetID(widget->GetNetID());
        }
        for (const CGameObjectHandle& each : widgets)
            if (auto* alive = dynamic_cast<CScreenWidget*>(each.Get()); alive && !WidgetIsFinite(alive))
                __builtin_trap();
    }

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

} // namespace trackerwidgetfuzz
