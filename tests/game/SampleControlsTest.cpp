// The sample disc's pad maps as a player meets them: every binding of the
// shipped flight maps runs a command that exists and reaches the object and
// script method it names, on the generated disc; and flightgame playing the
// sample mission from a pad, each new button taking its effect in play.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "core/DispatchMethods.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "input/ControllerMap.h"
#include "input/ControllerMapper.h"
#include "input/InputEvent.h"
#include "input/InputManager.h"
#include "input/InputRouter.h"
#include "script/ScriptEngine.h"
#include "storage/ResourceManager.h"
#include "support/SampleDiscCopy.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

namespace {

// Stands in for the database's "Dispatch" ("Call"), which passes over a
// name that finds no object: every call says whether it reached its object
// and a method the object answers.
int32_t CheckedDispatch(void*, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 2) {
        std::printf("probe: call with %u arguments\n", args.GetCount());
        return 702;
    }
    const std::string name = args.GetAt(0).ToString();
    const std::string method = args.GetAt(1).ToString();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CGameObject* object = db ? db->FindObjectByName(name) : nullptr;
    CValueList rest;
    for (uint32_t i = 2; i < args.GetCount(); ++i) rest.Add(args.GetAt(i));
    const int32_t result = object ? object->InvokeMethod(method, rest) : kResultMethodNotFound;
    std::printf("probe: %s %s.%s\n", object && result != kResultMethodNotFound ? "reached" : "missed", name.c_str(),
                method.c_str());
    return result;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The lines of the log that begin with the text, each ended by a newline.
std::string Lines(const std::string& log, const std::string& start)
{
    std::string found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) found += line + "\n";
    return found;
}

}  // namespace

