#include "ai/filters/MoverFilters.h"

#include <new>

#include "ai/BombTrigger.h"
#include "ai/BoostMover.h"
#include "ai/HeightMover.h"
#include "ai/RotorMover.h"
#include "ai/StickMover.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/TurretMover.h"
#include "ai/VorboThrottleMover.h"
#include "ai/YawMover2D.h"
#include "ai/ZUpMover.h"
#include "ai/filters/FilterFields.h"

namespace {

using aifilter::kDegreesToRadians;
using aifilter::ReadBool;
using aifilter::ReadFloat;

// Makes the mover, lets readFields set it up and hands it to the brain.
template <class TMover, class TRead>
int32_t ProcessMover(CZOVObject* parent, TRead readFields)
{
    auto* mover = new (std::nothrow) TMover();
    if (!mover) return 100;
    readFields(*mover);
    return CMoverFilter::AddToBrain(mover, parent);
}

template <class TMover>
int32_t ProcessPlainMover(CZOVObject* parent)
{
    return ProcessMover<TMover>(parent, [](TMover&) {});
}

}  // namespace

int32_t SBoostMoverRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CBoostMover>(parent, [&node](CBoostMover& mover) {
        float value = 0.0f;
        if (ReadFloat(node, "boostOffDist", value)) mover.SetBoostOffDistanceSquared(value * value);
        // Compared with a squared distance as it stands.
        if (ReadFloat(node, "boostOnDist", value)) mover.SetBoostOnThreshold(value);
        if (ReadFloat(node, "boostMult", value)) mover.SetBoostMultiplier(value);
    });
}

int32_t SHeightMoverRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CHeightMover>(parent, [&node](CHeightMover& mover) {
        float value = 0.0f;
        if (ReadFloat(node, "maxRaiseRate", value)) mover.SetMaxRaiseRate(value);
        if (ReadFloat(node, "tolerance", value)) mover.SetTolerance(value);
    });
}

int32_t SRotorMoverRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CRotorMover>(parent, [&node](CRotorMover& mover) {
        if (const CVrmlField* field = aifilter::FindField(node, "rotorname")) mover.SetRotorName(field->GetString());
        float value = 0.0f;
        if (ReadFloat(node, "rate", value)) mover.SetRate(value * kDegreesToRadians);
    });
}

int32_t SStickMoverRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CStickMover>(parent, [&node](CStickMover& mover) {
        float value = 0.0f;
        // A negative rate is refused by the mover, which keeps its default.
        if (ReadFloat(node, "rollRate", value)) mover.SetRollRate(value);
        if (ReadFloat(node, "pullRate", value)) mover.SetPullRate(value);
        if (ReadFloat(node, "pitchTolerance", value)) mover.SetPitchTolerance(value * kDegreesToRadians);
        if (ReadFloat(node, "rollTolerance", value)) mover.SetRollTolerance(value * kDegreesToRadians);
    });
}

int32_t SThrottleMoverRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CThrottleMover>(parent, [&node](CThrottleMover& mover) {
        float value = 0.0f;
        if (ReadFloat(node, "distance", value)) mover.SetDistanceSquared(value * value);
        if (ReadFloat(node, "halfDistance", value)) mover.SetHalfDistanceSquared(value * value);
    });
}

int32_t STriggerMoverRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CTriggerMover>(parent, [&node](CTriggerMover& mover) {
        bool test = true;
        if (ReadBool(node, "testFiringWindow", test)) mover.SetTestFiringWindow(test);
    });
}

int32_t STurretMoverRow::Process(CVrmlNode&, CZOVObject* parent) { return ProcessPlainMover<CTurretMover>(parent); }

int32_t SVorboThrottleMoverRow::Process(CVrmlNode&, CZOVObject* parent)
{
    return ProcessPlainMover<CVorboThrottleMover>(parent);
}

int32_t SYawMover2DRow::Process(CVrmlNode& node, CZOVObject* parent)
{
    return ProcessMover<CYawMover2D>(parent, [&node](CYawMover2D& mover) {
        float value = 0.0f;
        if (ReadFloat(node, "maxTurnRate", value)) mover.SetMaxTurnRate(value);
    });
}

int32_t SZUpMoverRow::Process(CVrmlNode&, CZOVObject* parent) { return ProcessPlainMover<CZUpMover>(parent); }

int32_t SBombTriggerRow::Process(CVrmlNode&, CZOVObject* parent) { return ProcessPlainMover<CBombTrigger>(parent); }
