#pragma once
// The two thinkers of an excursion on the brain's state stack: the push
// thinker saves the brain's state (its current thinker and the craft's
// target) and jumps to another thinker; the pop thinker returns to the
// newest saved state, target included. They steer nothing.
#include <cstdint>
#include <string>

#include "ai/Thinker.h"

class CBrain;

class CPushThinker : public CThinker {
public:
    static constexpr uint32_t kClassID = 20031;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinker::IsKindOf(classID); }

    // Pushes the brain's state and jumps to the node: the jump's result. A
    // failed jump drops the record it pushed, so that a push thinker left
    // current does not grow the stack a record a frame.
    int32_t Think(CBrainState* state) override;

    // Stores the name resolved relative to this thinker ("..\" steps up one
    // parent).
    void SetNode(const std::string& name) { mNodeName = ResolveRelativeName(name); }
    const std::string& GetNodeName() const { return mNodeName; }

protected:
    // The jump to the node without clearing the stack; a failure drops the
    // newest record. The jump's result.
    int32_t JumpOrDropRecord(CBrain& brain, CBrainState* state);

private:
    std::string mNodeName;
};

class CPopThinker : public CThinker {
public:
    static constexpr uint32_t kClassID = 20032;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinker::IsKindOf(classID); }

    // The brain's pop: the newest record's target and thinker come back (0
    // for an empty stack).
    int32_t Think(CBrainState* state) override;
};