// At the end of the start-up, the sample fighter and a second one made
// beside it are players 1 and 2; each flight map goes on its pad, and every
// binding is pressed or released as the router hands it on. Player 2's base
// map is "default2", which the start-up takes on.
TEST(SampleControls, EveryBindingOfTheShippedFlightMapsReachesItsTarget)
{
    const STestDiscRun run = BootTestDisc(380, kBootTestTimeoutSeconds, [](CVoskarGame& game) {
        CScriptEngine* script = game.GetScriptEngine();
        std::string errorText;
        int32_t errorArgument = 0;
        script->ExecuteLine("GOB+ CSampleFighter, _fighter2", errorText, errorArgument, nullptr);
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        db->SetPlayer(db->FindObjectByName("_fighter"), 0);
        db->SetPlayer(db->FindObjectByName("_fighter2"), 1);
        COverseer* overseer = game.GetOverseer();
        std::printf("probe: base maps %s %s\n", overseer->GetPlayerBaseMap(0).c_str(),
                    overseer->GetPlayerBaseMap(1).c_str());
        static int owner = 0;
        script->RemoveCommands("Dispatch");
        script->RegisterCommand("Dispatch", "Call", &owner, &CheckedDispatch);

        CControllerMapper* mapper = game.GetMapper();
        CInputRouter& router = game.GetInputManager().GetRouter();
        for (uint32_t controller = 0; controller < 2; ++controller) {
            const std::string name = controller == 0 ? "default" : "default2";
            CResource* resource = nullptr;
            game.GetResourceManager().GetResource(name + ".ctrl", resource, nullptr, nullptr);
            const auto* map = dynamic_cast<CControllerMap*>(resource);
            const bool pushed = map && mapper->PushControllerMap(name, controller) == 0;
            std::printf("probe: map %s %s\n", name.c_str(), pushed ? "pushed" : "missing");
            if (pushed)
                for (const CControllerMap::SEntry& entry : map->GetEntries()) {
                    std::printf("probe: button %u %s runs %s\n", entry.button, entry.press ? "down" : "up",
                                entry.command.c_str());
                    CStdButtonEvent event(CButtonEvent::kDeviceJoystick, controller, entry.button, entry.press);
                    router.HandleButtonEvent(event);
                }
            if (resource) game.GetResourceManager().ReleaseResource(resource);
        }
    });
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(ErrorLines(run.log), "") << run.log;
    EXPECT_EQ(LinesStartingWith(run.log, "WARN:"), "") << run.log;
    ASSERT_NE(run.log.find("probe: base maps default default2"), std::string::npos) << run.log;
    EXPECT_EQ(Lines(run.log, "probe: missed"), "");
    EXPECT_EQ(Lines(run.log, "probe: call with"), "");

    // The calls each map's buttons make, in the order of its bindings: the
    // player's craft, its HUD page and the page's two widgets.
    for (const char* player : {"_player", "_player2"}) {
        SCOPED_TRACE(player);
        const std::string p(player);
        const std::string hud = p + "\\samplehud", select = hud + "\\selectweapon", wing = hud + "\\wingmen";
        std::vector<std::string> calls = {p + ".BeginSecondaryFire", p + ".EndSecondaryFire",
                                          p + ".StartCoalesceEffect", p + ".EndCoalesceEffect"};
        for (const char* direction : {"Up", "Right", "Down", "Left"}) {
            calls.push_back(select + ".Select");
            calls.push_back(wing + "." + direction + "ButtonPressed");
        }
        for (int shown = 0; shown < 2; ++shown)
            for (const std::string& call : {hud + ".ShowWingComms", wing + ".AcceptingInput", select + ".AcceptingInput"})
                calls.push_back(call);
        for (const char* method :
             {"TargetNextHostile", "BeginAutoTarget", "EndAutoTarget", "BeginBoost", "EndBoost", "BeginBrake", "EndBrake"})
            calls.push_back(p + "." + method);
        const std::string map = p == "_player" ? "probe: map default pushed" : "probe: map default2 pushed";
        const size_t start = run.log.find(map);
        ASSERT_NE(start, std::string::npos) << run.log;
        const size_t end = run.log.find("probe: map default2", start + map.size());
        // Calls name their objects in lower case, as the maps fill them in.
        std::string expected;
        for (const std::string& call : calls) expected += Lower("probe: reached " + call) + "\n";
        EXPECT_EQ(Lower(Lines(run.log.substr(start, end - start), "probe: reached")), expected);
    }
    // The fire button and the pause menu are commands of their own.
    EXPECT_NE(run.log.find("probe: button 3 down runs FireWeapon"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("probe: button 11 down runs RaisePauseMenu"), std::string::npos) << run.log;
}

namespace {

// The speed the player's craft flew at when the mission printed the mark
// (the "Velocitymag" of the dump that follows it); -1 when there is none.
double SpeedAfter(const std::string& log, const std::string& mark)
{
    const size_t at = log.find(mark);
    if (at == std::string::npos) return -1.0;
    const size_t speed = log.find("INFO: Velocitymag: ", at);
    return speed == std::string::npos ? -1.0 : std::strtod(log.c_str() + speed + 19, nullptr);
}

// The sample mission's success run up to play, then the new buttons, one
// after the other (frames from the program's first frame; play begins some
// 37 frames after the cross at 760).
const char* const kPadScript = R"(# The intro skipped, the start page left, the loading screen closed.
480 press btn_triangle
485 release btn_triangle
490 press btn_triangle
495 release btn_triangle
500 press btn_triangle
505 release btn_triangle
510 press btn_triangle
515 release btn_triangle
520 press btn_triangle
525 release btn_triangle
530 press btn_triangle
535 release btn_triangle
540 press btn_triangle
545 release btn_triangle
550 press btn_triangle
555 release btn_triangle
560 press btn_start
566 release btn_start
760 press btn_x
766 release btn_x
# L1: the next hostile target, the enemy.
820 press btn_l1
826 release btn_l1
# L2 held: the wingman orders; up on the d-pad: attack my target.
840 press btn_l2
850 press btn_up
856 release btn_up
870 release btn_l2
# Up on the d-pad selects the lightning bolt; square charges and fires it.
890 press btn_up
896 release btn_up
910 press btn_square
930 release btn_square
# Triangle held: boost; cross held: brake.
1160 press btn_triangle
1260 release btn_triangle
1310 press btn_x
# Down selects the shield, right the reflex, each fired in its turn (the
# reflex early enough that the raider's drones have not yet worn the hull
# down).
1320 press btn_down
1326 release btn_down
1340 press btn_square
1350 release btn_square
1410 release btn_x
1720 press btn_right
1726 release btn_right
1740 press btn_square
1750 release btn_square
)";

class SampleControlsInPlay : public testing::Test {
protected:
    TempDir dir{"zov-controls"};
};

}  // namespace

