#include "god/GameObject.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/ValueList.h"
#include "god/ActorTestSupport.h"
#include "god/GodTestSupport.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"

namespace {
CValueList Args(std::initializer_list<CValue> values)
{
    CValueList list;
    for (const CValue& value : values) list.Add(value);
    return list;
}
}  // namespace

using GameObject = GodFixture;

TEST_F(GameObject, NewObjectReportsDefaults)
{
    CTestObject* object = New("thing");
    const CValue& affiliation = object->GetProperty("affiliation");
    EXPECT_EQ(affiliation.GetType(), kValueEnum);
    EXPECT_EQ(affiliation.AsLong(), 1);
    EXPECT_EQ(affiliation.AsString(), "unknownaffiliation");
    EXPECT_TRUE(object->GetProperty(" Enabled ").AsBool());
    EXPECT_EQ(object->GetProperty("hidden").GetType(), kValueBool);
    EXPECT_FALSE(object->GetProperty("hidden").AsBool());
    EXPECT_TRUE(object->IsVolatile());
    EXPECT_EQ(object->GetRefCount(), 0);

    CPropertyMap info;
    object->GetDebugInfo(info);
    EXPECT_EQ(info["Affiliation"].AsString(), "UnknownAffiliation");
    EXPECT_EQ(info["Name"].AsString(), "\"thing\"");
    EXPECT_EQ(info["Class"].AsString(), "CTestObject");
    EXPECT_EQ(info["Parent"].AsString(), "None");
    EXPECT_EQ(info["Volatile"].AsString(), "true");
    EXPECT_EQ(info["Ref Count"].AsString(), "0");
    char netID[16];
    std::snprintf(netID, sizeof netID, "0x%08X", object->GetNetID());
    EXPECT_EQ(info["Net ID"].AsString(), netID);
    delete object;
}

TEST_F(GameObject, AffiliationWordsAreAcceptedInAnyCase)
{
    CTestObject* object = New("thing");
    const struct {
        const char* word;
        int32_t result;
        uint8_t affiliation;
    } cases[] = {
        {"  HoStile ", 0, kAffiliationHostile}, {"unaffiliated", 0, kAffiliationUnaffiliated},
        {"unknown", 0, kAffiliationUnknown},    {"Team8", 0, kAffiliationTeam8},
        {"team9", 1, kAffiliationTeam8},        {"friendly", 0, kAffiliationFriendly},
        {"neutral", 0, kAffiliationNeutral},    {"team1", 0, kAffiliationTeam1},
    };
    CaptureStdout out;
    for (const auto& c : cases) {
        EXPECT_EQ(object->InvokeMethod("UpdateProp", Args({CValue("affiliation"), CValue(c.word)})), c.result) << c.word;
        EXPECT_EQ(object->GetAffiliation(), c.affiliation) << c.word;
    }
    EXPECT_EQ(out.Take(), "ERR:   Could not update property \"affiliation\" with value \"team9\".\n");

    object->SetProperty("affiliation", CValue("unaffiliated"));
    CPropertyMap info;
    object->GetDebugInfo(info);
    EXPECT_EQ(info["Affiliation"].AsString(), "Unaffiliated");
    delete object;
}

TEST_F(GameObject, HideRequestsAreCountedAndReportedAtTheEdges)
{
    CTestObject* parent = New("parent");
    CTestObject* child = New("child");
    parent->AddChild(child);
    AttributeRecorder events;
    parent->AddSink(&events);

    parent->SetHidden(true);
    parent->SetHidden(true);
    parent->SetHidden(true);
    parent->SetHidden(false);
    parent->SetHidden(false);
    EXPECT_TRUE(parent->IsHidden());
    EXPECT_EQ(child->GetHideCount(), 1);
    parent->SetHidden(false);
    EXPECT_FALSE(parent->IsHidden());
    EXPECT_EQ(events.names, (std::vector<std::string>{"hidden", "hidden"}));

    // An unhide at count 0 is not passed on.
    child->SetHidden(true);
    parent->SetHidden(false);
    EXPECT_EQ(child->GetHideCount(), 1);
    parent->RemoveSink(&events);
    delete child;
    delete parent;
}

