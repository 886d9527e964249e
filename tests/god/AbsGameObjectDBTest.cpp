#include "god/AbsGameObjectDB.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/ClassManager.h"
#include "core/ProgramClasses.h"
#include "engine3d/SGGameObject.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "god/GodTestSupport.h"

using AbsGameObjectDB = GodFixture;
using Change = std::pair<CGameObject*, uint32_t>;

TEST_F(AbsGameObjectDB, PlayerSlotsGrowAndMoveWithEvents)
{
    PlayerRecorder players;
    db->AddSink(&players);
    CTestObject* hero = Add("hero");
    CTestObject* other = Add("other");

    EXPECT_EQ(db->SetPlayer(hero, 1), 0);
    EXPECT_EQ(players.log, (std::vector<Change>{{hero, 1}}));
    EXPECT_EQ(db->GetPlayer(0), nullptr);
    EXPECT_EQ(db->GetPlayer(1), hero);
    EXPECT_TRUE(db->IsPlayer(nullptr));  // slot 0 is empty

    players.log.clear();
    db->SetPlayer(hero, 0);
    EXPECT_EQ(players.log, (std::vector<Change>{{nullptr, 1}, {hero, 0}}));
    EXPECT_EQ(db->GetPlayer(1), nullptr);

    players.log.clear();
    db->SetPlayer(other, 0);
    EXPECT_EQ(players.log, (std::vector<Change>{{other, 0}}));
    EXPECT_FALSE(db->IsPlayer(hero));
    EXPECT_EQ(db->GetPlayer(7), nullptr);

    // Given none, every other empty slot is reported.
    players.log.clear();
    db->SetPlayer(nullptr, 0);
    EXPECT_EQ(players.log, (std::vector<Change>{{nullptr, 1}, {nullptr, 0}}));
    db->RemoveSink(&players);
}

TEST_F(AbsGameObjectDB, ReleasingPlayerObjectClearsItsSlot)
{
    PlayerRecorder players;
    CTestObject* hero = Add("hero");
    db->SetPlayer(hero, 1);
    db->AddSink(&players);
    db->DestroyObjectByName("hero");
    EXPECT_FALSE(db->IsPlayer(hero));
    EXPECT_EQ(players.log, (std::vector<Change>{{nullptr, 1}}));
    db->RemoveSink(&players);
}

TEST_F(AbsGameObjectDB, RefusesAbsurdPlayerIndex)
{
    CTestObject* hero = Add("hero");
    EXPECT_EQ(db->SetPlayer(hero, 0xFFFFFFFFu), 1);  // "player 0" typed at the console
    EXPECT_FALSE(db->IsPlayer(hero));
    EXPECT_EQ(db->GetPlayer(0xFFFFFFFFu), nullptr);
}

TEST_F(AbsGameObjectDB, DatabaseIsInstalledAndFoundAsGOD)
{
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), db);
    EXPECT_EQ(GetClassManager()->FindObject("GOD"), db);
    EXPECT_TRUE(db->IsKindOf(CGameObjectDB::kClassID));
    EXPECT_TRUE(db->IsKindOf(CAbsGameObjectDB::kClassID));
    EXPECT_TRUE(db->IsKindOf(CZOVObject::kClassID));
    EXPECT_FALSE(db->IsKindOf(CGameObject::kClassID));
    CAbsGameObjectDB::DeleteGOD();
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
    EXPECT_EQ(GetClassManager()->FindObject("GOD"), nullptr);
}

TEST(AbsGameObjectDBQueue, RegistrationsBeforeTheDatabaseWaitUntilItIsInstalled)
{
    EnlistEngine3DClasses();
    EnlistGodClasses();
    RegisterStaticClasses();
    EXPECT_EQ(CAbsGameObjectDB::RegisterGameObjectClass(CGameObject::kClassID, 100, "Vehicle"), 0);
    EXPECT_EQ(CAbsGameObjectDB::RegisterGameObjectClass(100, 200, nullptr), 0);
    auto* db = new CGameObjectDB();
    EXPECT_EQ(db->GetBaseClassID(200), 0u);  // nothing visible before it is installed
    CAbsGameObjectDB::SetGOD(db);
    EXPECT_EQ(db->GetBaseClassID(200), 100u);
    EXPECT_EQ(db->GetClassName(100), "Vehicle");
    EXPECT_EQ(db->GetBaseClassID(100), CGameObject::kClassID);
    // Installed: registrations reach the database at once.
    EXPECT_EQ(CAbsGameObjectDB::RegisterGameObjectClass(200, 300, nullptr), 0);
    EXPECT_EQ(db->GetBaseClassID(300), 200u);
    CAbsGameObjectDB::DeleteGOD();
}

TEST(AbsGameObjectDBQueue, DeletingTheDatabaseDirectlyUninstallsIt)
{
    EnlistEngine3DClasses();
    EnlistGodClasses();
    RegisterStaticClasses();
    auto* db = new CGameObjectDB();
    CAbsGameObjectDB::SetGOD(db);
    delete db;
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
}

TEST(AbsGameObjectDBQueue, EveryDatabaseInstalledLaterKnowsTheClassLinks)
{
    EnlistEngine3DClasses();
    EnlistGodClasses();
    RegisterStaticClasses();
    // Deleted, replaced while alive, and one made again at the same place:
    // each database installed next holds the class links.
    for (int round = 0; round < 2; ++round) {
        CAbsGameObjectDB::SetGOD(new CGameObjectDB());
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->GetBaseClassID(CActor::kClassID), CSGGameObject::kClassID) << round;
        CAbsGameObjectDB::DeleteGOD();
    }
    auto first = std::make_unique<CGameObjectDB>();
    auto second = std::make_unique<CGameObjectDB>();
    CAbsGameObjectDB::SetGOD(first.get());
    CAbsGameObjectDB::SetGOD(second.get());
    EXPECT_EQ(second->GetClassIDByName("CCamera"), CCamera::kClassID);
    EXPECT_EQ(second->GetBaseClassID(CCamera::kClassID), CActor::kClassID);
    CAbsGameObjectDB::SetGOD(nullptr);
}
