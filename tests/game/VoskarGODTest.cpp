#include "game/VoskarGOD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/Random.h"
#include "craft/TractorBeam.h"
#include "craft/Wing.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "hud/DebugText.h"
#include "geometry/SubMesh.h"
#include "particles/VaporTrail.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "support/CaptureStdout.h"
#include "support/EngineName.h"

namespace {

class VoskarGODTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(1);
        CVoskarGOD::CreateGOD();
        god = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
        ASSERT_NE(god, nullptr);
        engine3d = std::make_unique<C3DEngine>();
        RegisterEngineName(engine3d.get());
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        ASSERT_EQ(god->RegisterCommands(script.get()), 0);
    }
    void TearDown() override
    {
        god->UnregisterCommands(script.get());
        GetClassManager()->UnregisterObject("ScriptEngine");
        CVoskarGOD::DeleteGOD();
        UnregisterEngineName();
        engine3d.reset();
        CaptureStdout quiet;
        script.reset();
    }

    CActor* MakeActor(const std::string& name, CGameObject* parent = nullptr)
    {
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine3d->GetDynamicRootNode()->AddChild(node);
        actor->SetName(name);
        EXPECT_EQ(god->AddObject(actor, parent), 0);
        return actor;
    }

    // Runs the line; the log it wrote comes back in out.
    int32_t Line(const std::string& line, std::string* out = nullptr)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        CaptureStdout capture;
        const int32_t result = script->ExecuteLine(line, errorText, errorArgument, nullptr);
        const std::string log = capture.Take();
        if (out) *out = log;
        return result;
    }

    static CVector3 Position(CActor* actor)
    {
        CVector3 position;
        actor->GetPosition(position);
        return position;
    }

    CVoskarGOD* god = nullptr;
    std::unique_ptr<C3DEngine> engine3d;
    std::unique_ptr<CScriptEngine> script;
};

TEST_F(VoskarGODTest, IsTheGlobalDatabaseWithItsOwnClassID)
{
    EXPECT_EQ(god->GetClassID(), 22002u);
    EXPECT_TRUE(god->IsKindOf(22002));
    EXPECT_TRUE(god->IsKindOf(CGameObjectDB::kClassID));
    EXPECT_EQ(FindNamedObject<CAbsGameObjectDB>("GOD"), god);
    std::list<std::string> commands;
    script->ListCommands(commands);
    EXPECT_EQ(commands.size(), 38u);
    EXPECT_DEATH(CVoskarGOD::CreateGOD(), "NULL == CAbsGameObjectDB::GetGOD\\(\\)");
}

TEST_F(VoskarGODTest, GOBDebugWatchesAndUnwatchesObjectsOnTheDebugText)
{
    CActor* ship = MakeActor("ship");
    CDebugText debugText;
    GetClassManager()->RegisterObject("DebugOut", &debugText);
    std::string log;
    EXPECT_EQ(Line("GOBDbg+ ship", &log), 0);
    EXPECT_EQ(log, "INFO:  Game object \"ship\" added to debug display.\n");
    EXPECT_TRUE(debugText.IsWatched(ship));
    EXPECT_EQ(Line("StartGOBDebug ghost", &log), 0);
    EXPECT_EQ(log, "ERR:   Could not retrieve game object \"ghost\" from the GOD.\n");
    EXPECT_EQ(Line("StopGOBDebug ship", &log), 0);
    EXPECT_EQ(log, "INFO:  Game object \"ship\" removed from debug display.\n");
    EXPECT_FALSE(debugText.IsWatched(ship));
    GetClassManager()->UnregisterObject("DebugOut");
}

