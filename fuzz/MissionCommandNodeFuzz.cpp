// Mission files come from outside, and their "createinstance" and
// "loadscene" nodes act on the running game while the file is read: any
// text given to the headless game's own filter manager (the sample package,
// its AI and flight files, the sample class library, the metabase and the
// AI task, booted once) must make its objects and bindings without a crash,
// a leak or undefined behaviour. Each file is applied twice, the database
// going back to "ucl_bookmark" between, as a mission unload does. A file's
// answer is 0, 1 (an object the database refused, a binding that failed) or
// 17100 only when a node lacks its "class" or "name" text. Afterwards the
// template manager and the database go back to the marks set after the
// start-up (the database, when the file staged a scene, to the scene's own
// mark), and no object made since may be left but those named "_...",
// which every rollback keeps (they are destroyed by name). The game boots
// once, with the first input; after each input the database, the templates,
// the mission manager's conditions and the collision task are back where
// they were.
//
// Input: a set-up byte (bit 0: two players; bit 1: a bonus mission; bit 2:
// a training mission; bit 3: a player-one replacement is set; bit 7: the
// rest is mission text as it is), then, without bit 7, nodes made from the
// bytes: a kind byte and its picks (classes, names, "ai", "fm", turret,
// "modelviewer" and scene texts, fields of every kind).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../bench/SampleGame.h"
#include "FuzzReader.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "gameflow/MissionPlayerInfo.h"
#include "god/GameObject.h"
#include "god/GameObjectDB.h"
#include "mission/MissionMgrTask.h"
#include "script/scene/TemplateManager.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "support/VrmlText.h"

namespace missioncommandnodefuzz {

namespace {

constexpr const char* kMark = "_Baseline";

const char* const kClasses[] = {"CSampleFighter", "CSampleAIFighter", "CActor", "CCraft", "CPlayerFlightModel",
                                "CNoSuchClass", "csampleaifighter", "CGameObject", "CWaypoint"};
const char* const kNames[] = {"ucl_a", "ucl_b", "a", "b", "_player", "_fm", "A ", "ucl_", "a_gun", "x"};
const char* const kAIs[] = {"player", "player2", "player2:default.ai", "player2:a:b", "none", "default.ai",
                            "turret.ai", "Player", "player1", "", "player2:"};
const char* const kFlightInfos[] = {"default.flt", "none", "fighter.flt", "missing.flt", "default.ai", ""};
const char* const kTurrets[] = {"_gun|default.flt|turret.ai", "_gun|default.flt|turret.ai|",
                                "_gun|default.flt|turret.ai|_gun", "_gun|default.flt", "|||", "_gun|none|turret.ai",
                                "_gun|default.flt|missing.ai", "_gun|missing.flt|turret.ai", "a|b|c|d|e"};
const char* const kTurretKeys[] = {"turrethack1", "turrethack2", "turrethack3", "playerturrethack1",
                                   "playerturrethack2", "playerturrethack3", "playerturrethack4"};
const char* const kViewers[] = {"a:default.pmdl|default.pmdl", "fighter.pmdl|x:", ":", "|", "a:b:c", "missing.pmdl"};
const char* const kScenes[] = {"sample.scene", "", "nowhere.scene", "SAMPLE.SCENE", "default.ai"};
const char* const kFieldNames[] = {"health", "affiliation", "shadowmodel", "terraincollide", "ai", "fm",
                                   "modelviewer", "position", "orientation", "class", "name"};

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // Free text stays one string of one line.
        if (c < ' ' || c > '~') c = 'x';
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// One field of any kind: strings, numbers, TRUE/FALSE, a node, nothing.
std::string AnyValue(CFuzzReader& in)
{
    switch (in.Byte() % 6) {
    case 0:
        return Quoted(in.Text());
    case 1: {
        std::string list = "[";
        for (int n = in.Byte() % 4; n > 0; --n) list += " " + Quoted(in.Text());
        return list + " ]";
    }
    case 2: {
        std::string list = "[";
        for (int n = in.Byte() % 11; n > 0; --n) list += " " + std::to_string(static_cast<int>(in.Byte()) - 128);
        return list + " ]";
    }
    case 3:
        return in.Byte() & 1 ? "TRUE" : "FALSE";
    case 4:
        return "Transform { }";
    default:
        return "[ ]";
    }
}

// A node made from the bytes; bad is set when it lacks a "class" or "name"
// string, the cases that stop a file.
std::string MakeNode(CFuzzReader& in, bool& bad)
{
    const uint8_t kind = in.Byte();
    if (kind % 4 == 3) {
        std::string node = "LoadScene { ";
        if (kind & 4) node += "filename " + (kind & 8 ? AnyValue(in) : Quoted(in.PickOrText(kScenes))) + " ";
        return node + "}\n";
    }
    std::string node = "CreateInstance {";
    const uint8_t shape = in.Byte();
    if (shape & 1) node += " class " + Quoted(in.PickOrText(kClasses));
    if (shape & 2) node += " name " + Quoted(in.PickOrText(kNames));
    bad = bad || (shape & 3) != 3;
    if (shape & 4) node += " ai " + Quoted(in.PickOrText(kAIs));
    if (shape & 8) node += " fm " + Quoted(in.PickOrText(kFlightInfos));
    if (shape & 16) node += " " + std::string(in.Pick(kTurretKeys)) + " " + Quoted(in.PickOrText(kTurrets));
    if (shape & 32) node += " modelviewer " + Quoted(in.PickOrText(kViewers));
    if (shape & 64) node += " position " + AnyValue(in);
    if (shape & 128) node += " orientation " + AnyValue(in);
    for (int n = in.Byte() % 4; n > 0; --n) {
        const std::string field = in.PickOrText(kFieldNames);
        // Field names are words: a free text that is none is left out.
        if (field.empty() || field.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos) continue;
        if (field == "class" || field == "name") continue;
        node += " " + field + " " + AnyValue(in);
    }
    return node + " }\n";
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "MissionCommandNodeFuzz: %s\n", what.c_str());
    __builtin_trap();
}

struct SGame : SSampleGame {
    CFilterManager* filters = nullptr;
    CGameObjectDB* database = nullptr;
    std::set<std::string> baseline;

