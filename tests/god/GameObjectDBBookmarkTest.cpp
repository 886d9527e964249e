// Bookmarks of the database (marks are Net ID serial numbers), rollbacks and
// the removal of volatile objects.
#include <gtest/gtest.h>

#include "god/GodTestSupport.h"

using GameObjectDBBookmarks = GodFixture;

TEST_F(GameObjectDBBookmarks, RollbackKeepsOlderAndBuiltInObjects)
{
    CGameObject::SetNetIDCounter(118);
    CTestObject* older = Add("older");  // serial 119
    EXPECT_EQ(older->GetNetID(), 119u);
    uint32_t mark = 0;
    db->SetBookmark("_Baseline", mark);
    EXPECT_EQ(mark, 120u);
    EXPECT_EQ(db->GetNextNetID(), 120u);

    CTestObject* ship = Add("ship");
    Add("gun", ship);
    Add("_temp");
    CTestObject builtin;
    builtin.SetName("fixture");
    builtin.SetVolatile(false);
    ASSERT_EQ(db->AddObject(&builtin, nullptr), 0);
    uint32_t later = 0;
    db->SetBookmark("later", later);

    EXPECT_EQ(db->RevertToBookmark("_BASELINE"), 0);
    std::vector<std::string> names;
    db->GetObjectNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"_temp", "fixture", "older"}));
    EXPECT_EQ(db->HasBookmark("later"), 0);
    EXPECT_EQ(db->HasBookmark("_baseline"), 1);
    EXPECT_EQ(db->RevertToBookmark("nowhere"), 1);
    db->DestroyObjectByName("fixture");
}

TEST_F(GameObjectDBBookmarks, ObjectsMadeAfterSerialWrapStayOnRollback)
{
    CGameObject::SetNetIDCounter(0xFFFFF0);
    uint32_t mark = 0;
    db->SetBookmark("late", mark);
    CTestObject* beforeWrap = Add("beforewrap");
    CGameObject::SetNetIDCounter(0xFFFFFF);
    CTestObject* afterWrap = Add("afterwrap");
    EXPECT_EQ(afterWrap->GetNetID(), 1u);
    db->RevertToBookmark("late");
    EXPECT_EQ(db->FindObjectByName("beforewrap"), nullptr);
    EXPECT_EQ(db->FindObjectByName("afterwrap"), afterWrap);
    (void)beforeWrap;
}

TEST_F(GameObjectDBBookmarks, ObjectHeldElsewhereSurvivesRollback)
{
    uint32_t mark = 0;
    db->SetBookmark("b", mark);
    CTestObject* held = Add("held");
    held->AddRef();
    EXPECT_EQ(db->RollbackToNetID(mark), 0);
    EXPECT_EQ(db->FindObjectByName("held"), held);
}

TEST_F(GameObjectDBBookmarks, DestroyVolatileObjectsKeepsUnderscoreNamesUnlessAsked)
{
    const struct {
        bool includeBuiltin;
        std::vector<std::string> remaining;
    } cases[] = {
        {false, {"_origin", "fixture"}},
        {true, {"fixture"}},
    };
    for (const auto& c : cases) {
        CTestObject* ship = Add("ship");
        Add("gun", ship);
        Add("_origin");
        CTestObject builtin;
        builtin.SetName("fixture");
        builtin.SetVolatile(false);
        ASSERT_EQ(db->AddObject(&builtin, nullptr), 0);
        uint32_t mark = 0;
        db->SetBookmark("x", mark);

        EXPECT_EQ(db->DestroyVolatileObjects(c.includeBuiltin), 0);
        std::vector<std::string> names;
        db->GetObjectNames(names);
        EXPECT_EQ(names, c.remaining) << c.includeBuiltin;
        std::vector<std::string> bookmarks;
        db->GetBookmarkNames(bookmarks);
        EXPECT_TRUE(bookmarks.empty());
        db->DestroyObjectByName("fixture");
        db->DestroyObjectByName("_origin");
    }
}
