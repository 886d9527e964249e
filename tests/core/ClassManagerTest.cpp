#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/NamedObjectCache.h"
#include "support/FreshProcess.h"

namespace {
struct CTestWidget : CZOVObject {
    static constexpr uint32_t kClassID = 90001;
    static inline int liveCount = 0;
    CTestWidget() { ++liveCount; }
    ~CTestWidget() override { --liveCount; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }
};

struct CTestGadget : CZOVObject {
    static constexpr uint32_t kClassID = 12;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }
};

// A class whose factory is registered at run time, or not at all.
struct CTestLoose : CZOVObject {
    static inline int liveCount = 0;
    uint32_t id = 90077;
    CTestLoose() { ++liveCount; }
    ~CTestLoose() override { --liveCount; }
    uint32_t GetClassID() const override { return id; }
    bool IsKindOf(uint32_t classID) const override { return classID == id || CZOVObject::IsKindOf(classID); }
};

// Static registrations, as a unit of the program makes them: they wait for
// RegisterStaticClasses.
CStdObjectFactory<CTestWidget, CTestWidget::kClassID> g_widgetFactory("CTestWidget", "CZOVObject");
CStdObjectFactory<CTestGadget, CTestGadget::kClassID> g_gadgetFactory("CTestGadget", "CZOVObject");
CFactoryCategoryTag g_widgetTag(g_widgetFactory, "Resource");
CFactoryCategoryTag g_gadgetTag(g_gadgetFactory, "GOBClass");

// A factory that records what it was given and can be told to fail.
struct CRecordingFactory : CFactory {
    CZOVObjCreateArgs* lastArgs = nullptr;
    bool fail = false;
    int destroyed = 0;
    CRecordingFactory(uint32_t id, const char* name) : CFactory(id, name, "CZOVObject", 1) {}
    CZOVObject* CreateObject(CZOVObjCreateArgs* args) override
    {
        lastArgs = args;
        if (fail) return nullptr;
        auto* object = new CTestLoose;
        object->id = GetClassID();
        return object;
    }
    void DestroyObject(CZOVObject* object) override
    {
        ++destroyed;
        delete object;
    }
};

struct RecordingSink : CClassMgrEventSink {
    std::vector<CClassMgrEvent> events;
    std::function<void(const CClassMgrEvent&)> hook;
    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        events.push_back(event);
        if (hook) hook(event);
        return true;
    }
};

struct ClassManagerFixture : testing::Test {
    CClassManager* manager = nullptr;
    RecordingSink sink;

    void SetUp() override
    {
        RegisterStaticClasses();
        manager = GetClassManager();
        ASSERT_NE(manager, nullptr);
        manager->AddSink(&sink);
    }
    void TearDown() override
    {
        if (CClassManager* live = GetClassManager()) live->RemoveSink(&sink);
    }
    void ExpectOneEvent(uint8_t kind, CFactory* factory, CZOVObject* object)
    {
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].ucKind, kind);
        EXPECT_EQ(sink.events[0].pFactory, factory);
        EXPECT_EQ(sink.events[0].pObject, object);
        sink.events.clear();
    }
};
}  // namespace

TEST_F(ClassManagerFixture, CreatesByIDByNameInAnyCaseAndByDecimalText)
{
    const struct {
        const char* text;
        CFactory* factory;
    } cases[] = {
        {"CTestWidget", &g_widgetFactory},   {"ctestwidget", &g_widgetFactory},
        {" CTESTWIDGET \t", &g_widgetFactory}, {"90001", &g_widgetFactory},
        {"\r\n 90001  ", &g_widgetFactory},  {"12", &g_gadgetFactory},
        {"12.7", &g_gadgetFactory},          {"ctestgadget\n", &g_gadgetFactory},
        {"12abc", nullptr},                  {"-12", nullptr},
        {"", nullptr},                       {"CTestGizmo", nullptr},
        // Beyond 32 bits a number names no class (4294967296 + 12 must not be 12).
        {"4294967308", nullptr},             {"18446744073709551628", nullptr},
        {"4294967295", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CZOVObject* object = manager->CreateObjectByNameOrID(c.text, nullptr);
        if (c.factory) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), c.factory->GetClassID());
        } else {
            EXPECT_EQ(object, nullptr);
        }
        ExpectOneEvent(CClassMgrEvent::kObjectCreated, c.factory, object);
        delete object;
    }

    CZOVObject* byID = manager->CreateObject(CTestWidget::kClassID, nullptr);
    ASSERT_NE(byID, nullptr);
    EXPECT_TRUE(byID->IsKindOf(CTestWidget::kClassID));
    ExpectOneEvent(CClassMgrEvent::kObjectCreated, &g_widgetFactory, byID);
    CZOVObject* byName = manager->CreateObjectByName("  ctestWIDGET", nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_NE(byName, byID);
    ExpectOneEvent(CClassMgrEvent::kObjectCreated, &g_widgetFactory, byName);
    delete byID;
    delete byName;
    EXPECT_EQ(CTestWidget::liveCount, 0);
}

