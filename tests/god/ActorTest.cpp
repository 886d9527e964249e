#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/math/Angles.h"
#include "god/ActorTestSupport.h"

namespace {

// A model node with one level mesh node: a node whose subtree carries meshes.
CModelNode* MakeModelNode()
{
    auto* model = new CModelNode;
    auto* mesh = new CMeshNode;
    mesh->GetMesh()->AddSubMesh()->AddVertex(0, 0, 1);
    mesh->UpdateRadiusFromMesh();
    model->AddLODChild(mesh, 0, 0);
    return model;
}

using ActorTest = ActorFixture;

// --- Properties and collision settings ---

TEST_F(ActorTest, NewActorReadsItsInitialSettings)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    EXPECT_EQ(actor->GetClassID(), 16008u);
    CValue& collision = actor->GetProperty("collision");
    EXPECT_EQ(collision.GetType(), kValueEnum);
    EXPECT_EQ(collision.AsLong(), 0);
    EXPECT_EQ(collision.ToString(), "nonparticipant");
    EXPECT_FALSE(actor->GetProperty("terraincollide").AsBool());
    EXPECT_EQ(actor->GetProperty("transparency").AsULong(), 255u);
    EXPECT_EQ(actor->GetProperty("velocitymag").AsFloat(), 0.0f);
    EXPECT_EQ(actor->GetProperty("collidergroup").AsULong(), 0u);
    EXPECT_EQ(actor->GetProperty("collideegroup").AsULong(), 0u);
    EXPECT_EQ(actor->GetCollisionFlags(), 4);
    EXPECT_EQ(actor->GetLockFlags(), 0);
    EXPECT_EQ(actor->GetModelCollisionFlags(), 0);
    EXPECT_EQ(actor->GetBoundingRadius(), 0.0f);
    EXPECT_TRUE(actor->IsKindOf(CActor::kClassID));
    EXPECT_TRUE(actor->IsKindOf(CSGGameObject::kClassID));
    EXPECT_TRUE(actor->IsKindOf(CGameObject::kClassID));
    EXPECT_EQ(alignof(CActor) % 16, 0u);
}

TEST_F(ActorTest, SetCollisionGivesDefaultMasksOnlyToAnActorWithoutAny)
{
    const struct {
        uint8_t flags;
        uint32_t colliderBefore, collideeBefore;
        uint32_t colliderAfter, collideeAfter;
    } cases[] = {
        {7, 0, 0, 0x077777F7, 0x077000F7},
        {1, 0, 0, 0x077777F7, 0},
        {2, 0, 0, 0, 0x077000F7},
        {3, 0x10, 0, 0x10, 0},
        {3, 0, 0x20, 0, 0x20},
    };
    int i = 0;
    for (const auto& c : cases) {
        CActor* actor = Create<CActor>("CActor", "a" + std::to_string(i++));
        actor->SetColliderGroups(c.colliderBefore);
        actor->SetCollideeGroups(c.collideeBefore);
        actor->SetCollision(c.flags);
        EXPECT_EQ(actor->GetCollisionFlags(), c.flags);
        EXPECT_EQ(actor->GetColliderGroups(), c.colliderAfter) << int(c.flags);
        EXPECT_EQ(actor->GetCollideeGroups(), c.collideeAfter) << int(c.flags);
    }
    CActor* actor = Create<CActor>("CActor", "both");
    actor->SetCollision(7);
    EXPECT_FALSE(actor->GetProperty("terraincollide").AsBool());
    EXPECT_EQ(actor->GetProperty("collision").AsLong(), 3);
    EXPECT_EQ(actor->GetProperty("collision").ToString(), "colliderandcollidee");
}

TEST_F(ActorTest, SetCollisionAnnouncesOnlyAChange)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    AttributeRecorder attributes;
    actor->AddSink(&attributes);
    actor->SetCollision(4);  // the current flags
    actor->SetCollision(5);
    actor->SetTerrainCollide(false);  // already off
    actor->SetTerrainCollide(true);
    EXPECT_EQ(attributes.names, (std::vector<std::string>{"collision", "collision"}));
    EXPECT_EQ(actor->GetCollisionFlags(), 1);
    actor->RemoveSink(&attributes);
}

