#include "motion/FlightModelPYCtrl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "input/InputEvent.h"
#include "motion/FlightModelInfo.h"
#include "motion/ScriptMethodTable.h"

namespace {

const char* const kTwoJoysticks = "twojoysticks";
const char* const kTwoJoystickWeight = "twojoystickweight";
const char* const kUseZRotForRoll = "usezaxisrotforroll";

CFlightModelPYCtrl* AsPitchYawModel(CImplementsDispatchMethods* object) { return dynamic_cast<CFlightModelPYCtrl*>(object); }

int32_t SetMaxVelocityMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() == 1) {
        model->SetMaxVelocity(args.GetAt(0).AsFloat());
        Log(kLogInfo, "Flight-model max velocity set to %f.", model->GetMaxVelocity());
    } else {
        Log(kLogError, "Bad flight-model arguments specified: Specify one argument, the max velocity in meters per "
                       "second.");
    }
    return 0;
}

int32_t UnimplementedMethod(CImplementsDispatchMethods*, const CValueList&)
{
    Log(kLogInfo, "Function currently unimplemented.");
    return 0;
}

int32_t SetFrictionMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() == 1) {
        model->SetAngularFriction(args.GetAt(0).AsFloat());
        Log(kLogInfo, "Flight-model friction coefficient set to %f.", model->GetAngularFriction());
    } else {
        Log(kLogError, "Bad flight-model arguments specified: Specify a friction coefficient (default is 4.0, to give "
                       "you an idea).");
    }
    return 0;
}

int32_t FlyTerrainMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() == 1) {
        model->SetTerrainFlight(args.GetAt(0).AsBool());
        Log(kLogInfo, "Flight model is now in %s mode.", model->IsTerrainFlight() ? "terrain" : "space flight");
    } else {
        Log(kLogInfo, "Try \"FlyTerrain <bool>\" instead.");
    }
    return 0;
}

int32_t ButtonThrottleMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() > 1) {
        Log(kLogInfo, "Try \"ButtonThrottle <bool>\" instead.");
        return 0;
    }
    model->SetButtonThrottle(args.GetCount() == 0 || args.GetAt(0).AsBool());
    if (model->IsButtonThrottle()) model->SetThrottleTarget(1.0f);
    return 0;
}

int32_t ResetThrottleTargetMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CFlightModelPYCtrl* model = AsPitchYawModel(object)) model->SetThrottleTarget(1.0f);
    return 0;
}

int32_t SetBoostModeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() == 0) {
        model->SetBoost(true);
        Log(kLogDebug, "Flight model is now in boost mode.");
    } else if (args.GetCount() == 1) {
        const bool on = args.GetAt(0).AsBool();
        model->SetBoost(on);
        Log(kLogDebug, "Flight model is now in %s mode.", on ? "boost" : "normal");
    } else {
        Log(kLogDebug, "Try \"SetBoostMode <bool>\" instead.");
    }
    return 0;
}

int32_t SetBrakeModeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() > 1)
        Log(kLogDebug, "Try \"SetBrakeMode <bool>\" instead.");
    else
        model->SetBrake(args.GetCount() == 0 || args.GetAt(0).AsBool());
    return 0;
}

int32_t SetAutoLevelModeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModelPYCtrl* model = AsPitchYawModel(object);
    if (!model) return 0;
    if (args.GetCount() == 0) {
        model->SetAutoLevel(true);
        Log(kLogInfo, "Flight model is now in auto-levelling mode for terrain flight.");
    } else if (args.GetCount() == 1) {
        model->SetAutoLevel(args.GetAt(0).AsBool());
        Log(kLogInfo, "Flight model is now %s auto-levelling mode (over terrain).",
            model->IsAutoLevel() ? "in" : "not in");
    } else {
        Log(kLogWarning, "Try \"SetAutoLevelMode <bool>\" instead.");
    }
    return 0;
}

// The script methods, in the order they are registered and removed.
const SScriptMethod kPitchYawMethods[] = {
    {"SetMaxVelocity", &SetMaxVelocityMethod},
    {"SetMaxYaw", &UnimplementedMethod},
    {"SetMaxPitch", &UnimplementedMethod},
    {"SetFriction", &SetFrictionMethod},
    {"FlyTerrain", &FlyTerrainMethod},
    {"ButtonThrottle", &ButtonThrottleMethod},
    {"StartThrottle", &ResetThrottleTargetMethod},
    {"EndThrottle", &ResetThrottleTargetMethod},
    {"SetBoostMode", &SetBoostModeMethod},
    {"SetBrakeMode", &SetBrakeModeMethod},
    {"SetAutoLevelMode", &SetAutoLevelModeMethod},
};

}  // namespace

