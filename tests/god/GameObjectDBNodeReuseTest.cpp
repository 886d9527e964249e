// The database's tables in play: an object added after another was removed
// (an effect or a widget taken again from a ready stock) reuses the nodes the
// removed one left, in the name and Net ID tables and in its parent's child
// set, so the add takes nothing from the heap; names, ids and look-ups stay
// as they were.
#include <gtest/gtest.h>

#include <functional>

#include "core/EventSinkNodes.h"
#include "god/GameObjectDB.h"
#include "god/GodTestSupport.h"
#include "support/CountingMemoryHooks.h"

using NodeReuse = GodFixture;

TEST_F(NodeReuse, AnObjectAddedAfterOneWasRemovedTakesNothingFromTheHeapAndIsFoundAsBefore)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CTestObject* page = Add("page");
    Add("q1", page);
    ASSERT_EQ(db->DestroyObjectByName("page\\q1"), 0);

    CTestObject* second = New("Q2");
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(db->AddObject(second, page), 0);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(second->GetFullName(), "page\\q2");
    EXPECT_EQ(db->FindObjectByName("PAGE\\q2"), second);
    EXPECT_EQ(db->FindObjectByName("page\\q1"), nullptr);
    EXPECT_EQ(db->FindObjectByNetID(second->GetNetID()), second);
    EXPECT_EQ(second->GetParent(), page);
    ASSERT_NE(page->GetChildren(), nullptr);
    EXPECT_EQ(page->GetChildren()->size(), 1u);
    EXPECT_EQ(*page->GetChildren()->begin(), second);
    EXPECT_EQ(db->GetObjectCount(), 2u);
}

// A widget taken again with a long-named gauge under it: the short name
// takes the short key the removed ones left, so the long name still finds a
// key that holds it, in whichever order the keys were kept.
TEST_F(NodeReuse, AShortNameLeavesTheLongKeptKeyToTheLongNameAfterIt)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    const std::string gauge = "offscreen_health_gauge_of_the_tracker";
    for (const bool longFirst : {true, false}) {
        SCOPED_TRACE(longFirst);
        CTestObject* page = Add(longFirst ? "page1" : "page2");
        const std::string prefix = page->GetFullName() + "\\";
        Add("w1", page);
        Add(gauge, page);
        // Removed one after the other: the keys are kept in that order.
        ASSERT_EQ(db->DestroyObjectByName(prefix + (longFirst ? gauge : "w1")), 0);
        ASSERT_EQ(db->DestroyObjectByName(prefix + (longFirst ? "w1" : gauge)), 0);

        CTestObject* widget = New("w2");
        CTestObject* longName = New(gauge);
        // Its own name's room, as an object made ahead is given.
        longName->ReserveName(64);
        uint64_t allocations = 0;
        {
            CCountingMemoryHooks hooks;
            ASSERT_EQ(db->AddObject(widget, page), 0);
            ASSERT_EQ(db->AddObject(longName, page), 0);
            allocations = hooks.Allocations();
        }
        if (counted) {
            EXPECT_EQ(allocations, 0u);
        }
        EXPECT_EQ(db->FindObjectByName(prefix + "w2"), widget);
        EXPECT_EQ(db->FindObjectByName(prefix + gauge), longName);
    }
}

// Entries kept ahead for long names: objects registered under them take no
// memory though none was removed before, and the tables hold nothing more.
TEST_F(NodeReuse, EntriesKeptAheadTakeLongNamesWithoutTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CTestObject* page = Add("page");
    page->ReserveChildSet();
    const uint32_t objects = db->GetObjectCount();
    db->ReserveNameEntries(2, 64);
    EXPECT_EQ(db->GetObjectCount(), objects);
    EXPECT_EQ(db->FindObjectByName(""), nullptr);
    EXPECT_EQ(db->FindObjectByNetID(0), nullptr);
    CTestObject* first = New("a_name_longer_than_a_string_holds_in_place_1");
    CTestObject* second = New("a_name_longer_than_a_string_holds_in_place_2");
    for (CTestObject* object : {first, second}) object->ReserveName(64);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(db->AddObject(first, page), 0);
        ASSERT_EQ(db->AddObject(second, page), 0);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(db->FindObjectByName(first->GetFullName()), first);
    EXPECT_EQ(db->FindObjectByNetID(second->GetNetID()), second);
    EXPECT_EQ(db->GetObjectCount(), objects + 2);
}

