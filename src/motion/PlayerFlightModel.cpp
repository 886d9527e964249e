#include "motion/PlayerFlightModel.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/ResourceRefs.h"
#include "god/Actor.h"
#include "input/InputEvent.h"
#include "motion/FlightModelInfo.h"
#include "motion/ScriptMethodTable.h"
#include "script/scene/Scene.h"
#include "storage/ResourceManager.h"

namespace {

const char* const kAngularFrictionDown = "angularfrictiondown";
const char* const kBankAngle = "bankangle";
const char* const kBankRate = "bankrate";
const char* const kBankForce = "bankforce";
const char* const kBankCounterForce = "bankcounterforce";
const char* const kAllowedAoa = "allowedaoa";
const char* const kSpeedTimeMult = "speedtimemult";
const char* const kTurnTimeMult = "turntimemult";

constexpr float kPiOver6 = 0.5235988f;
constexpr float kTiny = 0.000001f;

CPlayerFlightModel* AsPlayerModel(CImplementsDispatchMethods* object) { return dynamic_cast<CPlayerFlightModel*>(object); }

// The main scene has terrain and no radial gravity.
bool SceneAllowsAutoLevel()
{
    const CScene* scene = FindNamedObject<CScene>("Scene");
    return scene && scene->GetTerrainFlag() && scene->GetInnerRadius() == CScene::kGravityOff;
}

int32_t AutolevelPitchMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CPlayerFlightModel* model = AsPlayerModel(object);
    if (model && SceneAllowsAutoLevel()) model->RequestAutoLevelPitch();
    return 0;
}

int32_t AutolevelRollMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CPlayerFlightModel* model = AsPlayerModel(object);
    if (model && SceneAllowsAutoLevel()) model->RequestAutoLevelRoll();
    return 0;
}

int32_t SetExpertModeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CPlayerFlightModel* model = AsPlayerModel(object);
    if (!model) return 0;
    if (args.GetCount() == 0)
        model->SetExpert(true);
    else if (args.GetCount() == 1)
        model->SetExpert(args.GetAt(0).AsBool());
    else
        Log(kLogWarning, "Try \"SetExpertMode <bool>\" instead.");
    model->SaveExpert();
    return 0;
}

int32_t SetPS2JoystickModeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CPlayerFlightModel* model = AsPlayerModel(object);
    if (!model || args.GetCount() != 1) return 1;
    model->SetPadStickMode(args.GetAt(0).AsBool());
    return 0;
}

// The script methods, in the order they are registered and removed.
const SScriptMethod kPlayerFlightMethods[] = {
    {"AutolevelPitch", &AutolevelPitchMethod},
    {"AutolevelRoll", &AutolevelRollMethod},
    {"SetExpertMode", &SetExpertModeMethod},
    {"SetPS2JoystickMode", &SetPS2JoystickModeMethod},
};

// p turned about the unit axis n by the angle.
CVector3 RotateAbout(const CVector3& p, const CVector3& n, float angle)
{
    const CVector3 along = n * CVector3::Dot(n, p);
    const CVector3 across = p - along;
    return along + across * FastCos(angle) + CVector3::Cross(n, across) * FastSin(angle);
}

}  // namespace

CPlayerFlightModel::CPlayerFlightModel()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CPlayerFlightModel::~CPlayerFlightModel()
{
    if (FindNamedObject<CResourceManager>("ResMgr")) {
        GiveBack(mpBoostModel);
        GiveBack(mpBrakeModel);
    }
}

void CPlayerFlightModel::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    // The name set says "allowedaoanormalized" while the hooks answer
    // "allowedaoa"; both are kept as they have always been.
    for (const char* name : {kAngularFrictionDown, kBankAngle, kBankRate, kBankForce, kBankCounterForce,
                             "allowedaoanormalized", kSpeedTimeMult, kTurnTimeMult})
        names.insert(name);
    CFlightModelPYCtrl::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CPlayerFlightModel::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CPlayerFlightModel::Cleanup()
{
    mBankState = 0.0f;
    CFlightModelPYCtrl::Cleanup();
}