TEST_F(ActorTest, CollisionPropertyMatchesRoleWordsAndKeepsTheTerrainBit)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    actor->SetTerrainCollide(true);
    actor->SetColliderGroups(0x11);
    AttributeRecorder attributes;
    actor->AddSink(&attributes);
    ASSERT_EQ(actor->SetProperty("collision", CValue("  COLLIDEE  ")), 0);
    EXPECT_EQ(actor->GetCollisionFlags(), 2);
    ASSERT_EQ(actor->SetProperty("collision", CValue("none")), 0);
    EXPECT_EQ(actor->GetCollisionFlags(), 0);
    // The masks are left alone and only the property set announces.
    EXPECT_EQ(actor->GetColliderGroups(), 0x11u);
    EXPECT_EQ(actor->GetCollideeGroups(), 0u);
    EXPECT_EQ(attributes.names, (std::vector<std::string>{"collision", "collision"}));
    actor->RemoveSink(&attributes);

    actor->SetCollision(0x0C | 1);
    EXPECT_TRUE(actor->GetProperty("collision").IsEmpty());
    CPropertyMap all;
    actor->GetProperties(all);
    EXPECT_EQ(all["collision"].ToString(), "");
    // A word sets the role, keeps the terrain bit and clears the high bits.
    ASSERT_EQ(actor->SetProperty("collision", CValue("ColliderAndCollidee")), 0);
    EXPECT_EQ(actor->GetCollisionFlags(), 0x07);
}

TEST_F(ActorTest, PropertyNamesAreRecognisedByTheirHashCollisionsIncluded)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    actor->SetCollision(3);
    // "collisipi" has the hash of "collision" (5 * 'o' + 'n' == 5 * 'p' + 'i').
    EXPECT_EQ(actor->GetProperty("collisipi").AsLong(), 3);
    EXPECT_EQ(actor->GetProperty("Collision").AsLong(), 3);
}

TEST_F(ActorTest, TerrainCollideAnnouncesCollisionOnlyWhenItChanges)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    AttributeRecorder attributes;
    actor->AddSink(&attributes);
    ASSERT_EQ(actor->SetProperty("terraincollide", CValue(true)), 0);
    ASSERT_EQ(actor->SetProperty("terraincollide", CValue(true)), 0);
    EXPECT_EQ(attributes.names, (std::vector<std::string>{"collision", "terraincollide", "terraincollide"}));
    EXPECT_TRUE(actor->GetProperty("terraincollide").AsBool());
    EXPECT_EQ(actor->GetCollisionFlags(), 0);
    actor->RemoveSink(&attributes);
}

TEST_F(ActorTest, GroupPropertiesReadAndWriteTheMasks)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    ASSERT_EQ(actor->SetProperty("collidergroup", CValue("305419896")), 0);
    ASSERT_EQ(actor->SetProperty("CollideeGroup", CValue(uint32_t{0x80000001})), 0);
    EXPECT_EQ(actor->GetColliderGroups(), 0x12345678u);
    EXPECT_EQ(actor->GetCollideeGroups(), 0x80000001u);
    EXPECT_EQ(actor->GetProperty("collideegroup").AsULong(), 0x80000001u);
}

