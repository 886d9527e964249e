// The effects that scripts and the special powers drive every frame: the
// letterbox, little lerpers, glue and the lead-in. Each input is a list of
// operations, one byte picking each and the bytes after it its arguments:
//   0 letterbox method (pick, argument count, float arguments)
//   1 letterbox property (pick, float as raw bits: any value, NaN included)
//   2 new lerper
//   3 lerper property (lerper, pick, value: a name pick or a small number)
//   4 lerper method (lerper, pick)
//   5 glue (object, target, mode 1 or 3)   6 unglue (object)
//   7 "GoToObject" (name pick, snap, quaternions)   8 "GoToAnimation" (name pick)
//   9 frame (real and game milliseconds: 0, negative, huge or small)
//  10 destroy (name pick)                 11 bind the lead-in to an actor
// Every call must return; no glued or led-in actor may get a position or a
// rotation that is not a number; once the database is emptied no effect
// object may be left in a controller.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/LeadinCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "geometry/ResourceRefs.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/GameObjectDB.h"
#include "motion/CameraMath.h"
#include "weapons/ActiveObject.h"
#include "weapons/Letterbox.h"
#include "weapons/LittleLerper.h"

namespace activeeffectsfuzz {

namespace {

constexpr int kActors = 4;
const char* const kActorNames[kActors] = {"a0", "a1", "a2", "a3"};
const char* const kLetterboxMethods[] = {"Activate", "Deactivate", "OnFull", "OffFull", "SetColor", "SetSyncTimer"};
const char* const kLetterboxProperties[] = {"rate", "size", "depth", "fullscreen", "usecputime"};
const char* const kLerperProperties[] = {"target", "property", "time", "value", "loop"};
const char* const kLerperMethods[] = {"Play", "Stop", "Reset", "Clear", "Keys"};
const char* const kNames[] = {"a0", "a1", "a2", "a3", "_letterbox", "l0", "l1", "nobody", "size", "depth", "rate", "dock", ""};

struct SInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float RawFloat()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A small signed number, in sixteenths.
    float Small() { return static_cast<float>(static_cast<int8_t>(Byte())) / 16.0f; }
    float Time()
    {
        switch (Byte() % 5) {
        case 0: return 0.0f;
        case 1: return -16.0f;
        case 2: return 1e30f;
        case 3: return static_cast<float>(Byte()) * 4.0f;
        default: return 16.0f;
        }
    }
    const char* Name() { return kNames[Byte() % (sizeof kNames / sizeof kNames[0])]; }
};

CAnimationRes* MakeClip()
{
    auto* res = new CAnimationRes;
    res->AddAnimation({"dock", 0, 1, 0, 0});
    CAnimationTrack root;
    root.times = {0, 1};
    root.positions = {{0, 5, 0}, {0, 6, 0}};
    root.rotations = {CQuaternion(0.7071068f, 0, 0, 0.7071068f), CQuaternion()};
    res->AddTrack(root);
    return res;
}

template <class T>
T* CreateNamed(const char* className, const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
}

struct SEffectsWorld {
    CAbsGameObjectDB* db = nullptr;
    C3DEngine* engine = nullptr;
    CActiveObjectCtrl* active = nullptr;
    CLittleLerperCtrl* lerpers = nullptr;
    CGlobalGlueCtrl* glue = nullptr;
    CAnimationCtrl* animator = nullptr;
    CAnimationRes* clip = nullptr;

    SEffectsWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        db = CAbsGameObjectDB::GetGOD();
        engine = new C3DEngine;
        engine->LayoutPanels(640, 448);
        GetClassManager()->RegisterObject("3DEngine", engine);
        active = CreateNamed<CActiveObjectCtrl>("CActiveObjectCtrl", "_ActiveObjectCtrl");
        lerpers = CreateNamed<CLittleLerperCtrl>("CLittleLerperCtrl", "_LittleLerperCtrl");
        glue = CreateNamed<CGlobalGlueCtrl>("CGlobalGlueCtrl", "_GlobalGlueCtrl");
        animator = CreateNamed<CAnimationCtrl>("CAnimationCtrl", "_Animator");
        if (!active || !lerpers || !glue || !animator) __builtin_trap();
        for (CGameObject* kept : std::initializer_list<CGameObject*>{active, lerpers, glue, animator})
            kept->SetVolatile(false);
        animator->RaiseActivation();
        db->AddLifecycleSink(CActiveObject::kClassID, active);
        db->AddLifecycleSink(CLittleLerper::kClassID, lerpers);
        clip = MakeClip();
        HoldResource(clip);
    }
};

bool IsNumber(float value) { return value == value; }

