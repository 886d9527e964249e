// The wing: its formation moves and turns, its members by call, property,
// pending name, kill and destruction, its answers as a target set, and its
// script methods (membership, orders to the members' brains, pushed orders
// and the spoken acknowledgement).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIFixture.h"
#include "core/ClassManager.h"
#include "core/Random.h"
#include "craft/Wing.h"
#include "engine3d/SGNode.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"

namespace {

CValueList WingArgs(const std::vector<std::string>& values)
{
    CValueList args;
    for (const std::string& value : values) args.Add(CValue(value));
    return args;
}

struct CMembersChangeLog : CAttributeChangeSink {
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override
    {
        names.push_back(event.name);
        return true;
    }
    std::vector<std::string> names;
};

// The rotation by the angle (radians) about the axis.
CMatrix3 Turn(const CVector3& axis, float angle)
{
    CMatrix3 rotation;
    CMatrix3::SetAxisAngle(rotation, axis, angle);
    return rotation;
}

void ExpectNearMatrix(const CMatrix3& actual, const CMatrix3& expected)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
}

void ExpectNearVector(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class WingTest : public AIFixture {
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        GetClassManager()->RegisterObject("ExplosionMgr", explosions.get());
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        ASSERT_EQ(script->RegisterCommand("doitem", "", this, &WingTest::DoItem), 0);
        CGOBCreateArgs args("_wingmen");
        wing = dynamic_cast<CWing*>(GetClassManager()->CreateObjectByName("CWing", &args));
        ASSERT_NE(wing, nullptr);
        wing->GetAttributeChangeSource().AddSink(&changes);
    }
    void TearDown() override
    {
        if (wing) wing->GetAttributeChangeSource().RemoveSink(&changes);
        // The fixture's explosion manager goes before the database.
        GetClassManager()->UnregisterObject("ExplosionMgr");
        AIFixture::TearDown();
        GetClassManager()->UnregisterObject("ScriptEngine");
        CaptureStdout quiet;
        script.reset();
    }
    static int32_t DoItem(void* owner, CValueList& arguments, std::string&, int32_t&)
    {
        std::vector<std::string> line;
        for (uint32_t i = 0; i < arguments.GetCount(); ++i) line.push_back(arguments.GetAt(i).ToString());
        static_cast<WingTest*>(owner)->spoken.push_back(line);
        return 0;
    }
    int32_t Call(const std::string& method, const std::vector<std::string>& args = {})
    {
        return wing->InvokeMethod(method, WingArgs(args));
    }
    static CVector3 Where(CSGGameObject* object)
    {
        return CVector3::FromArray(GetNodeWorldPosition(object->GetNode()));
    }
    static CMatrix3 Rotation(CSGGameObject* object) { return *GetNodeWorldOrientation(object->GetNode()); }
    // A craft whose brain runs a test thinker of that name (first), and a
    // second thinker "other".
    CCraft* AddThinkingCraft(const std::string& name, const std::string& thinker)
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile);
        CBrain* brain = AddBrain(name + "brain", craft, AddFlightModel(name + "fm"));
        AddThinker(brain, thinker);
        AddThinker(brain, "other");
        EXPECT_EQ(task->RegisterBrain(brain->GetFullName(), true), 0) << name;
        return craft;
    }
    static std::string ThinkerOf(CCraft* craft, CAITask& task)
    {
        std::string name;
        task.FindBrain(craft->GetNetID())->GetCurrentThinkerName(name);
        return name;
    }

    std::unique_ptr<CScriptEngine> script;
    CWing* wing = nullptr;
    CMembersChangeLog changes;
    std::vector<std::vector<std::string>> spoken;
};

// --- Formation ---

