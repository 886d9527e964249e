// The world managers under any sequence of calls: players with any
// positions, velocities and bounce factors flying through constraint boxes
// and spheres under the out-of-world controller, hide and unhide calls with
// any names and argument counts (objects and vapor trails, which hang under
// crafts and actors or stand alone while the thrust master drives them),
// panel draws, pad-vibration script methods,
// shakes and updates with any real and game times (0, negative, huge, not a
// number), lights coming and going through render changes; crafts with any
// shadow model, place and attitude over a flat ground under the shadow
// controller, whose settings take any number; the director's properties,
// methods, updates and kill announcements over those crafts while its
// helpers ("_orbitspin", "_mark5", "_fbmark") come and go. Every call must
// return; no player or craft position, velocity or rotation and no shown
// shadow's place may become a number that is not finite; no shadow may
// outlive its craft; and once the input's objects are destroyed the
// database holds nothing of them. The input is a list of operations: one
// byte picks the operation, the bytes after it are its arguments (floats as
// four raw bytes), and a short input simply ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actorctrl/Director.h"
#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/LightManager.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/TaskManager.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/AbsMesh.h"
#include "geometry/Model.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"
#include "motion/ThrustMaster.h"
#include "motion/ViewManager.h"
#include "script/ScriptEngine.h"
#include "storage/ResourceManager.h"
#include "particles/VaporTrail.h"
#include "weapons/ExplosionManager.h"

namespace worldmanagerfuzz {

namespace {

struct SReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Float()
    {
        uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
        float value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Places and motions start finite (the managers must keep them so);
    // a component that is not becomes 0.
    CVector3 Vector()
    {
        CVector3 v(Float(), Float(), Float());
        for (float* c : {&v.x, &v.y, &v.z})
            if (!std::isfinite(*c)) *c = 0.0f;
        return v;
    }
    // Up to 12 bytes of text; the first picks the length.
    std::string Text()
    {
        std::string text;
        const uint8_t length = Byte() % 13;
        for (uint8_t i = 0; i < length && More(); ++i) text += static_cast<char>(Byte());
        return text;
    }
};

// A packed model whose one level is a small mesh: what a shadow is made of.
void AddShadowModel(CResourceManager& resources, const char* name)
{
    auto* root = new CModelNode;
    auto* mesh = new CMeshNode;
    mesh->GetMesh()->AddSubMesh()->AddVertex(1, 1, 0);
    mesh->UpdateRadiusFromMesh();
    root->AddLODChild(mesh, 0, 0);
    auto* model = new CModel(CModel::kResTypePackedModel);
    model->SetName(name);
    model->SetRoot(root);
    resources.AddResource(model);
}

// Flat ground at height 0 from -1000 to 1000 on both axes.
CMeshNode* MakeGround()
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    sub->AddVertex(-1000, -1000, 0);
    sub->AddVertex(1000, -1000, 0);
    sub->AddVertex(1000, 1000, 0);
    sub->AddVertex(-1000, 1000, 0);
    sub->AddTriangle(0, 1, 3);
    sub->AddTriangle(1, 2, 3);
    node->UpdateRadiusFromMesh();
    node->SetFlags(kMeshNodeHeightProbes | kMeshNodeCollidable);
    return node;
}

int32_t IgnoreCommand(void*, CValueList&, std::string&, int32_t&) { return 0; }

struct SWorld {
    C3DEngine* engine = nullptr;
    CTaskManager tasks;
    CScriptEngine script;
    CViewManager views;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CClassManager* classes = GetClassManager();
        engine = new C3DEngine;
        classes->RegisterObject("3DEngine", static_cast<CAbs3DEngine*>(engine));
        // A camera above the ground's middle, so that shadows there are seen.
        auto* camera = new CCameraNode;
        camera->SetLocalPosition(0, -300, 150);
        engine->SetViewportCamera(camera, 0);

        auto* resources = new CResourceManager(0);
        classes->RegisterObject("ResMgr", resources);
        AddShadowModel(*resources, "blob.pmdl");
        AddShadowModel(*resources, "blob.mdl");

