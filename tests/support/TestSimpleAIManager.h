#pragma once
// The simple-AI manager of the tests, the fuzz target and the benchmark,
// standing in for the AI task: it lists actors (each once) and, in Step,
// updates those enabled as simple AI and as game object and in the
// database, in list order, with the frame's game time in seconds; a frame
// in which no game time passed updates nothing. Register it as
// "SimpleAIMgr".
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ZOVObject.h"
#include "craft/SimpleAI.h"
#include "god/SimpleAIManager.h"

class CTestSimpleAIManager : public CZOVObject, public CSimpleAIManager {
public:
    static constexpr uint32_t kClassID = 99170;
    CTestSimpleAIManager() { mActors.reserve(64); }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID; }

    int32_t AddSimpleAI(CSimpleAI* actor) override
    {
        if (!actor) return 1;
        if (std::find(mActors.begin(), mActors.end(), actor) == mActors.end()) mActors.push_back(actor);
        return 0;
    }
    int32_t RemoveSimpleAI(CSimpleAI* actor) override
    {
        mActors.erase(std::remove(mActors.begin(), mActors.end(), actor), mActors.end());
        return 0;
    }

    void Step(float gameMilliseconds)
    {
        if (!(gameMilliseconds > 0.0f)) return;
        const float seconds = gameMilliseconds * 0.001f;
        for (size_t i = 0; i < mActors.size(); ++i) {
            CSimpleAI* actor = mActors[i];
            if (actor->IsAIEnabled() && actor->IsEnabled() && actor->IsInDatabase()) actor->Update(seconds);
        }
    }

    const std::vector<CSimpleAI*>& GetActors() const { return mActors; }

private:
    std::vector<CSimpleAI*> mActors;
};
