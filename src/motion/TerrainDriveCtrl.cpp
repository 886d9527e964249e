#include "motion/TerrainDriveCtrl.h"

#include <cmath>

#include "collision/CollisionTask.h"
#include "core/NamedObjectCache.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"
#include "input/InputEvent.h"
#include "motion/FlightAxes.h"
#include "motion/FlightModelInfo.h"
#include "motion/ScriptMethodTable.h"

uint32_t CTerrainDriveCtrl::msInstances = 0;

namespace {

const char* const kAllowedUpAngle = "allowedupangle";
const char* const kAllowedDownAngle = "alloweddownangle";
const char* const kDriveYawRate = "yawrate";
const char* const kUseTerrainNormals = "useterrainnormals";
const char* const kOffsetIsZRelative = "offsetiszrelative";

// Below this squared length a velocity counts as rest and a direction as
// having no horizontal part.
constexpr float kAtRest = 1e-6f;
// Tilts smaller than this are not leaned into.
constexpr float kMinTilt = 0.01f;

CCollisionTask* SharedCollisionTask()
{
    static CNamedObjectCache<CCollisionTask> task("CollisionTask");
    return task.Get();
}

// Z × v: the horizontal axis a tilt onto v turns about.
CVector3 UpCross(const CVector3& v) { return CVector3(-v.y, v.x, 0.0f); }

// The lean that turns Z onto the up vector: its angle, and its axis made
// unit ((1, 0, 0) when too short).
float TiltTowards(const CVector3& up, CVector3& axis)
{
    const bool zero = up.x == 0.0f && up.y == 0.0f && up.z == 0.0f;
    const float tilt = zero ? 0.0f : FastAtan2(std::sqrt(up.x * up.x + up.y * up.y), up.z);
    axis = UpCross(up);
    if (axis.LengthSquared() >= 0.0001f)
        axis.Normalize();
    else
        axis = CVector3(1.0f, 0.0f, 0.0f);
    return tilt;
}

CQuaternion HalfAngle(const CVector3& axis, float tilt)
{
    const float s = std::sin(tilt * 0.5f);
    return CQuaternion(std::cos(tilt * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}

// The turn about world Z to the heading; exactly the identity at 0.
CMatrix3 HeadingRotation(float heading)
{
    CMatrix3 m;
    if (heading == 0.0f) return m;
    const float c = FastCos(heading);
    const float s = FastSin(heading);
    m.SetRow(0, CVector3(c, s, 0.0f));
    m.SetRow(1, CVector3(-s, c, 0.0f));
    return m;
}

bool Differs(const CVector3& a, const CVector3& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

CTerrainDriveCtrl* AsDriver(CImplementsDispatchMethods* object) { return dynamic_cast<CTerrainDriveCtrl*>(object); }

void BadArguments(const char* hint)
{
    LogString(std::string("Bad terrain driver arguments specified: ") + hint, kLogError);
}

int32_t ButtonThrottle(CImplementsDispatchMethods* object, const CValueList& args)
{
    CTerrainDriveCtrl* driver = AsDriver(object);
    if (!driver) return 0;
    if (args.GetCount() == 0) {
        driver->SetButtonThrottle(true);
        Log(kLogInfo, "Terrain driver is now in button throttle mode.");
    } else if (args.GetCount() == 1) {
        const bool on = args.GetAt(0).AsBool();
        driver->SetButtonThrottle(on);
        Log(kLogInfo, "Terrain driver is now in %s throttle mode.", on ? "button" : "z-axis");
    } else {
        Log(kLogInfo, "Try \"ButtonThrottle <bool>\" instead.");
    }
    return 0;
}

int32_t StartThrottle(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CTerrainDriveCtrl* driver = AsDriver(object)) driver->SetThrottleHeld(true);
    return 0;
}

int32_t EndThrottle(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CTerrainDriveCtrl* driver = AsDriver(object)) driver->SetThrottleHeld(false);
    return 0;
}

// The one float argument of a setter, when it is a finite number.
bool OneFinite(const CValueList& args, float& value)
{
    if (args.GetCount() != 1) return false;
    value = args.GetAt(0).AsFloat();
    return std::isfinite(value);
}

int32_t SetMaxVelocity(CImplementsDispatchMethods* object, const CValueList& args)
{
    CTerrainDriveCtrl* driver = AsDriver(object);
    if (!driver) return 0;
    float value = 0.0f;
    if (!OneFinite(args, value)) {
        BadArguments("Specify one argument, the max velocity in meters per second.");
        return 0;
    }
    driver->SetMaxVelocity(value);
    Log(kLogInfo, "Terrain driver max velocity set to %f.", value);
    return 0;
}

int32_t SetTurnRate(CImplementsDispatchMethods* object, const CValueList& args)
{
    CTerrainDriveCtrl* driver = AsDriver(object);
    if (!driver) return 0;
    float value = 0.0f;
    if (!OneFinite(args, value)) {
        BadArguments("Specify one argument, the maximum yaw in degrees per second.");
        return 0;
    }
    driver->SetYawRate(value * kDegreesToRadians);
    Log(kLogInfo, "Terrain driver yaw magnitude set to %f degrees.", value);
    return 0;
}

int32_t SetOffset(CImplementsDispatchMethods* object, const CValueList& args)
{
    CTerrainDriveCtrl* driver = AsDriver(object);
    if (!driver) return 0;
    float value = 0.0f;
    if (!OneFinite(args, value)) {
        BadArguments("Specify one argument, the offset in meters.");
        return 0;
    }
    driver->ChangeOffset(value);
    Log(kLogInfo, "Terrain driver height offset set to %f%s.", value,
        driver->IsOffsetAbsolute() ? " in absolute Z" : " over terrain");
    return 0;
}

const SScriptMethod kTerrainDriveMethods[] = {
    {"ButtonThrottle", ButtonThrottle}, {"StartThrottle", StartThrottle}, {"EndThrottle", EndThrottle},
    {"SetMaxVelocity", SetMaxVelocity}, {"SetTurnRate", SetTurnRate},     {"SetOffset", SetOffset},
};

}  // namespace

CTerrainDriveCtrl::CTerrainDriveCtrl()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    mFrameCounter = msInstances % kQueryPeriod;
    ++msInstances;
}

void CTerrainDriveCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kOffsetProperty, kOffsetVarianceProperty, kOffsetVelocityProperty, kAllowedUpAngle, kAllowedDownAngle, kDriveYawRate,
                             kUseTerrainNormals, kOffsetIsZRelative})
        names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTerrainDriveCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CTerrainDriveCtrl::RegisterDispatchMethods()
{
    RegisterMethods(*this, kTerrainDriveMethods);
    return CFlightModel::RegisterDispatchMethods();
}

int32_t CTerrainDriveCtrl::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kTerrainDriveMethods);
    return CFlightModel::UnregisterDispatchMethods();
}

uint8_t CTerrainDriveCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kOffsetProperty)
        value.SetFloat(mBaseOffset);
    else if (name == kOffsetVarianceProperty)
        value.SetFloat(mOffsetVariance);
    else if (name == kOffsetVelocityProperty)
        value.SetFloat(mOffsetVelocity);
    else if (name == kAllowedUpAngle)
        value.SetFloat(mAllowedUpAngle * kRadiansToDegrees);
    else if (name == kAllowedDownAngle)
        value.SetFloat(mAllowedDownAngle * kRadiansToDegrees);
    else if (name == kDriveYawRate)
        value.SetFloat(mYawRate * kRadiansToDegrees);
    else if (name == kUseTerrainNormals)
        value.SetBool(mUseTerrainNormals);
    else if (name == kOffsetIsZRelative)
        value.SetBool(mOffsetIsZRelative);
    else
        return CFlightModel::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTerrainDriveCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kUseTerrainNormals) {
        mUseTerrainNormals = value.AsBool();
        return kPropertyHandled;
    }
    if (name == kOffsetIsZRelative) {
        SetOffsetAbsolute(value.AsBool());
        return kPropertyHandled;
    }
    float* field = nullptr;
    float scale = 1.0f;
    if (name == kOffsetVarianceProperty) {
        field = &mOffsetVariance;
    } else if (name == kOffsetVelocityProperty) {
        field = &mOffsetVelocity;
    } else if (name == kAllowedUpAngle) {
        field = &mAllowedUpAngle;
        scale = kDegreesToRadians;
    } else if (name == kAllowedDownAngle) {
        field = &mAllowedDownAngle;
        scale = kDegreesToRadians;
    } else if (name == kDriveYawRate) {
        field = &mYawRate;
        scale = kDegreesToRadians;
    } else if (name != kOffsetProperty) {
        return CFlightModel::SetBuiltinProperty(name, value);
    }
    const float number = value.AsFloat() * scale;
    if (!std::isfinite(number)) return kPropertyHandled;
    if (field)
        *field = number;
    else
        ChangeOffset(number);
    return kPropertyHandled;
}

void CTerrainDriveCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kOffsetProperty] = CValue(mBaseOffset);
    properties[kOffsetVarianceProperty] = CValue(mOffsetVariance);
    properties[kOffsetVelocityProperty] = CValue(mOffsetVelocity);
    properties[kAllowedUpAngle] = CValue(mAllowedUpAngle * kRadiansToDegrees);
    properties[kAllowedDownAngle] = CValue(mAllowedDownAngle * kRadiansToDegrees);
    properties[kDriveYawRate] = CValue(mYawRate * kRadiansToDegrees);
    properties[kUseTerrainNormals] = CValue(mUseTerrainNormals);
    properties[kOffsetIsZRelative] = CValue(mOffsetIsZRelative);
    CFlightModel::GetBuiltinProperties(properties);
}