CFlightModelPYCtrl::CFlightModelPYCtrl()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CFlightModelPYCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kTwoJoysticks);
    names.insert(kTwoJoystickWeight);
    names.insert(kUseZRotForRoll);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CFlightModelPYCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CFlightModelPYCtrl::Cleanup()
{
    mThrottleTarget = 1.0f;
    mThrottle = 1.0f;
    CFlightModel::Cleanup();
}

int32_t CFlightModelPYCtrl::RegisterDispatchMethods()
{
    RegisterMethods(*this, kPitchYawMethods);
    return CFlightModel::RegisterDispatchMethods();
}

int32_t CFlightModelPYCtrl::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kPitchYawMethods);
    return CFlightModel::UnregisterDispatchMethods();
}

uint8_t CFlightModelPYCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kTwoJoysticks)
        value.SetBool(mTwoJoysticks);
    else if (name == kTwoJoystickWeight)
        value.SetFloat(2.0f * mTwoJoystickWeight);
    else if (name == kUseZRotForRoll)
        value.SetBool(mUseZRotForRoll);
    else
        return CFlightModel::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CFlightModelPYCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kTwoJoysticks)
        mTwoJoysticks = value.AsBool();
    else if (name == kTwoJoystickWeight)
        mTwoJoystickWeight = 0.5f * value.AsFloat();
    else if (name == kUseZRotForRoll)
        mUseZRotForRoll = value.AsBool();
    else
        return CFlightModel::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CFlightModelPYCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kTwoJoysticks] = CValue(mTwoJoysticks);
    properties[kTwoJoystickWeight] = CValue(2.0f * mTwoJoystickWeight);
    properties[kUseZRotForRoll] = CValue(mUseZRotForRoll);
    CFlightModel::GetBuiltinProperties(properties);
}

void CFlightModelPYCtrl::SetMaxVelocity(float velocity)
{
    mMaxVelocity = velocity;
    mInvMaxVelocity = 1.0f / velocity;
}

void CFlightModelPYCtrl::CopyFlightValues(const CFlightModelInfo& info)
{
    SetMaxVelocity(info.maxVelocity);
    mPushMult = info.pushMult;
    mCounterRollMult = info.counterRollMultiplier;
    mTurnRateFull = info.turnRateMaxVelocity;
    mTurnRateCorner = info.turnRateCornerVelocity;
    mTurnRateZero = info.turnRateZeroVelocity;
    mCornerFractions = info.cornerSpeedFractions;
    const CVector3& c = mCornerFractions;
    mInvCornerFractions = CVector3(1.0f / c.x, 1.0f / c.y, 1.0f / c.z);
    mInvAboveCorner = CVector3(1.0f / (1.0f - c.x), 1.0f / (1.0f - c.y), 1.0f / (1.0f - c.z));
    mAngularFriction = info.angularFriction;
    mThrottleUpFriction = info.friction;
    mThrottleDownFriction = info.throttleDownFriction;
    mTerrain = info.overTerrain;
    mMaxTerrainRoll = info.maximumTerrainRoll;
    mBoostMultiplier = info.boostMultiplier;
    mBrakeMultiplier = info.brakeMultiplier;
    mExpert = info.expertMode;
    mAutoLevel = info.autoLevel;
    mTwoJoystickWeight = info.twoJoystickWeight;
    mCounterRollSpeed = info.counterRollSpeed;
}

int32_t CFlightModelPYCtrl::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) CopyFlightValues(*info);
    return CFlightModel::SetFlightInfo(info);
}

void CFlightModelPYCtrl::SetBoost(bool on) { mThrottleTarget = on ? mBoostMultiplier : 1.0f; }

void CFlightModelPYCtrl::SetBrake(bool on) { mThrottleTarget = on ? mBrakeMultiplier : 1.0f; }

void CFlightModelPYCtrl::FollowThrottleAxis(float z)
{
    if (mButtonThrottle) return;
    if (z < mThrottle)
        mLinearFriction = mThrottleDownFriction;
    else if (z > mThrottle)
        mLinearFriction = mThrottleUpFriction;
    mThrottle = z < 0.0f ? 0.0f : z;
}