// A page of widgets hidden and shown in play: every descendant gets the
// request, and once the thread's walk has held the tree nothing comes
// from the heap.
TEST_F(GameObject, HidingATreeReachesEveryDescendantWithoutTheHeapOnceWarm)
{
    CTestObject* root = New("root");
    std::vector<CTestObject*> all{root};
    for (int i = 0; i < 4; ++i) {
        CTestObject* child = New("child" + std::to_string(i));
        root->AddChild(child);
        all.push_back(child);
        for (int j = 0; j < 3; ++j) {
            CTestObject* grandchild = New("grandchild" + std::to_string(i) + std::to_string(j));
            child->AddChild(grandchild);
            all.push_back(grandchild);
        }
    }
    root->SetHidden(true);
    root->SetHidden(false);
    for (const bool hide : {true, false}) {
        uint64_t allocations = 0;
        {
            CCountingMemoryHooks hooks;
            root->SetHidden(hide);
            allocations = hooks.Allocations();
        }
        if (CCountingMemoryHooks::SeesGlobalAllocation()) {
            EXPECT_EQ(allocations, 0u);
        }
        for (CTestObject* object : all) EXPECT_EQ(object->IsHidden(), hide) << object->GetName();
    }
    EXPECT_TRUE(CGameObject::HideWalkStack().empty());
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

TEST_F(GameObject, HiddenPropertyFalseUnhidesTopLevelObjectCompletely)
{
    CTestObject* parent = New("parent");
    CTestObject* child = New("child");
    parent->AddChild(child);
    for (int i = 0; i < 3; ++i) parent->SetHidden(true);
    for (int i = 0; i < 2; ++i) child->SetHidden(true);  // child count 5
    EXPECT_EQ(child->SetProperty("hidden", CValue(false)), 0);
    EXPECT_EQ(child->GetHideCount(), 4);  // has a parent: one request less
    EXPECT_EQ(parent->SetProperty("Hidden", CValue(false)), 0);
    EXPECT_EQ(parent->GetHideCount(), 0);
    EXPECT_EQ(child->GetHideCount(), 1);
    delete child;
    delete parent;
}

TEST_F(GameObject, ChildTakesParentAffiliationAndHiddenState)
{
    CTestObject* parent = New("parent");
    CTestObject* child = New("child");
    parent->SetAffiliation(kAffiliationHostile);
    parent->SetHidden(true);
    AttributeRecorder events;
    child->AddSink(&events);
    parent->AddChild(child);
    EXPECT_EQ(child->GetAffiliation(), kAffiliationHostile);
    EXPECT_EQ(child->GetHideCount(), 1);
    EXPECT_EQ(events.names, (std::vector<std::string>{"affiliation", "hidden"}));
    parent->SetHidden(false);
    EXPECT_EQ(child->GetHideCount(), 0);

    EXPECT_EQ(parent->RemoveChild(child), 0);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetAffiliation(), kAffiliationHostile);
    EXPECT_EQ(parent->RemoveChild(child), 1);
    parent->SetAffiliation(kAffiliationFriendly);
    EXPECT_EQ(child->GetAffiliation(), kAffiliationHostile);
    child->RemoveSink(&events);
    delete child;
    delete parent;
}

TEST_F(GameObject, EnabledPropertyReportsEachChange)
{
    CTestObject* object = New("thing");
    AttributeRecorder events;
    object->AddSink(&events);
    EXPECT_EQ(object->SetProperty("enabled", CValue(false)), 0);
    EXPECT_FALSE(object->IsEnabled());
    EXPECT_EQ(events.names, (std::vector<std::string>{"enabled", "enabled"}));
    events.names.clear();
    EXPECT_EQ(object->SetProperty("enabled", CValue(false)), 0);
    EXPECT_EQ(events.names, (std::vector<std::string>{"enabled"}));
    events.names.clear();
    object->Enable();
    object->Enable();
    EXPECT_EQ(events.names, (std::vector<std::string>{"enabled"}));
    object->RemoveSink(&events);
    delete object;
}

