#include "god/GameObjectDB.h"

#include <gtest/gtest.h>

#include <functional>

#include "god/GodTestSupport.h"

using GameObjectDB = GodFixture;

TEST_F(GameObjectDB, RefusesReservedPlayerNamesButNotNamesContainingThem)
{
    CTestObject* reserved = New("_player2");
    EXPECT_EQ(db->AddObject(reserved, nullptr), 1);
    EXPECT_EQ(reserved->GetRefCount(), 0);
    EXPECT_EQ(db->FindObjectByName("_player2"), nullptr);
    delete reserved;

    CTestObject* allowed = Add("x_player");
    EXPECT_EQ(db->FindObjectByName("X_PLAYER"), allowed);
    EXPECT_EQ(allowed->GetRefCount(), 1);
    EXPECT_TRUE(allowed->IsInDatabase());
}

TEST_F(GameObjectDB, NamesChildrenUnderParentAndFindsThemWithoutRegardToCase)
{
    CTestObject* ship = Add("ship");
    CTestObject* gun = Add("Gun ", ship);
    EXPECT_EQ(gun->GetFullName(), "ship\\gun");
    EXPECT_EQ(gun->GetParent(), ship);
    EXPECT_EQ(db->FindObjectByName("SHIP\\Gun"), gun);
    EXPECT_EQ(db->FindObjectByName(" ship\\gun"), gun);
    EXPECT_EQ(db->FindObjectByName("gun"), nullptr);
}

TEST_F(GameObjectDB, RefusesTakenNameAndKeepsFirstEntry)
{
    CTestObject* first = Add("ship");
    CTestObject* second = New("SHIP");
    EXPECT_EQ(db->AddObject(second, nullptr), 1);
    EXPECT_EQ(db->FindObjectByName("ship"), first);
    EXPECT_EQ(second->GetRefCount(), 0);
    EXPECT_EQ(db->AddObject(first, nullptr), 1);  // already registered
    EXPECT_EQ(first->GetRefCount(), 1);
    delete second;
}

TEST_F(GameObjectDB, RefusesObjectsWithoutUsableClassOrName)
{
    CTestObject* unnamed = New("");
    EXPECT_EQ(db->AddObject(unnamed, nullptr), 1);
    delete unnamed;

    // No class record and no factory for the class ID.
    struct CStray : CGameObject {
        uint32_t GetClassID() const override { return 16999; }
    } stray;
    stray.SetName("stray");
    EXPECT_EQ(db->AddObject(&stray, nullptr), 1);

    // A class record of another class.
    CTestObject* mismatched = New("odd");
    mismatched->SetClass(derivedClass.get());
    EXPECT_EQ(db->AddObject(mismatched, nullptr), 1);
    delete mismatched;

    EXPECT_EQ(db->AddObject(nullptr, nullptr), 1);
}

TEST_F(GameObjectDB, FindsClassRecordThroughClassManager)
{
    CTestObject object;  // built without a class record
    object.SetName("plain");
    object.SetVolatile(false);
    EXPECT_EQ(db->AddObject(&object, nullptr), 0);
    EXPECT_EQ(object.GetClass(), testClass.get());
    EXPECT_EQ(db->DestroyObjectByName("plain"), 0);
}

TEST_F(GameObjectDB, ResolvesPlayerAliases)
{
    CTestObject* hero = Add("hero");
    Add("gun", hero);
    CTestObject* first = Add("first");
    db->SetPlayer(first, 0);
    EXPECT_EQ(db->FindObjectByName("_player2\\gun"), nullptr);  // no player 1 yet
    db->SetPlayer(hero, 1);

    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"_player2", "hero"},  {"_PLAYER2\\Gun", "hero\\gun"}, {"_player1", "first"},
        {"_player0", "first"}, {"_player", "first"},           {"_player3", nullptr},
        {"_player2x", nullptr}, {"_player99999999999999999999", nullptr},
    };
    for (const auto& c : cases) {
        CGameObject* found = db->FindObjectByName(c.name);
        if (c.expected) {
            ASSERT_NE(found, nullptr) << c.name;
            EXPECT_EQ(found->GetFullName(), c.expected) << c.name;
        } else {
            EXPECT_EQ(found, nullptr) << c.name;
        }
    }
}

