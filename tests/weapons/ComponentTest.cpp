#include "weapons/Component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ClassManager.h"
#include "engine3d/WorldNode.h"
#include "support/CollisionFixture.h"

using collisionfixture::MakeBoxMeshNode;

namespace {

class ComponentTest : public CollisionFixture {
protected:
    // An object of the class with a world node, added to the database under
    // the parent.
    template <class T = CGameObject>
    T* Add(const char* className, const std::string& name, CGameObject* parent = nullptr)
    {
        CZOVObject* made = GetClassManager()->CreateObjectByName(className, nullptr);
        auto* object = dynamic_cast<CGameObject*>(made);
        EXPECT_NE(object, nullptr) << className;
        if (auto* actor = dynamic_cast<CActor*>(object)) {
            actor->SetNode(new CWorldNode);
            engine->GetDynamicRootNode()->AddChild(actor->GetNode());
        }
        object->SetName(name);
        EXPECT_EQ(db->AddObject(object, parent), 0) << name;
        return dynamic_cast<T*>(object);
    }
};

}  // namespace

TEST_F(ComponentTest, AComponentAttachesToTheTopObjectOfItsTree)
{
    for (const char* topName : {"ship", "ucl_ship"}) {
        SCOPED_TRACE(topName);
        auto* top = Add<CDestructible>("CDestructible", topName);
        auto* section = Add<CActor>("CActor", "section", top);
        auto* gun = Add<CComponent>("CComponent", "gun", section);
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(top->GetComponents(), nullptr);
        EXPECT_EQ(*top->GetComponents(), CComponentList{gun});
        EXPECT_EQ(gun->GetComponents(), nullptr);
        const bool collides = std::string(topName) != "ucl_ship";
        EXPECT_EQ(task->GetRecord(gun) != nullptr, collides);

        // Listed once, however often it is added.
        EXPECT_EQ(top->AddComponent(gun), 0);
        EXPECT_EQ(top->GetComponents()->size(), 1u);

        EXPECT_EQ(db->DestroyObjectByNetID(gun->GetNetID()), 0);
        EXPECT_TRUE(top->GetComponents()->empty());
        EXPECT_EQ(task->GetRecord(gun), nullptr);  // the address is only looked up
        db->DestroyObjectByName(topName);
    }
}

TEST_F(ComponentTest, AComponentWithoutADestructibleAboveItAttachesToNothing)
{
    auto* loose = Add<CComponent>("CComponent", "loose");
    EXPECT_EQ(loose->GetComponents(), nullptr);
    EXPECT_EQ(task->GetRecord(loose) != nullptr, true);  // a top-level collidee like any other
    auto* plain = Add<CActor>("CActor", "plain");
    auto* part = Add<CComponent>("CComponent", "part", plain);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(task->GetRecord(part), nullptr);
    db->DestroyObjectByName("plain");
    db->DestroyObjectByName("loose");
}

TEST_F(ComponentTest, TheClassIsADestructibleWithTheObjectEffectKeys)
{
    EXPECT_EQ(db->GetBaseClassID(CComponent::kClassID), CDestructible::kClassID);
    for (CZOVObject* made : {GetClassManager()->CreateObject(CComponent::kClassID, nullptr),
                             GetClassManager()->CreateObjectByName("CComponent", nullptr)}) {
        auto* component = dynamic_cast<CComponent*>(made);
        ASSERT_NE(component, nullptr);
        EXPECT_TRUE(component->IsKindOf(CDestructible::kClassID));
        EXPECT_STREQ(component->GetHitItemKey(), "objecthititem");
        EXPECT_STREQ(component->GetScrapeItemKey(), "objectscrapeitem");
        EXPECT_STREQ(component->GetExplosionClassKey(), "explosionclass");
        EXPECT_STREQ(component->GetShieldHitItemKey(), "shieldhititem");
        EXPECT_EQ(component->GetDestructibleKind(), 0);
        GetClassManager()->DestroyObject(made);
    }
}

TEST_F(ComponentTest, LocalBoundsComeFromTheMeshesInTheObjectsFrame)
{
    CZOVObject* made = GetClassManager()->CreateObjectByName("CDestructible", nullptr);
    auto* tower = dynamic_cast<CDestructible*>(made);
    ASSERT_NE(tower, nullptr);
    auto* node = new CWorldNode;
    auto* left = new CWorldNode;
    left->SetLocalPosition(-10, 0, 0);
    left->AddChild(MakeBoxMeshNode(2.0f, 0));
    node->AddChild(left);
    auto* high = new CWorldNode;
    high->SetLocalPosition(0, 0, 20);
    high->AddChild(MakeBoxMeshNode(1.0f, 0));
    node->AddChild(high);
    tower->SetNode(node);
    engine->GetDynamicRootNode()->AddChild(node);
    tower->SetPosition(CVector3(100, 200, 300));
    tower->Yaw(static_cast<float>(M_PI / 2));
    tower->SetName("tower");
    ASSERT_EQ(db->AddObject(tower, nullptr), 0);
    const CAbsBox& box = tower->GetLocalBounds();
    EXPECT_NEAR(box.min[0], -12.0f, 1e-4f);
    EXPECT_NEAR(box.max[0], 1.0f, 1e-4f);
    EXPECT_NEAR(box.min[1], -2.0f, 1e-4f);
    EXPECT_NEAR(box.max[1], 2.0f, 1e-4f);
    EXPECT_NEAR(box.min[2], -2.0f, 1e-4f);
    EXPECT_NEAR(box.max[2], 21.0f, 1e-4f);

    // Without meshes the box is the origin.
    CDestructible bare;
    bare.ComputeLocalBounds();
    EXPECT_EQ(bare.GetLocalBounds().GetMin(), CVector3());
    EXPECT_EQ(bare.GetLocalBounds().GetMax(), CVector3());
}