void CheckPlacement(CActor* actor)
{
    if (!actor) return;
    const CVector3 position = cameramath::WorldPosition(actor);
    const CMatrix3 rotation = cameramath::WorldRotation(actor);
    if (!IsNumber(position.x) || !IsNumber(position.y) || !IsNumber(position.z)) __builtin_trap();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (!IsNumber(rotation.m[row][column])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SEffectsWorld* world = new SEffectsWorld();
    if (size > 4096) return 0;
    CAbsGameObjectDB* db = world->db;

    CActor* actors[kActors] = {};
    for (int i = 0; i < kActors; ++i) {
        actors[i] = CreateNamed<CActor>("CActor", kActorNames[i]);
        if (!actors[i]) __builtin_trap();
        auto* node = new CWorldNode;
        node->SetAnimation(world->clip);
        actors[i]->SetNode(node);
        world->engine->GetDynamicRootNode()->AddChild(node);
        actors[i]->SetPosition(CVector3(float(i), float(2 * i), 0.0f));
    }
    auto* letterbox = CreateNamed<CLetterbox>("CLetterbox", "_letterbox");
    auto* leadin = CreateNamed<CLeadinCtrl>("CLeadinCtrl", "_leadin");
    if (!letterbox || !leadin) __builtin_trap();
    CActor* bound = nullptr;
    int lerperCount = 0;

    auto find = [&](const char* name) { return db->FindObjectByName(name); };
    auto actorAt = [&](uint8_t pick) { return dynamic_cast<CActor*>(find(kActorNames[pick % kActors])); };
    auto lerperAt = [&](uint8_t pick) {
        return dynamic_cast<CLittleLerper*>(find(pick % 2 ? "l1" : "l0"));
    };

    SInput in{data, size};
    for (int ops = 0; in.More() && ops < 200; ++ops) {
        switch (in.Byte() % 12) {
        case 0: {
            CValueList args;
            const char* method = kLetterboxMethods[in.Byte() % 6];
            for (int n = in.Byte() % 4; n > 0; --n) args.Add(CValue(in.RawFloat()));
            if (auto* box = dynamic_cast<CLetterbox*>(find("_letterbox"))) box->InvokeMethod(method, args);
            break;
        }
        case 1: {
            const char* name = kLetterboxProperties[in.Byte() % 5];
            const float value = in.RawFloat();
            if (auto* box = dynamic_cast<CLetterbox*>(find("_letterbox"))) box->SetProperty(name, CValue(value));
            break;
        }
        case 2:
            if (lerperCount < 2) CreateNamed<CLittleLerper>("CLittleLerper", lerperCount++ ? "l1" : "l0");
            break;
        case 3: {
            CLittleLerper* lerper = lerperAt(in.Byte());
            const char* name = kLerperProperties[in.Byte() % 5];
            const bool named = std::strcmp(name, "target") == 0 || std::strcmp(name, "property") == 0;
            const CValue value = named ? CValue(in.Name()) : CValue(in.Small());
            if (lerper) lerper->SetProperty(name, value);
            break;
        }
        case 4: {
            CLittleLerper* lerper = lerperAt(in.Byte());
            const char* method = kLerperMethods[in.Byte() % 5];
            if (lerper) lerper->InvokeMethod(method, CValueList());
            break;
        }
        case 5: {
            CActor* object = actorAt(in.Byte());
            CActor* target = actorAt(in.Byte());
            const uint8_t mode = in.Byte() % 2 ? 3 : 1;
            if (object && target && object != target) world->glue->GlueObject(object, target, mode);
            break;
        }
        case 6:
            world->glue->UnglueObject(actorAt(in.Byte()));
            break;
        case 7: {
            CValueList args;
            args.Add(CValue(in.Name()));
            if (in.Byte() % 2) args.Add(CValue(in.Byte() % 2 ? "true" : "false"));
            if (in.Byte() % 2) args.Add(CValue(in.Byte() % 2 ? "true" : "false"));
            leadin->InvokeMethod("GoToObject", in.Byte() % 8 ? args : CValueList());
            break;
        }
        case 8: {
            CValueList args;
            args.Add(CValue(in.Name()));
            leadin->InvokeMethod("GoToAnimation", args);
            break;
        }
        case 9: {
            const float real = in.Time();
            const float game = in.Time();
            world->active->Update(real, game);
            world->lerpers->Update(real, game);
            world->glue->Update(real, game);
            if (leadin->IsActive()) leadin->Update(real, game);
            world->animator->Update(real, game);
            for (const CGlobalGlueCtrl::SGlueEntry& entry : world->glue->GetEntries()) CheckPlacement(entry.mpObject);
            CheckPlacement(bound);
            break;
        }
        case 10: {
            const char* name = in.Name();
            CGameObject* victim = find(name);
            if (!victim || victim == leadin) break;
            // As the controller manager does when an actor goes.
            if (victim == bound) {
                leadin->Cleanup();
                bound = nullptr;
            }
            db->DestroyObjectByName(name);
            break;
        }
        case 11: {
            CActor* actor = actorAt(in.Byte());
            if (!actor) break;
            actor->SetVelocity(CVector3(in.Small(), in.Small(), in.Small()));
            leadin->RaiseActivation();
            leadin->SetActor(actor);
            bound = actor;
            break;
        }
        }
    }

    leadin->Cleanup();
    db->DestroyVolatileObjects(true);
    if (!world->active->GetObjects().empty() || !world->lerpers->GetLerpers().empty() ||
        !world->glue->GetEntries().empty())
        __builtin_trap();
    return 0;
}

}  // namespace activeeffectsfuzz
