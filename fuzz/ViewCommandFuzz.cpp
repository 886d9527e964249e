// The view manager, "SetPlayerActor" and the controllers that drive crafts
// of an initialised application under any sequence of: console lines of
// the fourteen view commands and "SetPlayerActor" with arguments from the
// input (names of crafts, cameras, controllers and unknown names, numbers,
// "nan", "inf", long texts, view names); script methods and properties of
// a terrain driver, a boat and a barrel roll with values from the input
// (through "Call"); bindings of the two flight models to crafts, to objects
// that are no craft and to none; joystick events; crafts handed to the
// barrel roll, moved, turned and destroyed; and frame updates at times from
// the input. The world holds two crafts, the external cameras of both
// players and the camera controllers the sample start-up script makes.
// Every line and call must return, and after each operation no player
// camera's field of view, no camera's or craft's position or rotation and
// no craft's velocity may be a number that is not finite. The input is a
// list of operations: one byte picks the operation, the bytes after it are
// its arguments, and a short input simply ends.
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzReader.h"
#include "collision/CollisionRecord.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "god/Camera.h"
#include "input/InputEvent.h"
#include "motion/BarrelRollCtrl.h"
#include "motion/BoatCtrl.h"
#include "motion/CameraMan.h"
#include "motion/TerrainDriveCtrl.h"
#include "motion/ViewManager.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "script/ScriptEngine.h"

namespace viewcommandfuzz {

namespace {

const char* const kConfigKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";

// The objects every input starts with, made by these lines when missing.
const char* const kSetUp[][2] = {
    {"_external", "GOB+ CCamera, _external"},       {"_external2", "GOB+ CCamera, _external2"},
    {"_chase", "GOB+ CChaseCtrl, _chase"},          {"_chase2", "GOB+ CChaseCtrl, _chase2"},
    {"_orbit", "GOB+ CAbstractOrbitCtrl, _orbit"},  {"_orbit2", "GOB+ CAbstractOrbitCtrl, _orbit2"},
    {"_orbitspin", "GOB+ CMovingOrbitCtrl, _orbitspin"}, {"_orbitspin2", "GOB+ CMovingOrbitCtrl, _orbitspin2"},
    {"_track", "GOB+ CTrackCtrl, _track"},          {"_track2", "GOB+ CTrackCtrl, _track2"},
    {"alpha", "GOB+ CCraft, alpha"},                {"beta", "GOB+ CCraft, beta"},
    {"_drive", "GOB+ CTerrainDriveCtrl, _drive"},   {"_boat", "GOB+ CBoatCtrl, _boat"},
    {"_barrelrollctrl", "GOB+ CBarrelRollCtrl, _barrelrollctrl"},
};

const char* const kViewCommands[] = {
    "SetViewFocus",   "ActivateViewMgr",      "DeactivateViewMgr", "NextView",         "PrevView",
    "ChangeView",     "BeginZoom",            "EndZoom",           "SetZoomedFOV",     "SetZoomedSensitivity",
    "SetUnzoomedFOV", "SetUnzoomedSensitivity", "SetZoomDuration", "TogglePlayerView", "View+",
    "View-",          "SetPlayerActor",       "player",
};

const char* const kNames[] = {"alpha",   "beta",     "_external", "_external2", "_chase",  "_orbitspin2",
                              "_track",  "_drive",   "_boat",     "_ViewMgr",   "nobody",  "_barrelrollctrl",
                              "cockpit", "chase",    "focus",     "spintarget", "focusprop", ""};

const char* const kMethods[] = {"ButtonThrottle", "StartThrottle", "EndThrottle", "SetMaxVelocity", "SetTurnRate",
                                "SetOffset",      "AddCraft",      "RemoveCraft", "LimitRangeTime", "LimitRangeX",
                                "PullX",          "UpdateProp"};

const char* const kProperties[] = {"offset",         "offsetvariance",   "offsetvelocity",   "allowedupangle",
                                   "alloweddownangle", "yawrate",        "useterrainnormals", "offsetiszrelative",
                                   "speed",          "pitchactor",       "rollangularvelocity",
                                   "allowedangularacceleration", "facevelocityangularvelocity", "enabled"};

const char* const kModels[] = {"_drive", "_boat", "_barrelrollctrl"};

[[noreturn]] void Fail(const char* what, const std::string& name)
{
    std::fprintf(stderr, "ViewCommandFuzz: %s of %s is not finite\n", what, name.c_str());
    __builtin_trap();
}

struct SStick : CJoystickEvent {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float GetX() const override { return x; }
    float GetY() const override { return y; }
    uint32_t GetStickIndex() const override { return 0; }
    float GetAxis3() const override { return z; }
    float GetAxis6() const override { return 0.0f; }
};

struct SWorld;
SWorld& World();

struct SWorld {
    CVoskarGame* game = nullptr;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("zov-view-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        std::vector<PackWriterItem> items(1);
        items[0].name = "AutoExec.con";
        const std::string text = "\r\n";
        items[0].data.assign(text.begin(), text.end());
        std::string error;
        WritePackFile(root / "fuzz.pak", items, PackWriterOptions(), &error);
        std::ofstream(root / "zov.reg", std::ios::binary)
            << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" << kConfigKey << "]\r\n\"Packages\"=\"fuzz.pak\"\r\n";
        game = new CVoskarGame;
        if (game->Initialize(0, 0) != 0) {
            std::fprintf(stderr, "ViewCommandFuzz: the application did not initialise\n");
            __builtin_trap();
        }
        // Through the view manager's stage and the cameras'.
        while (game->GetInitPulses() < 340)
            if (game->InitGame() != 0) break;
        std::filesystem::remove_all(root);
        // The application goes at exit before the class records it was
        // built from and the record pool its objects give back to (made
        // first, so that it outlives the handler).
        GetCollisionRecordPool();
        std::atexit([] { delete World().game; });
        if (!game->GetViewManager()) {
            std::fprintf(stderr, "ViewCommandFuzz: no view manager\n");
            __builtin_trap();
        }
    }