// Every command, run as a line: its argument-count rule, its messages and
// its result.
TEST_F(VoskarGODTest, CommandsCheckTheirArgumentsAndReport)
{
    MakeActor("ship");
    MakeActor("other");
    const std::string noActor = "ERR:   Could not retrieve actor \"ghost\" from the GOD.\n";
    const std::string noObject = "ERR:   Could not retrieve game object \"ghost\" from the GOD.\n";
    const std::string noNamed = "ERR:   Could not retrieve a game object named \"ghost\" from the GOD.\n";
    // An actor made without a model (a mark a script places) has no node.
    const std::string noPlace = "ERR:   Actor \"mark\" has no scene node, so no place in the world.\n";
    struct Case {
        const char* line;
        int32_t result;
        const char* log;  // null: not checked
    };
    const Case cases[] = {
        {"ShowGameDB a, 1, 1, 1", 702, ""},
        {"ShowNetIDs", 0, nullptr},
        {"ShowClasses", 0, nullptr},
        {"RollbackGameDB", 702, ""},
        {"RB 1, 2", 702, ""},
        {"CreateGOB CActor", 702, ""},
        {"GOB+ CActor, ship", 0, "WARN:  There's already a ship in the GOD. Abort!\n"},
        {"CreateGOB CSoundGenerator, thing", 1, "ERR:   Compiled class \"CSoundGenerator\" is not a game object class\n"},
        {"CreateGOB NoSuchClass, thing", 1,
         "ERR:   No class \"NoSuchClass\" is loaded: neither the program nor a class library holds it\n"},
        {"CreateAIGOB CActor", 702, ""},
        {"AIGOB+", 702, ""},
        {"Dispatch ship", 702, ""},
        {"Call ghost, fire", 0, "WARN:  No game object named \"ghost\" to call \"fire\" on; nothing was done.\n"},
        // The script's names are its own text: shown through the escaper.
        {"Call \"gh\x1b[2Jost\", \"f\rINFO: x\"", 0,
         "WARN:  No game object named \"gh\\x1b[2Jost\" to call \"f\\rINFO: x\" on; nothing was done.\n"},
        {"call ship, nosuchmethod", 101, ""},
        {"UnloadGOB", 702, ""},
        {"GOB- ghost", 0, "INFO:  Game object does not exist.\n"},
        {"DumpGOB", 702, ""},
        {"DGOB a, b, c", 702, ""},
        {"DGOB ghost", 0, nullptr},
        {"HideGOB ship", 702, ""},
        {"hide ghost, true", 0, noNamed.c_str()},
        {"HideClass CActor", 702, ""},
        {"hc NoSuchClass, true", 1, "ERR:   Unknown class \"NoSuchClass\".\n"},
        {"StartGOBDebug", 702, ""},
        {"GOBDbg- ship, other", 702, ""},
        {"StartGOBDebug ship", 1, "ERR:   Could not retrieve the debug text object\n"},
        {"GOBDbg- ship", 1, "ERR:   Could not retrieve the debug text object\n"},
        {"Reparent", 702, ""},
        {"Reparent ghost", 0, noObject.c_str()},
        {"Reparent ship, ghost", 0, noObject.c_str()},
        {"Rename ship", 702, ""},
        {"Rename ghost, x", 0, noObject.c_str()},
        {"SetMachineID", 702, ""},
        {"SetMachineID 3", 0, "INFO:  Machine ID set to 3.\n"},
        {"SetMachineID 0", 0, "INFO:  Machine ID set to 0.\n"},
        {"UnhideGOB", 702, ""},
        {"unhide ghost", 0, noNamed.c_str()},
        {"SetBookmark", 702, ""},
        {"BMark+ First", 0, "INFO:  Bookmark \"First\" set.\n"},
        {"ShowBookmarks 1", 702, ""},
        {"ShowBookmarks", 0, "INFO:  \nINFO:  Defined GOD Bookmarks -\nINFO:        \"first\"\n"},
        {"BMark", 702, ""},
        {"BMark first", 0, "INFO:  GOD rolled back to bookmark \"first\".\n"},
        {"BMark nothing", 0, "INFO:  Could not rollback GOD to bookmark \"nothing\".\n"},
        {"BMark- first", 0, "INFO:  Bookmark \"first\" removed.\n"},
        {"BMark-", 702, ""},
        {"ClearBookmarks 1", 702, ""},
        {"ClearBookmarks", 0, "INFO:  All bookmarks removed.\n"},
        {"ShowBookmarks", 0, "INFO:  \nINFO:  Defined GOD Bookmarks -\nINFO:        Empty\n"},
        {"MoveActor ship, 1, 2", 702, ""},
        {"Mv ghost, 1, 2, 3", 0, noActor.c_str()},
        {"OMv ship, 1, 2", 702, ""},
        {"OMv ghost, 1, 2, 3", 0, noActor.c_str()},
        {"dX ship, 1, 2, 3", 702, ""},
        {"dY ghost, 1", 0, noActor.c_str()},
        {"dZ ghost, 1", 0, noActor.c_str()},
        {"OdX ship, 1, 2, 3", 702, ""},
        {"OdY ghost, 1", 0, noActor.c_str()},
        {"OdZ ghost, 1", 0, noActor.c_str()},
        {"rotact ship, 1, 2", 702, ""},
        {"rotact ghost, 1, 2, 3", 0, noActor.c_str()},
        {"Pitch ship, 1, 2, 3", 702, ""},
        {"Yaw ghost, 1", 0, noActor.c_str()},
        {"Roll ghost, 1", 0, noActor.c_str()},
        {"Warp ship", 702, ""},
        {"Warp ship, ghost", 0, noActor.c_str()},
        {"Face ghost, ship", 0, noActor.c_str()},
        {"Face ship", 702, ""},
        {"distbw ship", 702, ""},
        {"distbw ship, ghost", 0, noActor.c_str()},
        {"CreateGOB CActor, mark", 0, ""},
        {"Warp mark, ship", 0, noPlace.c_str()},
        {"Warp ship, mark", 0, noPlace.c_str()},
        {"OdY mark, 350", 0, noPlace.c_str()},
        {"Mv mark, 1, 2, 3", 0, noPlace.c_str()},
        {"Yaw mark, 90", 0, noPlace.c_str()},
        {"distbw mark, ship", 0, noPlace.c_str()},
        {"GOB- mark", 0, nullptr},
        {"CreateGOB CActor, third", 0, ""},
        {"RB 1", 0, "INFO:  GOD rolled back to Net ID 1.\n"},
        {"GOB- third", 0, "INFO:  Game object does not exist.\n"},
        {"CreateGOB CActor, ship", 0, ""},
        {"ClearGameDB", 0, "INFO:  All volatile objects removed from the database.\n"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(Line(c.line, &log), c.result) << c.line;
        if (c.log) {
            EXPECT_EQ(log, c.log) << c.line;
        }
    }
    EXPECT_EQ(god->FindObjectByName("ship"), nullptr);  // cleared
}

// A call on a name no object has still answers 0 and does nothing, and says
// so once for each name, whatever its case.
TEST_F(VoskarGODTest, CallsOnUnknownNamesWarnOncePerName)
{
    MakeActor("ship");
    const std::string warning =
        "WARN:  No game object named \"wingmen\" to call \"UpdateProp\" on; nothing was done.\n";
    std::string log;
    EXPECT_EQ(Line("Call wingmen, UpdateProp, members, a", &log), 0);
    EXPECT_EQ(log, warning);
    for (const char* line : {"Call wingmen, UpdateProp, members, b", "Dispatch WINGMEN, Other"}) {
        EXPECT_EQ(Line(line, &log), 0) << line;
        EXPECT_EQ(log, "") << line;
    }
    EXPECT_EQ(Line("Call _pilot\\samplehud\\wingmen, Hide", &log), 0);
    EXPECT_EQ(log,
              "WARN:  No game object named \"_pilot\\samplehud\\wingmen\" to call \"Hide\" on; nothing was done.\n");
    EXPECT_EQ(Line("Call ship, nosuchmethod", &log), 101);
    EXPECT_EQ(log, "");
}

// The names reported are bounded: the 64th says that no more are, and calls
// on further names (a script making up one a frame) are not reported.
TEST_F(VoskarGODTest, CallsOnUnknownNamesAreReportedForTheFirst64Names)
{
    std::string log;
    for (int i = 1; i <= 63; ++i) {
        EXPECT_EQ(Line("Call ghost" + std::to_string(i) + ", fire", &log), 0);
        EXPECT_EQ(log, "WARN:  No game object named \"ghost" + std::to_string(i) +
                           "\" to call \"fire\" on; nothing was done.\n");
    }
    EXPECT_EQ(Line("Call ghost64, fire", &log), 0);
    EXPECT_EQ(log, "WARN:  No game object named \"ghost64\" to call \"fire\" on; nothing was done. Calls on other "
                   "names that no object has are not reported.\n");
    for (const char* line : {"Call ghost65, fire", "Call ghost1, fire", "Call another, Hide"}) {
        EXPECT_EQ(Line(line, &log), 0) << line;
        EXPECT_EQ(log, "") << line;
    }
}

TEST_F(VoskarGODTest, ShowGameDBCountsTheListedObjectsByKind)
{
    MakeActor("a1");
    MakeActor("a2", god->FindObjectByName("a1"));
    ASSERT_EQ(Line("CreateGOB CSGGameObject, plain"), 0);
    std::string log;
    EXPECT_EQ(Line("GOD", &log), 0);
    // The 3D engine's own scene graphs are listed too.
    std::vector<CGameObject*> all;
    god->GetAllObjects(all);
    EXPECT_EQ(god->GetListedCount(), all.size());
    const std::string total = std::to_string(all.size());
    EXPECT_NE(log.find("INFO:  2 of these " + total + " GameObjects are Actors.\n"
                       "INFO:  0 of these " + total + " GameObjects are Projectiles.\n"
                       "INFO:  0 of these " + total + " GameObjects are Thinkers.\n"
                       "INFO:  0 of these " + total + " GameObjects are FlightModels.\n"
                       "INFO:  \n"),
              std::string::npos)
        << log;
    EXPECT_EQ(god->GetActorCount(), 2u);

    EXPECT_EQ(Line("ShowGameDB CActor", &log), 0);
    EXPECT_NE(log.find("INFO:  There are 2 GameObjects of that type.\nINFO:  \n"), std::string::npos) << log;
    EXPECT_EQ(god->GetListedCount(), 2u);
    EXPECT_EQ(Line("ShowGameDB NoSuchClass, true, true", &log), 0);
    EXPECT_NE(log.find("ERR:   Could not show Game Object Database for class \"NoSuchClass\". Err = "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("INFO:  There are 0 GameObjects of that type.\n"), std::string::npos);
}

TEST_F(VoskarGODTest, MissionsMakeTractorBeamsAndWingsByNameAndCallTheirMethods)
{
    struct SCase {
        const char* line;
        int32_t result;
    };
    for (const SCase& c : {SCase{"GOB+ CTractorBeam, Beam1", 0}, SCase{"GOB+ CWing, _wingmen", 0},
                           SCase{"call _wingmen, NotEmpty", 1}, SCase{"call _wingmen, CancelOrders", 0},
                           SCase{"call _wingmen, setcurrentnode, guardplayer", 0}, SCase{"call beam1, nosuchmethod", 101}}) {
        EXPECT_EQ(Line(c.line), c.result) << c.line;
    }
    EXPECT_NE(dynamic_cast<CTractorBeam*>(god->FindObjectByName("beam1")), nullptr);
    auto* wing = dynamic_cast<CWing*>(god->FindObjectByName("_wingmen"));
    ASSERT_NE(wing, nullptr);
    MakeActor("decoy");
    EXPECT_EQ(Line("Dispatch _wingmen, UpdateProp, members, decoy|later"), 0);
    EXPECT_EQ(wing->GetMemberCount(), 0u);
    EXPECT_EQ(wing->GetPendingMemberNames().size(), 2u);
}

// An object made by name already has its name while it is built: what its
// creation logs names it (a planar surface reports its size).
TEST_F(VoskarGODTest, ObjectsMadeByNameAreNamedBeforeTheyAreBuilt)
{
    std::string log;
    EXPECT_EQ(Line("GOB+ CPlanerSurface, pond", &log), 0);
    EXPECT_NE(log.find("Planer surface pond is now 100 bytes."), std::string::npos) << log;
    ASSERT_NE(god->FindObjectByName("pond"), nullptr);
    EXPECT_EQ(god->FindObjectByName("pond")->GetFullName(), "pond");
}

TEST_F(VoskarGODTest, ObjectsAreCreatedDispatchedHiddenRenamedAndRemoved)
{
    std::string log;
    EXPECT_EQ(Line("CreateAIGOB CActor, fighter, ignored", &log), 0);
    EXPECT_EQ(log, "");
    CGameObject* fighter = god->FindObjectByName("fighter");
    ASSERT_NE(fighter, nullptr);
    MakeActor("wing", fighter);

    // The database refuses player aliases: the object goes at once.
    EXPECT_EQ(Line("CreateGOB CActor, _player9", &log), 1);
    EXPECT_EQ(log, "ERR:   Game object \"_player9\" could not be added to the game database\n");
    EXPECT_EQ(Line("CreateAIGOB CActor, _player9", &log), 1);
    EXPECT_EQ(log, "ERR:   Game object \"_player9\" could not be added to the game database\n");

    EXPECT_EQ(Line("Dispatch fighter, AddProp, speed, 5"), 0);
    EXPECT_EQ(fighter->GetProperty("speed").AsLong(), 5);

    EXPECT_EQ(Line("hide fighter, true"), 0);
    EXPECT_EQ(Line("HideGOB fighter, 1"), 0);
    EXPECT_EQ(fighter->GetHideCount(), 2);
    EXPECT_EQ(Line("UnhideGOB fighter"), 0);
    EXPECT_EQ(fighter->GetHideCount(), 0);
    EXPECT_EQ(Line("hc CActor, true"), 0);
    EXPECT_TRUE(fighter->IsHidden());
    EXPECT_EQ(Line("hc CActor, false"), 0);

    // A renamed child becomes a top-level object.
    EXPECT_EQ(Line("Rename fighter\\wing, leader", &log), 0);
    EXPECT_EQ(log, "INFO:  Game object \"fighter\\wing\" has been successfully renamed.\n");
    CGameObject* leader = god->FindObjectByName("leader");
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->GetParent(), nullptr);
    EXPECT_EQ(Line("Reparent leader, fighter", &log), 0);
    EXPECT_EQ(log, "INFO:  Game object \"leader\" has been successfully reparented.\n");
    EXPECT_EQ(god->FindObjectByName("fighter\\leader"), leader);
    EXPECT_EQ(Line("Reparent fighter\\leader"), 0);
    EXPECT_EQ(leader->GetParent(), nullptr);

    EXPECT_EQ(Line("DGOB fighter, RECURSE", &log), 0);
    EXPECT_EQ(log.rfind("INFO:  \nINFO:  Dumping Game Object -\n", 0), 0u) << log;

    EXPECT_EQ(Line("GOB- leader"), 0);
    EXPECT_EQ(god->FindObjectByName("leader"), nullptr);

    // "ClearGameDB" leaves the scene without a name.
    CScene scene;
    scene.SetName("Main.Scene");
    GetClassManager()->RegisterObject("Scene", &scene);
    EXPECT_EQ(Line("UnGOD"), 0);
    EXPECT_FALSE(scene.HasName());
    EXPECT_EQ(god->FindObjectByName("fighter"), nullptr);
    GetClassManager()->UnregisterObject("Scene");
}

TEST_F(VoskarGODTest, MovesCarryTheActorsTrailsAlong)
{
    CActor* fighter = MakeActor("fighter");
    ASSERT_EQ(fighter->SetProperty("translationnotify", CValue("trail,ghost,wing")), 0);
    auto* trail = dynamic_cast<CVaporTrail*>(GetClassManager()->CreateObjectByName("CVaporTrail", nullptr));
    ASSERT_NE(trail, nullptr);
    trail->SetName("trail");
    ASSERT_EQ(god->AddObject(trail, fighter), 0);
    ASSERT_EQ(god->FindObjectByName("fighter\\trail"), trail);
    MakeActor("wing", fighter);  // named, but it follows no moves
    ASSERT_TRUE(trail->Update(100.0f));
    CAbsSubMesh* sub = trail->GetSubMesh();
    ASSERT_NE(sub, nullptr);
    const std::vector<float> before(sub->GetPositions(0), sub->GetPositions(0) + 3 * sub->GetNumActiveVertices());
    ASSERT_EQ(Line("MoveActor fighter, 10, 0, 0"), 0);
    const float* after = sub->GetPositions(0);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + (i % 3 == 0 ? 10.0f : 0.0f)) << i;
}

