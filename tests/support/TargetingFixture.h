#pragma once
// The world the targeting tests aim in: the collision fixture's database,
// engine and collision task, a game clock the test sets, a seeded "Random",
// a target-set manager and a target manager registered and wired to the
// destructibles' lifecycle events as the game does. Builders place targets,
// owners (test targeters) and target sets; a recording sink hears the
// manager's target changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Random.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "craft/Targeter.h"
#include "support/CollisionFixture.h"
#include "support/FakeInputDevice.h"
#include "support/TargetingTestObjects.h"

struct CRecordingTargetChangeSink : CTargetChangeSink {
    bool HandleEvent(CTargetChangeEvent& event, CTargetChangeSource*) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<CTargetChangeEvent> events;
};

class TargetingFixture : public CollisionFixture {
protected:
    void SetUp() override
    {
        EnlistTargetingTestObjects();
        CollisionFixture::SetUp();
        GetClassManager()->RegisterObject("GameClock", &clock);
        random = std::make_unique<CRandom>(1234);
        GetClassManager()->RegisterObject("Random", random.get());
        sets = std::make_unique<CAbsTargetSetMgr>();
        GetClassManager()->RegisterObject("TargetSetMgr", sets.get());
        manager = std::make_unique<CTargetManager>();
        GetClassManager()->RegisterObject("TargetMgr", manager.get());
        ASSERT_EQ(db->AddLifecycleSink(CDestructible::kClassID, manager.get()), 0);
        manager->AddSink(&heard);
        CTargeter::SetBoresightTargetAngle(CTargeter::kDefaultBoresightAngle);
        CTargeter::SetAutoTargetLagValue(CTargeter::kDefaultAutoTargetLag);
    }

    void TearDown() override
    {
        // The objects go first, while the managers still hear of it.
        CollisionFixture::TearDown();
        GetClassManager()->UnregisterObject("TargetMgr");
        manager.reset();
        GetClassManager()->UnregisterObject("TargetSetMgr");
        sets.reset();
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("GameClock");
    }

    template <class T>
    T* Place(const std::string& name, uint8_t affiliation, const CVector3& position, uint8_t flags,
             CGameObject* parent)
    {
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        EXPECT_NE(object, nullptr);
        if (!object->GetNode()) object->SetNode(new CWorldNode());
        if (!parent) engine->GetDynamicRootNode()->AddChild(object->GetNode());
        object->SetName(name);
        object->SetAffiliation(affiliation);
        object->SetAutoTarget((flags & CDestructible::kTargetAuto) != 0);
        object->SetAIOnlyTarget((flags & CDestructible::kTargetAIOnly) != 0);
        EXPECT_EQ(db->AddObject(object, parent), 0) << name;
        if (parent)
            object->SetLocalPosition(position);
        else
            object->SetPosition(position);
        return object;
    }
    CTestTarget* AddTarget(const std::string& name, uint8_t affiliation, const CVector3& position = CVector3(),
                           uint8_t flags = CDestructible::kTargetAuto, CGameObject* parent = nullptr)
    {
        return Place<CTestTarget>(name, affiliation, position, flags, parent);
    }
    // An owner at the position looking along +Y, not itself a target.
    CTestTargetOwner* AddOwner(const std::string& name, uint8_t affiliation, const CVector3& position = CVector3())
    {
        return Place<CTestTargetOwner>(name, affiliation, position, 0, nullptr);
    }
    CTestTargetSet* AddSet(const std::string& name, std::initializer_list<CGameObject*> members = {})
    {
        auto* set = dynamic_cast<CTestTargetSet*>(GetClassManager()->CreateObject(CTestTargetSet::kClassID, nullptr));
        set->SetName(name);
        EXPECT_EQ(db->AddObject(set, nullptr), 0) << name;
        for (CGameObject* member : members) set->AddMember(member);
        return set;
    }
    void Destroy(CGameObject* object) { EXPECT_EQ(db->DestroyObjectByNetID(object->GetNetID()), 0); }

    // The objects of an affiliation's list, head to tail.
    std::vector<CGameObject*> List(uint8_t affiliation) const
    {
        std::vector<CGameObject*> objects;
        for (STargetEntry* entry = manager->GetListHead(affiliation); entry; entry = entry->pNext)
            objects.push_back(entry->pObject);
        return objects;
    }
    // Whether the targeter sits in its current entry's set and no other.
    bool RegisteredOnlyWithCurrent(CTargeter* targeter) const
    {
        for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation)
            for (STargetEntry* entry = manager->GetListHead(affiliation); entry; entry = entry->pNext)
                if ((entry->targeters.count(targeter) != 0) != (entry == targeter->GetCurrentEntry())) return false;
        return true;
    }

    CFakeGameClock clock;
    std::unique_ptr<CRandom> random;
    std::unique_ptr<CAbsTargetSetMgr> sets;
    std::unique_ptr<CTargetManager> manager;
    CRecordingTargetChangeSink heard;
};
