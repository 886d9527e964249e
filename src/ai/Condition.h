#pragma once
// A transition of a brain's state machine: a test over the brain state and
// the thinker the machine goes to when the test holds. A thinker or an agent
// owns its transitions and deletes them with itself. Bind and Unbind bracket
// the time the brain is bound to its craft (conditions resolve their target
// thinker and subscribe to events there); Start and Stop bracket each spell
// in which the owning thinker is current.
#include <atomic>
#include <cstdint>
#include <string>

class CBrainState;
class CThinker;

// A condition as a thinker's band table copies it: how the search tests it
// and, for a distance band, the band's fields. The search reads these
// packed side by side (a few to a cache line) instead of each condition
// object.
struct SSearchBand {
    uint8_t test = 0;
    uint8_t twoDimensional = 0;
    float nearRangeSquared = 0.0f;
    float farRangeSquared = 0.0f;
};

class CCondition {
public:
    virtual ~CCondition() = default;

    // True when the transition fires.
    virtual bool Test(CBrainState* state) = 0;
    // The thinker the transition leads to, or null.
    virtual CThinker* GetTargetThinker() = 0;
    // All four answer 0 here.
    virtual int32_t Bind(CBrainState* state);
    virtual int32_t Unbind(CBrainState* state);
    virtual int32_t Start(CBrainState* state);
    virtual int32_t Stop(CBrainState* state);

    // How a thinker's transition search tests the condition: through Test,
    // or, for a plain distance band to the craft's target, by the band test
    // itself over an offset shared with the bands tested just before it
    // (ai/TransitionSearch.h). Set when a thinker or an agent takes the
    // transition; a band's Start and Stop, which do nothing, are skipped.
    enum : uint8_t { kOwnTest = 0, kWithinBand = 1, kOutsideBand = 2 };
    uint8_t GetSearchTest() const { return mSearchTest; }
    void SetSearchTest(uint8_t test) { mSearchTest = test; }
    SSearchBand GetSearchBand() const
    {
        return {mSearchTest, mTwoDimensional, mNearRangeSquared, mFarRangeSquared};
    }
    // Moves whenever a band's fields are set, on any condition: a copy made
    // when it stood at another value may be stale.
    static uint64_t GetBandEdits() { return sBandEdits.load(std::memory_order_relaxed); }

private:
    uint8_t mSearchTest = kOwnTest;
    static inline std::atomic<uint64_t> sBandEdits{0};

protected:
    static void NoteBandEdit() { sBandEdits.fetch_add(1, std::memory_order_relaxed); }
    // A distance band's own fields (CWithinRangeCondition's), kept beside
    // the search test: a search reads a band from the object's first cache
    // line instead of two.
    uint8_t mTwoDimensional = 0;
    float mNearRangeSquared = 0.0f;
    float mFarRangeSquared = 1.0e6f;
};

// The unconditional transition ("simpletransition") and the base of the
// conditions that lead to one named thinker. The target's full database
// name is its agent's name, a backslash and the node name.
class CSimpleCondition : public CCondition {
public:
    CSimpleCondition() = default;
    ~CSimpleCondition() override = default;

    // Always true.
    bool Test(CBrainState* state) override;
    CThinker* GetTargetThinker() override { return mpTargetThinker; }
    // Looks the target name up again in the database: 0 when it names a
    // thinker (kept), 1 otherwise (no target thinker).
    int32_t Bind(CBrainState* state) override;

    // Stores the name and at once the thinker the database holds under it
    // (null when there is none yet).
    void SetTargetThinker(const std::string& fullName);
    const std::string& GetTargetName() const { return mTargetName; }

protected:
    std::string mTargetName;
    CThinker* mpTargetThinker = nullptr;
};
