#pragma once
// CSimpleAI is the base of actors that need no brain, thinker or controller:
// the simple-AI manager ("SimpleAIMgr", the AI task) advances them once a
// frame through Update. The actor joins the manager's list when it enters
// the game-object database and leaves it when it leaves; its own enabled
// flag (separate from the game object's) says whether it is updated.
// CSimpleAI has no class ID of its own: its kind test is the actor's.
#include <cstdint>

#include "god/Actor.h"

class CSimpleAIManager;

class CSimpleAI : public CActor {
public:
    // Enabled, not listed.
    CSimpleAI();
    // Does not leave the list: leaving goes with removal from the database.
    ~CSimpleAI() override;

    // Joins (leaves) the simple-AI manager's list after the game object's
    // work.
    void OnAddedToDatabase() override;
    void OnRemovedFromDatabase() override;
    // Disables the simple AI through DisableAI, so a deriving class's
    // version is honoured.
    void ResetState() override;

    bool IsAIEnabled() const { return mbAIEnabled; }
    virtual void EnableAI() { mbAIEnabled = true; }
    virtual void DisableAI() { mbAIEnabled = false; }
    // One frame of game time, in seconds. 0.
    virtual int32_t Update(float seconds) = 0;

    // The manager ("SimpleAIMgr"), looked up again while none is known or
    // after named instances changed; null when there is none.
    static CSimpleAIManager* GetSimpleAIManager();

private:
    bool mbAIEnabled = true;
};
