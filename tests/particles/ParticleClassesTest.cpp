// The particle classes as the program registers them: creation by name and
// by ID, kind chains, the class registry's names and bases, lifecycle
// notices by the base class, and script classes built on the particles.
#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "geometry/SubMesh.h"
#include "particles/SpriteParticles.h"
#include "particles/VaporTrail.h"
#include "script/classes/ClassesTestSupport.h"
#include "script/classes/StdScriptObject.h"

namespace {

using ParticleClasses = ParticleWorld;

struct SCreatable {
    const char* name;
    uint32_t id;
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> notKinds;
};

TEST_F(ParticleClasses, RecordsCreateByNameAndByIDWithTheirKindChains)
{
    const SCreatable classes[] = {
        {"CFastParticles", 16053, {16053, 16150, 16056, 16045, 16008}, {16164, 16046}},
        {"CScriptedParticle", 16164, {16164, 16045, 16008}, {16056, 16150, 16053}},
        {"CGeneralParticles", 16057, {16057, 16056, 16045, 16008}, {16150, 16053}},
        {"CFastStarfield", 16071, {16071, 16069, 16045, 16008}, {16056}},
        {"CVaporTrail", 16088, {16088, 16045, 16008}, {16056}},
        {"CSpriteParticles", 16151, {16151, 16150, 16056, 16045, 16008}, {16053, 16164}},
        {"CParticleCtrl", 16046, {16046, CController::kClassID}, {16045}},
    };
    CClassManager* classManager = GetClassManager();
    for (const SCreatable& c : classes) {
        CFactory* factory = classManager->FindFactory(c.id);
        ASSERT_NE(factory, nullptr) << c.name;
        EXPECT_TRUE(factory->HasCategory("GOBClass")) << c.name;
        EXPECT_EQ(classManager->FindFactoryByName(c.name), factory) << c.name;
        for (bool byName : {true, false}) {
            CGOBCreateArgs args(std::string("_") + c.name + (byName ? "_n" : "_i"));
            CZOVObject* object = byName ? classManager->CreateObjectByName(c.name, &args)
                                        : classManager->CreateObject(c.id, &args);
            ASSERT_NE(object, nullptr) << c.name;
            EXPECT_EQ(object->GetClassID(), c.id) << c.name;
            for (uint32_t kind : c.kinds) EXPECT_TRUE(object->IsKindOf(kind)) << c.name << " " << kind;
            for (uint32_t kind : c.notKinds) EXPECT_FALSE(object->IsKindOf(kind)) << c.name << " " << kind;
            EXPECT_EQ(CAbsGameObjectDB::GetGOD()->FindObjectByName(args.name), object) << c.name;
        }
    }
}

TEST_F(ParticleClasses, AbstractBasesAreNamesInTheRegistryOnly)
{
    struct SBase {
        const char* name;
        uint32_t id;
        uint32_t base;
    };
    const SBase bases[] = {{"CParticleSystem", 16045, 16008},
                           {"CAbsParticles", 16056, 16045},
                           {"CAbsStarfield", 16069, 16045},
                           {"CAbsFastParticles", 16150, 16056}};
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (const SBase& b : bases) {
        EXPECT_EQ(database->GetClassName(b.id), b.name);
        EXPECT_EQ(database->GetBaseClassID(b.id), b.base) << b.name;
        EXPECT_EQ(GetClassManager()->CreateObjectByName(b.name, nullptr), nullptr) << b.name;
        EXPECT_EQ(GetClassManager()->CreateObject(b.id, nullptr), nullptr) << b.name;
    }
    EXPECT_EQ(database->GetBaseClassID(16053), 16150u);
    EXPECT_EQ(database->GetBaseClassID(16164), 16045u);
}

TEST_F(ParticleClasses, ParticleObjectsReachTheControllerThroughTheBaseRegistration)
{
    CFastParticles* fast = Fast();
    auto* scripted = Make<CScriptedParticle>("CScriptedParticle", "_scripted");
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(ctrl->GetSystems(), (std::list<CParticleSystem*>{fast, scripted}));
    // Other game objects do not.
    Make<CGameObject>("CParticleCtrl", "_another");
    EXPECT_EQ(ctrl->GetSystems().size(), 2u);
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("_fast");
    EXPECT_EQ(ctrl->GetSystems(), std::list<CParticleSystem*>{scripted});
}

// Script classes over the particle classes, made through the metabase; the
// controller drives their objects like any other.
class ParticleScriptClasses : public MetabaseFixture {
protected:
    void SetUp() override
    {
        MetabaseFixture::SetUp();
        db->AddLifecycleSink(CParticleSystem::kClassID, &ctrl);
    }
    CParticleCtrl ctrl;
};

TEST_F(ParticleScriptClasses, ClassesOverFastAndScriptedParticlesAreDrivenByTheController)
{
    WriteLibrary("fx.pak", "class CSpark CFastParticles\n"
                           "var duration float 0.5\n"
                           "class CPuff CScriptedParticle\n"
                           "var autoplay bool false\n");
    ASSERT_EQ(Load("fx.pak"), 0);
    auto* spark = dynamic_cast<CStdScriptObject<CFastParticles>*>(Create("CSpark", "spark"));
    auto* puff = dynamic_cast<CStdScriptObject<CScriptedParticle>*>(Create("CPuff", "puff"));
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(puff, nullptr);
    // Their kinds are the metabase's chain: the script class, then the
    // native class it is bound to.
    for (uint32_t id : {IDOf("CSpark"), 16053u}) EXPECT_TRUE(spark->IsKindOf(id)) << id;
    for (uint32_t id : {IDOf("CPuff"), 16164u}) EXPECT_TRUE(puff->IsKindOf(id)) << id;
    EXPECT_FALSE(puff->GetProperty("autoplay").AsBool());
    EXPECT_EQ(ctrl.GetSystems(), (std::list<CParticleSystem*>{spark, puff}));
    // The class's half second ends the spark in the controller's pass.
    ctrl.Update(250.0f, 250.0f);
    EXPECT_EQ(db->FindObjectByName("spark"), spark);
    ctrl.Update(250.0f, 250.0f);
    EXPECT_EQ(db->FindObjectByName("spark"), nullptr);
    EXPECT_EQ(ctrl.GetSystems(), std::list<CParticleSystem*>{puff});
}

TEST_F(ParticleScriptClasses, ClassesOverSpritesAndTrailsKeepTheirBehaviour)
{
    WriteLibrary("fx2.pak", "class CGlow CSpriteParticles\n"
                            "var particlesize float 3\n"
                            "class CContrail CVaporTrail\n"
                            "var fadetime float 1\n");
    ASSERT_EQ(Load("fx2.pak"), 0);
    auto* glow = dynamic_cast<CStdScriptObject<CSpriteParticles>*>(Create("CGlow", "glow"));
    auto* contrail = dynamic_cast<CStdScriptObject<CVaporTrail>*>(Create("CContrail", "contrail"));
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(contrail, nullptr);
    for (uint32_t id : {IDOf("CGlow"), 16151u}) EXPECT_TRUE(glow->IsKindOf(id)) << id;
    for (uint32_t id : {IDOf("CContrail"), 16088u}) EXPECT_TRUE(contrail->IsKindOf(id)) << id;
    EXPECT_EQ(ctrl.GetSystems(), (std::list<CParticleSystem*>{glow, contrail}));
    // The classes' values reach the native properties.
    ASSERT_EQ(glow->SetProperty("particlesize", CValue(3.0f)), 0);
    EXPECT_EQ(glow->GetParticleSize(), 3.0f);
    ASSERT_EQ(contrail->SetProperty("fadetime", CValue(1.0f)), 0);
    EXPECT_EQ(contrail->GetNumSegments(), 14u);
}

}  // namespace