// The kept full name is still to be read while the new child takes its
// parent's affiliation; a listener that adds an object right then must not
// change the name the first one is registered under.
TEST_F(NodeReuse, AnObjectAddedByAListenerWhileItsParentIsLinkedLeavesTheFirstNameAsItWas)
{
    CTestObject* ship = Add("ship");
    ship->SetAffiliation(kAffiliationHostile);
    struct AddsOnChange : CAttributeChangeSink {
        std::function<CTestObject*()> add;
        CTestObject* added = nullptr;
        bool HandleEvent(CAttributeChangeEvent&, CAttributeChangeSource*) override
        {
            if (!added) added = add();
            return true;
        }
    } listener;
    listener.add = [this] { return Add("beacon"); };
    CTestObject* gun = New("gun");
    gun->CAttributeChangeSource::AddSink(&listener);
    ASSERT_EQ(db->AddObject(gun, ship), 0);
    ASSERT_NE(listener.added, nullptr);
    EXPECT_EQ(gun->GetFullName(), "ship\\gun");
    EXPECT_EQ(db->FindObjectByName("ship\\gun"), gun);
    EXPECT_EQ(db->FindObjectByName("beacon"), listener.added);
    EXPECT_TRUE(db->IsRegistered(gun));
    gun->CAttributeChangeSource::RemoveSink(&listener);
}

namespace {
// Keeps the last rename's names in room made beforehand, so the count sees
// the database's allocations only.
struct LastRename : CGOBRenameSink {
    std::string oldName, newName;
    int renames = 0;
    LastRename()
    {
        oldName.reserve(64);
        newName.reserve(64);
    }
    bool HandleEvent(CGOBRenameEvent& event, CGOBRenameSource*) override
    {
        oldName.assign(event.oldName);
        newName.assign(event.newName);
        ++renames;
        return true;
    }
};
}  // namespace

// An effect added at top level and moved under a craft in play (the
// low-health smoke): its entry's node takes the new name, so the move takes
// nothing from the heap, and the tables, the tree and the rename event are
// what a rename has always left.
TEST_F(NodeReuse, AnObjectMovedUnderAParentKeepsItsEntryAndIsFoundUnderItsNewName)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CTestObject* craft = Add("craft");
    craft->ReserveChildSet();
    LastRename renames;
    ASSERT_EQ(db->AddRenameSinkForAll(&renames), 0);
    CTestObject* smoke = Add("1234");
    // The child sets' nodes are kept ahead, as the mission's load keeps them.
    EventSinkNodes::Reserve(EventSinkNodes::FreeCount() + 1);
    const size_t objects = db->GetObjectCount();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(db->ReparentObject(smoke, craft), 0);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(smoke->GetFullName(), "craft\\1234");
    EXPECT_EQ(db->FindObjectByName("craft\\1234"), smoke);
    EXPECT_EQ(db->FindObjectByName("1234"), nullptr);
    EXPECT_TRUE(db->IsRegistered(smoke));
    EXPECT_EQ(db->FindObjectByNetID(smoke->GetNetID()), smoke);
    EXPECT_EQ(smoke->GetParent(), craft);
    ASSERT_NE(craft->GetChildren(), nullptr);
    EXPECT_EQ(craft->GetChildren()->count(smoke), 1u);
    EXPECT_EQ(db->GetObjectCount(), objects);
    std::vector<std::string> names;
    db->GetObjectNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"craft", "craft\\1234"}));
    EXPECT_EQ(renames.renames, 1);
    EXPECT_EQ(renames.oldName, "1234");
    EXPECT_EQ(renames.newName, "craft\\1234");

    // Moved back out and in again under a longer name: each move leaves
    // the tables as a fresh registration under that name would.
    ASSERT_EQ(db->SetParent(smoke, "a_name_longer_than_a_string_holds_in_place", nullptr), 0);
    EXPECT_EQ(db->FindObjectByName("craft\\1234"), nullptr);
    EXPECT_EQ(db->FindObjectByName("a_name_longer_than_a_string_holds_in_place"), smoke);
    EXPECT_EQ(craft->GetChildren()->count(smoke), 0u);
    ASSERT_EQ(db->ReparentObject(smoke, craft), 0);
    EXPECT_EQ(db->FindObjectByName("craft\\a_name_longer_than_a_string_holds_in_place"), smoke);
    EXPECT_EQ(db->FindObjectByName("a_name_longer_than_a_string_holds_in_place"), nullptr);
    EXPECT_EQ(db->GetObjectCount(), objects);
    db->GetObjectNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"craft", "craft\\a_name_longer_than_a_string_holds_in_place"}));
    EXPECT_EQ(renames.renames, 3);
    db->RemoveRenameSink(&renames);
}