TEST_F(WingTest, TheFirstTurnTurnsTheFormationByTheWholeRotation)
{
    CCraft* right = AddCraft("right", kAffiliationHostile, CVector3(10.0f, 0.0f, 0.0f));
    CCraft* left = AddCraft("left", kAffiliationHostile, CVector3(-10.0f, 4.0f, 0.0f));
    wing->AddMember(right);
    wing->AddMember(left);
    ExpectNearVector(Where(wing), CVector3(0.0f, 2.0f, 0.0f));

    const CMatrix3 quarter = Turn(CVector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    wing->SetRotation(quarter);
    // Members at the identity (the first previous orientation) take the
    // wing's rotation; their offsets turn by it.
    ExpectNearMatrix(Rotation(right), quarter);
    ExpectNearMatrix(Rotation(left), quarter);
    ExpectNearVector(Where(right), CVector3(0.0f, 2.0f, 0.0f) + quarter.Transform(CVector3(10.0f, -2.0f, 0.0f)));
    ExpectNearMatrix(wing->GetPrevOrientation(), quarter);

    // Back to the identity: the change is undone.
    wing->SetRotation(CMatrix3());
    ExpectNearMatrix(Rotation(right), CMatrix3());
    ExpectNearVector(Where(right), CVector3(10.0f, 0.0f, 0.0f));
    ExpectNearVector(Where(left), CVector3(-10.0f, 4.0f, 0.0f));
}

TEST_F(WingTest, AMemberWithItsOwnRotationEndsAtTheCentrePlusItsTurnedOffset)
{
    CCraft* rolled = AddCraft("rolled", kAffiliationHostile, CVector3(0.0f, 6.0f, 0.0f));
    CCraft* plain = AddCraft("plain", kAffiliationHostile, CVector3(0.0f, -6.0f, 0.0f));
    const CMatrix3 own = Turn(CVector3(1.0f, 0.0f, 0.0f), 0.5f);
    rolled->SetRotation(own);
    wing->AddMember(rolled);
    wing->AddMember(plain);
    const CMatrix3 w = Turn(CVector3(0.0f, 0.0f, 1.0f), 0.3f);
    wing->SetRotation(w);
    CMatrix3 expected;
    CMatrix3::Multiply(expected, own, w);  // M × T × W with T the identity
    ExpectNearMatrix(Rotation(rolled), expected);
    ExpectNearVector(Where(rolled), expected.Transform(CVector3(0.0f, 6.0f, 0.0f)));
}

TEST_F(WingTest, MovingTheWingPutsTheMembersCentreOnItAndKeepsTheirSpacing)
{
    CCraft* a = AddCraft("a", kAffiliationHostile, CVector3(1.0f, 2.0f, 3.0f));
    CCraft* b = AddCraft("b", kAffiliationHostile, CVector3(5.0f, -2.0f, 7.0f));
    wing->AddMember(a);
    wing->AddMember(b);
    wing->SetPosition(CVector3(100.0f, 50.0f, -20.0f));
    const CVector3 centre = (Where(a) + Where(b)) * 0.5f;
    ExpectNearVector(centre, CVector3(100.0f, 50.0f, -20.0f));
    ExpectNearVector(Where(b) - Where(a), CVector3(4.0f, -4.0f, 4.0f));
}

TEST_F(WingTest, RemovingTheLastMemberMovesTheWingToTheOriginAndTurningAnEmptyWingChangesNothing)
{
    CCraft* a = AddCraft("a", kAffiliationHostile, CVector3(8.0f, 8.0f, 8.0f));
    wing->AddMember(a);
    ExpectNearVector(Where(wing), CVector3(8.0f, 8.0f, 8.0f));
    wing->RemoveMember(a);
    ExpectNearVector(Where(wing), CVector3());
    wing->SetRotation(Turn(CVector3(0.0f, 0.0f, 1.0f), 1.0f));
    ExpectNearMatrix(wing->GetPrevOrientation(), CMatrix3());
    EXPECT_EQ(changes.names, (std::vector<std::string>{"members", "members"}));
}

TEST_F(WingTest, ARepeatedMemberSendsNoChangeAndDoesNotMoveTheWing)
{
    CCraft* a = AddCraft("a", kAffiliationHostile, CVector3(3.0f, 0.0f, 0.0f));
    wing->AddMember(a);
    a->SetPosition(CVector3(30.0f, 0.0f, 0.0f));
    wing->AddMember(a);
    EXPECT_EQ(changes.names.size(), 1u);
    ExpectNearVector(Where(wing), CVector3(3.0f, 0.0f, 0.0f));
    CLogRecorder log;
    EXPECT_EQ(Call("AddCraft", {"a"}), 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(changes.names.size(), 1u);
}

// --- Members by property, arrival, kill and destruction ---

TEST_F(WingTest, AWaitingMemberNameJoinsWhenItsCraftArrivesAndASecondWriteKeepsIt)
{
    CCraft* a = AddCraft("a", kAffiliationHostile);
    ASSERT_EQ(wing->SetProperty("members", CValue(" a | b ")), 0);
    EXPECT_EQ(wing->GetProperty("members").ToString(), "a");
    ASSERT_EQ(wing->SetProperty("members", CValue("a|nobody")), 0);
    EXPECT_EQ(wing->GetPendingMemberNames(), (std::list<std::string>{"b", "nobody"}));
    CCraft* b = AddCraft("b", kAffiliationHostile);
    EXPECT_TRUE(wing->IsMember(a));
    EXPECT_TRUE(wing->IsMember(b));
    EXPECT_EQ(wing->GetPendingMemberNames(), (std::list<std::string>{"nobody"}));
    // A name waiting with capitals never matches the lower-cased arrival.
    ASSERT_EQ(wing->SetProperty("members", CValue("Late")), 0);
    EXPECT_EQ(wing->GetMemberCount(), 0u);
    AddCraft("Late", kAffiliationHostile);
    EXPECT_EQ(wing->GetMemberCount(), 0u);
}

TEST_F(WingTest, AKilledMemberIsContainedUntilItLeavesTheDatabase)
{
    CCraft* a = AddCraft("a", kAffiliationHostile);
    CCraft* b = AddCraft("b", kAffiliationHostile);
    CCraft* stranger = AddCraft("stranger", kAffiliationHostile);
    wing->SetProperty("members", CValue("a|b"));
    Kill(a);
    Kill(stranger);
    EXPECT_EQ(wing->GetProperty("members").ToString(), "b");
    EXPECT_TRUE(wing->Contains(a));
    EXPECT_FALSE(wing->IsMember(a));
    EXPECT_FALSE(wing->Contains(stranger));
    Destroy(a);
    EXPECT_FALSE(wing->Contains(a));
    EXPECT_TRUE(wing->GetKilledMembers().empty());
    Destroy(b);
    EXPECT_EQ(wing->GetMemberCount(), 0u);
}

TEST_F(WingTest, DestroyingTheWingLeavesItsMembersAlive)
{
    CCraft* a = AddCraft("a", kAffiliationHostile, CVector3(1.0f, 0.0f, 0.0f));
    wing->AddMember(a);
    CTargetSet* set = wing;
    EXPECT_TRUE(set->Contains(a));
    wing->GetAttributeChangeSource().RemoveSink(&changes);
    Destroy(wing);
    wing = nullptr;
    EXPECT_EQ(db->FindObjectByName("a"), a);
    ExpectNearVector(Where(a), CVector3(1.0f, 0.0f, 0.0f));
    Destroy(a);  // the wing's sink is gone from the database too
}

TEST_F(WingTest, TheCurrentOrderComesFromTheFirstMemberWithABrain)
{
    struct SCase {
        const char* thinker;
        uint32_t order;
    };
    for (const SCase& c : {SCase{"guardplayer", 1}, SCase{"guard", 2}, SCase{"strafe", 3}, SCase{"combat", 3},
                           SCase{"patrol", 0}}) {
        SCOPED_TRACE(c.thinker);
        CCraft* craft = AddThinkingCraft(std::string("c") + c.thinker, c.thinker);
        wing->SetProperty("members", CValue(craft->GetFullName()));
        EXPECT_EQ(wing->GetCurrentOrder(), c.order);
    }
    wing->SetProperty("members", CValue(""));
    CCraft* brainless = AddCraft("brainless", kAffiliationHostile);
    wing->AddMember(brainless);
    EXPECT_EQ(wing->GetCurrentOrder(), 0u);
}

// --- Script methods ---

TEST_F(WingTest, NotEmptyAndTheMembershipMethodsLogTheirMistakes)
{
    EXPECT_EQ(Call("NotEmpty"), 1);
    CCraft* a = AddCraft("a", kAffiliationHostile);
    CCraft* parent = AddCraft("parent", kAffiliationHostile);
    auto* child = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    child->SetNode(new CWorldNode());
    child->SetName("child");
    ASSERT_EQ(db->AddObject(child, parent), 0);

    CLogRecorder log;
    Call("AddCraft");
    EXPECT_TRUE(log.Has(kLogInfo, "Wrong number of arguments. Use \"call _wingmen, AddCraft, <craft>\"."));
    EXPECT_TRUE(log.Has(kLogInfo, "Unable to add craft  to the wing. Make sure it has no parent and is a CCraft."));
    log.lines.clear();
    Call("AddCraft", {"a", "extra"});
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(wing->IsMember(a));
    EXPECT_EQ(Call("NotEmpty"), 0);
    log.lines.clear();
    Call("AddCraft", {"parent\\child"});
    EXPECT_TRUE(log.Has(kLogInfo, "Unable to add craft parent\\child to the wing."));
    EXPECT_FALSE(wing->IsMember(child));
    wing->SetProperty("allowchildren", CValue(true));
    Call("AddCraft", {"parent\\child"});
    EXPECT_TRUE(wing->IsMember(child));
    Call("RemoveCraft", {"a"});
    Call("RemoveCraft", {"nobody"});
    EXPECT_FALSE(wing->IsMember(a));
}

TEST_F(WingTest, UpdatePropsSetsTheValueOnEachMemberOrLogsItsUsage)
{
    CCraft* a = AddCraft("a", kAffiliationHostile);
    CCraft* b = AddCraft("b", kAffiliationHostile);
    wing->SetProperty("members", CValue("a|b"));
    CLogRecorder log;
    Call("UpdateProps", {"colour"});
    EXPECT_TRUE(log.Has(kLogWarning, "Wrong number of arguments in call. Call _wingmen.updateprops <prop>, <value>."));
    EXPECT_TRUE(a->GetProperty("colour").IsEmpty());
    Call("UpdateProps", {"colour", "red"});
    EXPECT_EQ(a->GetProperty("colour").ToString(), "red");
    EXPECT_EQ(b->GetProperty("colour").ToString(), "red");
    EXPECT_TRUE(log.Has(kLogInfo, "Property colour set on all craft in wing."));
}

TEST_F(WingTest, TheOfOrdersNeedOneKnownCraftWithATarget)
{
    CCraft* leader = AddThinkingCraft("leader", "idle");
    wing->AddMember(leader);
    AddCraft("untargeted", kAffiliationHostile);
    CLogRecorder log;
    Call("GuardTargetOf", {"untargeted"});
    EXPECT_TRUE(log.lines.empty());
    Call("GuardTargetOf", {"ghost"});
    EXPECT_TRUE(log.Has(kLogWarning, "Unable to find ghost in the GOD."));
    Call("AttackTargetOf", {});
    EXPECT_TRUE(log.Has(kLogWarning, "This method takes a single argument."));
    log.lines.clear();
    CCraft* spotter = AddCraft("spotter", kAffiliationHostile);
    spotter->SetTarget(AddTarget("foe", kAffiliationFriendly));
    Call("GuardTargetOf", {"spotter"});
    EXPECT_TRUE(log.Has(kLogInfo, "Guarding target."));
}

TEST_F(WingTest, PushedOrdersUnwindEachOtherAndCancelReturnsEachMemberToItsFirstState)
{
    CTestTarget* first = AddTarget("first", kAffiliationFriendly);
    CTestTarget* later = AddTarget("later", kAffiliationFriendly);
    std::vector<CCraft*> members = {AddThinkingCraft("one", "idle"), AddThinkingCraft("two", "idle")};
    for (CCraft* craft : members) {
        wing->AddMember(craft);
        craft->SetTarget(first);
    }
    // What an order would do to each brain: another thinker and target.
    auto obey = [&] {
        for (CCraft* craft : members) {
            CBrain* brain = task->FindBrain(craft->GetNetID());
            ASSERT_EQ(brain->GoToThinker(brain->GetFullName() + "\\other", &brain->GetBrainState(), false), 0);
            craft->SetTarget(later);
        }
    };
    Call("GuardTargetPush", {"later"});
    obey();
    Call("GuardTargetPush", {"later"});
    for (CCraft* craft : members) EXPECT_EQ(ThinkerOf(craft, *task), craft->GetName() + "brain\\idle");
    obey();
    CLogRecorder log;
    Call("CancelOrders");
    EXPECT_TRUE(log.Has(kLogInfo, "Canceling orders."));
    for (CCraft* craft : members) {
        EXPECT_EQ(ThinkerOf(craft, *task), craft->GetName() + "brain\\idle");
        EXPECT_EQ(craft->GetTarget(), first);
        EXPECT_FALSE(task->FindBrain(craft->GetNetID())->HasLabeledState("cancel"));
    }
    // Nothing pushed: nothing changes, and the line is still written.
    log.lines.clear();
    Call("CancelOrders");
    EXPECT_TRUE(log.Has(kLogInfo, "Canceling orders."));
    EXPECT_EQ(members[0]->GetTarget(), first);
}

// The HUD's "guard me" line, ".setcurrentnode guardplayer1": each member's
// brain goes to that node as a pushed order, which CancelOrders unwinds; a
// node the brain lacks leaves it where it is.
TEST_F(WingTest, SetCurrentNodeSendsEachMemberToTheNodeUntilTheOrdersAreCanceled)
{
    std::vector<CCraft*> members = {AddThinkingCraft("one", "idle"), AddThinkingCraft("two", "idle")};
    for (CCraft* craft : members) wing->AddMember(craft);
    CScriptEngine* engine = script.get();
    std::string errorText;
    int32_t errorArgument = 0;
    EXPECT_EQ(engine->ExecuteLine("_wingmen.setcurrentnode other", errorText, errorArgument, nullptr), 0) << errorText;
    for (CCraft* craft : members) {
        EXPECT_EQ(ThinkerOf(craft, *task), craft->GetName() + "brain\\other");
        EXPECT_TRUE(task->FindBrain(craft->GetNetID())->HasLabeledState("cancel"));
    }
    Call("CancelOrders");
    for (CCraft* craft : members) EXPECT_EQ(ThinkerOf(craft, *task), craft->GetName() + "brain\\idle");

    CLogRecorder log;
    Call("SetCurrentNode", {"nowhere"});
    EXPECT_TRUE(log.Has(kLogInfo, "Unable to transition to node nowhere"));
    for (CCraft* craft : members) EXPECT_EQ(ThinkerOf(craft, *task), craft->GetName() + "brain\\idle");
    log.lines.clear();
    Call("SetCurrentNode");
    EXPECT_TRUE(log.Has(kLogInfo, "Wrong number of arguments. Use \"call _wingmen, SetCurrentNode, <node>\"."));
}

TEST_F(WingTest, AcknowledgeSpeaksOneItemPerMemberThroughDoItemAsTwoValues)
{
    CCraft* a = AddCraft("a", kAffiliationHostile);
    CCraft* b = AddCraft("b", kAffiliationHostile);
    CCraft* quiet = AddCraft("quiet", kAffiliationHostile);
    a->SetProperty("attacktargetitems", CValue("roger, wilco"));
    b->SetProperty("attacktargetitems", CValue("yes|no|maybe $1"));
    wing->SetProperty("members", CValue("a|b|quiet"));
    Call("Acknowledge");
    EXPECT_TRUE(spoken.empty());

    GetClassManager()->UnregisterObject("Random");
    random = std::make_unique<CRandom>(77);
    GetClassManager()->RegisterObject("Random", random.get());
    CRandom copy(77);
    const uint32_t index = copy.Next() % 3;
    Call("Acknowledge", {"attacktargetitems"});
    const std::vector<std::string> items = {"yes", "no", "maybe $1"};
    std::vector<std::vector<std::string>> expected = {{"roger, wilco", "a"}, {items[index], "b"}};
    if (reinterpret_cast<uintptr_t>(b) < reinterpret_cast<uintptr_t>(a)) std::swap(expected[0], expected[1]);
    EXPECT_EQ(spoken, expected);
    (void)quiet;
}

// Counts the catalog lines it is given and their texts' characters, taking
// nothing from the heap.
struct SItemTally {
    size_t lines = 0;
    size_t characters = 0;
    static int32_t Count(void* owner, CValueList& arguments, std::string&, int32_t&)
    {
        auto* tally = static_cast<SItemTally*>(owner);
        ++tally->lines;
        for (uint32_t i = 0; i < arguments.GetCount(); ++i) tally->characters += arguments.GetAt(i).TextInPlace().size();
        return 0;
    }
};

// The HUD's attack order in play: the pushed order and the wing's spoken
// acknowledgement, given again after a first, take nothing from the heap.
TEST_F(WingTest, AnAttackOrderAndItsAcknowledgementGivenAgainTakeNothingFromTheHeap)
{
    const std::string item = "an acknowledgement item named at length";
    std::vector<CCraft*> members = {AddThinkingCraft("a_wingman_named_at_length", "idle"),
                                    AddThinkingCraft("another_wingman_named_at_length", "idle")};
    for (CCraft* craft : members) {
        wing->AddMember(craft);
        craft->SetProperty("acknowledgeattackitems", CValue(item));
        AddThinker(task->FindBrain(craft->GetNetID()), "combat");
    }
    CTestTarget* target = AddTarget("escort_target", kAffiliationFriendly);
    // Already their target: the order changes their node, not what the
    // targeting side keeps.
    for (CCraft* craft : members) craft->SetTarget(target);
    SItemTally tally;
    ASSERT_EQ(script->RemoveCommands("doitem"), 0);
    ASSERT_EQ(script->RegisterCommand("doitem", "", &tally, &SItemTally::Count), 0);
    const CValueList order = WingArgs({target->GetName()});
    const CValueList acknowledgement = WingArgs({"acknowledgeattackitems"});
    const std::string attack = "AttackTargetPush", acknowledge = "Acknowledge";
    auto give = [&] {
        EXPECT_EQ(wing->InvokeMethod(attack, order), 0);
        EXPECT_EQ(wing->InvokeMethod(acknowledge, acknowledgement), 0);
    };
    // Given once and taken back, as an order of play finds the brains.
    give();
    EXPECT_EQ(wing->InvokeMethod("CancelOrders", CValueList()), 0);
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        give();
        EXPECT_EQ(hooks.Allocations(), 0u);
    } else {
        give();
    }
    // Each time each member went to its combat node and spoke the item.
    for (CCraft* craft : members) EXPECT_EQ(ThinkerOf(craft, *task), craft->GetName() + "brain\\combat");
    EXPECT_EQ(tally.lines, 4u);
    size_t names = 0;
    for (CCraft* craft : members) names += craft->GetFullName().size();
    EXPECT_EQ(tally.characters, 2 * (2 * item.size() + names));
}

// The first acknowledgement of play splits its items into values the wing
// made ahead, whatever values other lists have left as the thread's spares
// since (play's start takes the spares made for it and gives back values
// of its own making).
TEST_F(WingTest, AFirstAcknowledgementTakesNothingFromTheHeapWhateverSparesOtherListsLeft)
{
    const std::string items = "a first item named at some length|a second item named at length";
    CCraft* member = AddThinkingCraft("a_wingman_named_at_length", "idle");
    wing->AddMember(member);
    member->SetProperty("acknowledgeattackitems", CValue(items));
    SItemTally tally;
    ASSERT_EQ(script->RemoveCommands("doitem"), 0);
    ASSERT_EQ(script->RegisterCommand("doitem", "", &tally, &SItemTally::Count), 0);
    const CValueList acknowledgement = WingArgs({"acknowledgeattackitems"});
    const std::string acknowledge = "Acknowledge";
    script->PrepareForPlay();
    CValueList holding, leaving;
    for (int i = 0; i < 40; ++i) holding.AddText("x");
    for (int i = 0; i < 16; ++i) leaving.AddText("y");
    leaving.Clear();
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        EXPECT_EQ(wing->InvokeMethod(acknowledge, acknowledgement), 0);
        EXPECT_EQ(hooks.Allocations(), 0u);
    } else {
        EXPECT_EQ(wing->InvokeMethod(acknowledge, acknowledgement), 0);
    }
    // One of the two items, spoken with the member's name.
    EXPECT_EQ(tally.lines, 1u);
    const size_t itemSize = tally.characters - member->GetFullName().size();
    EXPECT_TRUE(itemSize == items.find('|') || itemSize == items.size() - items.find('|') - 1) << itemSize;
}

