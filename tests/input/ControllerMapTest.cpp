#include "input/ControllerMap.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "storage/MemoryStore.h"

TEST(ControllerMapGenerator, IsARegisteredResourceGeneratorOfCtrlFiles)
{
    EnlistInputClasses();
    RegisterStaticClasses();  // as the platform start-up does
    CFactory* factory = GetClassManager()->FindFactory(16127);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetClassName(), "CControllerMapGenerator");
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
    EXPECT_TRUE(factory->HasCategory("Resource"));

    std::unique_ptr<CZOVObject> made(GetClassManager()->CreateObject(16127, nullptr));
    auto* generator = dynamic_cast<CControllerMapGenerator*>(made.get());
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->IsKindOf(CResourceGenerator::kClassID));
    EXPECT_STREQ(generator->GetTypeName(), "Controller Map");
    EXPECT_EQ(generator->GetResTypeID(), 0x0B02);
    EXPECT_STREQ(generator->GetExtension(), "ctrl");

    // A map is made and destroyed through its generator; its file cannot be read yet.
    CResource* map = nullptr;
    ASSERT_EQ(generator->CreateResource(nullptr, map, "Default.CTRL", nullptr), 0);
    ASSERT_NE(dynamic_cast<CControllerMap*>(map), nullptr);
    EXPECT_EQ(map->GetResTypeID(), 0x0B02);
    EXPECT_EQ(map->GetNameText(), "default.ctrl");
    EXPECT_EQ(map->GetGenerator(), generator);
    generator->DestroyResource(nullptr, map);
    EXPECT_EQ(map, nullptr);

    CMemoryStore item;
    item.Open();
    item.Write("Fire=Button1\n", 13);
    item.SeekToStart();
    CResource* loaded = nullptr;
    EXPECT_EQ(generator->LoadResource(nullptr, loaded, "default.ctrl", item, nullptr, nullptr, 1), 2);
    EXPECT_EQ(loaded, nullptr);
}