TEST_F(ActorTest, TransparencyIsClampedAndAppliedToTheWholeSubtree)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    CModelNode* model = MakeModelNode();
    CModelNode* part = MakeModelNode();
    model->AddChild(part);
    actor->SetNode(model);
    ASSERT_EQ(actor->SetProperty("transparency", CValue(uint32_t{100})), 0);
    EXPECT_EQ(model->GetMesh()->GetAlpha(), 100);
    EXPECT_EQ(part->GetMesh()->GetAlpha(), 100);
    ASSERT_EQ(actor->SetProperty("transparency", CValue(uint32_t{300})), 0);
    EXPECT_EQ(actor->GetProperty("transparency").AsULong(), 255u);
    EXPECT_EQ(model->GetMesh()->GetAlpha(), 255);
    EXPECT_EQ(part->GetMesh()->GetAlpha(), 255);
    // The operation itself keeps the low byte and may stay on one node.
    actor->SetTransparency(0x140, 0, false);
    EXPECT_EQ(actor->GetOpacity(), 0x40);
    EXPECT_EQ(model->GetMesh()->GetAlpha(), 0x40);
    EXPECT_EQ(part->GetMesh()->GetAlpha(), 255);
}

TEST_F(ActorTest, VelocityMagnitudeFollowsTheForwardVector)
{
    CActor* actor = MakeActor("ship");
    ASSERT_EQ(actor->SetProperty("velocitymag", CValue(10.0f)), 0);
    EXPECT_EQ(actor->GetVelocity(), CVector3(0, 10, 0));
    EXPECT_FLOAT_EQ(actor->GetProperty("velocitymag").AsFloat(), 10.0f);

    // Facing +X, with a listener.
    CMatrix3 facingX;
    facingX.SetRow(0, CVector3(0, -1, 0));
    facingX.SetRow(1, CVector3(1, 0, 0));
    facingX.SetRow(2, CVector3(0, 0, 1));
    actor->SetRotation(facingX);
    ActorChangeRecorder changes;
    actor->AddSink(&changes);
    ASSERT_EQ(actor->SetProperty("velocitymag", CValue(2.5f)), 0);
    EXPECT_EQ(actor->GetVelocity(), CVector3(2.5f, 0, 0));
    EXPECT_EQ(changes.kinds, (std::vector<int>{CActorChangeEvent::kVelocity}));
    EXPECT_EQ(changes.actors, (std::vector<CActor*>{actor}));
    actor->RemoveSink(&changes);

    actor->SetVelocity(CVector3(0.0005f, 0, 0));
    EXPECT_EQ(actor->GetProperty("velocitymag").AsFloat(), 0.0f);
}

TEST_F(ActorTest, AVelocityMagnitudeThatIsNoNumberIsIgnored)
{
    CActor* actor = MakeActor("ship");
    ASSERT_EQ(actor->SetProperty("velocitymag", CValue(10.0f)), 0);
    ActorChangeRecorder changes;
    actor->AddSink(&changes);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_EQ(actor->SetProperty("velocitymag", CValue(bad)), 0);
        EXPECT_EQ(actor->GetVelocity(), CVector3(0, 10, 0)) << bad;
    }
    EXPECT_TRUE(changes.kinds.empty());
    actor->RemoveSink(&changes);
}

TEST_F(ActorTest, BuiltinNamesAndTheFullPropertyList)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    const CPropertyNameSet expected = {"collision",   "collidergroup", "collideegroup", "terraincollide",
                                       "velocitymag", "transparency",  "affiliation",   "hidden",
                                       "enabled"};
    EXPECT_EQ(actor->GetBuiltinPropertyNames(), expected);
    // Built-in names cannot be added as stored properties.
    EXPECT_EQ(actor->AddProperty("Transparency", CValue(uint32_t{3})), 1);

    actor->SetCollision(2);
    actor->SetVelocity(CVector3(3, 4, 0));
    CPropertyMap all;
    actor->GetProperties(all);
    EXPECT_EQ(all["collision"].GetType(), kValueString);
    EXPECT_EQ(all["collision"].ToString(), "Collidee");
    EXPECT_EQ(all["collideegroup"].AsULong(), 0x077000F7u);
    EXPECT_EQ(all["collidergroup"].AsULong(), 0u);
    EXPECT_TRUE(all["terraincollide"].AsBool());  // the whole byte was stored, terrain bit clear
    EXPECT_FLOAT_EQ(all["velocitymag"].AsFloat(), 5.0f);
    EXPECT_EQ(all["transparency"].AsULong(), 255u);
    EXPECT_EQ(all["affiliation"].ToString(), "UnknownAffiliation");
}