        auto* collision = new CCollisionTask;
        collision->SetWorldBounds(-1000.0f, -1000.0f, -1000.0f, 1000.0f, 1000.0f, 1000.0f);
        classes->RegisterObject("CollisionTask", collision);
        CAbsGameObjectDB::GetGOD()->AddLifecycleSink(CActor::kClassID, collision);
        auto* ground = new CWorldNode;
        ground->AddRef();
        ground->AddChild(MakeGround());
        std::vector<CSGNode*> nodes;
        ground->CollectNodes(nodes);
        for (CSGNode* node : nodes) collision->RegisterModelNode(node, nullptr, nullptr);
        collision->Execute(16.7f, 16.7f);

        // The director's helpers; the camera-controller lines do nothing.
        for (const char* command : {"ctrl+", "ctrl-", "cam"}) script.RegisterCommand(command, "", nullptr, &IgnoreCommand);
        classes->RegisterObject("ScriptEngine", &script);
        classes->RegisterObject("TaskMgr", &tasks);
        classes->RegisterObject("ViewMgr", &views);
    }
};

CGameObject* Make(const char* className, const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName(className, &args));
}

// Stops the run, saying what broke.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "WorldManagerFuzz: %s\n", what);
    __builtin_trap();
}

bool Finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteRotation(const CMatrix3& rotation)
{
    return Finite(rotation.GetRow(0)) && Finite(rotation.GetRow(1)) && Finite(rotation.GetRow(2));
}

// A craft with a node, its shadow model set before it joins the database.
CCraft* MakeCraft(const std::string& name, const std::string& shadowModel, const CVector3& position)
{
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    if (!craft) return nullptr;
    craft->SetNode(new CWorldNode());
    craft->SetName(name);
    if (!shadowModel.empty()) craft->SetProperty("shadowmodel", CValue(shadowModel));
    craft->SetPosition(position);
    if (CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr) != 0) {
        GetClassManager()->DestroyObject(craft);
        return nullptr;
    }
    return craft;
}

// Every craft keeps finite numbers; every shadow belongs to a craft of the
// database, and one that shows stands at a finite place.
void CheckCraftsAndShadows(CAbsGameObjectDB* database, const CShadowCtrl* shadows)
{
    std::vector<CGameObject*> crafts;
    database->GetObjectListOfClass(CCraft::kClassID, crafts, true);
    for (CGameObject* object : crafts) {
        auto* craft = dynamic_cast<CCraft*>(object);
        if (!craft || !craft->GetNode()) continue;
        if (!Finite(cameramath::WorldPosition(craft)) || !Finite(craft->GetVelocity()) ||
            !FiniteRotation(cameramath::WorldRotation(craft)))
            Fail("a craft's position, velocity or rotation is not finite");
    }
    for (const auto& shadow : shadows->GetShadows()) {
        if (std::find(crafts.begin(), crafts.end(), static_cast<CGameObject*>(shadow->mpActor)) == crafts.end())
            Fail("a shadow outlived its craft");
        CWorldNode* node = shadow->mpNode;
        if (node && !node->IsHidden() && !Finite(CVector3::FromArray(GetNodeWorldPosition(node))))
            Fail("a shown shadow's place is not finite");
    }
}

CValue AnyValue(SReader& in)
{
    switch (in.Byte() % 4) {
    case 0: return CValue(in.Float());
    case 1: return CValue(in.Byte() & 1 ? true : false);
    case 2: return CValue(in.Text());
    default: return CValue(static_cast<int32_t>(in.Byte()) - 128);
    }
}