TEST_F(GameObjectDB, RegistersExistingChildrenTopDownWithHooksLast)
{
    LifecycleRecorder recorder;
    db->AddLifecycleSinkForAll(&recorder);
    std::vector<std::string> log;
    recorder.action = [&log](CGOBLifecycleEvent& event) { log.push_back("event " + event.pObject->GetFullName()); };

    CTestObject* top = New("top");
    CTestObject* a = New("a");
    CTestObject* b = New("b");
    top->AddChild(a);
    top->AddChild(b);
    for (CTestObject* o : {top, a, b}) o->addedLog = &log;

    EXPECT_EQ(db->AddObject(top, nullptr), 0);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "event top");
    // Children follow in address order, each event before its own hook.
    const std::string firstChild = std::min(a, b) == a ? "top\\a" : "top\\b";
    const std::string secondChild = std::min(a, b) == a ? "top\\b" : "top\\a";
    EXPECT_EQ(log[1], "event " + firstChild);
    EXPECT_EQ(log[2], "hook " + firstChild);
    EXPECT_EQ(log[3], "event " + secondChild);
    EXPECT_EQ(log[4], "hook " + secondChild);
    EXPECT_EQ(log[5], "hook top");
    EXPECT_EQ(db->FindObjectByName("top\\a"), a);
    db->RemoveLifecycleSink(&recorder);
}

TEST_F(GameObjectDB, DestroysBottomUpReleasingEveryChildReference)
{
    LifecycleRecorder recorder;
    db->AddLifecycleSinkForAll(&recorder);
    CTestObject* ship = Add("ship");
    CTestObject* gun = Add("gun", ship);
    gun->AddRef();  // a second holder

    EXPECT_EQ(db->DestroyObjectByName("ship"), 0);
    const std::vector<std::string> expected = {"add ship", "add ship\\gun", "destroy ship\\gun", "destroy ship\\gun",
                                               "destroy ship"};
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(db->FindObjectByName("ship"), nullptr);
    EXPECT_EQ(db->FindObjectByName("ship\\gun"), nullptr);
    EXPECT_EQ(db->DestroyObjectByName("ship"), 1);
    db->RemoveLifecycleSink(&recorder);
}

// The batch of deletions is kept from operation to operation: a deletion
// whose object destroys another on its way out still has that one deleted,
// and later operations go on deleting.
TEST_F(GameObjectDB, DeletionsStartedWhileABatchIsDeletedAreAllCarriedOut)
{
    struct CDestroysOnDelete : CTestObject {
        std::function<void()> onDelete;
        int* deleted = nullptr;
        ~CDestroysOnDelete() override
        {
            ++*deleted;
            if (onDelete) onDelete();
        }
    };
    int deleted = 0;
    const auto make = [&](const char* name) {
        auto* object = new CDestroysOnDelete;
        object->deleted = &deleted;
        object->SetName(name);
        EXPECT_EQ(db->AddObject(object, nullptr), 0) << name;
        return object;
    };
    CDestroysOnDelete* first = make("first");
    make("second");
    make("third");
    first->onDelete = [this] { EXPECT_EQ(db->DestroyObjectByName("second"), 0); };
    EXPECT_EQ(db->DestroyObjectByName("first"), 0);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(db->FindObjectByName("second"), nullptr);
    EXPECT_EQ(db->DestroyObjectByName("third"), 0);
    EXPECT_EQ(deleted, 3);
}

TEST_F(GameObjectDB, ObjectHeldElsewhereStaysRegisteredUntilLastRelease)
{
    CTestObject* ship = Add("ship");
    ship->AddRef();
    EXPECT_EQ(db->DestroyObjectByName("ship"), 0);
    EXPECT_EQ(db->FindObjectByName("ship"), ship);
    EXPECT_EQ(db->FindObjectByNetID(ship->GetNetID()), ship);
    EXPECT_EQ(db->DestroyObjectByNetID(ship->GetNetID()), 0);
    EXPECT_EQ(db->FindObjectByName("ship"), nullptr);
}