    int32_t Run(const std::string& line)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        return game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
    }

    template <class T>
    static T* Find(const char* name)
    {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        return db ? dynamic_cast<T*>(db->FindObjectByName(name)) : nullptr;
    }

    // The objects of the set-up, made again where an input destroyed them,
    // and the crafts set back to rest at their places.
    void Reset()
    {
        for (const auto& [name, line] : kSetUp)
            if (!Find<CGameObject>(name)) Run(line);
        float x = -20.0f;
        for (const char* name : {"alpha", "beta"}) {
            if (CCraft* craft = Find<CCraft>(name)) {
                if (!craft->GetNode()) craft->SetNode(new CWorldNode);
                craft->SetPosition(CVector3(x, 40.0f, 5.0f));
                craft->SetRotation(CMatrix3());
                craft->SetVelocity(CVector3());
                craft->SetAngularVelocity(CVector3());
            }
            x = -x;
        }
    }

    void Check()
    {
        if (CGameCameraMan* cameras = game->GetCameraMan())
            for (uint32_t i = 0; i < cameras->GetPlayerCameraCount(); ++i)
                if (CCamera* camera = cameras->GetPlayerCamera(i))
                    if (!std::isfinite(camera->GetFOV())) Fail("the field of view", camera->GetName());
        for (const char* name : {"alpha", "beta", "_external", "_external2"}) {
            auto* actor = Find<CActor>(name);
            if (!actor || !actor->GetNode()) continue;
            if (!CVector3::FromArray(GetNodeWorldPosition(actor->GetNode())).IsFinite()) Fail("the position", name);
            const CMatrix3* rotation = GetNodeWorldOrientation(actor->GetNode());
            for (int row = 0; row < 3; ++row)
                if (!rotation->GetRow(row).IsFinite()) Fail("the rotation", name);
            if (!actor->GetVelocity().IsFinite() || !actor->GetAngularVelocity().IsFinite()) Fail("the velocity", name);
        }
    }

    // One frame: the view manager, the flight models and the barrel roll,
    // and the camera controllers while active, at the input's times.
    void Frame(float realMs, float gameMs)
    {
        game->GetViewManager()->Update(realMs, gameMs);
        for (const char* name : kModels)
            if (auto* controller = Find<CController>(name)) controller->Update(realMs, gameMs);
        for (const char* name : {"_chase", "_chase2", "_orbit", "_orbit2", "_orbitspin", "_orbitspin2", "_track",
                                 "_track2"}) {
            auto* controller = Find<CController>(name);
            if (controller && controller->IsActive()) controller->Update(realMs, gameMs);
        }
    }
};

SWorld& World()
{
    static SWorld* world = new SWorld();
    return *world;
}

