#include <gtest/gtest.h>

#include "core/Factory.h"
#include "core/ReferenceCount.h"
#include "core/ZOVObject.h"

namespace {
struct CTestBase : CZOVObject {
    static constexpr uint32_t kClassID = 91000;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }
};

struct CTestDerived : CTestBase {
    static constexpr uint32_t kClassID = 91001;
    static inline int liveCount = 0;
    CTestDerived() { ++liveCount; }
    ~CTestDerived() override { --liveCount; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CTestBase::IsKindOf(id); }
};

struct CCounted : CReferenceCount {
    bool* deleted;
    explicit CCounted(bool* flag) : deleted(flag) {}
    ~CCounted() override { *deleted = true; }
};

// Not registered (flag 0): these tests look at the factory alone.
struct CLocalFactory : CFactory {
    CLocalFactory() : CFactory(91001, "CTestDerived", "CTestBase", 0) {}
    CZOVObject* CreateObject(CZOVObjCreateArgs*) override { return nullptr; }
    void DestroyObject(CZOVObject*) override {}
};
}  // namespace

TEST(ZOVObject, KindTestFollowsTheBaseChainToTheRoot)
{
    const CTestDerived derived;
    const CTestBase base;
    const struct {
        const CZOVObject* object;
        uint32_t id;
        bool expected;
    } cases[] = {
        {&derived, 91001, true}, {&derived, 91000, true}, {&derived, 13, true}, {&derived, 91002, false},
        {&derived, 0, false},    {&base, 91000, true},    {&base, 13, true},    {&base, 91001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.id), c.expected) << c.object->GetClassID() << " as " << c.id;
    EXPECT_EQ(derived.GetClassID(), 91001u);
}

TEST(ZOVObject, RootQueriesAnswerZeroAndCleanupKeepsTheObject)
{
    CTestDerived object;
    CZOVObject& root = object;
    EXPECT_EQ(root.QueryFirst(), 0u);
    EXPECT_EQ(root.QuerySecond(), 0u);
    root.Cleanup();
    EXPECT_EQ(root.GetClassID(), 91001u);
}

TEST(ZOVObject, DeletedThroughTheRoot)
{
    CZOVObject* object = new CTestDerived;
    EXPECT_EQ(CTestDerived::liveCount, 1);
    delete object;
    EXPECT_EQ(CTestDerived::liveCount, 0);
}

TEST(StdObjectFactory, CreatesDefaultObjectsAndDestroysThem)
{
    CStdObjectFactory<CTestDerived, 91001> factory("CTestDerived", "CTestBase");
    EXPECT_EQ(factory.GetClassID(), 91001u);
    EXPECT_STREQ(factory.GetClassName(), "CTestDerived");
    EXPECT_STREQ(factory.GetBaseClassName(), "CTestBase");
    CZOVObjCreateArgs args;
    CZOVObject* object = factory.CreateObject(&args);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 91001u);
    EXPECT_EQ(CTestDerived::liveCount, 1);
    factory.DestroyObject(object);
    factory.DestroyObject(nullptr);
    EXPECT_EQ(CTestDerived::liveCount, 0);
}

TEST(Factory, CategoriesAreNormalisedAndDuplicatesKept)
{
    CLocalFactory factory;
    EXPECT_EQ(factory.GetCategories(), nullptr);
    EXPECT_FALSE(factory.HasCategory("resource"));
    factory.AddCategory(" Resource\t");
    factory.AddCategory("GOBClass");
    factory.AddCategory("resource");
    ASSERT_NE(factory.GetCategories(), nullptr);
    EXPECT_EQ(*factory.GetCategories(), (std::vector<std::string>{"resource", "gobclass", "resource"}));
    EXPECT_TRUE(factory.HasCategory("RESOURCE"));
    EXPECT_TRUE(factory.HasCategory(" gobclass\r\n"));
    EXPECT_FALSE(factory.HasCategory("Script"));
}

TEST(Factory, CopiesNamesGivenAsStrings)
{
    struct CRuntimeFactory : CFactory {
        CRuntimeFactory(const std::string& name) : CFactory(91005, name, std::string("CBase"), 0) {}
        CZOVObject* CreateObject(CZOVObjCreateArgs*) override { return nullptr; }
        void DestroyObject(CZOVObject*) override {}
    };
    std::string name = "CScripted";
    CRuntimeFactory factory(name);
    name = "changed";
    EXPECT_STREQ(factory.GetClassName(), "CScripted");
    EXPECT_STREQ(factory.GetBaseClassName(), "CBase");
    EXPECT_EQ(factory.GetRegisteredFlag(), 0);
}

TEST(ReferenceCount, LastReleaseDeletesTheObject)
{
    bool deleted = false;
    CCounted* counted = new CCounted(&deleted);
    EXPECT_EQ(counted->GetRefCount(), 0);
    EXPECT_EQ(counted->AddRef(), 1);
    EXPECT_EQ(counted->AddRef(), 2);
    EXPECT_EQ(counted->Release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(counted->Release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(ReferenceCount, DecRefNeverDeletesAndCopiesStartAtZero)
{
    bool deleted = false;
    CCounted counted(&deleted);
    counted.AddRef();
    EXPECT_EQ(counted.DecRef(), 0);
    EXPECT_FALSE(deleted);
    counted.SetRefCount(0xFFFE);
    EXPECT_EQ(counted.AddRef(), 0xFFFF);  // the full 16 bits are usable
    bool copyDeleted = false;
    {
        CCounted copy(counted);
        copy.deleted = &copyDeleted;
        EXPECT_EQ(copy.GetRefCount(), 0);
    }
    counted.SetRefCount(0);
}

TEST(ReferenceCountDeathTest, ReleaseWithoutReferenceAndOverflowStop)
{
    bool deleted = false;
    EXPECT_DEATH(
        {
            CCounted counted(&deleted);
            counted.Release();
        },
        "0 != m_usReferenceCount");
    EXPECT_DEATH(
        {
            CCounted counted(&deleted);
            counted.DecRef();
        },
        "Filename: ReferenceCount");
    EXPECT_DEATH(
        {
            CCounted counted(&deleted);
            counted.SetRefCount(0xFFFF);
            counted.AddRef();
        },
        "0xFFFF != m_usReferenceCount");
}
