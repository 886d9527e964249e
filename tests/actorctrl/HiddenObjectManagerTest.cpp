#include "actorctrl/HiddenObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "engine3d/CameraNode.h"
#include "support/GameEngineFixture.h"
#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "engine3d/SGGameObject.h"
#include "god/Actor.h"
#include "particles/VaporTrail.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"
#include "support/RecordingRenderer.h"

namespace {

// The engine with two panels looking along +Y from the origin, drawn by the
// recording renderer, and the manager subscribed as the game does it.
class HiddenObjects : public GameEngineFixture {
protected:
    void SetUp() override
    {
        GameEngineFixture::SetUp();
        db = CAbsGameObjectDB::GetGOD();
        // The program has one database, which takes the links of the
        // classes without a record once; each test's new one needs them
        // again.
        db->RegisterClassID(CGameObject::kClassID, CSGGameObject::kClassID, "CSGGameObject");
        db->RegisterClassID(CSGGameObject::kClassID, CActor::kClassID, nullptr);
        engine->SetRenderer(&renderer);
        ASSERT_EQ(engine->SetNumPanels(2), 0);
        for (uint32_t panel = 0; panel < 2; ++panel) {
            auto* camera = new CCameraNode;
            engine->GetWorldRootNode()->AddChild(camera);
            engine->SetViewportCamera(camera, panel);
        }
        CGOBCreateArgs args("_HiddenObjectMgr");
        manager = dynamic_cast<CHiddenObjectManager*>(
            GetClassManager()->CreateObjectByName("CHiddenObjectManager", &args));
        ASSERT_NE(manager, nullptr);
        engine->AddSink(manager);
        ASSERT_EQ(db->AddLifecycleSink(CSGGameObject::kClassID, manager), 0);
        static_cast<CPlayerChangeSource*>(db)->AddSink(manager);
    }
    void TearDown() override
    {
        engine->RemoveSink(manager);
        db->RemoveLifecycleSink(manager);
        static_cast<CPlayerChangeSource*>(db)->RemoveSink(manager);
        engine->SetRenderer(nullptr);
        GameEngineFixture::TearDown();
    }

    // An actor in front of both cameras whose node holds one triangle.
    CActor* MakeVisibleActor(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
        EXPECT_NE(actor, nullptr);
        auto* place = new CWorldNode;
        auto* mesh = new CMeshNode;
        CAbsSubMesh* sub = mesh->GetMesh()->AddSubMesh();
        sub->AddVertex(-1, 0, 0);
        sub->AddVertex(1, 0, 0);
        sub->AddVertex(0, 0, 1);
        sub->AddTriangle(0, 1, 2);
        mesh->UpdateRadiusFromMesh();
        place->AddChild(mesh);
        actor->SetNode(place);
        engine->GetDynamicRootNode()->AddChild(place);
        actor->SetPosition(CVector3(0, 20, 0));
        meshes[actor] = mesh;
        return actor;
    }
    // A vapor trail with its model, under the parent when one is given, in
    // front of both cameras.
    CVaporTrail* MakeTrail(const std::string& name, CActor* parent = nullptr)
    {
        auto* trail = dynamic_cast<CVaporTrail*>(GetClassManager()->CreateObject(CVaporTrail::kClassID, nullptr));
        EXPECT_NE(trail, nullptr);
        trail->SetName(name);
        EXPECT_EQ(trail->LoadDefaultModel(), 0);
        trail->SetPosition(CVector3(0, 20, 0));
        trail->Update(100.0f);
        EXPECT_EQ(db->AddObject(trail, parent), 0);
        meshes[trail] = dynamic_cast<CMeshNode*>(trail->GetModelNode()->GetChildren()->front());
        return trail;
    }
    // Whether the actor's mesh is in the panel's draw list of the last frame.
    bool Drawn(CActor* actor, uint32_t panel) const
    {
        const CPanelDrawList& list = renderer.panels.at(renderer.panels.size() - 2 + panel);
        return std::any_of(list.items.begin(), list.items.end(),
                           [&](const SDrawItem& item) { return item.node == meshes.at(actor); });
    }
    void Frame() { ASSERT_EQ(engine->Execute(16, 16), 0); }
    int32_t Call(const char* method, std::vector<std::string> names)
    {
        CValueList args;
        for (const std::string& name : names) args.Add(CValue(name));
        return manager->InvokeMethod(method, args);
    }

