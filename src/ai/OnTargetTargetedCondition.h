#pragma once
// Holds once an opponent of the craft's target has started targeting it,
// until the target changes; the test makes that opponent the brain state's
// secondary target. It hears the target manager's target changes from Bind
// to Unbind (the destructor ends that too); without "TargetMgr" Bind
// answers 1 and it never holds.
#include <cstdint>
#include <string>

#include "ai/Condition.h"
#include "craft/TargetingEvents.h"

class CGameObject;
class CTargetManager;

class COnTargetTargetedCondition : public CSimpleCondition, public CTargetChangeSink {
public:
    COnTargetTargetedCondition() = default;
    ~COnTargetTargetedCondition() override;
    COnTargetTargetedCondition(const COnTargetTargetedCondition&) = delete;
    COnTargetTargetedCondition& operator=(const COnTargetTargetedCondition&) = delete;

    bool Test(CBrainState* state) override;
    int32_t Bind(CBrainState* state) override;
    int32_t Unbind(CBrainState* state) override;
    int32_t Start(CBrainState* state) override;
    int32_t Stop(CBrainState* state) override;

    // An opponent of the remembered target that targets it. True.
    bool HandleEvent(CTargetChangeEvent& event, CTargetChangeSource* source) override;

private:
    void EndSubscription();

    uint8_t mTargeted = 0;
    // Compared only, never followed: the target may go at any time.
    CGameObject* mpRememberedTarget = nullptr;
    // The targeter is kept by name, so one destroyed before the test is
    // simply not found.
    std::string mTargeterName;
    bool mbHasTargeter = false;
    CTargetManager* mpTargetMgr = nullptr;
};
