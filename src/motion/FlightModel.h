#pragma once
// CFlightModel is the base of every vehicle flight model: a bindable
// controller bound to one actor, fed by that actor's joystick events (a pad
// through the input router, or an AI brain's virtual joystick) and moving it
// once per update. To the bindable controller it adds a held flight-model
// information resource (exactly one reference, given back through "ResMgr"),
// from which the concrete models copy their constants, an owned, time-limited
// block of input range limits and pulls, and the script methods that manage
// both. It is never created on its own: GetSpeed is left to each model.
// While its actor is a craft, the model and the craft point at each other;
// whichever goes first, or a new binding, unlinks both ends.
#include <cstdint>

#include "god/BindableController.h"

class CCraft;
class CFlightModelInfo;

// Input range limits and pulls, alive for their time left in seconds. The
// axes are those of the joystick event: X and Y the stick's two axes, Z the
// third axis, ZRot the rotation about Z.
struct CRangeLimits {
    float xLow = -1.0f;
    float xHigh = 1.0f;
    float yLow = -1.0f;
    float yHigh = 1.0f;
    float zLow = -1.0f;
    float zHigh = 1.0f;
    float zRotLow = -1.0f;
    float zRotHigh = 1.0f;
    float pullX = 0.0f;
    float pullY = 0.0f;
    float pullZ = 0.0f;
    float pullZRot = 0.0f;
    float timeLeft = 15.0f;
};

class CFlightModel : public CBindableController {
public:
    static constexpr uint32_t kClassID = 21022;
    static constexpr uint32_t kUpdatePriority = 200;

    CFlightModel() = default;
    // Unlinks its craft, frees the range-limit block and gives the held
    // resource back through "ResMgr" (when there is one).
    ~CFlightModel() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }

    // Unlinks the craft, then the bindable controller's clean-up.
    void Cleanup() override;
    // The bindable controller's binding; when it succeeds the old craft is
    // unlinked and the actor, when it is a craft, linked both ways (a model
    // that held that craft before lets it go). Its result otherwise.
    int32_t SetActor(CActor* actor) override;
    // The bound actor as a craft; null when it is none.
    CCraft* GetCraft() const { return mpCraft; }
    // Clears both ends of the link to the craft.
    void UnlinkCraft();

    uint32_t GetUpdatePriority() override { return kUpdatePriority; }
    // The input kinds wanted are the hook bits of the capabilities, which
    // share the input manager's numbering.
    uint32_t GetInputEventMask() override;

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- The held information resource ---
    // Holds the resource (one reference), giving back a different one held
    // before; null gives the held one back. The concrete models copy the
    // resource's values first. 0.
    virtual int32_t SetFlightInfo(CFlightModelInfo* info);
    // Each model's own speed or throttle value.
    virtual float GetSpeed() = 0;
    // Gives the held resource back through "ResMgr"; without "ResMgr"
    // nothing happens and the resource stays held.
    virtual void ReleaseFlightInfo();
    CFlightModelInfo* GetFlightInfo() const { return mpFlightInfo; }

    // --- Range limits and pulls ---
    // Each creates the block (full ranges, no pull, 15 seconds) when there
    // is none, then writes its one field; nothing when memory runs out.
    void SetRangeLimitTime(float seconds);
    void SetRangeLimitXLow(float value);
    void SetRangeLimitXHigh(float value);
    void SetRangeLimitYLow(float value);
    void SetRangeLimitYHigh(float value);
    void SetRangeLimitZLow(float value);
    void SetRangeLimitZHigh(float value);
    void SetRangeLimitZRotLow(float value);
    void SetRangeLimitZRotHigh(float value);
    void SetPullX(float value);
    void SetPullY(float value);
    void SetPullZ(float value);
    void SetPullZRot(float value);
    // Counts the block's time down by the step; a negative remainder ends it.
    void UpdateRangeLimitTime(float seconds);
    // The block, or null when no range limit or pull is active.
    const CRangeLimits* GetRangeLimits() const { return mpRangeLimits; }
    // Makes the block's storage now, idle (a mission's load, for a craft a
    // stun may hold): the first limit set in play then takes nothing from
    // the heap, and a block whose time runs out is kept for the next.
    void PrepareRangeLimits();
    // The one cache line a model's joystick event reads: the block's
    // pointer and, after it, the derived model's first fields (its axes,
    // flags and frictions). A brain that flies hundreds of crafts asks for
    // this line ahead of each model it drives.
    const void* GetJoystickLine() const { return &mpRangeLimits; }

protected:
    // The start of a model's step: the bound actor when it is enabled, game
    // time runs and it stands in the world through a world node, with the
    // step in seconds in dt and the range limits' time counted down by it;
    // null when there is nothing to move.
    CActor* BeginStep(float gameMs, float& dt);

private:
    // The block, created when needed; null when memory runs out.
    CRangeLimits* RangeLimits();

    CCraft* mpCraft = nullptr;
    CFlightModelInfo* mpFlightInfo = nullptr;
    // A block kept for the next limits while none is active.
    CRangeLimits* mpSpareRangeLimits = nullptr;
    // Starts a cache line that the derived models' joystick fields fill.
    alignas(64) CRangeLimits* mpRangeLimits = nullptr;
};
