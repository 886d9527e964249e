#pragma once
// The craft world with a craft manager published as "CraftMgr" and wired to
// the crafts' lifecycle events as the game does.
#include <gtest/gtest.h>

#include <memory>

#include "craft/CraftManager.h"
#include "support/CraftFixture.h"

class CraftManagerFixture : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        crafts = std::make_unique<CCraftManager>();
        GetClassManager()->RegisterObject("CraftMgr", crafts.get());
        ASSERT_EQ(db->AddLifecycleSink(CCraft::kClassID, crafts.get()), 0);
    }
    void TearDown() override
    {
        // The crafts go first, while the manager still hears of it.
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("CraftMgr");
        crafts.reset();
    }

    std::unique_ptr<CCraftManager> crafts;
};
