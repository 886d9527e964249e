// The database's class tree and the routing of sinks registered by class.
#include <gtest/gtest.h>

#include <algorithm>

#include "god/AbsGameObjectDB.h"
#include "god/GodTestSupport.h"
#include "god/SimpleGameObject.h"

namespace {
// Classes 100 (Vehicle) and 200 under it, made at run time.
struct CVehicle : CGameObject {
    static constexpr uint32_t kClassID = 100;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CGameObject::IsKindOf(id); }
};
struct CTruck : CVehicle {
    static constexpr uint32_t kClassID = 200;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CVehicle::IsKindOf(id); }
};
}  // namespace

using ClassRegistry = GodFixture;

TEST_F(ClassRegistry, PlaceholderBaseIsCompletedLaterAndRoutesEvents)
{
    CStdGameObjectClass<CTruck, CTruck::kClassID, CVehicle> truckClass("CTruck", "CVehicle");
    EXPECT_EQ(db->RegisterClassID(CVehicle::kClassID, CTruck::kClassID, nullptr), 0);
    std::string name = "x";
    bool isAbstract = false, isScript = true;
    ASSERT_EQ(db->GetClassInfo(CVehicle::kClassID, name, isAbstract, isScript, nullptr), 0);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(isAbstract);
    EXPECT_FALSE(isScript);

    EXPECT_EQ(db->RegisterClassID(CGameObject::kClassID, CVehicle::kClassID, "Vehicle"), 0);
    EXPECT_EQ(db->GetClassName(CVehicle::kClassID), "Vehicle");
    EXPECT_EQ(db->GetClassIDByName(" VEHICLE "), CVehicle::kClassID);
    LifecycleRecorder recorder;
    EXPECT_EQ(db->AddLifecycleSink(CVehicle::kClassID, &recorder), 0);
    CGOBCreateArgs args("truck1");
    truckClass.CreateObject(&args);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"add truck1"}));
    db->RemoveLifecycleSink(&recorder);
}

TEST_F(ClassRegistry, SinkForBaseFollowsClassUntilItMovesAway)
{
    LifecycleRecorder recorder;
    ASSERT_EQ(db->AddLifecycleSink(CTestObject::kClassID, &recorder), 0);
    EXPECT_EQ(db->AddLifecycleSink(12345, &recorder), 1);  // unknown class
    CStdGameObjectClass<CTruck, CTruck::kClassID, CTestObject> truckClass("CTruck", "CTestObject");
    db->RegisterClassID(CTestObject::kClassID, CTruck::kClassID, nullptr);
    CGOBCreateArgs first("t1");
    truckClass.CreateObject(&first);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"add t1"}));

    EXPECT_EQ(db->ChangeBaseClass(CGameObject::kClassID, CTruck::kClassID), 0);
    EXPECT_EQ(db->GetBaseClassID(CTruck::kClassID), CGameObject::kClassID);
    CGOBCreateArgs second("t2");
    truckClass.CreateObject(&second);
    EXPECT_EQ(recorder.log.size(), 1u);
    db->RemoveLifecycleSink(&recorder);
}

TEST_F(ClassRegistry, RefusesCyclesInTheClassTree)
{
    EXPECT_EQ(db->RegisterClassID(CTestObject::kClassID, CTestObject::kClassID, nullptr), 1);
    EXPECT_EQ(db->ChangeBaseClass(CTestDerived::kClassID, CTestObject::kClassID), 1);
    EXPECT_EQ(db->ChangeBaseClass(CTestObject::kClassID, CTestObject::kClassID), 1);
    EXPECT_EQ(db->RegisterClassID(0, 5, nullptr), 1);
    EXPECT_EQ(db->GetBaseClassID(CTestObject::kClassID), CGameObject::kClassID);
    std::vector<uint32_t> ids;
    db->GetDerivedClassIDs(CTestObject::kClassID, ids, true);
    EXPECT_EQ(ids, std::vector<uint32_t>{CTestDerived::kClassID});
}

TEST_F(ClassRegistry, SinkRemovedFromInsideItsHandlerLeavesAfterTheEvent)
{
    LifecycleRecorder recorder;
    db->AddLifecycleSink(CTestObject::kClassID, &recorder);
    int32_t answer = -1;
    recorder.action = [&](CGOBLifecycleEvent&) { answer = db->RemoveLifecycleSink(&recorder); };
    Add("a");
    EXPECT_EQ(answer, 0);
    Add("b");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"add a"}));
    EXPECT_EQ(db->RemoveLifecycleSink(&recorder), 1);
}

TEST_F(ClassRegistry, UnregisteringMiddleClassRelinksDerivedClasses)
{
    CTestDerived* derived = AddDerived("derived");
    EXPECT_EQ(db->UnregisterClass(testClass.get()), 0);
    EXPECT_EQ(db->GetBaseClassID(CTestDerived::kClassID), CGameObject::kClassID);
    EXPECT_EQ(db->GetClassName(CTestObject::kClassID), "");
    EXPECT_EQ(db->FindObjectByName("derived"), derived);
    EXPECT_EQ(db->UnregisterClass(nullptr), 1);
}