    CAbsGameObjectDB* db = nullptr;
    CRecordingRenderer renderer;
    CHiddenObjectManager* manager = nullptr;
    std::map<CActor*, CMeshNode*> meshes;
};

TEST_F(HiddenObjects, AnObjectIsHiddenOnlyInItsPlayersPanelAndAForeignHideIsKept)
{
    CActor* craft = MakeVisibleActor("craft");
    CActor* other = MakeVisibleActor("other");
    CActor* cloaked = MakeVisibleActor("cloaked");
    cloaked->GetNode()->SetHiddenFlag(true);
    EXPECT_EQ(manager->HideObjectFromPlayer1(craft), 0);
    EXPECT_EQ(manager->HideObjectFromPlayer2(other), 0);
    EXPECT_EQ(manager->HideObjectFromPlayer1(cloaked), 0);
    Frame();
    ASSERT_EQ(renderer.panels.size(), 2u);
    EXPECT_FALSE(Drawn(craft, 0));
    EXPECT_TRUE(Drawn(craft, 1));
    EXPECT_TRUE(Drawn(other, 0));
    EXPECT_FALSE(Drawn(other, 1));
    EXPECT_FALSE(Drawn(cloaked, 0));
    EXPECT_FALSE(Drawn(cloaked, 1));
    // Between frames only the foreign hide is left.
    EXPECT_FALSE(craft->GetNode()->IsHidden());
    EXPECT_FALSE(other->GetNode()->IsHidden());
    EXPECT_TRUE(cloaked->GetNode()->IsHidden());

    // Unhiding the foreign-hidden node leaves its bit to its owner.
    EXPECT_EQ(manager->UnhideObjectFromPlayer1(cloaked), 0);
    EXPECT_TRUE(cloaked->GetNode()->IsHidden());
}

TEST_F(HiddenObjects, ADoubleHideIsOneEntryAndOneUnhideRemovesIt)
{
    CActor* craft = MakeVisibleActor("craft");
    manager->HideObjectFromPlayer1(craft);
    manager->HideObjectFromPlayer1(craft);
    EXPECT_EQ(Call("HideFromPlayer1", {"CRAFT"}), 0);
    EXPECT_EQ(manager->GetObjectList(0).size(), 1u);
    EXPECT_EQ(manager->UnhideObjectFromPlayer1(craft), 0);
    EXPECT_TRUE(manager->GetObjectList(0).empty());
    EXPECT_EQ(manager->UnhideObjectFromPlayer1(craft), 1);
    EXPECT_EQ(Call("UnhideFromPlayer1", {"craft"}), 0);  // answers 0 even when nothing was listed
    Frame();
    EXPECT_TRUE(Drawn(craft, 0));

    // By name, in the second list.
    EXPECT_EQ(Call("HideFromPlayer2", {"craft"}), 0);
    EXPECT_EQ(manager->GetObjectList(1).size(), 1u);
    EXPECT_EQ(manager->UnhideNameFromPlayer2("craft"), 0);
    EXPECT_EQ(manager->UnhideNameFromPlayer2("craft"), 1);
}

TEST_F(HiddenObjects, PlayerEntriesOutliveTheirObjectAndOthersGoWithIt)
{
    CActor* first = MakeVisibleActor("first");
    ASSERT_EQ(db->SetPlayer(first, 0), 0);
    MakeVisibleActor("enemy");
    EXPECT_EQ(Call("HideFromPlayer1", {"_Player"}), 0);
    EXPECT_EQ(Call("HideFromPlayer1", {"enemy"}), 0);
    EXPECT_EQ(Call("HideFromPlayer1", {"latecomer"}), 0);
    ASSERT_EQ(manager->GetObjectList(0).size(), 3u);
    EXPECT_EQ(manager->GetObjectList(0).front().mpObject, first);
    EXPECT_EQ(std::next(manager->GetObjectList(0).begin(), 2)->mpObject, nullptr);

    ASSERT_EQ(db->DestroyObjectByName("first"), 0);
    ASSERT_EQ(db->DestroyObjectByName("enemy"), 0);
    ASSERT_EQ(manager->GetObjectList(0).size(), 2u);
    EXPECT_EQ(manager->GetObjectList(0).front().mName, "_player");
    EXPECT_EQ(manager->GetObjectList(0).front().mpObject, nullptr);

    // A new player craft is bound again through the player change, an
    // object arriving under a listed name through its arrival.
    CActor* second = MakeVisibleActor("second");
    CActor* latecomer = MakeVisibleActor("latecomer");
    ASSERT_EQ(db->SetPlayer(second, 0), 0);
    EXPECT_EQ(manager->GetObjectList(0).front().mpObject, second);
    EXPECT_EQ(manager->GetObjectList(0).back().mpObject, latecomer);
    Frame();
    EXPECT_FALSE(Drawn(second, 0));
    EXPECT_FALSE(Drawn(latecomer, 0));
    EXPECT_TRUE(Drawn(second, 1));
}

TEST_F(HiddenObjects, ATrailHiddenByNameIsBoundWhenMadeAndDrawnOnlyForTheOtherPlayer)
{
    // Named before it exists.
    EXPECT_EQ(Call("HideVaporTrailFromPlayer1", {"_Trail"}), 0);
    ASSERT_EQ(manager->GetTrailList(0).size(), 1u);
    EXPECT_EQ(manager->GetTrailList(0).front().mpObject, nullptr);
    CVaporTrail* trail = MakeTrail("_trail");
    EXPECT_EQ(manager->GetTrailList(0).front().mpObject, trail);
    EXPECT_TRUE(manager->GetObjectList(0).empty());
    Frame();
    EXPECT_FALSE(Drawn(trail, 0));
    EXPECT_TRUE(Drawn(trail, 1));
    EXPECT_FALSE(trail->GetModelNode()->IsHidden());

    // Hidden by object it joins the other player's trail list; the trail
    // list is searched by name after the object list.
    EXPECT_EQ(manager->HideObjectFromPlayer2(trail), 0);
    ASSERT_EQ(manager->GetTrailList(1).size(), 1u);
    EXPECT_EQ(manager->UnhideNameFromPlayer1("_trail"), 0);
    EXPECT_TRUE(manager->GetTrailList(0).empty());
    EXPECT_EQ(manager->UnhideObjectFromPlayer2(trail), 0);
    EXPECT_TRUE(manager->GetTrailList(1).empty());

    // A trail entry goes with its trail; the object list never binds it.
    EXPECT_EQ(Call("HideVaporTrailFromPlayer2", {"_trail"}), 0);
    EXPECT_EQ(manager->GetTrailList(1).front().mpObject, trail);
    ASSERT_EQ(db->DestroyObjectByName("_trail"), 0);
    EXPECT_TRUE(manager->GetTrailList(1).empty());
}

TEST_F(HiddenObjects, APlayerTrailEntryOutlivesItsCraftAndFollowsThePlayerChange)
{
    CActor* first = MakeVisibleActor("first");
    ASSERT_EQ(db->SetPlayer(first, 0), 0);
    CVaporTrail* firstTrail = MakeTrail("wing", first);
    EXPECT_EQ(Call("HideVaporTrailFromPlayer2", {"_player\\wing"}), 0);
    ASSERT_EQ(manager->GetTrailList(1).size(), 1u);
    EXPECT_EQ(manager->GetTrailList(1).front().mpObject, firstTrail);

    // The craft dies with its trail: the entry stays, unbound.
    ASSERT_EQ(db->DestroyObjectByName("first"), 0);
    ASSERT_EQ(manager->GetTrailList(1).size(), 1u);
    EXPECT_EQ(manager->GetTrailList(1).front().mpObject, nullptr);

    CActor* second = MakeVisibleActor("second");
    CVaporTrail* secondTrail = MakeTrail("wing", second);
    ASSERT_EQ(db->SetPlayer(second, 0), 0);
    EXPECT_EQ(manager->GetTrailList(1).front().mpObject, secondTrail);
    Frame();
    EXPECT_TRUE(Drawn(secondTrail, 0));
    EXPECT_FALSE(Drawn(secondTrail, 1));
}

TEST_F(HiddenObjects, AMethodWithoutExactlyOneNameLogsAndAnswersOne)
{
    for (const char* method : {"HideFromPlayer1", "HideVaporTrailFromPlayer1", "HideFromPlayer2",
                               "HideVaporTrailFromPlayer2", "UnhideFromPlayer1", "UnhideFromPlayer2"}) {
        for (const std::vector<std::string>& names : {std::vector<std::string>{}, {"a", "b"}}) {
            SCOPED_TRACE(std::string(method) + " with " + std::to_string(names.size()));
            CLogRecorder log;
            EXPECT_EQ(Call(method, names), 1);
            EXPECT_EQ(log.Count(kLogError, "Game object name not specified."), 1u);
        }
    }
    for (uint32_t player = 0; player < 2; ++player) {
        EXPECT_TRUE(manager->GetObjectList(player).empty());
        EXPECT_TRUE(manager->GetTrailList(player).empty());
    }
}

// Room made ahead serves the hides, and a place an entry leaves (unhidden,
// or gone with its object) serves the next: a hide in play takes nothing
// from the heap, and the lists hold what plain lists would.
TEST_F(HiddenObjects, HidesIntoRoomMadeAheadAndIntoPlacesEntriesLeftTakeNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CActor* first = MakeVisibleActor("first");
    CActor* second = MakeVisibleActor("second");
    manager->ReserveEntries(2);
    EXPECT_EQ(manager->GetSpareCount(), 2u);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        EXPECT_EQ(manager->HideObjectFromPlayer2(first), 0);
        EXPECT_EQ(manager->HideObjectFromPlayer1(second), 0);
        EXPECT_EQ(manager->UnhideObjectFromPlayer2(first), 0);
        EXPECT_EQ(manager->HideObjectFromPlayer2(first), 0);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    ASSERT_EQ(manager->GetObjectList(1).size(), 1u);
    EXPECT_EQ(manager->GetObjectList(1).front().mName, "first");
    EXPECT_EQ(manager->GetObjectList(1).front().mpObject, first);
    EXPECT_FALSE(manager->GetObjectList(1).front().mbWasHidden);
    ASSERT_EQ(manager->GetObjectList(0).size(), 1u);
    EXPECT_EQ(manager->GetObjectList(0).front().mpObject, second);
    Frame();
    EXPECT_TRUE(Drawn(first, 0));
    EXPECT_FALSE(Drawn(first, 1));
    EXPECT_FALSE(Drawn(second, 0));
    EXPECT_TRUE(Drawn(second, 1));

    // An object's end takes its entry off: its place serves again.
    ASSERT_EQ(db->DestroyObjectByName("second"), 0);
    EXPECT_TRUE(manager->GetObjectList(0).empty());
    EXPECT_EQ(manager->GetSpareCount(), 1u);
    {
        CCountingMemoryHooks count;
        EXPECT_EQ(manager->HideObjectFromPlayer1(first), 0);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    // The mission's end lets the room go with the lists.
    manager->ClearMissionState();
    EXPECT_EQ(manager->GetSpareCount(), 0u);
}

TEST_F(HiddenObjects, CleanupEmptiesBothListsAndLeavesTheNodesAlone)
{
    CActor* craft = MakeVisibleActor("craft");
    craft->GetNode()->SetHiddenFlag(true);
    CHiddenObjectManager loose;
    loose.HideObjectFromPlayer1(craft);
    loose.HideNameFromPlayer2("craft");
    loose.HideNameFromPlayer1("trail", true);
    loose.Cleanup();
    for (uint32_t player = 0; player < 2; ++player) {
        EXPECT_TRUE(loose.GetObjectList(player).empty());
        EXPECT_TRUE(loose.GetTrailList(player).empty());
    }
    EXPECT_TRUE(craft->GetNode()->IsHidden());
}

}  // namespace