TEST_F(GameObjectDB, BuiltInObjectIsCleanedUpButNotDeleted)
{
    CTestObject builtin;
    builtin.SetName("_director");
    builtin.SetVolatile(false);
    builtin.SetAffiliation(kAffiliationHostile);
    ASSERT_EQ(db->AddObject(&builtin, nullptr), 0);
    EXPECT_EQ(db->DestroyObjectByName("_director"), 0);
    EXPECT_EQ(db->FindObjectByName("_director"), nullptr);
    EXPECT_EQ(builtin.GetFullName(), "");
    EXPECT_FALSE(builtin.IsInDatabase());
    EXPECT_EQ(builtin.GetAffiliation(), kAffiliationUnknown);
    EXPECT_EQ(builtin.GetRefCount(), 0);
}

TEST_F(GameObjectDB, RenameCascadesToChildrenParentsFirst)
{
    RenameRecorder renames;
    db->AddRenameSinkForAll(&renames);
    CTestObject* ship = Add("ship");
    CTestObject* gun = Add("gun", ship);
    EXPECT_EQ(db->SetParent(ship, "Boat", nullptr), 0);
    const std::vector<std::string> expected = {"ship -> boat", "ship\\gun -> boat\\gun"};
    EXPECT_EQ(renames.log, expected);
    EXPECT_EQ(db->FindObjectByName("ship\\gun"), nullptr);
    EXPECT_EQ(db->FindObjectByName("boat\\gun"), gun);
    EXPECT_EQ(gun->GetParent(), ship);
    db->RemoveRenameSink(&renames);
}

TEST_F(GameObjectDB, ReparentMovesSubtreeUnderNewParent)
{
    RenameRecorder renames;
    db->AddRenameSinkForAll(&renames);
    CTestObject* fleet = Add("fleet");
    CTestObject* ship = Add("ship");
    CTestObject* gun = Add("gun", ship);
    fleet->SetHidden(true);

    EXPECT_EQ(db->ReparentObject(ship, fleet), 0);
    EXPECT_EQ(ship->GetParent(), fleet);
    EXPECT_EQ(db->FindObjectByName("fleet\\ship\\gun"), gun);
    EXPECT_TRUE(ship->IsHidden());  // takes the parent's hidden state
    const std::vector<std::string> expected = {"ship -> fleet\\ship", "ship\\gun -> fleet\\ship\\gun"};
    EXPECT_EQ(renames.log, expected);

    renames.log.clear();
    EXPECT_EQ(db->ReparentObject(ship, fleet), 0);  // same parent: renamed to itself
    const std::vector<std::string> same = {"fleet\\ship -> fleet\\ship", "fleet\\ship\\gun -> fleet\\ship\\gun"};
    EXPECT_EQ(renames.log, same);
    db->RemoveRenameSink(&renames);
}

TEST_F(GameObjectDB, RefusedSetParentChangesNothing)
{
    RenameRecorder renames;
    db->AddRenameSinkForAll(&renames);
    CTestObject* ship = Add("ship");
    CTestObject* gun = Add("gun", ship);
    CTestObject* boat = Add("boat");
    CTestObject* other = Add("other");
    Add("gun", other);
    CTestObject* stray = Add("boat\\gun");  // a top-level object whose name has a backslash

    EXPECT_EQ(db->SetParent(ship, "x", gun), 1);        // under its own descendant
    EXPECT_EQ(db->SetParent(ship, "x", ship), 1);       // under itself
    EXPECT_EQ(db->SetParent(gun, "gun", other), 1);     // other\gun is taken
    EXPECT_EQ(db->SetParent(ship, "boat", nullptr), 1);  // boat is taken
    EXPECT_EQ(db->SetParent(ship, "", nullptr), 1);
    EXPECT_EQ(db->SetParent(ship, "_player", nullptr), 1);
    EXPECT_EQ(db->SetParent(nullptr, "x", nullptr), 1);
    EXPECT_EQ(db->ReparentObject(gun, nullptr), 0);
    EXPECT_EQ(db->SetParent(gun, "gun", boat), 1);  // boat\gun taken by the stray

    ship->onSetParentAnswer = 5;
    EXPECT_EQ(db->SetParent(ship, "ship", boat), 5);

    EXPECT_EQ(db->FindObjectByName("ship"), ship);
    EXPECT_EQ(db->FindObjectByName("gun"), gun);
    EXPECT_EQ(db->FindObjectByName("boat\\gun"), stray);
    EXPECT_EQ(ship->GetParent(), nullptr);
    const std::vector<std::string> expected = {"ship\\gun -> gun"};
    EXPECT_EQ(renames.log, expected);
    db->RemoveRenameSink(&renames);
}

