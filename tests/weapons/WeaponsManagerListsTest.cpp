// The weapons manager's per-targeter lists in play: a targeter that begins
// automatic or boresight targeting joins lists that already have room.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "craft/Targeter.h"
#include "support/CountingMemoryHooks.h"
#include "weapons/WeaponsManager.h"

// This program's global allocation goes through the memory hooks (the
// macro is expanded once per program, in ProjectileTest.cpp).

namespace {

// A targeter that answers only what the lists read of it.
class CListedTargeter : public CTargeter {
public:
    std::string GetName() override { return "listed"; }
    uint8_t GetAffiliation() override { return 0; }
    CVector3 GetPosition() override { return {}; }
    float GetDistanceTo(CGameObject*) override { return 0.0f; }
    CVector3 GetForwardDirection() override { return {0.0f, 1.0f, 0.0f}; }
    bool HasTargetFlag() override { return false; }
    uint8_t GetTargetType() override { return 1; }
    bool IsOpponentOf(CGameObject*) override { return false; }
    CActor* GetDestructible() override { return nullptr; }
};

TEST(WeaponsManagerLists, TargetersBeginningTargetingInPlayAllocateNothing)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CWeaponsManager manager;
    std::vector<std::unique_ptr<CListedTargeter>> targeters;
    for (int i = 0; i < 8; ++i) targeters.push_back(std::make_unique<CListedTargeter>());
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (const auto& targeter : targeters) {
            manager.BeginAutoTarget(targeter.get());
            manager.BeginBoresightTarget(targeter.get());
        }
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    for (const auto& targeter : targeters) {
        EXPECT_TRUE(manager.IsAutoTargetPending(targeter.get()));
        EXPECT_TRUE(manager.IsInBoresightTargeting(targeter.get()));
        manager.EndAutoTarget(targeter.get());
        EXPECT_FALSE(manager.IsAutoTargetPending(targeter.get()));
    }
}

}  // namespace
