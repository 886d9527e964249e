#include "motion/BoatCtrl.h"

#include <cmath>

#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "input/InputEvent.h"
#include "motion/FlightAxes.h"
#include "motion/FlightModelInfo.h"

namespace {

const char* const kBoatYawRate = "yawrate";
const char* const kSpeed = "speed";
const char* const kPitchActor = "pitchactor";

}  // namespace

CBoatCtrl::CBoatCtrl()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CBoatCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name :
         {kBoatYawRate, kSpeed, kOffsetProperty, kOffsetVarianceProperty, kOffsetVelocityProperty, kPitchActor})
        names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CBoatCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

CActor* CBoatCtrl::GetPitchActor() const
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!db || mPitchActorNetID == 0) return nullptr;
    return dynamic_cast<CActor*>(db->FindObjectMadeHere(mPitchActorNetID));
}

uint8_t CBoatCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kBoatYawRate) {
        value.SetFloat(mYawRate * kRadiansToDegrees);
    } else if (name == kSpeed) {
        value.SetFloat(mSpeed);
    } else if (name == kOffsetProperty) {
        value.SetFloat(mBaseOffset);
    } else if (name == kOffsetVarianceProperty) {
        value.SetFloat(mOffsetVariance);
    } else if (name == kOffsetVelocityProperty) {
        value.SetFloat(mOffsetVelocity);
    } else if (name == kPitchActor) {
        CActor* actor = GetPitchActor();
        value.SetString(actor ? actor->GetName() : std::string("NULL"));
    } else {
        return CFlightModel::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CBoatCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kPitchActor) {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        auto* actor = db ? dynamic_cast<CActor*>(db->FindObjectByName(value.AsString())) : nullptr;
        mPitchActorNetID = actor ? actor->GetNetID() : 0;
        return kPropertyHandled;
    }
    float* field = nullptr;
    float scale = 1.0f;
    if (name == kBoatYawRate) {
        field = &mYawRate;
        scale = kDegreesToRadians;
    } else if (name == kSpeed) {
        field = &mSpeed;
    } else if (name == kOffsetProperty) {
        field = &mBaseOffset;
    } else if (name == kOffsetVarianceProperty) {
        field = &mOffsetVariance;
    } else if (name == kOffsetVelocityProperty) {
        field = &mOffsetVelocity;
    } else {
        return CFlightModel::SetBuiltinProperty(name, value);
    }
    const float number = value.AsFloat() * scale;
    if (std::isfinite(number)) *field = number;
    return kPropertyHandled;
}

void CBoatCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name :
         {kBoatYawRate, kSpeed, kOffsetProperty, kOffsetVarianceProperty, kOffsetVelocityProperty, kPitchActor})
        GetBuiltinProperty(name, properties[name]);
    CFlightModel::GetBuiltinProperties(properties);
}

int32_t CBoatCtrl::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) {
        mSpeed = info->maxVelocity;
        mYawRate = info->yawRate;
        mBaseOffset = info->offsetHeight;
        mOffsetVariance = info->offsetVariance;
        mOffsetVelocity = info->offsetVelocity;
    }
    return CFlightModel::SetFlightInfo(info);
}

bool CBoatCtrl::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
{
    mSteering = event.GetX();
    const float z = event.GetAxis3();
    mThrottle = z < 0.0f ? 0.0f : z;
    return true;
}

int32_t CBoatCtrl::SetActor(CActor* actor)
{
    if (actor) {
        if (!dynamic_cast<CCraft*>(actor)) return 1;
        mPitchActorNetID = actor->GetNetID();
    }
    return CFlightModel::SetActor(actor);
}

int32_t CBoatCtrl::Update(float, float gameMs)
{
    CCraft* craft = GetCraft();
    if (!craft) return 0;
    float dt = 0.0f;
    CActor* actor = BeginStep(gameMs, dt);
    if (!actor) return 0;
    CSGNode* node = actor->GetNode();

    // The heading turns with the steering; the nose drives at the throttle.
    // Settings too large for the numbers leave the boat as it was.
    SFlightAxes axes = SFlightAxes::FromMatrix(*GetNodeWorldOrientation(node));
    const float turn = mSteering * mYawRate;
    axes.Yaw(turn * dt);
    const CVector3 velocity = axes.forward * (mThrottle * mSpeed);
    const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(node));
    if (!std::isfinite(turn * dt) || !velocity.IsFinite() || !(p + velocity * dt).IsFinite()) return 0;
    actor->SetRotation(axes.ToMatrix());
    actor->SetAngularVelocity(CVector3(0.0f, 0.0f, turn));
    actor->SetVelocity(velocity);

    CVector3 q = p + actor->GetVelocity() * dt;
    actor->SetPosition(q);

    if (mOffset.Step(mOffsetVelocity * dt * mThrottle))
        mOffset.target = SOffsetWander::Draw(SOffsetWander::SharedRandom(), mBaseOffset, mOffsetVariance);

    // On the ground at the offset; off it, back where it was this frame.
    float ground = 0.0f;
    CVector3 normal(0.0f, 0.0f, 1.0f);
    if (craft->GetTerrainBelow(ground, normal) != 0 && std::isfinite(ground + mOffset.current)) {
        q.z = ground + mOffset.current;
        actor->SetPosition(q);
    } else {
        actor->SetPosition(p);
    }
    return 0;
}