// A craft joining the wing in play (a mission's "AddCraft" call), and one
// joining after another left, take the nodes made with the wing.
TEST_F(WingTest, CraftsJoiningInPlayTakeNothingFromTheHeap)
{
    std::vector<CCraft*> crafts = {AddCraft("joiner", kAffiliationHostile), AddCraft("second", kAffiliationHostile),
                                   AddCraft("third", kAffiliationHostile)};
    const std::string addCraft = "AddCraft", removeCraft = "RemoveCraft";
    const CValueList joiner = WingArgs({"joiner"}), second = WingArgs({"second"}), third = WingArgs({"third"});
    // The fixture's change log records names: it listens only outside.
    wing->GetAttributeChangeSource().RemoveSink(&changes);
    const auto join = [&] {
        EXPECT_EQ(wing->InvokeMethod(addCraft, joiner), 0);
        EXPECT_EQ(wing->InvokeMethod(addCraft, second), 0);
        EXPECT_EQ(wing->InvokeMethod(removeCraft, joiner), 0);
        EXPECT_EQ(wing->InvokeMethod(addCraft, third), 0);
        EXPECT_EQ(wing->InvokeMethod(addCraft, joiner), 0);
    };
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        join();
        EXPECT_EQ(hooks.Allocations(), 0u);
    } else {
        join();
    }
    wing->GetAttributeChangeSource().AddSink(&changes);
    EXPECT_EQ(wing->GetMemberCount(), 3u);
    for (CCraft* craft : crafts) EXPECT_TRUE(wing->IsMember(craft)) << craft->GetName();
    EXPECT_EQ(wing->GetMembers(), (std::set<CGameObject*>{crafts.begin(), crafts.end()}));
}

}  // namespace