namespace {
// Notes the objects destroyed, in order, into room made beforehand: the
// count sees the database's allocations only.
struct DestroyOrder : CGOBLifecycleSink {
    std::vector<const CGameObject*> destroyed;
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) destroyed.push_back(event.pObject);
        return true;
    }
};

// The destroy order of the tree under object: each child (in its set's
// order) with its own subtree first, then the object.
void PostOrder(const CGameObject* object, std::vector<const CGameObject*>& order)
{
    if (const CGameObject::ChildSet* children = object->GetChildren())
        for (const CGameObject* child : *children) PostOrder(child, order);
    order.push_back(object);
}
}  // namespace

// A brain let go in play with its parts and theirs (three levels): the
// destroys under way and the deletes waiting for the operation's end fit the
// room the database keeps, so the destroy takes nothing from the heap; the
// lifecycle events come deepest first, as always, and every name goes.
TEST_F(NodeReuse, AThreeLevelTreeDestroyedByNameTakesNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    DestroyOrder order;
    ASSERT_EQ(db->AddLifecycleSinkForAll(&order), 0);
    CTestObject* brain = Add("brain");
    CTestObject* mover = Add("mover", brain);
    CTestObject* pilot = Add("pilot", mover);
    Add("gunner", mover);
    Add("eye", pilot);
    Add("ear", pilot);
    const size_t objects = db->GetObjectCount();
    std::vector<const CGameObject*> expected;
    PostOrder(brain, expected);
    order.destroyed.reserve(expected.size());
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(db->DestroyObjectByName("BRAIN"), 0);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(order.destroyed, expected);
    EXPECT_EQ(db->GetObjectCount(), objects - 6);
    for (const char* name : {"brain", "brain\\mover", "brain\\mover\\gunner", "brain\\mover\\pilot\\eye"})
        EXPECT_EQ(db->FindObjectByName(name), nullptr) << name;
    db->RemoveLifecycleSink(&order);
}

// The deletes that wait for an operation's end: a list that grew once (a
// wide tree destroyed) keeps its room for the next such destroy.
TEST_F(NodeReuse, TheDeletesOfAWideTreeFitTheRoomTheFirstOneLeft)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    const auto addWide = [this](const std::string& name) {
        CTestObject* root = Add(name);
        for (int i = 0; i < 300; ++i) Add("p" + std::to_string(i), root);
        return root;
    };
    addWide("first");
    ASSERT_EQ(db->DestroyObjectByName("first"), 0);
    const size_t objects = db->GetObjectCount();
    addWide("second");
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ASSERT_EQ(db->DestroyObjectByName("second"), 0);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(db->GetObjectCount(), objects);
    EXPECT_EQ(db->FindObjectByName("second"), nullptr);
    EXPECT_EQ(db->FindObjectByName("second\\p299"), nullptr);
}
