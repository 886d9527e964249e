#include "weapons/Explosion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/ClassManager.h"
#include "engine3d/WorldNode.h"
#include "support/GameEngineFixture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

class ExplosionTest : public GameEngineFixture {
protected:
    void TearDown() override
    {
        for (CExplosion* explosion : made) {
            explosion->Cleanup();
            GetClassManager()->DestroyObject(explosion);
        }
        GameEngineFixture::TearDown();
    }
    // An explosion with a world node in the dynamic graph.
    CExplosion* Make()
    {
        auto* explosion = new CExplosion;
        made.push_back(explosion);
        explosion->SetNode(new CWorldNode);
        engine->GetDynamicRootNode()->AddChild(explosion->GetNode());
        return explosion;
    }
    // Updates in frames of 100 ms up to the age; the last answer.
    static bool AgeTo(CExplosion* explosion, float seconds)
    {
        bool alive = true;
        while (explosion->GetAge() + 0.05f < seconds) alive = explosion->Update(100.0f);
        return alive;
    }
    static const float* Scale(CExplosion* explosion) { return explosion->GetNode()->GetLocalScale(); }

    std::vector<CExplosion*> made;
};

TEST_F(ExplosionTest, LivesFiveSecondsByDefaultWithoutFadingOrGrowing)
{
    CExplosion* explosion = Make();
    EXPECT_TRUE(AgeTo(explosion, 5.0f));
    EXPECT_EQ(explosion->GetOpacity(), 255);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(Scale(explosion)[axis], 1.0f);
    EXPECT_FALSE(explosion->Update(100.0f));
}

TEST_F(ExplosionTest, DurationZeroKeepsItUntilRemoved)
{
    CExplosion* explosion = Make();
    explosion->SetProperty("duration", CValue(0.0f));
    EXPECT_TRUE(AgeTo(explosion, 60.0f));
}

TEST_F(ExplosionTest, FadesFromItsDelayOverItsFadeTimeWithOpacityKeptInRange)
{
    const struct {
        const char* label;
        float delay, fadeTime, age;
        uint8_t opacity;
    } cases[] = {
        {"before the delay", 1, 2, 0.9f, 255},
        {"half way", 1, 2, 2.0f, 127},
        {"faded out, still alive", 1, 2, 3.5f, 0},
        // Data that would give an opacity above 255 or no number at all.
        {"negative fade time", 0, -2, 1.0f, 255},
        {"no number", -kInf, kInf, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CExplosion* explosion = Make();
        explosion->SetProperty("fadedelay", CValue(c.delay));
        explosion->SetProperty("fadetime", CValue(c.fadeTime));
        EXPECT_TRUE(AgeTo(explosion, c.age));
        EXPECT_EQ(explosion->GetOpacity(), c.opacity);
    }
}

TEST_F(ExplosionTest, GrowsByEachExpansionToThePowerOfItsAge)
{
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "recursive" : "own node");
        CExplosion* explosion = Make();
        auto* child = new CWorldNode;
        explosion->GetNode()->AddChild(child);
        explosion->SetProperty("xexpansion", CValue(2.0f));
        explosion->SetProperty("yexpansion", CValue(1.0f));
        explosion->SetProperty("zexpansion", CValue(1.0f));
        explosion->SetProperty("recursivescale", CValue(recursive));
        EXPECT_NEAR(explosion->GetProperty("xexpansion").AsFloat(), 2.0f, 0.01f);
        AgeTo(explosion, 2.0f);
        EXPECT_NEAR(Scale(explosion)[0], 4.0f, 0.05f);
        EXPECT_NEAR(Scale(explosion)[1], 1.0f, 0.01f);
        EXPECT_NEAR(Scale(explosion)[2], 1.0f, 0.01f);
        EXPECT_NEAR(child->GetLocalScale()[0], recursive ? 4.0f : 1.0f, 0.05f);
    }
}

TEST_F(ExplosionTest, AnExpansionOfZeroOrLessShrinksItToNothingAndReadsAsNoValue)
{
    for (float expansion : {0.0f, -1.0f}) {
        SCOPED_TRACE(expansion);
        CExplosion* explosion = Make();
        explosion->SetProperty("yexpansion", CValue(expansion));
        EXPECT_TRUE(explosion->Update(100.0f));
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(Scale(explosion)[axis], 0.0f) << axis;
        EXPECT_TRUE(explosion->GetProperty("yexpansion").IsEmpty());
        CPropertyMap properties;
        explosion->GetBuiltinProperties(properties);
        EXPECT_EQ(properties.count("yexpansion"), 0u);
        EXPECT_EQ(properties.count("xexpansion"), 1u);
    }
}

TEST_F(ExplosionTest, AHiddenExplosionDoesNotAge)
{
    CExplosion* explosion = Make();
    explosion->SetProperty("fadetime", CValue(1.0f));
    explosion->SetHidden(true);
    EXPECT_TRUE(AgeTo(explosion, 0.0f));
    for (int frame = 0; frame < 100; ++frame) EXPECT_TRUE(explosion->Update(100.0f));
    EXPECT_EQ(explosion->GetAge(), 0.0f);
    EXPECT_EQ(explosion->GetOpacity(), 255);
    explosion->SetHidden(false);
    EXPECT_TRUE(explosion->Update(500.0f));
    EXPECT_NEAR(explosion->GetAge(), 0.5f, 1e-6f);
}

TEST_F(ExplosionTest, IsAnActorKnownByNameWhosePropertiesReadBack)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    EXPECT_EQ(db->GetClassName(CExplosion::kClassID), "CExplosion");
    EXPECT_EQ(db->GetBaseClassID(CExplosion::kClassID), CActor::kClassID);
    // The record script classes bound to it find.
    EXPECT_TRUE(GetClassManager()->FindFactory(CExplosion::kClassID)->HasCategory("GOBClass"));
    CExplosion* explosion = Make();
    EXPECT_TRUE(explosion->IsKindOf(CExplosion::kClassID));
    EXPECT_TRUE(explosion->IsKindOf(CActor::kClassID));
    EXPECT_TRUE(explosion->IsExpendable());
    explosion->SetProperty("duration", CValue(7.0f));
    explosion->SetProperty("fadedelay", CValue(2.0f));
    explosion->SetProperty("fadetime", CValue(3.0f));
    explosion->SetProperty("expendable", CValue(false));
    explosion->SetProperty("recursivescale", CValue(true));
    EXPECT_FALSE(explosion->IsExpendable());
    CPropertyMap properties;
    explosion->GetBuiltinProperties(properties);
    EXPECT_FLOAT_EQ(properties["duration"].AsFloat(), 7.0f);
    EXPECT_FLOAT_EQ(properties["fadedelay"].AsFloat(), 2.0f);
    EXPECT_FLOAT_EQ(properties["fadetime"].AsFloat(), 3.0f);
    EXPECT_NEAR(properties["zexpansion"].AsFloat(), 1.0f, 1e-3f);
    EXPECT_TRUE(properties["recursivescale"].AsBool());
    EXPECT_FALSE(properties["expendable"].AsBool());
    EXPECT_EQ(properties.count("transparency"), 1u);  // then the actor's
    for (const char* name : {"duration", "fadedelay", "fadetime", "xexpansion", "yexpansion", "zexpansion",
                             "recursivescale", "expendable", "transparency"})
        EXPECT_EQ(explosion->GetBuiltinPropertyNames().count(name), 1u) << name;
}

}  // namespace
