// The HUD page takes its page file, page and target properties, script
// arguments and its craft's events from outside: any page file of the HUD
// page's class under a craft, then any sequence of events, script methods,
// targets and frames, must return, keep every gauge value and node opacity
// a finite number, and leave nothing once the database is emptied.
//
// The input is a page file up to a line "%%" (the class of its "page" line
// is made the HUD page's), then lines of commands (blanks separate words):
//   lock <state> <own|player|other>  a lock change of the craft's weapon, on
//                          the craft, or between others
//   ammo <group> <ammo> <maximum>    an ammunition change of a weapon of
//                          that maximum (0 included)
//   select <new> <previous>, power <new> <previous>
//                          a secondary weapon or a power selection
//   dialog <kind> <speaker n|craft|none> <head> <text...>
//   powerup <kind>, activated <meditation seconds>, boresight <kind>
//   wing <direction>       a wingman command
//   call <method> <args..> a script method of the page
//   spawn <x> <y> <z> <affiliation> <ModelViewer text...>
//                          a destructible (at most six alive)
//   target <n|none>, kill <n>, destroy <widget name>
//   frame <game ms>        the page's frame update
// Numbers are read as strtof reads them ("nan", "-inf", 1e39 ...). The
// set-up: the program's classes, the game's database, the engine as
// "3DEngine", a collision task, a target manager, a hand clock as
// "GameClock", a script engine, a resource manager with the page
// generator, gauge materials and a model; each input gets a fresh craft.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/GameClock.h"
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
#include "god/AbsGameObjectDB.h"
#include "hud/AbsGauge.h"
#include "hud/HUDPage.h"
#include "hud/PageGenerator.h"
#include "powers/ZenthHost.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/GaugeResources.h"
#include "support/HandClock.h"
#include "support/TriangleModel.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Destructible.h"
#include "weapons/Weapon.h"
#include "WidgetFuzzChecks.h"

namespace hudpagefuzz {

namespace {

using widgetfuzz::NodesAreFinite;
using widgetfuzz::Number;
using widgetfuzz::Whole;

struct SPageWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CHandClock* clock = nullptr;
    size_t builtIn = 0;

    SPageWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        engine = new C3DEngine;
        engine->SetNumPanels(2);
        GetClassManager()->RegisterObject("3DEngine", engine);
        auto* task = new CCollisionTask;
        GetClassManager()->RegisterObject("CollisionTask", task);
        database->AddLifecycleSink(CActor::kClassID, task);
        GetClassManager()->RegisterObject("Random", new CRandom(1234));
        GetClassManager()->RegisterObject("TargetSetMgr", new CAbsTargetSetMgr);
        auto* targets = new CTargetManager;
        GetClassManager()->RegisterObject("TargetMgr", targets);
        database->AddLifecycleSink(CDestructible::kClassID, targets);
        clock = new CHandClock;
        GetClassManager()->RegisterObject("GameClock", clock);
        GetClassManager()->RegisterObject("ScriptEngine", new CScriptEngine);
        resources = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
        resources->LoadGenerator(CPageGenerator::kClassID, nullptr);
        AddGaugeResources(*resources);
        resources->AddResource(MakeTriangleModel("m.pmdl", 4));
        std::vector<CGameObject*> objects;
        database->GetAllObjects(objects);
        builtIn = objects.size();
    }
};

// Every gauge's value and range, and every node under the page, finite.
bool PageIsFinite(CHUDPage* page)
{
    if (!NodesAreFinite(page->GetNode())) return false;
    for (CScreenWidget* widget : page->GetWidgets()) {
        if (!NodesAreFinite(widget->GetNode())) return false;
        if (auto* gauge = dynamic_cast<CAbsGauge*>(widget))
            if (!std::isfinite(gauge->GetCurrentValue())) return false;
    }
    for (const CHUDPage::Fade* fade : {&page->GetDialogFade(), &page->GetDialogFade2(), &page->GetTalkingHeadFade()})
        if (!std::isfinite(fade->level) || !std::isfinite(fade->rate) || fade->rate < 0.0f) return false;
    return true;
}