int32_t CPlayerFlightModel::RegisterDispatchMethods()
{
    RegisterMethods(*this, kPlayerFlightMethods);
    return CFlightModelPYCtrl::RegisterDispatchMethods();
}

int32_t CPlayerFlightModel::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kPlayerFlightMethods);
    return CFlightModelPYCtrl::UnregisterDispatchMethods();
}

uint8_t CPlayerFlightModel::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kAngularFrictionDown)
        value.SetFloat(mAngularFrictionDown);
    else if (name == kBankAngle)
        value.SetFloat(mBankAngle * kRadiansToDegrees);
    else if (name == kBankRate)
        value.SetFloat(mBankRate * kRadiansToDegrees);
    else if (name == kBankForce)
        value.SetFloat(mBankForce);
    else if (name == kBankCounterForce)
        value.SetFloat(mBankCounterForce);
    else if (name == kAllowedAoa)
        value.SetFloat(mAllowedAoa);
    else if (name == kSpeedTimeMult)
        value.SetFloat(mSpeedTimeMult);
    else if (name == kTurnTimeMult)
        value.SetFloat(mTurnTimeMult);
    else
        return CFlightModelPYCtrl::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CPlayerFlightModel::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const float v = value.AsFloat();
    if (name == kAngularFrictionDown) {
        mAngularFrictionDown = v;
    } else if (name == kBankAngle) {
        mBankAngle = v * kDegreesToRadians;
    } else if (name == kBankRate) {
        mBankRate = v * kDegreesToRadians;
    } else if (name == kBankForce) {
        mBankForce = v;
    } else if (name == kBankCounterForce) {
        mBankCounterForce = v;
    } else if (name == kAllowedAoa) {
        mAllowedAoa = std::clamp(v, 0.0f, 1.0f);
    } else if (name == kSpeedTimeMult) {
        if (v >= 0.0f) mSpeedTimeMult = v;
    } else if (name == kTurnTimeMult) {
        if (v >= 0.0f) mTurnTimeMult = v;
    } else {
        return CFlightModelPYCtrl::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CPlayerFlightModel::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kAngularFrictionDown] = CValue(mAngularFrictionDown);
    properties[kBankAngle] = CValue(mBankAngle * kRadiansToDegrees);
    properties[kBankRate] = CValue(mBankRate * kRadiansToDegrees);
    properties[kBankForce] = CValue(mBankForce);
    properties[kBankCounterForce] = CValue(mBankCounterForce);
    properties[kAllowedAoa] = CValue(mAllowedAoa);
    properties[kSpeedTimeMult] = CValue(mSpeedTimeMult);
    properties[kTurnTimeMult] = CValue(mTurnTimeMult);
    CFlightModelPYCtrl::GetBuiltinProperties(properties);
}

void CPlayerFlightModel::GetDebugInfo(CPropertyMap& info)
{
    CActor* actor = GetActor();
    if (!actor) {
        CFlightModelPYCtrl::GetDebugInfo(info);
        return;
    }
    const CVector3 rates = ComputeTurnRates();
    info["TurnRate - pitch"] = CValue(rates.x);
    info["TurnRate - roll"] = CValue(rates.y);
    info["TurnRate - yaw"] = CValue(rates.z);
    info["Velocity of actor"] = CValue(actor->GetVelocity().Length());
}

