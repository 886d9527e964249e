#pragma once
// The craft world of the conditions that follow named objects: the craft
// fixture's database and crafts, an explosion manager ("ExplosionMgr"),
// wings, and conditions owned by the test, each named "watch" with a
// context-keeping action and a recording action, its status events counted.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "craft/Wing.h"
#include "engine3d/WorldNode.h"
#include "mission/MissionCondition.h"
#include "support/CraftFixture.h"
#include "support/MissionTestObjects.h"
#include "weapons/ExplosionManager.h"

struct SStatusCounter : CConditionStatusSink {
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*) override
    {
        kinds[event.kind] += 1;
        return true;
    }
    std::map<int, int> kinds;
};

class WatchedConditionsFixture : public CraftFixture {
protected:
    // Stands for a projectile: the conditions only ask whether one carried
    // the damage, never look into it.
    static CProjectile* SomeProjectile()
    {
        alignas(64) static unsigned char storage[64];
        return reinterpret_cast<CProjectile*>(storage);
    }

    void SetUp() override
    {
        CraftFixture::SetUp();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    }
    void TearDown() override
    {
        conditions.clear();
        GetClassManager()->UnregisterObject("ExplosionMgr");
        CraftFixture::TearDown();
    }

    template <class T>
    T* Make(uint8_t repeats = 0)
    {
        auto condition = std::make_unique<T>();
        condition->SetName("watch");
        condition->SetRepeats(repeats);
        condition->AddAction(new CContextRecorder(contexts));
        condition->AddAction(new CRecordingAction(journal, "watch"));
        condition->AddSink(&status);
        T* raw = condition.get();
        conditions.push_back(std::move(condition));
        return raw;
    }
    // A wing in the database, of the members given.
    CWing* AddWing(const std::string& name, std::initializer_list<CCraft*> members = {})
    {
        auto* wing = dynamic_cast<CWing*>(GetClassManager()->CreateObject(CWing::kClassID, nullptr));
        EXPECT_NE(wing, nullptr);
        wing->SetNode(new CWorldNode());
        engine->GetDynamicRootNode()->AddChild(wing->GetNode());
        wing->SetName(name);
        EXPECT_EQ(db->AddObject(wing, nullptr), 0);
        for (CCraft* craft : members) wing->AddMember(craft);
        return wing;
    }
    // The executions of the conditions' actions.
    int Fired() const
    {
        int n = 0;
        for (const std::string& entry : journal) n += entry == "watch:execute";
        return n;
    }
    // The value of the last context handed down, "<none>" before any.
    std::string LastContext(const char* name) const
    {
        if (contexts.empty()) return "<none>";
        const auto it = contexts.back().find(name);
        return it == contexts.back().end() ? "<unset>" : it->second;
    }

    CExplosionManager explosions;
    std::vector<std::string> journal;
    std::vector<std::map<std::string, std::string>> contexts;
    SStatusCounter status;
    std::vector<std::unique_ptr<CMissionCondition>> conditions;
};