TEST_F(ClassRegistry, NamesAndIDsOfClasses)
{
    EXPECT_EQ(db->GetClassIDByName("CGameObject"), 0u);
    EXPECT_EQ(db->GetClassName(CGameObject::kClassID), "CGameObject");
    EXPECT_EQ(db->GetClassIDByName("ctestderived"), CTestDerived::kClassID);
    EXPECT_EQ(db->GetBaseClassID(999), 0u);
    std::vector<uint32_t> ids;
    db->GetClassIDs(ids);
    // Other modules' classes are there too; ours are among them, in order.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (uint32_t id : {CTestObject::kClassID, CTestDerived::kClassID, CSimpleGameObject::kClassID})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), CGameObject::kClassID), 0);  // abstract

    testClass->AddCategory("Script");
    std::string name;
    bool isAbstract = true, isScript = false;
    CClassInfo* info = reinterpret_cast<CClassInfo*>(1);
    ASSERT_EQ(db->GetClassInfo(CTestObject::kClassID, name, isAbstract, isScript, &info), 0);
    EXPECT_EQ(name, "CTestObject");
    EXPECT_FALSE(isAbstract);
    EXPECT_TRUE(isScript);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(db->GetClassInfo(999, name, isAbstract, isScript, nullptr), 1);
}

TEST_F(ClassRegistry, DerivedClassWalkListsDeepestFirst)
{
    // A=1000 with B=1001 and C=1002; B has D=1003.
    db->RegisterClassID(CGameObject::kClassID, 1000, "A");
    db->RegisterClassID(1000, 1001, "B");
    db->RegisterClassID(1000, 1002, "C");
    db->RegisterClassID(1001, 1003, "D");
    std::vector<uint32_t> ids;
    EXPECT_EQ(db->GetDerivedClassIDs(1000, ids, true), 0);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1003, 1001, 1002}));
    EXPECT_EQ(db->GetDerivedClassIDsByName("a", ids, false), 0);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1001, 1002}));
    EXPECT_EQ(db->GetDerivedClassIDs(4242, ids, true), 1);

    std::vector<std::string> names;
    EXPECT_EQ(db->GetDerivedClassNames(CGameObject::kClassID, names, true), 0);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* name : {"CSimpleGameObject", "CTestDerived", "CTestObject"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_EQ(db->GetDerivedClassNamesByName("CTestObject", names, false), 0);
    EXPECT_EQ(names, std::vector<std::string>{"CTestDerived"});
}

TEST_F(ClassRegistry, DestroysObjectsOfClassAndDerivedClasses)
{
    Add("a");
    CTestObject* parent = Add("p");
    AddDerived("d", parent);
    AddDerived("e");
    EXPECT_EQ(db->DestroyObjectsOfClass(CTestDerived::kClassID, false), 0);
    EXPECT_EQ(db->FindObjectByName("e"), nullptr);
    EXPECT_EQ(db->FindObjectByName("p\\d"), nullptr);
    EXPECT_NE(db->FindObjectByName("a"), nullptr);
    EXPECT_NE(db->FindObjectByName("p"), nullptr);
    AddDerived("f");
    EXPECT_EQ(db->DestroyObjectsOfClass(CTestObject::kClassID, true), 0);
    std::vector<std::string> names;
    db->GetObjectNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(db->DestroyObjectsOfClass(4242, true), 1);
}

TEST_F(ClassRegistry, RedirectorsTellRegistrationsApart)
{
    struct Owner : CGOBLifecycleSink {
        std::vector<CGOBLifecycleSource*> sources;
        bool HandleEvent(CGOBLifecycleEvent&, CGOBLifecycleSource* source) override
        {
            sources.push_back(source);
            return true;
        }
    } owner;
    CStdGameObjectClass<CVehicle, CVehicle::kClassID, CGameObject> vehicleClass("CVehicle", "CGameObject");
    db->RegisterClassID(CGameObject::kClassID, CVehicle::kClassID, nullptr);
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> testRedirector, vehicleRedirector;
    for (auto [redirector, classID] : {std::pair{&testRedirector, CTestObject::kClassID},
                                       std::pair{&vehicleRedirector, CVehicle::kClassID}}) {
        ASSERT_EQ(db->AddLifecycleSink(classID, redirector), 0);
        redirector->SetTarget(&owner);
        redirector->SetDatabase(db);
    }
    AddDerived("d");
    EXPECT_EQ(owner.sources, (std::vector<CGOBLifecycleSource*>{&testRedirector}));

    LifecycleRecorder stranger;
    EXPECT_EQ(testRedirector.AddSink(&stranger), 2);
    EXPECT_EQ(testRedirector.RemoveSink(&stranger), 2);
    EXPECT_EQ(testRedirector.RemoveAllSinks(), 2);
    AddDerived("e");
    EXPECT_TRUE(stranger.log.empty());
}