TEST_F(GameObject, ScriptMethodsAddAndUpdateProperties)
{
    CTestObject* object = New("thing");
    CaptureStdout out;
    EXPECT_EQ(object->InvokeMethod("AddProp", Args({CValue("Hidden"), CValue(true)})), 1);
    EXPECT_EQ(object->InvokeMethod("AddProp", Args({CValue("speed"), CValue(3u)})), 0);
    EXPECT_EQ(object->InvokeMethod("AddProp", Args({CValue("Speed"), CValue(4u)})), 1);
    EXPECT_EQ(object->InvokeMethod("UpdateProp", Args({CValue("fresh"), CValue("x")})), 0);
    EXPECT_EQ(object->InvokeMethod("AddProp", Args({CValue("only one")})), 702);
    EXPECT_EQ(object->InvokeMethod("UpdateProp", Args({})), 702);
    EXPECT_EQ(out.Take(),
              "ERR:   Property \"Hidden\" already exists.\n"
              "ERR:   Property \"Speed\" already exists.\n");
    EXPECT_EQ(object->GetProperty("speed").AsULong(), 3u);
    EXPECT_EQ(object->GetProperty("fresh").AsString(), "x");
    delete object;
}

TEST_F(GameObject, ClassDefaultsAreFallbacksThatCannotBeAdded)
{
    testClass->SetProperty("armour", CValue(5u));
    CTestObject* object = New("thing");
    EXPECT_EQ(object->GetProperty("armour").AsULong(), 5u);
    CaptureStdout out;
    EXPECT_EQ(object->InvokeMethod("UpdateProp", Args({CValue("armour"), CValue(7u)})), 0);
    EXPECT_EQ(object->GetProperty("armour").AsULong(), 7u);
    EXPECT_EQ(testClass->GetProperty("armour").AsULong(), 5u);
    CTestObject* other = New("other");
    EXPECT_EQ(other->InvokeMethod("AddProp", Args({CValue("armour"), CValue(1u)})), 1);
    EXPECT_EQ(out.Take(), "ERR:   Property \"armour\" already exists.\n");

    CPropertyNameSet names;
    other->GetAllPropertyNames(names);
    EXPECT_EQ(names, (CPropertyNameSet{"affiliation", "armour", "enabled", "hidden"}));
    CPropertyMap info;
    object->GetDebugInfo(info);
    EXPECT_EQ(info["Armour"].AsULong(), 7u);
    other->GetDebugInfo(info);
    EXPECT_EQ(info["Armour"].AsULong(), 5u);
    delete other;
    delete object;
}

// A class default under a key longer than a string holds in place is read
// with its key as given, never copied to be normalised again.
TEST_F(GameObject, AClassDefaultUnderALongKeyIsReadWithoutTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    const std::string key = "explosionparticlesofthisclass";
    testClass->SetProperty(key, CValue(3u));
    CTestObject* object = New("thing");
    EXPECT_EQ(object->GetNormalProperty(key).AsULong(), 3u);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        const uint32_t value = object->GetNormalProperty(key).AsULong();
        allocations = hooks.Allocations();
        EXPECT_EQ(value, 3u);
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    delete object;
}