void CPlayerFlightModel::CopyPlayerValues(const CFlightModelInfo& info)
{
    mAngularFrictionDown = info.angularFrictionDown;
    mBankAngle = info.bankAngle;
    mBankRate = info.bankRate;
    mMaxRateSpeed = info.turnRateMaxVelocitySpeed != 0.0f ? info.turnRateMaxVelocitySpeed : info.maxVelocity;
    mMinRateSpeed = info.turnRateMinVelocitySpeed != 0.0f ? info.turnRateMinVelocitySpeed : info.minVelocity;
    mAutoLevelRollRate = info.autoLevelRollRate;
    mAutoLevelPitchRate = info.autoLevelPitchRate;
    mBankCounterForce = info.bankCounterForce;
    mBankForce = info.bankForce;
    mTurnRateMin = info.turnRateMinVelocity;
    mAllowedAoa = info.allowedAoaNormalized;
}

int32_t CPlayerFlightModel::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) CopyPlayerValues(*info);
    GiveBack(mpBoostModel);
    GiveBack(mpBrakeModel);
    if (info) {
        mpBoostModel = info->pBoostModel;
        mpBrakeModel = info->pBrakeModel;
        HoldResource(mpBoostModel);
        HoldResource(mpBrakeModel);
    }
    // The expert flag is the pilot's choice, never the file's.
    const bool expert = mExpert;
    CFlightModelPYCtrl::SetFlightInfo(info);
    mExpert = expert;
    mSavedExpert = mExpert;
    return 0;
}

void CPlayerFlightModel::ReleaseFlightInfo()
{
    if (!FindNamedObject<CResourceManager>("ResMgr")) return;
    CFlightModelPYCtrl::ReleaseFlightInfo();
    GiveBack(mpBoostModel);
    GiveBack(mpBrakeModel);
}

void CPlayerFlightModel::ApplyModelValues(const CFlightModelInfo& model)
{
    CopyPlayerValues(model);
    CopyFlightValues(model);
    mExpert = mSavedExpert;
}

void CPlayerFlightModel::RestoreModelValues()
{
    if (CFlightModelInfo* info = GetFlightInfo()) ApplyModelValues(*info);
}

void CPlayerFlightModel::SwitchModel(bool on, const CFlightModelInfo* model, float multiplier)
{
    if (on) {
        if (model)
            ApplyModelValues(*model);
        else
            mThrottleTarget = multiplier;
        return;
    }
    mThrottleTarget = 1.0f;
    if (model) RestoreModelValues();
}

void CPlayerFlightModel::SetBoost(bool on) { SwitchModel(on, mpBoostModel, mBoostMultiplier); }

void CPlayerFlightModel::SetBrake(bool on) { SwitchModel(on, mpBrakeModel, mBrakeMultiplier); }

CVector3 CPlayerFlightModel::ComputeTurnRates()
{
    const float s1 = mMaxRateSpeed;
    const float s0 = mMinRateSpeed;
    const CVector3& r1 = mTurnRateFull;
    const CVector3& r0 = mTurnRateMin;
    float v = 0.0f;
    if (CActor* actor = GetActor()) v = actor->GetVelocity().Length();
    const float v2 = v * v;
    if (s0 == s1 || v2 >= s1 * s1) return r1;
    if (v2 < s0 * s0) return r0;
    if (v2 <= kTiny) return r1;
    const float t = (v - s1) / (s0 - s1);
    return r0 * t + r1 * (1.0f - t);
}

void CPlayerFlightModel::TrackGrowth(float oldRoll, float oldYaw, float oldPitch)
{
    auto track = [](bool& growing, float before, float now) {
        if (std::fabs(now) > before)
            growing = true;
        else if (std::fabs(now) < before)
            growing = false;
    };
    track(mRollGrowing, oldRoll, mRoll);
    track(mYawGrowing, oldYaw, mYaw);
    track(mPitchGrowing, oldPitch, mPitch);
}

bool CPlayerFlightModel::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source)
{
    if (event.GetStickIndex() == 1) {
        if (mPadStickMode) {
            mRightX = mExpert ? -event.GetX() : event.GetX();
            mRightY = event.GetY();
        }
        return true;
    }
    if (!mPadStickMode) {
        const float oldRoll = std::fabs(mRoll);
        const float oldYaw = std::fabs(mYaw);
        const float oldPitch = std::fabs(mPitch);
        CFlightModelPYCtrl::OnJoystickEvent(event, source);
        TrackGrowth(oldRoll, oldYaw, oldPitch);
        return true;
    }
    FollowThrottleAxis(event.GetAxis3());
    mLeftX = event.GetX();
    mLeftY = event.GetY();
    return true;
}