// flightgame plays the sample mission from pad 1 with the shipped flight
// map (the mission puts its wingman in the wing "_wingmen", whose orders
// the HUD offers). The test's disc copy adds marks in the log: each button
// takes its effect in play.
TEST_F(SampleControlsInPlay, EachButtonTakesItsEffect)
{
    SampleDiscCopy disc(dir / "disc");
    const std::string mission = disc.PackItem("m01_informant.wrl");
    ASSERT_FALSE(mission.empty());
    disc.SetPackItem("m01_informant.wrl", mission + R"(
OnTargetted { name "targeted" targets "enemy1" targeters "_player" repeats 1
  actions [ ScriptAction { script "Print probe: the player targets the enemy" } ] }
OnMissionClock { name "early" time 0.1 actions [ ScriptAction { script "Print probe: play" } ] }
OnMissionClock { name "cruising" time 5.5 actions [ ScriptAction { script [ "Print probe: cruising" "DumpGOB _player" ] } ] }
OnMissionClock { name "boosting" time 7 actions [ ScriptAction { script [ "Print probe: boosting" "DumpGOB _player" ] } ] }
OnMissionClock { name "braking" time 9.6 actions [ ScriptAction { script [ "Print probe: braking" "DumpGOB _player" ] } ] }
OnMissionClock { name "over" time 19 actions [ ScriptAction { script [ "Print probe: over" "Quit" ] } ] }
)");
    const std::filesystem::path pad = dir / "controls.pad";
    {
        std::ofstream out(pad);
        out << kPadScript;
    }
    SFlightgameOptions options;
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    options.environment["ZOV_PAD_SCRIPT"] = pad.string();
    const SProgramRun run = disc.Run(options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    ASSERT_NE(run.out.find("INFO: probe: over"), std::string::npos) << run.out;

    // In their order: the target taken once play had begun, the order given
    // on it, the bolt fired at it (the enemy still far beyond the bolt's
    // reach, so the power answers that it is out of range), then the shield
    // and the reflex.
    const std::vector<std::string> effects = {"INFO: probe: play",
                                              "INFO: probe: the player targets the enemy",
                                              "DBG: Attacking target.",
                                              "INFO: ZPLightning (standard):  Target not in range.",
                                              "INFO: ZPShield (standard):  Activated (Ricochet).",
                                              "INFO: ZPReflex (standard):  Activated."};
    size_t at = 0;
    for (const std::string& effect : effects) {
        const size_t found = run.out.find(effect, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << effect << "\n" << run.out;
        at = found;
    }
    // Boosting the craft flies faster than its cruise, braking slower.
    const double cruising = SpeedAfter(run.out, "INFO: probe: cruising");
    const double boosting = SpeedAfter(run.out, "INFO: probe: boosting");
    const double braking = SpeedAfter(run.out, "INFO: probe: braking");
    EXPECT_GT(cruising, 140.0) << run.out;
    EXPECT_GT(boosting, cruising + 10.0) << run.out;
    EXPECT_LT(braking, cruising - 10.0) << run.out;
}