// An argument: a name, a number, "nan", "inf", a long text or a text.
std::string Argument(CFuzzReader& in)
{
    switch (in.Byte() % 7) {
    case 0:
    case 1: return kNames[in.Byte() % (sizeof kNames / sizeof kNames[0])];
    case 2: return std::to_string(static_cast<int>(static_cast<int8_t>(in.Byte())));
    case 3: {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(in.Float()));
        return text;
    }
    case 4: return in.Byte() & 1 ? "nan" : "inf";
    case 5: return std::string(64 + in.Byte() * 2, 'w');
    default: return "\"" + in.Text() + "\"";
    }
}

std::string Arguments(CFuzzReader& in, std::string line)
{
    const uint8_t count = in.Byte() % 4;
    for (uint8_t i = 0; i < count; ++i) line += (i == 0 ? " " : ", ") + Argument(in);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SWorld* world = &World();
    if (size > 4096) return 0;
    world->Reset();
    CFuzzReader in(data, size);
    while (!in.Done()) {
        const uint8_t op = in.Byte();
        switch (op % 8) {
        case 0:
        case 1:  // a view command or "SetPlayerActor"
        {
            const char* command = kViewCommands[in.Byte() % (sizeof kViewCommands / sizeof kViewCommands[0])];
            world->Run(Arguments(in, command));
            break;
        }
        case 2: {  // a script method of a model
            // One read per statement: the input means the same to every compiler.
            std::string line = std::string("Call ") + kModels[in.Byte() % 3];
            line += std::string(", ") + kMethods[in.Byte() % (sizeof kMethods / sizeof kMethods[0])];
            const uint8_t count = in.Byte() % 4;
            for (uint8_t i = 0; i < count; ++i) line += ", " + Argument(in);
            world->Run(line);
            break;
        }
        case 3: {  // a property of a model
            const char* model = kModels[in.Byte() % 3];
            const char* property = kProperties[in.Byte() % (sizeof kProperties / sizeof kProperties[0])];
            const std::string value = Argument(in);
            world->Run(std::string("Call ") + model + ", UpdateProp, " + property + ", " + value);
            break;
        }
        case 4: {  // a binding of a flight model, or a craft handed to the barrel roll
            const char* target = kNames[in.Byte() % (sizeof kNames / sizeof kNames[0])];
            auto* actor = SWorld::Find<CActor>(target);
            const uint8_t which = in.Byte() % 3;
            if (which == 0) {
                if (auto* drive = SWorld::Find<CTerrainDriveCtrl>("_drive")) drive->SetActor(actor);
            } else if (which == 1) {
                if (auto* boat = SWorld::Find<CBoatCtrl>("_boat")) boat->SetActor(actor);
            } else if (auto* roller = SWorld::Find<CBarrelRollCtrl>("_barrelrollctrl")) {
                roller->InsertCraft(dynamic_cast<CCraft*>(actor));
            }
            break;
        }
        case 5: {  // a joystick event for both models
            SStick stick;
            stick.x = static_cast<float>(static_cast<int8_t>(in.Byte())) / 100.0f;
            stick.y = static_cast<float>(static_cast<int8_t>(in.Byte())) / 100.0f;
            stick.z = static_cast<float>(static_cast<int8_t>(in.Byte())) / 100.0f;
            if (auto* drive = SWorld::Find<CTerrainDriveCtrl>("_drive")) drive->OnJoystickEvent(stick, nullptr);
            if (auto* boat = SWorld::Find<CBoatCtrl>("_boat")) boat->OnJoystickEvent(stick, nullptr);
            break;
        }
        case 6: {  // a craft moved, turned, set going or destroyed
            const char* name = in.Byte() & 1 ? "alpha" : "beta";
            auto* craft = SWorld::Find<CCraft>(name);
            const uint8_t what = in.Byte() % 4;
            if (!craft) break;
            const float value = static_cast<float>(static_cast<int8_t>(in.Byte()));
            if (what == 0)
                craft->SetPosition(CVector3(value, -value, value * 0.5f));
            else if (what == 1)
                craft->Yaw(value * 0.05f);
            else if (what == 2)
                craft->SetVelocity(CVector3(0.0f, value, value * 0.25f));
            else
                world->Run(std::string("GOB- ") + name);
            break;
        }
        default: {  // a frame: up to a second of real and game time, or none
            const float realMs = static_cast<float>(in.Byte()) * 4.0f;
            const float gameMs = static_cast<float>(static_cast<int8_t>(in.Byte())) * 8.0f;
            world->Frame(realMs, gameMs);
            break;
        }
        }
        world->Check();
    }
    return 0;
}

}  // namespace viewcommandfuzz