TEST_F(GameObjectDB, RenameRefusedWhenADescendantNameIsTaken)
{
    CTestObject* ship = Add("ship");
    CTestObject* gun = Add("gun", ship);
    CTestObject* stray = Add("boat\\gun");
    EXPECT_EQ(db->SetParent(ship, "boat", nullptr), 1);
    EXPECT_EQ(db->FindObjectByName("ship\\gun"), gun);
    EXPECT_EQ(db->FindObjectByName("boat\\gun"), stray);
    EXPECT_EQ(db->FindObjectByName("boat"), nullptr);
}

TEST_F(GameObjectDB, NetIDsAreUniqueAndStampedWithMachine)
{
    db->SetMachineID(3);
    CTestObject* a = Add("a");
    CTestObject* b = Add("b");
    EXPECT_NE(a->GetNetID(), b->GetNetID());
    EXPECT_EQ(a->GetNetID() >> 24, 3u);
    EXPECT_EQ(db->FindObjectByNetID(a->GetNetID()), a);
    EXPECT_EQ(db->FindObjectByNetID(b->GetNetID()), b);

    CTestObject* foreign = New("foreign");
    foreign->SetNetID(0x02000000u | (foreign->GetNetID() & 0xFFFFFF));
    ASSERT_EQ(db->AddObject(foreign, nullptr), 0);

    const uint32_t serial = a->GetNetID() & 0xFFFFFF;
    db->SetMachineID(5);
    EXPECT_EQ(db->FindObjectByNetID(0x05000000u | serial), a);
    EXPECT_EQ(db->FindObjectByNetID(0x03000000u | serial), nullptr);
    EXPECT_EQ(foreign->GetNetID() >> 24, 2u);
    EXPECT_EQ(db->FindObjectByNetID(foreign->GetNetID()), foreign);

    std::vector<CGameObject*> objects;
    db->GetObjectsOfMachine(5, objects);
    EXPECT_EQ(objects.size(), 2u);
    db->GetAllObjects(objects);
    EXPECT_EQ(objects.size(), 3u);
}

TEST_F(GameObjectDB, ListsNamesAndClassesWithAliases)
{
    CTestObject* ship = Add("ship");
    CTestDerived* craft = AddDerived("craft");
    Add("gun", ship);
    db->SetPlayer(craft, 1);

    std::vector<std::string> names;
    db->GetObjectNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"_player2", "craft", "ship", "ship\\gun"}));

    db->GetObjectsOfClass(CTestObject::kClassID, names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"ship", "ship\\gun"}));
    db->GetObjectsOfClass(CTestObject::kClassID, names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"_player2", "craft", "ship", "ship\\gun"}));
    db->GetObjectsOfClass(CTestDerived::kClassID, names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"craft"}));

    std::vector<CGameObject*> objects;
    db->GetObjectListOfClass(CTestObject::kClassID, objects, true);
    EXPECT_EQ(objects.size(), 3u);
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end(), std::less<CGameObject*>()));
}

TEST_F(GameObjectDB, DestroyByPlayerAliasDestroysPlayerObject)
{
    PlayerRecorder players;
    db->AddSink(&players);
    CTestObject* hero = Add("hero");
    db->SetPlayer(hero, 0);
    EXPECT_EQ(db->DestroyObjectByName("_player"), 0);
    EXPECT_EQ(db->FindObjectByName("hero"), nullptr);
    EXPECT_FALSE(db->IsPlayer(hero));
    ASSERT_EQ(players.log.size(), 2u);
    EXPECT_EQ(players.log[1], std::make_pair(static_cast<CGameObject*>(nullptr), 0u));
    EXPECT_EQ(db->DestroyObjectByName("nobody"), 1);
    db->RemoveSink(&players);
}

