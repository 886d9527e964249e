#pragma once
// A folder's class list as the database's class registry and the class
// manager hold it after the folder's registration function ran: each row's
// class ID, name, base and categories, written out in the folder's test, so
// that a row dropped or changed in the list is caught by the folder's suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <sstream>
#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectDB.h"

struct SRegistryRow {
    uint32_t classID;
    const char* name;
    uint32_t baseClassID;
    // "GOBClass" and any further ones, comma-separated; "" for a registry
    // entry that no class record makes (an abstract class).
    const char* categories;
};

// Installs a database for the test; the folder's registration function is
// the test's to call (once per process, as the program does).
class ClassRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    }
    void TearDown() override { CAbsGameObjectDB::DeleteGOD(); }

    static void ExpectRows(std::span<const SRegistryRow> rows)
    {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        ASSERT_NE(db, nullptr);
        for (const SRegistryRow& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(db->GetClassIDByName(row.name), row.classID);
            EXPECT_EQ(db->GetClassName(row.classID), row.name);
            EXPECT_EQ(db->GetBaseClassID(row.classID), row.baseClassID);
            CFactory* factory = GetClassManager()->FindFactory(row.classID);
            if (!*row.categories) {
                EXPECT_EQ(factory, nullptr);
                continue;
            }
            ASSERT_NE(factory, nullptr);
            EXPECT_STREQ(factory->GetClassName(), row.name);
            std::istringstream names(row.categories);
            std::string category;
            size_t count = 0;
            while (std::getline(names, category, ',')) {
                EXPECT_TRUE(factory->HasCategory(category)) << category;
                ++count;
            }
            ASSERT_NE(factory->GetCategories(), nullptr);
            EXPECT_EQ(factory->GetCategories()->size(), count);
        }
    }
};