bool CFlightModelPYCtrl::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
{
    if (event.GetStick() == 1) return true;
    const SJoystickAxes axes = event.GetAxes();
    const float x = axes.mX;
    const float y = axes.mY;
    const float z = axes.mAxis3;
    const float zRot = axes.mAxis6;
    FollowThrottleAxis(z);
    if (mExpert) {
        mRoll = -x;
        mPitch = y;
        mYaw = mUseZRotForRoll ? zRot : -z;
    } else if (!mTwoJoysticks) {
        mYaw = x;
        mPitch = y;
        mRoll = mUseZRotForRoll ? -zRot : -z;
    }
    if (!mTwoJoysticks) {
        if (const CRangeLimits* limits = GetRangeLimits()) {
            mYaw = Limit(mYaw + limits->pullX, limits->xLow, limits->xHigh);
            mPitch = Limit(mPitch + limits->pullY, limits->yLow, limits->yHigh);
            mRoll = Limit(mRoll + limits->pullZRot, limits->zRotLow, limits->zRotHigh);
        }
        return true;
    }
    if (mExpert) return true;
    // Two sticks: X with Z steer (the same way) or set the throttle (apart),
    // Y with ZRot pitch (the same way) or roll (apart).
    const float w = mTwoJoystickWeight;
    if (SameSign(x, z) || x == 0.0f || z == 0.0f) {
        mYaw = w * (x + z);
        mThrottleTarget = 1.0f;
    } else {
        mYaw = 0.0f;
        const float spread = w * (std::fabs(x) + std::fabs(z));
        if (x < 0.0f)
            mThrottleTarget = mBoostMultiplier * spread;
        else
            mThrottleTarget = 1.0f - (1.0f - mBrakeMultiplier) * spread;
    }
    if (SameSign(y, -zRot) || y == 0.0f || zRot == 0.0f) {
        mPitch = w * (y - zRot);
        mRoll = 0.0f;
    } else {
        mRoll = -(y > 0.0f ? 1.0f : -1.0f) * w * (std::fabs(y) + std::fabs(zRot));
        mPitch = 0.0f;
    }
    return true;
}

CVector3 CFlightModelPYCtrl::ComputeTurnRates()
{
    float f = 0.0f;
    if (CActor* actor = GetActor()) {
        const CVector3& v = actor->GetVelocity();
        if (v.LengthSquared() > 0.000001f) f = v.Length() * mInvMaxVelocity;
    }
    f = std::min(f, 1.0f);
    auto rate = [f](float r0, float rc, float r1, float c, float invC, float invAbove) {
        return f > c ? r1 + (1.0f - f) * (rc - r1) * invAbove : r0 + f * (rc - r0) * invC;
    };
    return CVector3(rate(mTurnRateZero.x, mTurnRateCorner.x, mTurnRateFull.x, mCornerFractions.x,
                         mInvCornerFractions.x, mInvAboveCorner.x),
                    rate(mTurnRateZero.y, mTurnRateCorner.y, mTurnRateFull.y, mCornerFractions.y,
                         mInvCornerFractions.y, mInvAboveCorner.y),
                    rate(mTurnRateZero.z, mTurnRateCorner.z, mTurnRateFull.z, mCornerFractions.z,
                         mInvCornerFractions.z, mInvAboveCorner.z));
}

void CFlightModelPYCtrl::RampThrottle(float dt)
{
    if (!mButtonThrottle) return;
    if (mThrottle < mThrottleTarget) {
        mLinearFriction = mThrottleUpFriction;
        mThrottle = std::min(mThrottle + mThrottleUpRate * dt, mThrottleTarget);
    } else if (mThrottle > mThrottleTarget) {
        mLinearFriction = mThrottleDownFriction;
        mThrottle = std::max(mThrottle - mThrottleDownRate * dt, mThrottleTarget);
    }
}

void CFlightModelPYCtrl::FlyOverTerrain(CActor& actor, SFlightAxes& axes, float yawAngle, float rollAngle, float dt)
{
    axes.YawAboutWorldUp(yawAngle);
    const float tilt = AngleBetween(axes.up, kWorldUp);
    CVector3 g;
    actor.GetForwardVector(g);
    if (mYaw == 0.0f && mPitch == 0.0f && mAutoLevel) {
        // Level the wings, no further than the nose's climb allows.
        const float horizontal = g.x * g.x + g.y * g.y;
        if (!(g.LengthSquared() > 0.01f) || !(horizontal > 0.0f)) return;  // no horizontal part: nothing to level
        const float climb = AngleBetween(CVector3(g.x, g.y, 0.0f), g);
        const float step = std::min(mCounterRollSpeed * dt, tilt - climb);
        SFlightAxes trial = axes;
        trial.Roll(step);
        axes.Roll(std::fabs(AngleBetween(trial.up, kWorldUp)) <= tilt ? step : -step);
        return;
    }
    const CVector3 n = CVector3::Cross(axes.up, kWorldUp);
    const float signedTilt = ((n.x > 0.0f) == (g.x > 0.0f) && (n.y > 0.0f) == (g.y > 0.0f)) ? -tilt : tilt;
    if (std::fabs(signedTilt + rollAngle) < std::fabs(signedTilt)) rollAngle *= mCounterRollMult;
    if (std::fabs(signedTilt + rollAngle) < mMaxTerrainRoll)
        axes.Roll(rollAngle);
    else if (signedTilt >= 0.0f)
        axes.Roll(mMaxTerrainRoll - signedTilt);
    else
        axes.Roll(-(mMaxTerrainRoll + signedTilt));
}