    SGame() : SSampleGame("fuzz-nodes", "GOB+ CPlayerFlightModel, _fm\n")
    {
        if (!error.empty()) Fail(error);
        filters = FindNamedObject<CFilterManager>("FilterMgr");
        database = dynamic_cast<CGameObjectDB*>(CAbsGameObjectDB::GetGOD());
        if (!filters || !database) Fail("the game has no filter manager or database");
        uint32_t mark = 0;
        database->SetBookmark(kMark, mark);
        baseline = Names();
    }

    std::set<std::string> Names() const
    {
        std::vector<std::string> names;
        database->GetObjectsOfClass(CGameObject::kClassID, names, true);
        return {names.begin(), names.end()};
    }
};

int32_t Apply(SGame& world, const std::string& text)
{
    CVrmlParseTree tree;
    ReadVrmlText(text, tree);
    return world.filters->ProcessParseTree(tree, nullptr, true);
}

}  // namespace

// libFuzzer's entropic schedule counts, after every input, how often each
// feature the input touched has been seen; an input here runs the filters,
// the class library and the database, tens of thousands of features, and
// that count cost several times the input itself (some 6 inputs a second
// against over 100). The plain schedule is this target's default;
// "-entropic=1" given on the command line still chooses the other.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static char plain[] = "-entropic=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), plain);
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SGame world;
    if (size == 0) return 0;
    CFuzzReader in(data, size);
    const uint8_t setup = in.Byte();
    auto* players = FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo");
    if (players) {
        players->SetNumPlayers(static_cast<uint8_t>(1 + (setup & 1)));
        players->SetBonusMission((setup & 2) != 0);
        players->SetTrainingMission((setup & 4) != 0);
    }
    CMissionMgrTask* missions = world.game->GetMissionMgr();
    missions->SetPlayer1Replacement((setup & 8) ? "CSampleAIFighter" : "");
    missions->SetReplacementSuspended((setup & 8) == 0);

    std::string text = "#VRML V2.0 utf8\n";
    bool bad = false;
    if (setup & 0x80) {
        text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
        bad = true;  // anything may be missing
    } else {
        for (int nodes = 0; !in.Done() && nodes < 24; ++nodes) text += MakeNode(in, bad);
    }

    for (int pass = 0; pass < 2; ++pass) {
        const int32_t result = Apply(world, text);
        if (result == 17100 && !bad) Fail("a file without a bad node stopped with 17100");
        if (pass == 0 && world.database->HasBookmark("ucl_bookmark")) world.database->RevertToBookmark("ucl_bookmark");
    }

    // Conditions and mission-load actions the file registered go as at a
    // mission's unload; kept, every input would add to what the next finds.
    missions->ClearConditions();
    missions->ClearMissionData();
    // The preloaded models are the template manager's: they go with its
    // own rollback, as at a mission's unload.
    world.game->GetTemplateManager()->RevertToBookmark(kMark);
    // A scene the file staged cleared the database and its marks, then
    // marked its own end: what the file made after it goes back to that
    // mark, and what the scene made is the stage from now on.
    if (!world.database->HasBookmark(kMark) && world.database->HasBookmark("scene_bookmark")) {
        world.database->RevertToBookmark("scene_bookmark");
        for (const std::string& name : world.Names()) world.baseline.insert(name);
    } else {
        world.database->RevertToBookmark(kMark);
    }
    uint32_t mark = 0;
    world.database->SetBookmark(kMark, mark);
    world.database->RemoveBookmark("ucl_bookmark");
    for (const std::string& name : world.Names()) {
        if (world.baseline.count(name)) continue;
        // Objects named "_..." are the game's own and outlive every
        // rollback by design; they go by name here.
        if (name.starts_with('_')) {
            if (world.database->FindObjectByName(name)) world.database->DestroyObjectByName(name);
            continue;
        }
        Fail("the object " + name + " made by the file outlived the rollback");
    }
    // A scene load may have cleared objects of the start-up: they stay gone.
    world.baseline = world.Names();
    // A frame's collision pass, as the game runs one after a mission's
    // unload: the collision task forgets the objects gone. Otherwise every
    // input would leave more memory than it found, and libFuzzer runs such
    // an input again and then searches the whole heap for a leak.
    if (CCollisionTask* task = world.game->GetCollisionTask()) task->Execute(16.0f, 16.0f);
    return 0;
}

}  // namespace missioncommandnodefuzz