TEST_F(ClassManagerFixture, UnknownClassOrFailedCreationGivesNullWithOneEvent)
{
    EXPECT_EQ(manager->CreateObjectByName("nosuchclass", nullptr), nullptr);
    ExpectOneEvent(CClassMgrEvent::kObjectCreated, nullptr, nullptr);
    EXPECT_EQ(manager->CreateObject(4242, nullptr), nullptr);
    ExpectOneEvent(CClassMgrEvent::kObjectCreated, nullptr, nullptr);

    CRecordingFactory failing(90050, "CFailing");
    sink.events.clear();
    failing.fail = true;
    EXPECT_EQ(manager->CreateObject(90050, nullptr), nullptr);
    ExpectOneEvent(CClassMgrEvent::kObjectCreated, &failing, nullptr);
}

TEST_F(ClassManagerFixture, CreationArgumentsReachTheFactory)
{
    CRecordingFactory factory(90051, "CArgsTaker");
    CZOVObjCreateArgs args;
    CZOVObject* object = manager->CreateObjectByNameOrID("90051", &args);
    EXPECT_EQ(factory.lastArgs, &args);
    manager->DestroyObject(object);
    EXPECT_EQ(factory.destroyed, 1);
}

TEST_F(ClassManagerFixture, DestroyAnnouncesThenLetsTheFactoryDestroy)
{
    CZOVObject* widget = manager->CreateObject(CTestWidget::kClassID, nullptr);
    sink.events.clear();
    int liveDuringEvent = -1;
    sink.hook = [&](const CClassMgrEvent&) { liveDuringEvent = CTestWidget::liveCount; };
    manager->DestroyObject(widget);
    EXPECT_EQ(liveDuringEvent, 1);
    EXPECT_EQ(CTestWidget::liveCount, 0);
    ExpectOneEvent(CClassMgrEvent::kObjectDestroying, &g_widgetFactory, widget);

    // Without a factory for its class the object is deleted directly.
    CTestLoose* loose = new CTestLoose;
    loose->id = 90999;
    manager->DestroyObject(loose);
    EXPECT_EQ(CTestLoose::liveCount, 0);
    ExpectOneEvent(CClassMgrEvent::kObjectDestroying, nullptr, loose);

    manager->DestroyObject(nullptr);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ClassManagerFixture, NamedObjectsKeepTheirFirstRegistrationAndExactName)
{
    CTestWidget first, second;
    manager->RegisterObject("TaskMgr", &first);
    ExpectOneEvent(CClassMgrEvent::kObjectRegistered, nullptr, &first);
    manager->RegisterObject("TaskMgr", &second);
    manager->RegisterObject("Other", nullptr);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(manager->FindObject("TaskMgr"), &first);
    EXPECT_EQ(manager->FindObject("taskmgr"), nullptr);
    EXPECT_EQ(manager->FindObject(" TaskMgr"), nullptr);
    EXPECT_EQ(manager->FindObject("Other"), nullptr);

    manager->UnregisterObject("taskmgr");
    EXPECT_TRUE(sink.events.empty());
    CZOVObject* foundDuringEvent = nullptr;
    sink.hook = [&](const CClassMgrEvent&) { foundDuringEvent = manager->FindObject("TaskMgr"); };
    manager->UnregisterObject("TaskMgr");
    ExpectOneEvent(CClassMgrEvent::kObjectUnregistered, nullptr, &first);
    EXPECT_EQ(foundDuringEvent, &first);
    EXPECT_EQ(manager->FindObject("TaskMgr"), nullptr);
}

TEST_F(ClassManagerFixture, NamedObjectsAreTypeCheckedOnLookup)
{
    CTestWidget widget;
    CTestGadget gadget;
    manager->RegisterObject("Widget", &widget);
    manager->RegisterObject("Gadget", &gadget);
    EXPECT_EQ(manager->FindNamedObject<CTestWidget>("Widget"), &widget);
    EXPECT_EQ(manager->FindNamedObject<CTestGadget>("Widget"), nullptr);  // wrong class: not found
    EXPECT_EQ(FindNamedObject<CTestGadget>("Gadget"), &gadget);
    EXPECT_EQ(FindNamedObject<CTestWidget>("Gadget"), nullptr);
    EXPECT_EQ(FindNamedObject<CTestWidget>("Nothing"), nullptr);
    manager->UnregisterObject("Widget");
    manager->UnregisterObject("Gadget");
}

