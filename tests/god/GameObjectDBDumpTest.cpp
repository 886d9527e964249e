// The database's reports, line by line, in a database whose only class
// object is the simple game object's.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/ClassManager.h"
#include "god/GameObjectDB.h"
#include "god/SimpleGameObject.h"
#include "support/CaptureStdout.h"
#include "support/FreshProcess.h"

namespace {
// Counts what the reports list, as the game's database does.
class CCountingDB : public CGameObjectDB {
public:
    std::vector<std::pair<uint8_t, CGameObject*>> dumped;
    void OnDumpObject(uint8_t kind, CGameObject* object) override { dumped.emplace_back(kind, object); }
};

std::string InfoLines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines) text += std::string("INFO:  ") + line + "\n";
    return text;
}

class GameObjectDBDumps : public testing::Test {
protected:
    void SetUp() override
    {
        db = new CCountingDB();
        CAbsGameObjectDB::SetGOD(db);
        // The program's own class object, when an earlier test registered
        // it, gives way to this test's for the test's length.
        if (CClassManager* manager = GetClassManager()) {
            programClass = manager->FindFactory(CSimpleGameObject::kClassID);
            if (programClass) manager->UnregisterFactory(CSimpleGameObject::kClassID);
        }
        simpleClass = std::make_unique<SimpleClass>("CSimpleGameObject", "CGameObject");
        db->RegisterClassID(CGameObject::kClassID, CSimpleGameObject::kClassID, nullptr);
        CGameObject::SetNetIDCounter(0x10);
    }
    void TearDown() override
    {
        CAbsGameObjectDB::DeleteGOD();
        simpleClass.reset();
        if (programClass) GetClassManager()->RegisterFactory(programClass, programClass->GetClassName());
    }
    CGameObject* Add(const char* name, CGameObject* parent = nullptr)
    {
        auto* object = static_cast<CGameObject*>(simpleClass->CreateObject(nullptr));
        object->SetName(name);
        EXPECT_EQ(db->AddObject(object, parent), 0);
        return object;
    }

    using SimpleClass = CStdGameObjectClass<CSimpleGameObject, CSimpleGameObject::kClassID, CGameObject>;
    CCountingDB* db = nullptr;
    std::unique_ptr<SimpleClass> simpleClass;
    CFactory* programClass = nullptr;
};
}  // namespace

// The class tree lists every class the process registered: these two run
// where no other test registered any.
TEST_F(GameObjectDBDumps, ClassTreeWithNothingOutside)
{
    ExpectPassesInFreshProcess([this] {
        CaptureStdout out;
        EXPECT_EQ(db->DumpClasses(), 0);
        EXPECT_EQ(out.Take(), InfoLines({"",
                                         "Game Object Database Classes - ",
                                         "",
                                         "    Abstract Class: \"CGameObject\", (251668242)",
                                         "        Class: \"CSimpleGameObject\", (251668243)",
                                         "",
                                         "Classes Not Derived From CGameObject - ",
                                         "",
                                         "    None",
                                         ""}));
    });
}

TEST_F(GameObjectDBDumps, ClassTreeListsOutsidersAndMarksScriptClasses)
{
    ExpectPassesInFreshProcess([this] {
        db->RegisterClassID(500, 501, "Orphan");
        db->RegisterClassID(501, 502, nullptr);
        db->RegisterClassID(CGameObject::kClassID, 600, "Vehicle");
        db->RegisterClassID(600, 601, nullptr);
        simpleClass->AddCategory("Script");
        CaptureStdout out;
        EXPECT_EQ(db->DumpClasses(), 0);
        EXPECT_EQ(out.Take(), InfoLines({"",
                                         "Game Object Database Classes - ",
                                         "",
                                         "    Abstract Class: \"CGameObject\", (251668242)",
                                         "        Class: \"CSimpleGameObject\", (251668243*)",
                                         "        Abstract Class: \"Vehicle\", (600)",
                                         "            Abstract Class: 601",
                                         "",
                                         "Classes Not Derived From CGameObject - ",
                                         "",
                                         "    Class 500, (Name: \"Unknown\", Base Class: 0)",
                                         "    Class 501, (Name: \"Unknown\", Base Class: 500)",
                                         "    Class 502, (Name: \"Unknown\", Base Class: 501)",
                                         ""}));
    });
}

TEST_F(GameObjectDBDumps, AllObjectsWithPlayerAliasAndTotals)
{
    CGameObject* ship = Add("ship");
    CGameObject* gun = Add("gun", ship);
    db->SetPlayer(ship, 0);
    CaptureStdout out;
    db->DumpObjects();
    EXPECT_EQ(out.Take(), InfoLines({"",
                                     "Game Object Database - ",
                                     "",
                                     "     _player   (NetID: 0x00000011, Class: CSimpleGameObject)",
                                     "     ship   (NetID: 0x00000011, Class: CSimpleGameObject)",
                                     "     ship\\gun   (NetID: 0x00000012, Class: CSimpleGameObject)",
                                     "",
                                     "3 total GameObjects, 2 of which are top-level."}));
    const std::vector<std::pair<uint8_t, CGameObject*>> expected = {{1, ship}, {1, ship}, {1, gun}};
    EXPECT_EQ(db->dumped, expected);
}