void CPlayerFlightModel::ReadPadSticks()
{
    const float w = mTwoJoystickWeight;
    if (mExpert) {
        mRoll = -mLeftX;
        mPitch = mLeftY;
        mYaw = -mRightX;
    } else if (mTwoJoysticks) {
        mYaw = w * (mLeftX - mRightX);
        mThrottleTarget = 1.0f;
        if (SameSign(mLeftY, mRightY) || mLeftY == 0.0f || mRightY == 0.0f) {
            mPitch = w * (mLeftY + mRightY);
            mRoll = 0.0f;
        } else {
            mRoll = -(mLeftY > 0.0f ? 1.0f : -1.0f) * w * (std::fabs(mLeftY) + std::fabs(mRightY));
            mPitch = 0.0f;
        }
    } else {
        mYaw = mLeftX;
        mPitch = mLeftY;
        mRoll = -mRightX;
    }
}

void CPlayerFlightModel::AutoLevelRoll(CActor& actor, float dt, float& rollAngle)
{
    const CMatrix3* world = GetNodeWorldOrientation(actor.GetNode());
    CVector3 g;
    actor.GetForwardVector(g);
    CVector3 right = world->GetRow(0);
    // A nose straight up or down has no level to roll to; nor has a
    // collapsed right axis.
    if (g.x * g.x + g.y * g.y <= kTiny || !(right.LengthSquared() > 0.0f)) {
        mAutoLevelRollRequest = false;
        return;
    }
    const CVector3 h = CVector3::Normalize(CVector3(g.x, g.y, 0.0f));
    const CVector3 levelRight = CVector3::Cross(h, CVector3(0.0f, 0.0f, 1.0f));
    right.Normalize();
    const float error = std::fabs(AngleBetween(levelRight, right));
    if (error < 0.001f) {
        mAutoLevelRollRequest = false;
        return;
    }
    float step = mAutoLevelRollRate * dt;
    if (error < step) {
        step = error;
        mAutoLevelRollRequest = false;
    }
    float q = CVector3::Cross(levelRight, right).y;
    if (std::fabs(q) < 0.0001f) q = 0.0f;
    rollAngle = SameSign(h.y, q) ? -step : step;
}

void CPlayerFlightModel::AutoLevelPitch(CActor& actor, float dt, float& pitchAngle)
{
    CVector3 g;
    actor.GetForwardVector(g);
    if (std::fabs(g.z) <= 0.001f) {
        mAutoLevelPitchRequest = false;
        return;
    }
    const float climb = FastAtan2(g.z, std::sqrt(g.x * g.x + g.y * g.y));
    if (std::fabs(climb) < 0.001f) {
        mAutoLevelPitchRequest = false;
        return;
    }
    const float step = std::min(mAutoLevelPitchRate * dt, std::fabs(climb));
    pitchAngle = g.z > 0.0f ? -step : step;
    if (GetNodeWorldOrientation(actor.GetNode())->GetRow(2).z < 0.0f) pitchAngle = -pitchAngle;
}

void CPlayerFlightModel::LimitAngleOfAttack(CActor& actor, CVector3& velocity) const
{
    CVector3 g;
    actor.GetForwardVector(g);
    if (g.LengthSquared() <= kTiny)
        g = CVector3(0.0f, 1.0f, 0.0f);
    else
        g.Normalize();
    const float speed = velocity.Length();
    if (mAllowedAoa == 0.0f) {
        velocity = g * speed;
        return;
    }
    const CVector3 direction = velocity.LengthSquared() <= kTiny ? g : velocity * (1.0f / speed);
    const float alpha = std::fabs(AngleBetween(direction, g));
    const float limit = 0.5f * kPi * mAllowedAoa;
    if (!(alpha > limit)) return;
    CVector3 n = CVector3::Cross(g, direction);
    if (!(n.LengthSquared() > kTiny)) return;
    n.Normalize();
    velocity = RotateAbout(direction, n, limit - alpha) * speed;
}