// The page file text with a "page" line of the HUD page's class in place
// of its own.
std::string AsHudPage(const std::string& text)
{
    std::string out = "page fuzzhud, CHUDPage, fuzz\n";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, 5, "page ") == 0) continue;
        out += line + "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SPageWorld* world = new SPageWorld();
    if (size > (1u << 14)) return 0;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CClassManager* classes = GetClassManager();
    world->clock->gameMs = 0.0f;

    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find("\n%%\n");
    const std::string pageText = split == std::string::npos ? all : all.substr(0, split + 1);
    const std::string commands = split == std::string::npos ? std::string() : all.substr(split + 4);

    auto* craft = dynamic_cast<CCraft*>(classes->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) __builtin_trap();
    craft->SetNode(new CWorldNode);
    world->engine->GetDynamicRootNode()->AddChild(craft->GetNode());
    craft->SetName("player");
    craft->SetAffiliation(kAffiliationFriendly);
    if (database->AddObject(craft, nullptr) != 0) __builtin_trap();
    database->SetPlayer(craft, 0);
    craft->CreateZenthPowerHost();

    CPageGenerator generator;
    CMemoryStore item;
    item.Open();
    const std::string text = AsHudPage(pageText);
    item.Write(text.data(), static_cast<uint32_t>(text.size()));
    item.SeekToStart();
    CPageCreateArgs args(craft, 0);
    CResource* resource = nullptr;
    CHUDPage* page = nullptr;
    if (generator.LoadResource(world->resources, resource, "fuzz.page", item, &args, nullptr, 0) == 0) {
        page = dynamic_cast<CHUDPage*>(static_cast<CPageRes*>(resource)->GetPage());
        generator.DestroyResource(world->resources, resource);
    }
    CGameObjectHandle pageHandle(page);
    if (page) page->ShowOnPanel(0);

    WeaponDetailsBuilder details;
    std::vector<CGameObjectHandle> targets;
    std::istringstream input(commands);
    std::string line;
    int steps = 0;
    while (std::getline(input, line) && ++steps < 512) {
        page = dynamic_cast<CHUDPage*>(pageHandle.Get());
        std::istringstream words(line);
        std::string command;
        words >> command;
        const auto target = [&](const std::string& word) -> CActor* {
            if (word == "craft") return craft;
            const long n = std::strtol(word.c_str(), nullptr, 10);
            if (word == "none" || n < 0 || static_cast<size_t>(n) >= targets.size()) return nullptr;
            return dynamic_cast<CActor*>(targets[n].Get());
        };
        if (command == "spawn") {
            const float x = Number(words), y = Number(words), z = Number(words);
            const long affiliation = Whole(words);
            std::string viewer;
            words >> std::ws;
            std::getline(words, viewer);
            size_t alive = 0;
            for (const CGameObjectHandle& each : targets) alive += each.Get() != nullptr;
            if (alive >= 6) continue;
            auto* object = dynamic_cast<CDestructible*>(classes->CreateObject(CDestructible::kClassID, nullptr));
            if (!object) __builtin_trap();
            object->SetNode(new CWorldNode);
            world->engine->GetDynamicRootNode()->AddChild(object->GetNode());
            object->SetName("target" + std::to_string(targets.size()));
            object->SetAffiliation(static_cast<uint8_t>(affiliation));
            object->SetAutoTarget(true);
            object->SetProperty("ModelViewer", CValue(viewer));
            object->SetProperty("DisplayName", CValue(viewer));
            if (database->AddObject(object, nullptr) != 0) __builtin_trap();
            object->SetPosition(CVector3(x, y, z));
            targets.emplace_back(object);
        } else if (command == "kill") {
            std::string word;
            words >> word;
            if (CActor* object = target(word); object && object != craft)
                database->DestroyObjectByNetID(object->GetNetID());
        } else if (command == "target") {
            std::string word;
            words >> word;
            craft->SetTarget(target(word));
        } else if (command == "lock") {
            CWeaponLockChangeEvent event;
            event.ucNewState = static_cast<uint8_t>(Whole(words));
            std::string whose;
            words >> whose;
            if (whose == "own") event.pHost = craft;
            else if (whose == "player") event.pTarget = craft;
            craft->GetLockChangeSource().SendEvent(event);
        } else if (command == "ammo") {
            const long group = Whole(words), ammo = Whole(words), maximum = Whole(words);
            CWeapon* weapon = AllocatePooledWeapon();
            if (!weapon) continue;
            WeaponDetailsBuilder counts;
            counts.Set("maxammo", CValue(static_cast<uint32_t>(maximum < 0 ? 0 : maximum)));
            weapon->ReadProperties(counts.Details());
            if (ammo >= 0 && static_cast<uint32_t>(ammo) < weapon->GetAmmo())
                weapon->ConsumeAmmo(weapon->GetAmmo() - static_cast<uint32_t>(ammo));
            CWeaponAmmoChangeEvent event;
            event.pWeapon = weapon;
            event.ucGroupIndex = static_cast<uint8_t>(group);
            if (page) page->HandleWeaponAmmoChangeEvent(event);
            ReturnPooledWeapon(weapon);
        } else if (command == "select" || command == "power") {
            const auto next = static_cast<uint8_t>(Whole(words));
            const auto previous = static_cast<uint8_t>(Whole(words));
            if (command == "select") {
                CSecondaryWeaponEvent event{next, previous};
                craft->GetSecondaryWeaponSource().SendEvent(event);
            } else {
                CZenthPowerSelectEvent event{next, previous};
                craft->GetZenthPowerSelectSource().SendEvent(event);
            }
        } else if (command == "dialog") {
            CDialogEvent event;
            event.mucKind = static_cast<uint8_t>(Whole(words));
            std::string who;
            words >> who >> event.mTalkingHead >> std::ws;
            std::getline(words, event.mText);
            event.mpActor = target(who);
            craft->GetDialogSource().SendEvent(event);
        } else if (command == "powerup") {
            CWeaponPowerupEvent event;
            event.ucKind = static_cast<uint8_t>(Whole(words));
            event.pCraft = craft;
            if (page) page->HandleWeaponPowerupEvent(event);
        } else if (command == "activated") {
            if (CZenthHost* host = craft->GetZenthHost()) host->SetMeditationTime(Number(words));
            CZenthPowerEvent event;
            event.ucEventKind = CZenthPowerEvent::kActivated;
            craft->GetZenthPowerSource().SendEvent(event);
        } else if (command == "boresight") {
            CAutoTargetEvent event;
            event.ucKind = static_cast<uint8_t>(Whole(words));
            event.pTargeter = craft;
            if (page) page->HandleAutoTargetEvent(event);
        } else if (command == "wing") {
            CWingmanCommandEvent event;
            event.mbDirection = static_cast<uint8_t>(Whole(words));
            if (page) page->HandleWingmanCommandEvent(event);
        } else if (command == "call") {
            std::string method, argument;
            words >> method;
            CValueList arguments;
            while (words >> argument) {
                CValue value;
                value.SetFromString(argument);
                arguments.Add(value);
            }
            if (page) page->InvokeMethod(method, arguments);
        } else if (command == "destroy") {
            std::string name;
            words >> name;
            if (CScreenWidget* widget = page ? page->FindWidget(name) : nullptr)
                database->DestroyObjectByNetID(widget->GetNetID());
            else if (page && name == "page")
                database->DestroyObjectByNetID(page->GetNetID());
        } else if (command == "frame") {
            const float gameMs = Number(words);
            if (std::isfinite(gameMs)) world->clock->gameMs += gameMs;
            if (page) page->UpdateWidgets(16.0f, gameMs);
        }
        page = dynamic_cast<CHUDPage*>(pageHandle.Get());
        if (page && !PageIsFinite(page)) __builtin_trap();
    }

    if (CGameObject* alive = pageHandle.Get()) {
        static_cast<CHUDPage*>(alive)->HideFromPanel(0);
        database->DestroyObjectByNetID(alive->GetNetID());
    }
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

}  // namespace hudpagefuzz