TEST_F(GameObjectDBDumps, EmptyDatabaseSaysNone)
{
    CaptureStdout out;
    db->DumpObjects();
    EXPECT_EQ(out.Take(), InfoLines({"", "Game Object Database - ", "", "     None", "",
                                     "0 total GameObjects, 0 of which are top-level."}));
}

TEST_F(GameObjectDBDumps, ObjectsOfClassShowOrHideEmptyClasses)
{
    const struct {
        bool showEmpty;
        bool showLines;
        std::string expected;
    } cases[] = {
        {false, false, InfoLines({"", "Game Object Database - "})},
        {false, true, InfoLines({"", "Game Object Database - "})},
        {true, true,
         InfoLines({"", "Game Object Database - ", "", "    Class: \"CSimpleGameObject\", (251668243)",
                    "           None"})},
        {true, false, InfoLines({"", "Game Object Database - ", "           None"})},
    };
    for (const auto& c : cases) {
        CaptureStdout out;
        EXPECT_EQ(db->DumpObjectsOfClass("CSimpleGameObject", c.showEmpty, c.showLines), 0);
        EXPECT_EQ(out.Take(), c.expected) << c.showEmpty << c.showLines;
    }
    CaptureStdout out;
    EXPECT_EQ(db->DumpObjectsOfClass("NoSuchClass", true, true), 1);
    EXPECT_EQ(out.Take(), "");
}

TEST_F(GameObjectDBDumps, ObjectsOfClassListsNamesUnderEachClass)
{
    db->RegisterClassID(CGameObject::kClassID, 600, "Vehicle");
    CGameObject* ship = Add("ship");
    Add("gun", ship);
    CaptureStdout out;
    EXPECT_EQ(db->DumpObjectsOfClass("cgameobject", false, true), 1);  // not in the name table
    EXPECT_EQ(db->DumpObjectsOfClass("csimplegameobject", false, true), 0);
    EXPECT_EQ(out.Take(), InfoLines({"", "Game Object Database - ", "", "    Class: \"CSimpleGameObject\", (251668243)",
                                     "           ship", "           ship\\gun"}));
    ASSERT_EQ(db->dumped.size(), 2u);
    EXPECT_EQ(db->dumped[0], std::make_pair(uint8_t{3}, ship));

    db->dumped.clear();
    CaptureStdout tree;
    EXPECT_EQ(db->DumpObjectsOfClass("vehicle", true, true), 0);
    EXPECT_EQ(tree.Take(), InfoLines({"", "Game Object Database - ", "", "    Abstract Class: \"Vehicle\", (600)"}));
}

TEST_F(GameObjectDBDumps, ByNetIDGroupsByMachine)
{
    Add("ship");
    auto* remote = static_cast<CGameObject*>(simpleClass->CreateObject(nullptr));
    remote->SetName("remote");
    remote->SetNetID(0x02000000u | remote->GetNetID());
    ASSERT_EQ(db->AddObject(remote, nullptr), 0);
    CaptureStdout out;
    EXPECT_EQ(db->DumpByNetID(), 0);
    EXPECT_EQ(out.Take(), InfoLines({"", "Game Object Database (by NetID) - ", "", "    This Machine: 0x00",
                                     "        ship  (0x00000011)", "", "    Machine: 0x02",
                                     "        remote  (0x02000012)"}));
    ASSERT_EQ(db->dumped.size(), 2u);
    EXPECT_EQ(db->dumped[1], std::make_pair(uint8_t{2}, remote));
}

TEST_F(GameObjectDBDumps, OneObjectWithPropertiesAndChildren)
{
    CGameObject* ship = Add("ship");
    ship->AddProperty("speed", CValue(3u));
    CGameObject* gun = Add("gun", ship);
    gun->SetHidden(true);
    CaptureStdout out;
    EXPECT_EQ(db->DumpObjectByName("SHIP", true), 0);
    EXPECT_EQ(db->DumpObjectByName("nobody", true), 0);
    EXPECT_EQ(db->DumpObjectByNetID(0x12, false), 0);
    const std::string gunLines = InfoLines({"Name: \"ship\\gun\"", "Class: CSimpleGameObject", "Parent: \"ship\"",
                                            "Affiliation: UnknownAffiliation", "Enabled: true", "Hidden: true",
                                            "Net ID: 0x00000012", "Ref Count: 1", "Volatile: true"});
    std::string gunIndented;
    for (size_t start = 0; start < gunLines.size();) {
        const size_t end = gunLines.find('\n', start);
        gunIndented += "INFO:       " + gunLines.substr(start + 7, end - start - 7) + "\n";
        start = end + 1;
    }
    EXPECT_EQ(out.Take(), InfoLines({"", "Name: \"ship\"", "Class: CSimpleGameObject", "Parent: None",
                                     "Affiliation: UnknownAffiliation", "Enabled: true", "Hidden: false",
                                     "Net ID: 0x00000011", "Ref Count: 1", "Speed: 3", "Volatile: true", ""}) +
                              gunIndented + InfoLines({""}) + gunLines);
}