TEST_F(ClassRegistry, RedirectorLeavesDatabaseWhenDestroyed)
{
    LifecycleRecorder owner;
    {
        CGOBLifecycleEventRedirector<CAbsGameObjectDB> redirector;
        ASSERT_EQ(db->AddLifecycleSink(CTestObject::kClassID, &redirector), 0);
        redirector.SetTarget(&owner);
        redirector.SetDatabase(db);
        Add("a");
    }
    Add("b");  // the freed redirector is no longer called
    EXPECT_EQ(owner.log, std::vector<std::string>{"add a"});
}

TEST_F(ClassRegistry, RedirectorOutlivingTheDatabaseDoesNotCallIt)
{
    LifecycleRecorder owner;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> redirector;
    ASSERT_EQ(db->AddLifecycleSink(CTestObject::kClassID, &redirector), 0);
    redirector.SetTarget(&owner);
    redirector.SetDatabase(db);
    CAbsGameObjectDB::DeleteGOD();
    db = nullptr;
    // The deleted database is not asked to remove the registration, so the
    // redirector keeps its target until it goes.
    EXPECT_EQ(redirector.GetTarget(), &owner);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD(), nullptr);
}

TEST_F(ClassRegistry, DroppedSinkIsDetachedFromEverySource)
{
    // A game object of the test class listening to all classes: when its
    // class goes, its registration goes, and no class keeps it.
    struct CListener : CTestObject, CGOBLifecycleSink {
        int heard = 0;
        bool HandleEvent(CGOBLifecycleEvent&, CGOBLifecycleSource*) override
        {
            ++heard;
            return true;
        }
    };
    auto* listener = new CListener();
    listener->SetClass(testClass.get());
    ASSERT_EQ(db->AddLifecycleSinkForAll(listener), 0);
    LifecycleRecorder other;
    ASSERT_EQ(db->AddLifecycleSink(CTestDerived::kClassID, &other), 0);
    ASSERT_EQ(db->UnregisterClass(testClass.get()), 0);
    EXPECT_EQ(db->RemoveLifecycleSink(listener), 1);
    EXPECT_FALSE(derivedClass->GetLifecycleSource().HasSink(listener));
    delete listener;
    AddDerived("d");  // the derived class's source no longer holds the freed listener
    EXPECT_EQ(other.log, std::vector<std::string>{"add d"});

    // A sink registered again keeps only its last registration.
    LifecycleRecorder twice;
    db->AddLifecycleSink(CTestDerived::kClassID, &twice);
    CStdGameObjectClass<CVehicle, CVehicle::kClassID, CGameObject> vehicleClass("CVehicle", "CGameObject");
    db->RegisterClassID(CGameObject::kClassID, CVehicle::kClassID, nullptr);
    db->AddLifecycleSink(CVehicle::kClassID, &twice);
    EXPECT_FALSE(derivedClass->GetLifecycleSource().HasSink(&twice));
    EXPECT_EQ(db->RemoveLifecycleSink(&twice), 0);
    EXPECT_FALSE(vehicleClass.GetLifecycleSource().HasSink(&twice));
    db->RemoveLifecycleSink(&other);
}

TEST_F(ClassRegistry, RenameSinksAreRoutedByClass)
{
    RenameRecorder renames;
    ASSERT_EQ(db->AddRenameSink(CTestDerived::kClassID, &renames), 0);
    CTestObject* plain = Add("plain");
    CTestDerived* derived = AddDerived("derived");
    db->SetParent(plain, "plain2", nullptr);
    db->SetParent(derived, "derived2", nullptr);
    EXPECT_EQ(renames.log, std::vector<std::string>{"derived -> derived2"});
    EXPECT_EQ(db->RemoveRenameSink(&renames), 0);
    EXPECT_EQ(db->RemoveRenameSink(&renames), 1);
}

TEST_F(ClassRegistry, SinkReRegisteredFromInsideItsHandlerKeepsHearingCoveredClasses)
{
    // Widening the registration from the derived class to its base while an
    // event of the derived class is being sent must not take the sink off
    // that class's source.
    LifecycleRecorder recorder;
    ASSERT_EQ(db->AddLifecycleSink(CTestDerived::kClassID, &recorder), 0);
    int32_t answer = -1;
    recorder.action = [&](CGOBLifecycleEvent&) {
        if (answer == -1) answer = db->AddLifecycleSink(CTestObject::kClassID, &recorder);
    };
    AddDerived("d1");
    EXPECT_EQ(answer, 0);
    AddDerived("d2");
    Add("t1");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"add d1", "add d2", "add t1"}));
    EXPECT_TRUE(derivedClass->GetLifecycleSource().HasSink(&recorder));

    // Narrowing it again takes it off the classes the new one leaves out.
    recorder.action = nullptr;
    ASSERT_EQ(db->AddLifecycleSink(CTestDerived::kClassID, &recorder), 0);
    EXPECT_FALSE(testClass->GetLifecycleSource().HasSink(&recorder));
    EXPECT_TRUE(derivedClass->GetLifecycleSource().HasSink(&recorder));
    EXPECT_EQ(db->RemoveLifecycleSink(&recorder), 0);
    EXPECT_FALSE(derivedClass->GetLifecycleSource().HasSink(&recorder));
}