TEST_F(VoskarGODTest, ActorsMoveAndTurn)
{
    CActor* ship = MakeActor("ship");
    CActor* other = MakeActor("other");
    ASSERT_EQ(Line("MoveActor other, 3, 4, 0"), 0);
    EXPECT_EQ(Position(other), CVector3(3, 4, 0));
    std::string log;
    EXPECT_EQ(Line("distbw ship, other", &log), 0);
    EXPECT_EQ(log, "INFO:  Distance between actor \"ship\" and actor \"other\" is 5.000000.\n");

    EXPECT_EQ(Line("dX ship, 10"), 0);
    EXPECT_EQ(Line("dY ship, -2"), 0);
    EXPECT_EQ(Line("dZ ship, 0.5"), 0);
    EXPECT_EQ(Position(ship), CVector3(10, -2, 0.5f));

    // Random amounts in [a, b) from "Random"; without it, a.
    CRandom random(1234), expected(1234);
    GetClassManager()->RegisterObject("Random", &random);
    EXPECT_EQ(Line("dX ship, 10, 20"), 0);
    const float amount = 10.0f + static_cast<float>(expected.Next()) * 2.3283064e-10f * 10.0f;
    EXPECT_FLOAT_EQ(Position(ship).x, 10.0f + amount);
    EXPECT_GE(amount, 10.0f);
    EXPECT_LT(amount, 20.0f);
    GetClassManager()->UnregisterObject("Random");
    EXPECT_EQ(Line("dX ship, 10, 20"), 0);
    EXPECT_FLOAT_EQ(Position(ship).x, 20.0f + amount);

    // "YawActor" by 90 degrees turns about the actor's own vertical axis.
    ASSERT_EQ(Line("rotact ship, 0, 0, 0"), 0);
    const CMatrix3& rotation = ship->GetNode()->GetLocalRotation();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rotation.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_EQ(Line("Yaw ship, 90"), 0);
    EXPECT_NEAR(ship->GetYaw(), 1.5707963f, 2e-3f);
    EXPECT_NEAR(rotation.m[2][2], 1.0f, 1e-3f);  // the vertical axis stays

    // Moving in the actor's own axes: after the quarter turn its forward
    // (+Y) axis lies along a world horizontal axis.
    const CVector3 before = Position(ship);
    EXPECT_EQ(Line("OdY ship, 2"), 0);
    const CVector3 moved = Position(ship) - before;
    EXPECT_NEAR(moved.Length(), 2.0f, 1e-3f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(moved.x), 2.0f, 1e-2f);
    EXPECT_EQ(Line("OMv ship, 0, 0, 3"), 0);
    EXPECT_NEAR((Position(ship) - before - moved).z, 3.0f, 1e-3f);

    EXPECT_EQ(Line("rotact ship, 90, 0, 0"), 0);
    EXPECT_EQ(Line("Warp ship, other"), 0);
    EXPECT_EQ(Position(ship), Position(other));
    EXPECT_EQ(Line("Face ship, other"), 0);
    EXPECT_EQ(Line("Pitch ship, 10"), 0);
    EXPECT_EQ(Line("Roll ship, 10"), 0);
}

}  // namespace