void CFlightModelPYCtrl::Move(CActor& actor, const CVector3& forward, float dt, CVector3& position, CVector3& velocity)
{
    position = CVector3::FromArray(GetNodeWorldPosition(actor.GetNode()));
    velocity = actor.GetVelocity();
    const SSubSteps steps = PlanSubSteps(mLinearFriction, dt);
    const float lambda = std::min(mLinearFriction, steps.stiffnessCap);
    const float thrust = mMaxVelocity * lambda * mThrottle;
    const float h = steps.length;
    for (uint32_t i = 0; i < steps.count; ++i) {
        const CVector3 acceleration = forward * thrust - velocity * lambda;
        position = position + acceleration * (0.5f * h * h) + velocity * h;
        velocity = velocity + acceleration * h;
    }
}

CVector3 CFlightModelPYCtrl::IntegrateTurn(CVector3& w, const CVector3& target, const CVector3& friction,
                                           const SSubSteps& steps)
{
    const CVector3 k(std::min(friction.x, steps.stiffnessCap), std::min(friction.y, steps.stiffnessCap),
                     std::min(friction.z, steps.stiffnessCap));
    const float h = steps.length;
    CVector3 theta;
    for (uint32_t i = 0; i < steps.count; ++i) {
        const CVector3 a(k.x * (target.x - w.x), k.y * (target.y - w.y), k.z * (target.z - w.z));
        theta = theta + (w * h + a * (0.5f * h * h));
        w = w + a * h;
    }
    return theta;
}

CFlightModelPYCtrl::SSubSteps CFlightModelPYCtrl::PlanSubSteps(float stiffness, float dt)
{
    SSubSteps steps;
    steps.length = dt;
    steps.stiffnessCap = std::numeric_limits<float>::infinity();
    const float product = stiffness * dt;
    if (!(product >= 2.0f)) return steps;  // stable as one step (and NaN stays as it was)
    const float wanted = std::ceil(product);
    steps.count = wanted < static_cast<float>(kMaxSubSteps) ? static_cast<uint32_t>(wanted) : kMaxSubSteps;
    steps.length = dt / static_cast<float>(steps.count);
    steps.stiffnessCap = 1.0f / steps.length;
    return steps;
}

int32_t CFlightModelPYCtrl::Update(float, float gameMs)
{
    float dt = 0.0f;
    CActor* actor = BeginStep(gameMs, dt);
    if (!actor) return 0;
    CSGNode* node = actor->GetNode();
    RampThrottle(dt);

    const CVector3 r = ComputeTurnRates();
    const SSubSteps steps = PlanSubSteps(mAngularFriction, dt);
    const float m = mPitch < 0.0f ? mPushMult : 1.0f;
    CVector3 w = actor->GetAngularVelocity();
    const CVector3 theta = IntegrateTurn(w, CVector3(mPitch * r.x * m, mRoll * r.y, mYaw * r.z),
                                         CVector3(mAngularFriction, mAngularFriction, mAngularFriction), steps);
    actor->SetAngularVelocity(w);

    SFlightAxes axes = SFlightAxes::FromMatrix(node->GetLocalRotation());
    if (!mTerrain || mExpert) {
        axes.Yaw(theta.z);
        axes.Roll(theta.y);
    } else {
        FlyOverTerrain(*actor, axes, theta.z, theta.y, dt);
    }
    axes.Pitch(theta.x);
    // The fast sine and cosine are not exactly on the unit circle: turned
    // every frame, the axes would grow (about 1 % in 20 s of turning, and the
    // craft's model and collision shapes with them).
    axes.Orthonormalize();
    actor->SetRotation(axes.ToMatrix());

    CVector3 position, velocity;
    Move(*actor, axes.forward, dt, position, velocity);
    actor->SetLocalPosition(position);
    actor->SetVelocity(velocity);
    return 0;
}
