#pragma once
// A brain nested in a brain, for turrets and other independently aimed
// parts of a craft. Its parent drives it; it may take its parent's target
// (and, during an attack run, its firing radius and aim point).
#include <cstdint>

#include "ai/Brain.h"

class CSubBrain : public CBrain {
public:
    static constexpr uint32_t kClassID = 20035;

    CSubBrain() = default;
    ~CSubBrain() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;
    // The brain's lines and "Accepts target from parent".
    void GetDebugInfo(CPropertyMap& info) override;

    bool AcceptsTargetFromParent() const { return mbAcceptsTarget; }
    void SetAcceptsTargetFromParent(bool accepts) { mbAcceptsTarget = accepts; }

private:
    bool mbAcceptsTarget = false;
};