void CTerrainDriveCtrl::SetButtonThrottle(bool on)
{
    mButtonThrottle = on;
    mThrottleHeld = false;
}

void CTerrainDriveCtrl::ChangeOffset(float offset)
{
    CCraft* craft = GetCraft();
    if (craft && mOffsetIsZRelative && craft->GetNode())
        mOffset.current = GetNodeWorldPosition(craft->GetNode())[2];
    else
        mOffset.current = mBaseOffset;
    mBaseOffset = offset;
    mOffset.target = offset;
}

void CTerrainDriveCtrl::SetOffsetAbsolute(bool on)
{
    CCraft* craft = GetCraft();
    if (craft && on != mOffsetIsZRelative) {
        float height = 0.0f;
        CVector3 normal = mLastUp;
        if (craft->GetTerrainBelow(height, normal) != 0)
            mOffset.current = mOffsetIsZRelative ? mOffset.current - height : mOffset.current + height;
    }
    mOffsetIsZRelative = on;
}

int32_t CTerrainDriveCtrl::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) {
        mMaxVelocity = info->maxVelocity;
        mYawRate = info->yawRate;
        mBaseOffset = info->offsetHeight;
        mOffsetVariance = info->offsetVariance;
        mOffset.current = mOffset.target = SOffsetWander::Draw(SOffsetWander::SharedRandom(), mBaseOffset, mOffsetVariance);
        mOffsetVelocity = info->offsetVelocity;
        mAllowedUpAngle = info->allowedUpAngle;
        mAllowedDownAngle = info->allowedDownAngle;
        mUseTerrainNormals = info->useTerrainNormals;
    }
    CFlightModel::SetFlightInfo(info);
    return 0;
}

bool CTerrainDriveCtrl::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
{
    mSteering = event.GetX();
    if (!mButtonThrottle) {
        const float z = event.GetAxis3();
        mThrottle = z < 0.0f ? 0.0f : z;
    }
    return true;
}

int32_t CTerrainDriveCtrl::SetActor(CActor* actor)
{
    if (auto* craft = dynamic_cast<CCraft*>(actor)) SetDown(*craft);
    return CFlightModel::SetActor(actor);
}

void CTerrainDriveCtrl::SetDown(CCraft& craft)
{
    CSGNode* node = craft.GetNode();
    if (!node || mOffsetIsZRelative) return;
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(node));
    float height = 0.0f;
    CVector3 normal = mLastUp;
    if (craft.GetTerrainBelow(height, normal) == 0) return;
    CVector3 axis;
    const float tilt = TiltTowards(normal, axis);
    mCurrentTilt = mTargetTilt = HalfAngle(axis, tilt);
    // The craft keeps its height; only the offset is added.
    craft.SetPosition(position + CVector3(0.0f, 0.0f, mOffset.current));
}

bool CTerrainDriveCtrl::SlopeAllows(CActor& actor, const CVector3& normal) const
{
    float slope = AngleBetween(kWorldUp, normal);
    if (normal.z < 0.0f) slope = kTwoPi - slope;
    const CVector3 right = GetNodeWorldOrientation(actor.GetNode())->GetRow(0);
    const bool downhill = AngleBetween(UpCross(normal), right) > kRightAngle;
    const float limit = downhill ? mAllowedDownAngle : mAllowedUpAngle;
    return limit == 0.0f || slope <= limit;
}

