// The world managers under any sequence of calls: players with any
// positions, velocities and bounce factors flying through constraint boxes
// and spheres under the out-of-world controller, hide and unhide calls with
// any names and argument counts, panel draws, pad-vibration script methods,
// shakes and updates with any real and game times (0, negative, huge, not a
// number), lights coming and going through render changes. Every call must
// return; no player position, velocity or rotation may become a number
// that is not finite; and once the input's objects are
// destroyed the database holds nothing of them. The input is a list of
// operations: one byte picks the operation, the bytes after it are its
// arguments (floats as four raw bytes), and a short input simply ends.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/LightManager.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "engine3d/3DEngine.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"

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

struct SWorld {
    C3DEngine* engine = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        engine = new C3DEngine;
        GetClassManager()->RegisterObject("3DEngine", static_cast<CAbs3DEngine*>(engine));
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

void CheckPlayers(CAbsGameObjectDB* database)
{
    for (uint32_t i = 0; i < 2; ++i) {
        auto* actor = dynamic_cast<CActor*>(database->GetPlayer(i));
        if (!actor) continue;
        const CMatrix3 rotation = cameramath::WorldRotation(actor);
        if (!Finite(cameramath::WorldPosition(actor)) || !Finite(actor->GetVelocity()) ||
            !Finite(rotation.GetRow(0)) || !Finite(rotation.GetRow(1)) || !Finite(rotation.GetRow(2)))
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
    CForceFeedbackCtrl* pads[2] = {dynamic_cast<CForceFeedbackCtrl*>(Make("CForceFeedbackCtrl", "_ffeedbackctrl")),
                                   dynamic_cast<CForceFeedbackCtrl*>(Make("CForceFeedbackCtrl", "_ffeedbackctrl2"))};
    if (!hidden || !bounds || !pads[0] || !pads[1]) Fail("a manager could not be made");
    pads[1]->SetControllerNum(1);

    SReader in{data, size};
    uint32_t made = 0;
    std::vector<std::string> names = {"_player", "_player2", "_oow"};
    while (in.More()) {
        const uint8_t op = in.Byte();
        switch (op % 12) {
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
            static const char* const kMethods[] = {"HideFromPlayer1", "HideFromPlayer2", "UnhideFromPlayer1",
                                                   "UnhideFromPlayer2"};
            const uint8_t pick = in.Byte();
            CValueList args;
            for (uint8_t i = 0; i < (pick >> 2) % 3; ++i)
                args.Add(CValue(in.Byte() & 1 ? in.Text() : names[in.Byte() % names.size()]));
            hidden->InvokeMethod(kMethods[pick % 4], args);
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
        case 8: {  // a shake
            const uint8_t pick = in.Byte();
            const float amplitude = in.Float();
            const float duration = in.Float();
            pads[pick & 1]->ApplyShake(database->GetPlayer((pick >> 1) & 1), amplitude, duration, (pick >> 2) & 1);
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
    }

    static_cast<CPlayerChangeSource*>(database)->RemoveSink(hidden);
    database->RemoveLifecycleSink(hidden);
    database->SetPlayer(nullptr, 0);
    database->SetPlayer(nullptr, 1);
    database->DestroyVolatileObjects(true);
    std::vector<CGameObject*> after;
    database->GetAllObjects(after);
    if (after.size() != before.size()) Fail("objects are left in the database");
    if (lights.GetLightCount() != 0) Fail("the light manager holds a destroyed light");
    return 0;
}