TEST_F(GameObjectDB, ListenerDestroyingObjectDuringItsEventsNeverTouchesFreedMemory)
{
    LifecycleRecorder recorder;
    db->AddLifecycleSinkForAll(&recorder);
    // Destroys every object the moment it is added, and again when it hears
    // of its destruction.
    recorder.action = [this](CGOBLifecycleEvent& event) { db->DestroyObjectByNetID(event.pObject->GetNetID()); };
    CTestObject* top = New("top");
    CTestObject* child = New("child");
    top->AddChild(child);
    EXPECT_EQ(db->AddObject(top, nullptr), 0);
    EXPECT_EQ(db->FindObjectByName("top"), nullptr);
    EXPECT_EQ(db->FindObjectByName("top\\child"), nullptr);
    delete child;  // never registered: still its creator's
    db->RemoveLifecycleSink(&recorder);

    // A listener releasing the same object again while it is being destroyed.
    recorder.log.clear();
    recorder.action = nullptr;
    LifecycleRecorder second;
    db->AddLifecycleSinkForAll(&second);
    second.action = [this](CGOBLifecycleEvent& event) {
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) db->DestroyObjectByName(event.pObject->GetFullName());
    };
    Add("ship");
    EXPECT_EQ(db->DestroyObjectByName("ship"), 0);
    EXPECT_EQ(db->FindObjectByName("ship"), nullptr);
    db->RemoveLifecycleSink(&second);
}

TEST_F(GameObjectDB, CreationDestroyedByListenerReturnsNoObject)
{
    LifecycleRecorder recorder;
    db->AddLifecycleSink(CTestObject::kClassID, &recorder);
    recorder.action = [this](CGOBLifecycleEvent& event) {
        if (event.ucKind == CGOBLifecycleEvent::kAdded) db->DestroyObjectByName(event.pObject->GetFullName());
    };
    CGOBCreateArgs args("doomed");
    EXPECT_EQ(testClass->CreateObject(&args), nullptr);
    EXPECT_EQ(db->FindObjectByName("doomed"), nullptr);
    db->RemoveLifecycleSink(&recorder);
}

TEST_F(GameObjectDB, GameObjectSinkIsDroppedWhenDeleted)
{
    struct CListeningObject : CTestObject, CGOBLifecycleSink {
        int heard = 0;
        bool HandleEvent(CGOBLifecycleEvent&, CGOBLifecycleSource*) override
        {
            ++heard;
            return true;
        }
    };
    auto* listener = new CListeningObject();
    listener->SetClass(testClass.get());
    listener->SetName("listener");
    ASSERT_EQ(db->AddObject(listener, nullptr), 0);
    ASSERT_EQ(db->AddLifecycleSinkForAll(listener), 0);
    EXPECT_EQ(db->DestroyObjectByName("listener"), 0);  // deleted: volatile
    EXPECT_EQ(db->RemoveLifecycleSink(listener), 1);   // its registration went with it
    Add("after");                                       // no source calls the freed sink
}

namespace {
std::vector<std::string>* g_hookLog = nullptr;
void BeforeHook() { g_hookLog->push_back("before"); }
void AfterHook() { g_hookLog->push_back("after"); }
}  // namespace

TEST_F(GameObjectDB, OwnerHooksBracketAddingSettingTheMachineAndReparentingOnce)
{
    std::vector<std::string> log;
    g_hookLog = &log;
    LifecycleRecorder recorder;
    db->AddLifecycleSinkForAll(&recorder);
    recorder.action = [&log](CGOBLifecycleEvent& event) { log.push_back("event " + event.pObject->GetFullName()); };
    db->SetHooks(&BeforeHook, &AfterHook);

    CTestObject* top = New("top");
    top->AddChild(New("a"));
    EXPECT_EQ(db->AddObject(top, nullptr), 0);  // the children inside the one bracket
    EXPECT_EQ(log, (std::vector<std::string>{"before", "event top", "event top\\a", "after"}));

    log.clear();
    db->SetMachineID(3);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));

    log.clear();
    CTestObject* other = Add("other");
    log.clear();
    EXPECT_EQ(db->SetParent(other, "other", top), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
    log.clear();
    EXPECT_EQ(db->SetParent(db->FindObjectByName("top\\other"), "renamed", top), 0);  // same parent: no re-parenting
    EXPECT_TRUE(log.empty());

    db->SetHooks(nullptr, nullptr);
    db->RemoveLifecycleSink(&recorder);
    g_hookLog = nullptr;
}