int32_t CTerrainDriveCtrl::Update(float, float gameMs)
{
    CCraft* craft = GetCraft();
    if (!craft) return 0;
    float dt = 0.0f;
    CActor* actor = BeginStep(gameMs, dt);
    if (!actor) return 0;
    CSGNode* node = actor->GetNode();

    if (mButtonThrottle) {
        if (mThrottleHeld)
            mThrottle = std::fmin(mThrottle + mThrottleUpRate * dt, 1.0f);
        else
            mThrottle = std::fmax(mThrottle - mThrottleDownRate * dt, 0.0f);
    }

    // Turning against the angular drag: pitch and roll die away, the yaw
    // rate follows the steering.
    const CVector3 w = actor->GetAngularVelocity();
    const float k = mAngularDrag;
    const float yawAcceleration = k * (mYawRate * mSteering - w.z);
    const float yawStep = w.z * dt + 0.5f * yawAcceleration * dt * dt;
    const CVector3 rates(w.x - k * w.x * dt, w.y - k * w.y * dt, w.z + yawAcceleration * dt);

    // The heading of the nose, then turned by this frame's yaw.
    CVector3 nose;
    actor->GetForwardVector(nose);
    nose.z = 0.0f;
    float heading = 0.0f;
    if (nose.LengthSquared() > kAtRest) {
        nose.Normalize();
        heading = FastAcos(std::fmax(-1.0f, std::fmin(1.0f, nose.y)));
        if (std::fabs(heading) > 1e-6f && nose.x > 0.0f) heading = -heading;
    }
    const float turned = heading + yawStep;
    if (std::isfinite(turned)) heading = turned;

    CVector3 up = mLastUp;
    const CVector3 lastUp = mLastUp;
    const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(node));

    // Driving along the nose against the linear drag.
    const CVector3 v = actor->GetVelocity();
    const CVector3 forward = GetNodeWorldOrientation(node)->GetRow(1);
    const float c = mLinearDrag;
    const CVector3 acceleration = forward * (mMaxVelocity * c * mThrottle) - v * c;
    CVector3 moved = p + v * dt + acceleration * (0.5f * dt * dt);
    const CVector3 velocity = v + acceleration * dt;
    // Settings too large for the numbers leave the vehicle as it was.
    if (!rates.IsFinite() || !std::isfinite(yawStep) || !moved.IsFinite() || !velocity.IsFinite()) return 0;
    actor->SetAngularVelocity(rates);
    actor->SetVelocity(velocity);
    const bool moving = velocity.LengthSquared() > kAtRest;

    // The exact ground under the new place, for the slope test.
    CCollisionTask* task = SharedCollisionTask();
    CVector3 slopeNormal = up;
    bool slopeFound = false;
    if (task && (mAllowedUpAngle > 0.0f || (mAllowedDownAngle > 0.0f && moving))) {
        CVector3 probe = moved;
        if (task->GetTerrainHeight(probe, slopeNormal, &mSlopeHint) != 0) {
            moved.z = probe.z + mOffset.current;
            slopeFound = true;
        }
    }

    // The height: the exact query on this vehicle's frame of the period,
    // the plane of the last normal on the others; an absolute offset is
    // the height itself. Without a collision task the height is kept.
    if (task && moving) {
        float ground = 0.0f;
        bool known = true;
        if (mOffsetIsZRelative) {
            ground = 0.0f;
        } else if (mFrameCounter % mQueryPeriod == 0) {
            actor->SetLocalPosition(moved);
            CVector3 normal = up;
            known = craft->GetTerrainBelow(ground, normal) != 0;
            if (known) up = normal;
        } else if (up.z == 0.0f) {
            ground = moved.z - mOffset.current;
        } else {
            const float base = p.z - mPreviousOffset;
            ground = (up.z * base + up.x * p.x + up.y * p.y - up.x * moved.x - up.y * moved.y) / up.z;
        }
        const float height = ground + mOffset.current;
        if (known && std::isfinite(height)) moved.z = height;
    }
    mPreviousOffset = mOffset.current;

    // The offset wanders toward its target while the vehicle drives.
    if (mOffset.Step(mOffsetVelocity * dt * mThrottle))
        mOffset.target = SOffsetWander::Draw(SOffsetWander::SharedRandom(), mBaseOffset, mOffsetVariance);

    // A slope beyond its limit keeps the vehicle where it was; it keeps its
    // new velocity and turns all the same.
    const bool allowed = !slopeFound || !Differs(slopeNormal, lastUp) || SlopeAllows(*actor, slopeNormal);
    actor->SetLocalPosition(allowed ? moved : p);

    // The lean onto the ground's normal, blended in over time when the
    // normal changes.
    CMatrix3 lean;
    if (mUseTerrainNormals) {
        CVector3 axis;
        const float tilt = TiltTowards(up, axis);
        if (std::fabs(tilt) >= kMinTilt) {
            CMatrix3::SetAxisAngle(lean, axis, tilt);
            if (Differs(up, mLastUp)) {
                mCurrentTilt = CQuaternion::Slerp(mCurrentTilt, mTargetTilt, mTiltBlend);
                mTargetTilt = HalfAngle(axis, tilt);
                mTiltBlend = 0.0f;
            }
        }
    }

    const CMatrix3 yaw = HeadingRotation(heading);
    CMatrix3 rotation = yaw;
    if (mUseTerrainNormals) {
        if (mTiltBlend >= 1.0f) {
            CMatrix3::Multiply(rotation, yaw, lean);
        } else {
            CVector3 axis;
            float angle = 0.0f;
            CQuaternion::ToAxisAngle(CQuaternion::Slerp(mCurrentTilt, mTargetTilt, mTiltBlend), axis, angle);
            CMatrix3 blended;
            CMatrix3::SetAxisAngle(blended, axis, angle);
            CMatrix3::Multiply(rotation, yaw, blended);
            mTiltBlend += dt * mTiltBlendRate;
        }
    }
    actor->SetRotation(rotation);

    mLastUp = up;
    ++mFrameCounter;
    return 0;
}