// Every look-up by name is counted; a kept instance is looked up again only
// after the named instances changed, and never outlives its registration.
TEST_F(ClassManagerFixture, KeptNamedObjectsAreLookedUpAgainOnlyAfterAChange)
{
    CTestWidget widget, other;
    manager->RegisterObject("Widget", &widget);
    const uint64_t start = CClassManager::GetNameLookupCount();
    EXPECT_EQ(manager->FindObject("Widget"), &widget);
    EXPECT_EQ(CClassManager::GetNameLookupCount(), start + 1);

    CNamedObjectCache<CTestWidget> kept("Widget");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kept.Get(), &widget);
    EXPECT_EQ(CClassManager::GetNameLookupCount(), start + 2);

    manager->UnregisterObject("Widget");
    EXPECT_EQ(kept.Get(), nullptr);
    manager->RegisterObject("Widget", &other);
    EXPECT_EQ(kept.Get(), &other);
    EXPECT_EQ(kept.Get(), &other);
    EXPECT_EQ(CClassManager::GetNameLookupCount(), start + 4);
    manager->UnregisterObject("Widget");
}

TEST_F(ClassManagerFixture, ObjectNamesComeSortedInByteOrder)
{
    CTestWidget a, b, c, d;
    manager->RegisterObject("TaskMgr", &a);
    manager->RegisterObject("config", &b);
    manager->RegisterObject("ResMgr", &c);
    manager->RegisterObject("Config", &d);
    std::vector<std::string> names{"stale"};
    manager->GetObjectNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Config", "ResMgr", "TaskMgr", "config"}));
    for (const auto& name : names) manager->UnregisterObject(name);
    manager->GetObjectNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ClassManagerFixture, FirstFactoryOfAnIDWinsAndUnregistrationGoesByID)
{
    CRecordingFactory* first = new CRecordingFactory(90060, "CFirst");
    ExpectOneEvent(CClassMgrEvent::kFactoryRegistered, first, nullptr);
    CRecordingFactory* second = new CRecordingFactory(90060, "CSecond");
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(manager->FindFactory(90060), first);
    EXPECT_EQ(manager->FindFactoryByName("csecond"), nullptr);
    EXPECT_EQ(second->GetRegisteredFlag(), 1);

    CFactory* foundDuringEvent = nullptr;
    sink.hook = [&](const CClassMgrEvent&) { foundDuringEvent = manager->FindFactory(90060); };
    delete second;  // removes the first factory's registration
    ExpectOneEvent(CClassMgrEvent::kFactoryUnregistered, first, nullptr);
    EXPECT_EQ(foundDuringEvent, first);
    EXPECT_EQ(manager->FindFactory(90060), nullptr);
    EXPECT_EQ(manager->FindFactoryByName("CFirst"), nullptr);
    delete first;  // its ID is gone already: nothing happens
    EXPECT_TRUE(sink.events.empty());
    manager->UnregisterFactory(4242);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ClassManagerFixture, LaterFactoryOfTheSameNameTakesTheName)
{
    CRecordingFactory first(90070, "CSameName");
    CRecordingFactory second(90071, "csamename");
    EXPECT_EQ(manager->FindFactoryByName("CSAMENAME"), &second);
    EXPECT_EQ(manager->FindFactory(90070), &first);
    EXPECT_EQ(manager->FindFactory(90071), &second);
}

TEST_F(ClassManagerFixture, FactoriesAreFoundByCategoryInAnyCase)
{
    CRecordingFactory runtime(90080, "CScriptedThing");
    runtime.AddCategory("Script");
    std::vector<CFactory*> upper{&runtime}, lower;
    manager->GetFactoriesInCategory("RESOURCE", upper);
    manager->GetFactoriesInCategory("resource", lower);
    EXPECT_EQ(upper, lower);
    EXPECT_NE(std::find(upper.begin(), upper.end(), &g_widgetFactory), upper.end());
    EXPECT_EQ(std::find(upper.begin(), upper.end(), &g_gadgetFactory), upper.end());

    std::vector<CFactory*> scripts;
    manager->GetFactoriesInCategory(" script ", scripts);
    EXPECT_EQ(scripts, (std::vector<CFactory*>{&runtime}));
}