TEST_F(ActorTest, LockFlagsHaveATextForm)
{
    const struct {
        uint8_t flags;
        const char* text;
    } cases[] = {
        {0, "None"},
        {kLockX, "LockXAxis"},
        {kLockX | kLockZ, "LockXAxis, LockZAxis"},
        {kLockPosition, "LockPosition"},
        {kLockYaw | kLockRoll, "LockYaw, LockRoll"},
        {kLockRotation, "LockRotation"},
        {kLockY | kLockPitch, "LockYAxis, LockPitch"},
        {kLockPosition | kLockRotation, "LockPosition, LockRotation"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetLockText(c.flags), c.text) << int(c.flags);
}

TEST_F(ActorTest, DebugInfoDescribesTheTransform)
{
    CActor* actor = MakeActor("ship");
    actor->SetLocalPositionXYZ(1, 2, 3);
    actor->SetVelocity(CVector3(0, 0.5f, 0));
    actor->SetLockFlags(kLockX | kLockYaw);
    actor->Pitch(0.25f);
    CPropertyMap info;
    actor->GetDebugInfo(info);
    EXPECT_EQ(info["Position (o)"].ToString(), "(1.000000, 2.000000, 3.000000)");
    EXPECT_EQ(info["Position (w)"].ToString(), "(1.000000, 2.000000, 3.000000)");
    EXPECT_EQ(info["Velocity"].ToString(), "(0.000000, 0.500000, 0.000000)");
    EXPECT_EQ(info["Bounding volume"].ToString(), "(1.000000, 2.000000, 3.000000) radius = 0.000000");
    EXPECT_EQ(info["Locks"].ToString(), "LockXAxis, LockYaw");
    EXPECT_NEAR(info["Pitch"].AsFloat(), 0.25f * 57.29578f, 0.1f);
    EXPECT_NEAR(info["Yaw"].AsFloat(), 0.0f, 0.1f);
    EXPECT_EQ(info["Class"].ToString(), "CActor");
    EXPECT_EQ(info["Name"].ToString(), "\"ship\"");
}

TEST_F(ActorTest, DefaultVirtualAnswers)
{
    CActor* actor = Create<CActor>("CActor", "ship");
    float entry = 1, exit = 2;
    CVector3 contact;
    EXPECT_FALSE(actor->IsProjectile());
    EXPECT_FALSE(actor->TestsAgainstMeshes());
    EXPECT_FALSE(actor->IntersectSegment(nullptr, nullptr, entry, exit, contact));
    EXPECT_FALSE(actor->IntersectMesh(nullptr, nullptr, entry, contact));
    EXPECT_FALSE(actor->IsTerrainPathChecked());
    EXPECT_FALSE(actor->HasExplosion());
    EXPECT_EQ(actor->GetDamageAgainst(actor), 0.0f);
    EXPECT_EQ(actor->GetDamageKind(), 0);
    EXPECT_EQ(actor->GetOwner(), nullptr);
    EXPECT_FALSE(actor->CanHitOwner());
    EXPECT_EQ(actor->GetComponents(), nullptr);
    EXPECT_TRUE(actor->OnCollision(nullptr));
    // Without a node the position reads zero and the radius 0.
    CVector3 position(1, 1, 1);
    float radius = 5;
    EXPECT_EQ(actor->GetPositionAndRadius(position, radius), 1);
    EXPECT_EQ(position, CVector3());
    EXPECT_EQ(radius, 0.0f);
}

// --- Transforms and motion ---

TEST_F(ActorTest, SettersSendTheirChangeKindEvenWithoutAChange)
{
    CActor* actor = MakeActor("ship");
    actor->SetLocalPosition(CVector3(1, 2, 3));
    actor->GetNode()->Refresh(kNodeDirtyAll);
    ActorChangeRecorder changes;
    actor->AddSink(&changes);
    actor->SetVelocity(actor->GetVelocity());
    actor->SetLocalPosition(CVector3(1, 2, 3));
    EXPECT_EQ(actor->GetNode()->GetDirtyBits(), 0);  // the same position marks nothing
    actor->Yaw(0.0f);
    actor->SetRotation(CMatrix3());
    actor->SetWorldRotation(CMatrix3());
    actor->SetPosition(CVector3(1, 2, 3));
    actor->Translate(CVector3(0, 0, 0));
    EXPECT_EQ(changes.kinds, (std::vector<int>{0, 1, 2, 2, 2, 1, 1}));
    // Looking at something turns the node but tells nobody.
    actor->LookAt(CVector3(5, 2, 3));
    CActor* other = MakeActor("other");
    actor->LookAtActor(other);
    EXPECT_EQ(changes.kinds.size(), 7u);
    actor->RemoveSink(&changes);
}

TEST_F(ActorTest, LockedCoordinatesKeepTheirValues)
{
    CActor* actor = MakeActor("ship");
    actor->SetLocalPositionXYZ(1, 2, 3);
    actor->SetLockFlags(kLockX);
    ActorChangeRecorder changes;
    actor->AddSink(&changes);

    actor->SetLocalPosition(CVector3(5, 6, 7));
    EXPECT_EQ(CVector3::FromArray(actor->GetNode()->GetLocalPosition()), CVector3(1, 6, 7));
    actor->Translate(CVector3(1, 1, 1));
    EXPECT_EQ(CVector3::FromArray(actor->GetNode()->GetLocalPosition()), CVector3(1, 7, 8));
    actor->SetPositionX(9);
    EXPECT_EQ(actor->GetPositionX(), 1.0f);
    actor->SetPositionY(9);
    EXPECT_EQ(actor->GetPositionY(), 9.0f);
    actor->SetPositionZ(10);
    EXPECT_EQ(actor->GetPositionZ(), 10.0f);
    EXPECT_EQ(changes.kinds, (std::vector<int>{1, 1, 1, 1}));  // nothing from the locked SetPositionX
    actor->SetPosition(CVector3(5, 6, 7));
    CVector3 world;
    ASSERT_EQ(actor->GetPosition(world), 0);
    EXPECT_EQ(world, CVector3(5, 6, 7));

    actor->SetLockFlags(kLockPosition);
    actor->SetLocalPositionXYZ(0, 0, 0);
    actor->Translate(CVector3(4, 4, 4));
    EXPECT_EQ(CVector3::FromArray(actor->GetNode()->GetLocalPosition()), CVector3(5, 6, 7));
    actor->RemoveSink(&changes);
}

TEST_F(ActorTest, LockedTurnsDoNothingAndSendNothing)
{
    const struct {
        uint8_t lock;
        void (CActor::*turn)(float);
    } cases[] = {
        {kLockYaw, &CActor::Yaw},
        {kLockPitch, &CActor::Pitch},
        {kLockRoll, &CActor::Roll},
    };
    CActor* actor = MakeActor("ship");
    ActorChangeRecorder changes;
    actor->AddSink(&changes);
    for (const auto& c : cases) {
        actor->SetLockFlags(c.lock);
        (actor->*c.turn)(0.5f);
        EXPECT_EQ(actor->GetNode()->GetLocalRotation(), CMatrix3()) << int(c.lock);
    }
    EXPECT_TRUE(changes.kinds.empty());
    // A lock stops only its own turn.
    actor->SetLockFlags(kLockPitch | kLockRoll | kLockPosition);
    actor->Yaw(0.5f);
    EXPECT_EQ(changes.kinds, (std::vector<int>{2}));
    EXPECT_NE(actor->GetNode()->GetLocalRotation(), CMatrix3());
    actor->RemoveSink(&changes);
}

TEST_F(ActorTest, TurnsFromTheIdentityGiveTheExpectedRows)
{
    const float a = 0.3f;
    const float s = std::sin(a);
    const float c = std::cos(a);
    CActor* actor = MakeActor("ship");
    EXPECT_EQ(actor->GetYaw(), 0.0f);
    EXPECT_EQ(actor->GetPitch(), 0.0f);
    EXPECT_EQ(actor->GetRoll(), 0.0f);

    actor->Yaw(a);
    const CMatrix3& m = actor->GetNode()->GetLocalRotation();
    ExpectRow(m, 0, c, -s, 0);
    ExpectRow(m, 1, s, c, 0);
    ExpectRow(m, 2, 0, 0, 1);
    EXPECT_NEAR(actor->GetYaw(), a, 1e-3f);
    EXPECT_NEAR(actor->GetPitch(), 0.0f, 1e-3f);

    actor->SetRotation(CMatrix3());
    actor->Pitch(a);
    ExpectRow(m, 0, 1, 0, 0);
    ExpectRow(m, 1, 0, c, s);
    ExpectRow(m, 2, 0, -s, c);
    EXPECT_NEAR(actor->GetPitch(), a, 1e-3f);
    EXPECT_NEAR(actor->GetYaw(), 0.0f, 1e-3f);

    actor->SetRotation(CMatrix3());
    actor->Roll(a);
    ExpectRow(m, 0, c, 0, -s);
    ExpectRow(m, 1, 0, 1, 0);
    ExpectRow(m, 2, s, 0, c);
    EXPECT_NEAR(actor->GetRoll(), a, 1e-3f);

    // Turns compose: a quarter yaw then a quarter yaw face backwards.
    actor->SetRotation(CMatrix3());
    actor->Yaw(kPi / 2);
    actor->Yaw(kPi / 2);
    ExpectRow(m, 1, 0, -1, 0);
    CVector3 forward;
    actor->GetForwardVector(forward);
    EXPECT_NEAR(forward.y, -1.0f, 1e-3f);
}

TEST_F(ActorTest, WorldPositionIsSetThroughTheParent)
{
    CActor* parent = MakeActor("carrier");
    CActor* child = MakeActor("fighter");
    ASSERT_EQ(db->ReparentObject(child, parent), 0);
    ASSERT_EQ(child->GetNode()->GetParent(), parent->GetNode());

    // The parent stands at (10, 0, 0) turned a quarter to the left: its
    // forward (+Y) points along world -X.
    parent->SetLocalPosition(CVector3(10, 0, 0));
    CMatrix3 turned;
    turned.SetRow(0, CVector3(0, 1, 0));
    turned.SetRow(1, CVector3(-1, 0, 0));
    turned.SetRow(2, CVector3(0, 0, 1));
    parent->SetRotation(turned);

    child->SetPosition(CVector3(7, 0, 2));
    // Three units ahead of the parent and two up.
    EXPECT_NEAR(child->GetPositionX(), 0.0f, 1e-5f);
    EXPECT_NEAR(child->GetPositionY(), 3.0f, 1e-5f);
    EXPECT_NEAR(child->GetPositionZ(), 2.0f, 1e-5f);
    CVector3 world;
    float radius = -1;
    ASSERT_EQ(child->GetPositionAndRadius(world, radius), 0);
    EXPECT_NEAR(world.x, 7.0f, 1e-5f);
    EXPECT_NEAR(world.y, 0.0f, 1e-5f);
    EXPECT_NEAR(world.z, 2.0f, 1e-5f);
    EXPECT_EQ(radius, 0.0f);

    // Moving the parent carries the child along.
    parent->Translate(CVector3(0, 5, 0));
    ASSERT_EQ(child->GetPosition(world), 0);
    EXPECT_NEAR(world.y, 5.0f, 1e-5f);

    // A world rotation is stored relative to the parent.
    child->SetWorldRotation(CMatrix3());
    ExpectRow(child->GetNode()->GetLocalRotation(), 1, 1, 0, 0, 1e-6f);
    CVector3 forward;
    child->GetForwardVector(forward);
    EXPECT_NEAR(forward.y, 1.0f, 1e-6f);
}

TEST_F(ActorTest, LookAtTurnsTheForwardVectorTowardsTheTarget)
{
    CActor* actor = MakeActor("turret");
    CActor* target = MakeActor("target");
    target->SetPosition(CVector3(0, 0, 20));
    actor->SetPosition(CVector3(0, 0, 10));
    actor->LookAt(CVector3(10, 0, 10));
    CVector3 forward;
    actor->GetForwardVector(forward);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    actor->LookAtActor(target);
    actor->GetForwardVector(forward);
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
    EXPECT_EQ(actor->GetNodeAnimation(), nullptr);
}

TEST_F(ActorTest, TransformsWithoutANodeChangeNothing)
{
    CActor* actor = Create<CActor>("CActor", "ghost");
    ActorChangeRecorder changes;
    actor->AddSink(&changes);
    actor->SetLocalPosition(CVector3(1, 2, 3));
    actor->SetPosition(CVector3(1, 2, 3));
    actor->Yaw(1.0f);
    actor->LookAt(CVector3(1, 0, 0));
    actor->SetVelocity(CVector3(1, 0, 0));  // the velocity is the actor's own
    EXPECT_EQ(changes.kinds, (std::vector<int>{0}));
    EXPECT_EQ(actor->GetPositionX(), 0.0f);
    EXPECT_EQ(actor->GetYaw(), 0.0f);
    actor->RemoveSink(&changes);
}

// A node without a transform of its own (a mesh node) is not moved or
// turned through the actor, and announces nothing, like no node at all.
TEST_F(ActorTest, TransformsOfANodeWithoutATransformChangeNothing)
{
    CActor* actor = Create<CActor>("CActor", "mesh");
    auto* mesh = new CMeshNode;
    actor->SetNode(mesh);
    ActorChangeRecorder changes;
    actor->AddSink(&changes);
    actor->SetLocalPosition(CVector3(1, 2, 3));
    actor->SetPositionX(4.0f);
    actor->Translate(CVector3(1, 0, 0));
    actor->Yaw(1.0f);
    CMatrix3 turn;
    CMatrix3::SetAxisAngle(turn, CVector3(0, 0, 1), 1.0f);
    actor->SetRotation(turn);
    EXPECT_TRUE(changes.kinds.empty());
    EXPECT_EQ(mesh->GetLocalPosition()[0], 0.0f);
    EXPECT_EQ(mesh->GetLocalRotation(), CMatrix3());
    actor->SetNode(MakeModelNode());  // a world node: moved and announced
    actor->SetLocalPosition(CVector3(1, 2, 3));
    EXPECT_EQ(actor->GetPositionX(), 1.0f);
    EXPECT_EQ(changes.kinds, (std::vector<int>{1}));
    actor->RemoveSink(&changes);
}

// --- Registration ---

TEST_F(ActorTest, ClassesAreRegisteredWithTheirBases)
{
    const struct {
        uint32_t classID;
        uint32_t baseID;
        const char* name;
    } cases[] = {
        {16008, 15005, "CActor"},
        {16028, 16008, "CAbsMeshObject"},
        {16010, 16008, "CCamera"},
        {16024, 16008, "CLight"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db->GetBaseClassID(c.classID), c.baseID) << c.name;
        EXPECT_EQ(db->GetClassIDByName(c.name), c.classID) << c.name;
    }
    // The abstract mesh object has no class record.
    EXPECT_EQ(GetClassManager()->CreateObject(16028, nullptr), nullptr);
    CFactory* actorFactory = GetClassManager()->FindFactory(16008);
    ASSERT_NE(actorFactory, nullptr);
    EXPECT_TRUE(actorFactory->HasCategory("GOBClass"));
}

}  // namespace