int32_t CPlayerFlightModel::Update(float, float gameMs)
{
    CActor* actor = GetActor();
    if (!actor || !(gameMs > 0.0f) || !actor->IsEnabled()) return 0;
    CSGNode* node = actor->GetNode();
    if (!node || !node->IsKindOf(CWorldNode::kClassID)) return 0;
    const float dt = 0.001f * gameMs;
    const float turnDt = dt * mTurnTimeMult;
    const float speedDt = dt * mSpeedTimeMult;
    UpdateRangeLimitTime(turnDt);
    RampThrottle(speedDt);
    if (mPadStickMode) {
        const float oldRoll = std::fabs(mRoll);
        const float oldYaw = std::fabs(mYaw);
        const float oldPitch = std::fabs(mPitch);
        ReadPadSticks();
        TrackGrowth(oldRoll, oldYaw, oldPitch);
    }

    // Pushing a stick further meets the angular friction, letting it go the
    // (stronger) down friction, so the craft stops turning faster than it starts.
    // A step too long for the stiffest axis is taken in sub-steps.
    const CVector3 r = ComputeTurnRates();
    const float pitchFriction = mPitchGrowing ? mAngularFriction : mAngularFrictionDown;
    const float rollFriction = mRollGrowing ? mAngularFriction : mAngularFrictionDown;
    const float yawFriction = mYawGrowing ? mAngularFriction : mAngularFrictionDown;
    const SSubSteps steps = PlanSubSteps(std::max({pitchFriction, rollFriction, yawFriction}), turnDt);
    const float m = mPitch < 0.0f ? mPushMult : 1.0f;
    CVector3 w = actor->GetAngularVelocity();
    CVector3 theta = IntegrateTurn(w, CVector3(mPitch * r.x * m, mRoll * r.y, mYaw * r.z),
                                   CVector3(pitchFriction, rollFriction, yawFriction), steps);
    actor->SetAngularVelocity(w);
    if (mAutoLevelRollRequest) AutoLevelRoll(*actor, turnDt, theta.y);
    if (mAutoLevelPitchRequest) AutoLevelPitch(*actor, turnDt, theta.x);

    SFlightAxes axes = SFlightAxes::FromMatrix(node->GetLocalRotation());
    if (!mTerrain || mExpert) {
        // The cosmetic bank follows the yaw input and is pulled back to level.
        const float bankAngle = mBankAngle;
        const float bank = mBankState;
        float drive = 0.0f;
        if (-mYaw * bankAngle != 0.0f) drive = mBankForce * kPiOver6 * (-mYaw * bankAngle);
        if (bankAngle != 0.0f) drive += -mBankCounterForce * bank / kPiOver6;
        const float newBank = Limit(bank + drive * turnDt * turnDt, -bankAngle, bankAngle);
        axes.Roll(-bank);
        axes.Yaw(theta.z);
        axes.Roll(newBank);
        axes.Roll(theta.y);
        mBankState = newBank;
    } else {
        FlyOverTerrain(*actor, axes, theta.z, theta.y, turnDt);
    }
    axes.Pitch(theta.x);
    axes.Orthonormalize();
    actor->SetRotation(axes.ToMatrix());

    CVector3 position, velocity;
    Move(*actor, axes.forward, speedDt, position, velocity);
    if (mAllowedAoa != 1.0f) LimitAngleOfAttack(*actor, velocity);
    actor->SetLocalPosition(position);
    actor->SetVelocity(velocity);
    return 0;
}