TEST_F(ClassManagerFixture, ClassLibrariesLoadNothing)
{
    EXPECT_EQ(manager->LoadClassLibrary("Foo"), 0u);
    EXPECT_EQ(manager->LoadSystemClassLibrary("Bar"), 0u);
    EXPECT_EQ(manager->UnloadClassLibrary(3), 0);
    manager->SetClassLibraryRegistryKey("Key", "Value");
    EXPECT_EQ(manager->GetClassLibraryObject(1), nullptr);
    std::map<std::string, uint32_t> libraries{{"stale", 1}};
    EXPECT_EQ(manager->GetClassLibraries(libraries), 0);
    EXPECT_TRUE(libraries.empty());
    manager->UnloadAllClassLibraries();
}

TEST_F(ClassManagerFixture, ReleasedManagerIsNeverRecreated)
{
    // Released for good: the rest of this process would have no manager.
    ExpectPassesInFreshProcess([this] {
        manager->RemoveSink(&sink);
        CTestWidget named;
        manager->RegisterObject("Keep", &named);
        CRecordingFactory* early = new CRecordingFactory(90090, "CEarly");
        ReleaseClassManager();
        EXPECT_EQ(GetClassManager(), nullptr);
        EXPECT_EQ(FindNamedObject<CTestWidget>("Keep"), nullptr);
        delete early;  // copes with the missing manager
        CRecordingFactory late(90091, "CLate");
        EXPECT_EQ(late.GetRegisteredFlag(), 0);
        EXPECT_EQ(GetClassManager(), nullptr);
        ReleaseClassManager();
        EXPECT_EQ(named.GetClassID(), CTestWidget::kClassID);  // registered objects are left alone
    });
}

// Start-up registration: static factories and tags wait in a list until
// RegisterStaticClasses, which registers them in construction order.
TEST(ClassRegistration, StaticFactoriesWaitForStartupThenRegisterInOrder)
{
    // Only a process in which nothing registered yet shows the waiting list.
    ExpectPassesInFreshProcess([] {
        EXPECT_FALSE(AreStaticClassesRegistered());
        EXPECT_TRUE(g_widgetFactory.IsRegistrationPending());
        EXPECT_FALSE(g_widgetFactory.HasCategory("resource"));
        EXPECT_EQ(g_widgetFactory.GetRegisteredFlag(), 0);

        // A factory that goes before start-up simply leaves the list.
        auto* dropped = new CRecordingFactory(90100, "CDropped");
        CRecordingFactory waiting(90101, "CWaiting");
        delete dropped;

        RecordingSink sink;
        GetClassManager()->AddSink(&sink);
        RegisterStaticClasses();
        EXPECT_TRUE(AreStaticClassesRegistered());
        CClassManager* manager = GetClassManager();
        EXPECT_EQ(manager->FindFactory(CTestWidget::kClassID), &g_widgetFactory);
        EXPECT_EQ(manager->FindFactoryByName("ctestgadget"), &g_gadgetFactory);
        EXPECT_EQ(manager->FindFactory(90101), &waiting);
        EXPECT_EQ(manager->FindFactory(90100), nullptr);
        EXPECT_FALSE(g_widgetFactory.IsRegistrationPending());
        EXPECT_EQ(g_widgetFactory.GetRegisteredFlag(), 1);
        EXPECT_TRUE(g_widgetFactory.HasCategory("Resource"));
        EXPECT_TRUE(g_gadgetFactory.HasCategory("gobclass"));

        std::vector<CFactory*> order;
        for (const auto& event : sink.events) {
            EXPECT_EQ(event.ucKind, CClassMgrEvent::kFactoryRegistered);
            if (event.pFactory == &g_widgetFactory || event.pFactory == &g_gadgetFactory ||
                event.pFactory == &waiting)
                order.push_back(event.pFactory);
        }
        EXPECT_EQ(order, (std::vector<CFactory*>{&g_widgetFactory, &g_gadgetFactory, &waiting}));

        // A second call is harmless; later factories and tags act at once.
        sink.events.clear();
        RegisterStaticClasses();
        EXPECT_TRUE(sink.events.empty());
        CRecordingFactory late(90102, "CLate");
        EXPECT_EQ(manager->FindFactory(90102), &late);
        CFactoryCategoryTag tag(late, "Script");
        EXPECT_TRUE(late.HasCategory("script"));
        EXPECT_EQ(sink.events.size(), 1u);
        manager->RemoveSink(&sink);
    });
}
