#pragma once
// The list of simple AI actors (actors that need no brain: turrets and the
// like). The AI task implements it and registers itself as "SimpleAIMgr";
// each frame in which game time advances it updates the listed actors that
// are enabled, in the database and alive, in list order. A simple AI actor
// joins the list when it enters the database and leaves it when it leaves.
#include <cstdint>

class CSimpleAI;

class CSimpleAIManager {
public:
    virtual ~CSimpleAIManager() = default;
    // Appends the actor unless it is listed already. 0; 1 for a null actor.
    virtual int32_t AddSimpleAI(CSimpleAI* actor) = 0;
    // Removes the actor; nothing when it is not listed. 0.
    virtual int32_t RemoveSimpleAI(CSimpleAI* actor) = 0;
};