// An object made ahead of its use is named, and takes its first child, in
// play without the heap: its name is written into the room it was given.
TEST_F(GameObject, ANameWithinItsRoomAndAFirstChildInAReservedSetTakeNoMemory)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CTestObject* object = New("");
    CTestObject* child = New("child");
    const std::string longName = "  Page\\Tracker12345\\OffScreen_HealthGauge ";
    object->ReserveName(64);
    object->ReserveChildSet();
    ASSERT_NE(object->GetChildren(), nullptr);
    EXPECT_TRUE(object->GetChildren()->empty());
    // The sets' nodes come from a kept list: one given back is there.
    CTestObject* other = New("other");
    other->AddChild(child);
    other->RemoveChild(child);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        object->SetName(longName);
        object->AddChild(child);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(object->GetFullName(), "page\\tracker12345\\offscreen_healthgauge");
    EXPECT_EQ(child->GetParent(), object);
    // A name set from the object's own is kept; a shorter one replaces it.
    object->SetName(object->GetFullName());
    EXPECT_EQ(object->GetFullName(), "page\\tracker12345\\offscreen_healthgauge");
    object->SetName(" Short ");
    EXPECT_EQ(object->GetFullName(), "short");
    object->RemoveChild(child);
    delete other;
    delete child;
    delete object;
}

TEST_F(GameObject, SerialNumbersWrapToOne)
{
    CGameObject::SetNetIDCounter(0xFFFFFE);
    EXPECT_EQ(CGameObject::PeekNextNetID(), 0xFFFFFFu);
    CTestObject* last = New("last");
    EXPECT_EQ(last->GetNetID(), 0xFFFFFFu);
    EXPECT_EQ(CGameObject::PeekNextNetID(), 1u);
    CTestObject* first = New("first");
    EXPECT_EQ(first->GetNetID(), 1u);
    delete first;
    delete last;
}

TEST_F(GameObject, NamesAndRelativeNames)
{
    CTestObject* fleet = Add("Fleet ");
    CTestObject* wing1 = Add("wing1", fleet);
    CTestObject* craft3 = Add("craft3", wing1);
    EXPECT_EQ(craft3->GetFullName(), "fleet\\wing1\\craft3");
    EXPECT_EQ(craft3->GetName(), "craft3");
    EXPECT_EQ(craft3->ResolveRelativeName("..\\..\\wing2"), "fleet\\wing2");
    EXPECT_EQ(craft3->ResolveRelativeName(".."), "fleet\\wing1");
    EXPECT_EQ(fleet->ResolveRelativeName("gun"), "fleet\\gun");
    EXPECT_EQ(fleet->ResolveRelativeName("..\\x"), "");  // above the top
    EXPECT_TRUE(fleet->IsAncestorOf(craft3));
    EXPECT_TRUE(craft3->IsAncestorOf(craft3));
    EXPECT_FALSE(craft3->IsAncestorOf(fleet));
}

TEST_F(GameObject, StaticNameSetsRefillAfterClearing)
{
    CTestObject* object = New("thing");
    EXPECT_EQ(object->GetBuiltinPropertyNames(), (CPropertyNameSet{"affiliation", "enabled", "hidden"}));
    ClearStaticNameSets();
    EXPECT_TRUE(object->GetBuiltinPropertyNames().empty());
    CTestObject* next = New("next");
    EXPECT_EQ(object->GetBuiltinPropertyNames().size(), 3u);
    delete next;
    delete object;
}

TEST_F(GameObject, CleanupUnlinksTreeAndResetsIdentity)
{
    CTestObject* parent = New("parent");
    CTestObject* child = New("child");
    CTestObject* grandchild = New("grandchild");
    parent->AddChild(child);
    child->AddChild(grandchild);
    child->SetVolatile(false);
    child->SetHidden(true);
    const uint32_t netID = child->GetNetID();
    child->Cleanup();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(parent->GetChildren()->count(child), 0u);
    EXPECT_EQ(grandchild->GetParent(), nullptr);
    EXPECT_EQ(child->GetChildren(), nullptr);
    EXPECT_TRUE(child->IsVolatile());
    EXPECT_EQ(child->GetFullName(), "");
    EXPECT_EQ(child->GetNetID(), netID);
    EXPECT_TRUE(child->IsHidden());
    delete grandchild;
    delete child;
    delete parent;
}
