#include "motion/MineCtrl.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"
#include "motion/FlightModelInfo.h"

namespace {

const char* const kProcessionRate = "processionrate";
const char* const kMineRotationRate = "rotationrate";

// The next number of the "Random" object as a fraction in [0, 1); 0 when the
// game has published none.
float RandomFraction()
{
    CRandom* random = FindNamedObject<CRandom>("Random");
    return random ? random->NextUnit() : 0.0f;
}

float RandomSign() { return RandomFraction() < 0.5f ? -1.0f : 1.0f; }

// The node whose transform the actor moves, or null.
CSGNode* WorldNodeOf(CActor& actor)
{
    CSGNode* node = actor.GetNode();
    return node && node->IsKindOf(CWorldNode::kClassID) ? node : nullptr;
}

}  // namespace

CMineCtrl::CMineCtrl() : mSpinAxis(CVector3::Normalize(CVector3(0.1f, 0.0f, 0.9f)))
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CMineCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kProcessionRate);
    names.insert(kMineRotationRate);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CMineCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CMineCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kProcessionRate)
        value.SetFloat(mProcessionRate * kRadiansToDegrees);
    else if (name == kMineRotationRate)
        value.SetFloat(mRotationRate * kRadiansToDegrees);
    else
        return CFlightModel::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CMineCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kProcessionRate)
        mProcessionRate = value.AsFloat() * kDegreesToRadians;
    else if (name == kMineRotationRate)
        mRotationRate = value.AsFloat() * kDegreesToRadians;
    else
        return CFlightModel::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CMineCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kProcessionRate] = CValue(mProcessionRate * kRadiansToDegrees);
    properties[kMineRotationRate] = CValue(mRotationRate * kRadiansToDegrees);
    CFlightModel::GetBuiltinProperties(properties);
}

int32_t CMineCtrl::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) {
        mOffset = info->offsetHeight;
        mOffsetVariance = info->offsetVariance;
        mTargetOffset = mCurrentOffset = mOffset + mOffsetVariance * RandomSign();
        mOffsetVelocity = info->offsetVelocity;
        // A zero axis has no direction to spin about.
        const CVector3 axis = CVector3::Normalize(info->processionAxis);
        if (axis.LengthSquared() > 0.0f && std::isfinite(axis.LengthSquared())) mSpinAxis = axis;
        mProcessionRate = info->processionRate;
        mRotationRate = info->rotationRate;
    }
    CFlightModel::SetFlightInfo(info);
    return 0;
}

int32_t CMineCtrl::SetActor(CActor* actor)
{
    if (actor) {
        const float sign = RandomSign();
        mHeightStep = mCurrentOffset = mTargetOffset * RandomFraction() * sign;
        const float precession = kTwoPi * RandomFraction();
        Precess(mProcessionRate == 0.0f ? 0.0f : precession);
        const float spin = kTwoPi * RandomFraction();
        Spin(*actor, mRotationRate == 0.0f ? 0.0f : spin);
    }
    return CFlightModel::SetActor(actor);
}

void CMineCtrl::Spin(CActor& actor, float angle)
{
    CSGNode* node = WorldNodeOf(actor);
    if (!node) return;
    CMatrix3 turn;
    CMatrix3::SetAxisAngle(turn, mSpinAxis, angle);
    CMatrix3 rotation;
    CMatrix3::Multiply(rotation, *GetNodeWorldOrientation(node), turn);
    actor.SetWorldRotation(rotation);
}

void CMineCtrl::Precess(float angle)
{
    if (angle == 0.0f) return;
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 a = mSpinAxis;
    // The fast cosine and sine are not exactly on the unit circle: without
    // the normalisation the axis would grow a little every frame and the
    // spin would come to stretch the mine.
    const CVector3 turned = CVector3::Normalize(CVector3(c * a.x - s * a.y, s * a.x + c * a.y, a.z));
    if (turned.LengthSquared() > 0.0f) mSpinAxis = turned;
}

int32_t CMineCtrl::Update(float, float gameMs)
{
    CActor* actor = GetActor();
    if (!actor || !(gameMs > 0.0f)) return 0;
    CSGNode* node = WorldNodeOf(*actor);
    if (!node) return 0;
    const float dt = 0.001f * gameMs;

    CVector3 position = CVector3::FromArray(GetNodeWorldPosition(node));
    position.z += mHeightStep;
    actor->SetPosition(position);

    // Bobbing: on reaching one end of the range, head for the other.
    bool reached = false;
    const bool stepHeld = mStepHeld;
    mStepHeld = false;
    if (mCurrentOffset < mTargetOffset) {
        mHeightStep = mOffsetVelocity * dt;
        mCurrentOffset += mHeightStep;
        reached = !(mCurrentOffset < mTargetOffset);
    } else if (mCurrentOffset == mTargetOffset) {
        // The height step is applied once more; held any longer (a range of
        // width 0 keeps the offset on its target) the mine would climb or
        // sink for ever while its offset stands still.
        reached = true;
        if (stepHeld)
            mHeightStep = 0.0f;
        else
            mStepHeld = true;
    } else {
        mHeightStep = -mOffsetVelocity * dt;
        mCurrentOffset += mHeightStep;
        reached = mCurrentOffset <= mTargetOffset;
    }
    if (reached) mTargetOffset = mCurrentOffset < mOffset ? mOffset + mOffsetVariance : mOffset - mOffsetVariance;

    Spin(*actor, mRotationRate * dt);
    Precess(mProcessionRate * dt);
    return 0;
}