void CheckPlayers(CAbsGameObjectDB* database)
{
    for (uint32_t i = 0; i < 2; ++i) {
        auto* actor = dynamic_cast<CActor*>(database->GetPlayer(i));
        if (!actor) continue;
        const CMatrix3 rotation = cameramath::WorldRotation(actor);
        if (!Finite(cameramath::WorldPosition(actor)) || !Finite(actor->GetVelocity()) || !FiniteRotation(rotation))
            Fail("a player's position, velocity or rotation is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > 4096) return 0;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    std::vector<CGameObject*> before;
    database->GetAllObjects(before);

    CLightManager lights;
    auto* hidden = dynamic_cast<CHiddenObjectManager*>(Make("CHiddenObjectManager", "_hiddenobjectmgr"));
    database->AddLifecycleSink(CSGGameObject::kClassID, hidden);
    static_cast<CPlayerChangeSource*>(database)->AddSink(hidden);
    auto* bounds = dynamic_cast<COutOfWorldCtrl*>(Make("COutOfWorldCtrl", "_oow"));
    // Shakes reach the pads through the explosion manager, as in the game.
    CExplosionManager explosions;
    GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    CForceFeedbackCtrl* pads[2] = {dynamic_cast<CForceFeedbackCtrl*>(Make("CForceFeedbackCtrl", "_ffeedbackctrl")),
                                   dynamic_cast<CForceFeedbackCtrl*>(Make("CForceFeedbackCtrl", "_ffeedbackctrl2"))};
    // The director's clock and dice start the same for every input.
    CRandom random(7);
    GetClassManager()->RegisterObject("Random", &random);
    world->tasks.SetTimeScale(1.0f);
    auto* mover = dynamic_cast<CSimpleMoveCtrl*>(Make("CSimpleMoveCtrl", "_SimpleMover"));
    auto* shadows = dynamic_cast<CShadowCtrl*>(Make("CShadowCtrl", "_ShadowCtrl"));
    auto* director = dynamic_cast<CDirector*>(Make("CDirector", "_director"));
    auto* thrust = dynamic_cast<CThrustMaster*>(Make("CThrustMaster", "_thrustmaster"));
    if (!hidden || !bounds || !pads[0] || !pads[1] || !mover || !shadows || !director || !thrust)
        Fail("a manager could not be made");
    pads[1]->SetControllerNum(1);
    database->AddLifecycleSink(CActor::kClassID, mover);
    database->AddLifecycleSink(CCraft::kClassID, shadows);
    shadows->RaiseActivation();
    director->RaiseActivation();

    SReader in{data, size};
    uint32_t made = 0;
    std::vector<std::string> names = {"_player", "_player2", "_oow"};
    std::vector<std::string> craftNames;
    while (in.More()) {
        const uint8_t op = in.Byte();
        switch (op % 20) {
        case 0: {  // a player (or another actor) with its place, motion and factors
            const std::string name = "actor" + std::to_string(made++);
            auto* actor = dynamic_cast<CActor*>(Make("CActor", name));
            if (!actor) break;
            auto* node = new CWorldNode;
            actor->SetNode(node);
            world->engine->GetDynamicRootNode()->AddChild(node);
            actor->SetPosition(in.Vector());
            actor->SetVelocity(in.Vector());
            const uint8_t flags = in.Byte();
            if (flags & 1) actor->SetProperty("constraintreflectionfactor", CValue(in.Float()));
            if (flags & 2) actor->SetProperty("constraintvelmult", CValue(in.Float()));
            if (flags & 4) database->SetPlayer(actor, (flags >> 3) & 1);
            names.push_back(name);
            break;
        }
        case 1: {  // a constraint box
            const std::string name = "box" + std::to_string(made++);
            auto* box = dynamic_cast<CActor*>(Make("CConstraintBox", name));
            if (!box) break;
            box->SetPosition(in.Vector());
            for (const char* bound : {"minx", "miny", "minz", "maxx", "maxy", "maxz"})
                box->SetProperty(bound, CValue(in.Float()));
            names.push_back(name);
            break;
        }
        case 2: {  // a constraint sphere
            const std::string name = "ball" + std::to_string(made++);
            auto* ball = dynamic_cast<CActor*>(Make("CConstraintSphere", name));
            if (!ball) break;
            ball->SetPosition(in.Vector());
            ball->SetProperty("radius", CValue(in.Float()));
            names.push_back(name);
            break;
        }
        case 3: {  // moves a player
            if (auto* actor = dynamic_cast<CActor*>(database->GetPlayer(in.Byte() & 1))) {
                actor->SetPosition(in.Vector());
                actor->SetVelocity(in.Vector());
            }
            break;
        }
        case 4: {
            const float real = in.Float();
            bounds->Update(real, in.Float());
            break;
        }
        case 5: {  // a hide method with names from the input
            static const char* const kMethods[] = {"HideFromPlayer1",   "HideVaporTrailFromPlayer1",
                                                   "HideFromPlayer2",   "HideVaporTrailFromPlayer2",
                                                   "UnhideFromPlayer1", "UnhideFromPlayer2"};
            const uint8_t pick = in.Byte();
            CValueList args;
            for (uint8_t i = 0; i < (pick >> 3) % 3; ++i)
                args.Add(CValue(in.Byte() & 1 ? in.Text() : names[in.Byte() % names.size()]));
            hidden->InvokeMethod(kMethods[pick % 6], args);
            break;
        }
        case 6: {
            CPanelDrawEvent event;
            const uint8_t pick = in.Byte();
            event.panel = pick % 3;
            event.phase = (pick >> 2) & 1;
            hidden->HandleEvent(event, nullptr);
            break;
        }
        case 7: {  // a pad-vibration script method
            static const char* const kMethods[] = {"SetDuration", "SetAmplitude", "SetAmplitudeMultiplier"};
            const uint8_t pick = in.Byte();
            CValueList args;
            for (uint8_t i = 0; i < (pick >> 2) % 3; ++i) args.Add(CValue(in.Float()));
            pads[(pick >> 4) & 1]->InvokeMethod(kMethods[pick % 3], args);
            break;
        }
        case 8: {  // a shake of a player (or of nobody)
            const uint8_t pick = in.Byte();
            CShakeEvent shake;
            shake.pObject = dynamic_cast<CActor*>(database->GetPlayer((pick >> 1) & 1));
            shake.fControllerAmplitude = in.Float();
            shake.fControllerDuration = in.Float();
            shake.ucControllerFlag = (pick >> 2) & 1;
            explosions.SendShake(shake);
            break;
        }
        case 9: {
            const uint8_t pick = in.Byte();
            const float real = in.Float();
            pads[pick & 1]->Update(real, in.Float());
            break;
        }
        case 10: {  // something goes
            if (names.size() > 3) database->DestroyObjectByName(names[3 + in.Byte() % (names.size() - 3)]);
            break;
        }
        case 11: {  // a vapor trail comes (under something, or alone), is hidden or unhidden by object, or the
                    // thrust master's frame
            const uint8_t pick = in.Byte();
            if (pick % 4 == 3) {
                thrust->Update(in.Float(), in.Float());
                break;
            }
            if (pick % 4 != 0) {
                auto* trail = dynamic_cast<CVaporTrail*>(database->FindObjectByName(names[in.Byte() % names.size()]));
                if (!trail) break;
                const bool second = (pick >> 2) & 1;
                if (pick % 4 == 1)
                    second ? hidden->HideObjectFromPlayer2(trail) : hidden->HideObjectFromPlayer1(trail);
                else
                    second ? hidden->UnhideObjectFromPlayer2(trail) : hidden->UnhideObjectFromPlayer1(trail);
                break;
            }
            CGameObject* parent = (pick >> 2) & 1 ? database->FindObjectByName(names[in.Byte() % names.size()]) : nullptr;
            auto* trail = dynamic_cast<CVaporTrail*>(GetClassManager()->CreateObject(CVaporTrail::kClassID, nullptr));
            if (!trail) break;
            trail->SetName((pick >> 3) & 1 ? in.Text() : "trail" + std::to_string(made++));
            trail->SetIntensity(in.Float());
            if (database->AddObject(trail, parent) != 0) {
                GetClassManager()->DestroyObject(trail);
                break;
            }
            names.push_back(trail->GetFullName());
            break;
        }
        case 12: {  // a craft, perhaps with a shadow, perhaps a player
            static const char* const kModels[] = {"blob.pmdl", "blob.mdl", "nothing.pmdl", "", "BLOB.PMDL"};
            const uint8_t pick = in.Byte();
            const std::string model = pick >= 250 ? in.Text() : std::string(kModels[pick % 5]);
            const std::string name = "craft" + std::to_string(made++);
            CCraft* craft = MakeCraft(name, model, in.Vector());
            if (!craft) break;
            craft->SetVelocity(in.Vector());
            const uint8_t flags = in.Byte();
            if (flags & 1) database->SetPlayer(craft, (flags >> 1) & 1);
            if (flags & 4) craft->SetHudPageID(1);
            if (flags & 8) craft->SetProperty("GroundCraft", CValue(true));
            names.push_back(name);
            craftNames.push_back(name);
            break;
        }
        case 13: {  // a craft moves, turns, takes a target or is damaged
            if (craftNames.empty()) break;
            auto* craft = dynamic_cast<CCraft*>(database->FindObjectByName(craftNames[in.Byte() % craftNames.size()]));
            if (!craft) break;
            craft->SetPosition(in.Vector());
            craft->SetVelocity(in.Vector());
            CMatrix3 attitude;
            attitude.SetRow(0, in.Vector());
            attitude.SetRow(1, in.Vector());
            attitude.SetRow(2, in.Vector());
            craft->SetWorldRotation(attitude);
            craft->SetTarget(database->FindObjectByName(craftNames[in.Byte() % craftNames.size()]));
            craft->SetHullMaxHitPoints(in.Float());
            craft->SetHullHitPoints(in.Float());
            break;
        }
        case 14: {  // a shadow setting
            static const char* const kKeys[] = {"shadowheight", "startalphaheight", "endalphaheight", "minscale",
                                                "basescale"};
            const uint8_t pick = in.Byte();
            shadows->SetProperty(pick >= 250 ? in.Text() : std::string(kKeys[pick % 5]), AnyValue(in));
            break;
        }
        case 15: {  // the shadows' frame, and every shadow placed
            const float real = in.Float();
            shadows->Update(real, in.Float());
            for (const auto& shadow : shadows->GetShadows()) shadows->PlaceShadow(*shadow);
            break;
        }
        case 16: {  // a director property
            static const char* const kKeys[] = {"running", "cuttime", "timeremaining", "craft"};
            const uint8_t pick = in.Byte();
            director->SetProperty(pick >= 250 ? in.Text() : std::string(kKeys[pick % 4]), AnyValue(in));
            CPropertyMap properties;
            director->GetBuiltinProperties(properties);
            break;
        }
        case 17: {  // a director method, or a shot chosen at once
            static const char* const kMethods[] = {"Activate", "Deactivate", "activate", "Cut"};
            const uint8_t pick = in.Byte();
            if (pick >= 250) {
                director->ChooseShot();
                break;
            }
            CValueList args;
            for (uint8_t i = 0; i < (pick >> 2) % 3; ++i) args.Add(AnyValue(in));
            director->InvokeMethod(kMethods[pick % 4], args);
            break;
        }
        case 18: {  // the director's frame, or a kill it hears of
            const uint8_t pick = in.Byte();
            if (pick & 1 && !craftNames.empty()) {
                CObjectKilledEvent killed;
                killed.mpKilled =
                    dynamic_cast<CDestructible*>(database->FindObjectByName(craftNames[in.Byte() % craftNames.size()]));
                if (killed.mpKilled) director->HandleObjectKilledEvent(killed);
                break;
            }
            const float real = in.Float();
            director->Update(real, in.Float());
            break;
        }
        case 19: {  // one of the director's helpers comes
            const uint8_t pick = in.Byte() % 3;
            const std::string name = pick == 0 ? "_orbitspin" : pick == 1 ? "_mark5" : "_fbmark";
            if (database->FindObjectByName(name)) break;
            CGameObject* helper = Make(pick == 0 ? "CMovingOrbitCtrl" : "CActor", name);
            if (auto* marker = dynamic_cast<CActor*>(helper); marker && pick != 0) {
                auto* node = new CWorldNode;
                marker->SetNode(node);
                world->engine->GetDynamicRootNode()->AddChild(node);
            }
            if (helper) names.push_back(name);
            break;
        }
        default: {  // a light comes, or the renderer changes
            const uint8_t pick = in.Byte();
            if (pick & 1) {
                Make("CLight", "light" + std::to_string(made++));
            } else {
                CRenderChangeEvent event;
                event.kind = pick >> 1;
                lights.HandleEvent(event, nullptr);
            }
            break;
        }
        }
        CheckPlayers(database);
        CheckCraftsAndShadows(database, shadows);
    }

    static_cast<CPlayerChangeSource*>(database)->RemoveSink(hidden);
    database->RemoveLifecycleSink(hidden);
    database->RemoveLifecycleSink(mover);
    database->SetPlayer(nullptr, 0);
    database->SetPlayer(nullptr, 1);
    database->DestroyVolatileObjects(true);
    std::vector<CGameObject*> after;
    database->GetAllObjects(after);
    if (after.size() != before.size()) Fail("objects are left in the database");
    if (lights.GetLightCount() != 0) Fail("the light manager holds a destroyed light");
    if (explosions.GetShakeSource().HasSinks()) Fail("a pad that went still hears the shakes");
    GetClassManager()->UnregisterObject("ExplosionMgr");
    GetClassManager()->UnregisterObject("Random");
    return 0;
}

}  // namespace worldmanagerfuzz
