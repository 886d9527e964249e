#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "core/Factory.h"
#include "god/ActorTestSupport.h"
#include "god/BindableController.h"

namespace {

class ActorCtrlClasses : public ActorFixture {
protected:
    void SetUp() override
    {
        EnlistActorCtrlClasses();
        ActorFixture::SetUp();
    }
};

TEST_F(ActorCtrlClasses, EachClassIsCreatedByNameAndByIDUnderItsBase)
{
    const struct {
        const char* name;
        uint32_t classID;
        uint32_t baseID;
        bool controller;
        bool bindable = false;
    } cases[] = {
        {"CShadowCtrl", 16050, CController::kClassID, true},
        {"CExplosionCtrl", 16079, CController::kClassID, true},
        {"CSimpleMoveCtrl", 16080, CController::kClassID, true},
        {"CForceFeedbackCtrl", 16082, CController::kClassID, true},
        {"CActiveObjectCtrl", 16092, CController::kClassID, true},
        {"CLeadinCtrl", 16095, CBindableController::kClassID, true, true},
        {"COutOfWorldCtrl", 16093, CController::kClassID, true},
        {"CShieldRechargeCtrl", 16099, CController::kClassID, true},
        {"CShieldCtrl", 16103, CController::kClassID, true},
        {"CHalo", 16073, CActor::kClassID, false},
        {"CHaloCtrl", 16074, CController::kClassID, true},
        {"CLightningCtrl", 16155, CController::kClassID, true},
        {"CLittleLerperCtrl", 16185, CController::kClassID, true},
        {"CGlobalGlueCtrl", 16176, CController::kClassID, true},
        {"CSurfaceCtrl", 16187, CController::kClassID, true},
        {"CDirector", 16078, CController::kClassID, true},
        {"CHiddenObjectManager", 16198, CGameObject::kClassID, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactory(c.classID);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_EQ(db->GetBaseClassID(c.classID), c.baseID);
        EXPECT_EQ(db->GetClassIDByName(c.name), c.classID);

        // By name with a name: in the database; by ID without: nobody's.
        auto* byName = Create<CGameObject>(c.name, std::string(c.name) + "1");
        ASSERT_NE(byName, nullptr);
        EXPECT_TRUE(byName->IsInDatabase());
        std::unique_ptr<CGameObject> byID(dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(c.classID, nullptr)));
        ASSERT_NE(byID, nullptr);
        EXPECT_FALSE(byID->IsInDatabase());
        for (CGameObject* object : {byName, byID.get()}) {
            EXPECT_EQ(object->GetClassID(), c.classID);
            EXPECT_TRUE(object->IsKindOf(c.baseID));
            EXPECT_EQ(object->IsKindOf(CController::kClassID), c.controller);
            EXPECT_EQ(object->IsKindOf(CInputController::kClassID), c.bindable);
            EXPECT_EQ(object->IsKindOf(CBindableController::kClassID), c.bindable);
            EXPECT_EQ(object->GetDispatchName(), c.name);
        }
    }
}

}  // namespace
