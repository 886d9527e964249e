#include "weapons/ClusterMissile.h"

#include <cmath>

#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "engine3d/SGNode.h"
#include "weapons/FiniteNumber.h"

namespace {

enum EClusterKey { kClusterMinRadius, kClusterMaxRadius, kClusterAdjustInterval, kClusterAdjustVariance, kClusterKeyEnd };
const char* const kClusterKeys[kClusterKeyEnd] = {"minradius", "maxradius", "adjustinterval",
                                                  "adjustintervalvariance"};

int FindClusterKey(const std::string& name)
{
    for (int i = 0; i < kClusterKeyEnd; ++i)
        if (name == kClusterKeys[i]) return i;
    return kClusterKeyEnd;
}

float ClusterDraw()
{
    static CNamedObjectCache<CRandom> random("Random");
    CRandom* generator = random.Get();
    return generator ? generator->NextUnit() : 0.0f;
}

// Between the minimum and the maximum in size, of random sign.
float RandomOffset(float minimum, float maximum)
{
    const float w = maximum - minimum;
    const float q = 2.0f * w * ClusterDraw();
    return q <= w ? minimum + q : -(minimum + (q - w));
}

}  // namespace

CClusterMissile::CClusterMissile()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CClusterMissile::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kClusterKeys) names.insert(key);
    CLaser::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CClusterMissile::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CClusterMissile::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindClusterKey(name)) {
    case kClusterMinRadius: value.SetFloat(mMinOffset); break;
    case kClusterMaxRadius: value.SetFloat(mMaxOffset); break;
    case kClusterAdjustInterval: value.SetFloat(mAdjustInterval); break;
    case kClusterAdjustVariance: value.SetFloat(mAdjustVariance); break;
    default: return CLaser::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CClusterMissile::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const int key = FindClusterKey(name);
    if (key == kClusterKeyEnd) return CLaser::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number) || !(number > 0.0f)) return kPropertyHandled;
    switch (key) {
    case kClusterMinRadius: mMinOffset = number; break;
    case kClusterMaxRadius: mMaxOffset = number; break;
    case kClusterAdjustInterval: mAdjustInterval = number; break;
    default: mAdjustVariance = number; break;
    }
    return kPropertyHandled;
}

void CClusterMissile::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* key : kClusterKeys) GetBuiltinProperty(key, properties[key]);
    CLaser::GetBuiltinProperties(properties);
}

void CClusterMissile::ResetForReuse()
{
    CLaser::ResetForReuse();
    mMinOffset = 0.0f;
    mMaxOffset = 30.0f;
    mAdjustInterval = 1.0f;
    mAdjustVariance = 1.0f;
    mbLaunched = false;
}

void CClusterMissile::Launch()
{
    CSGNode* node = GetNode();
    mPathPoint = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
    GetForwardVector(mLaunchDirection);
    mCurrentInterval = 0.0f;
    mSinceReAim = 0.0f;
}

void CClusterMissile::Update(float gameMs)
{
    if (!mbLaunched) {
        Launch();
        mbLaunched = true;
    }
    if (!(gameMs > 0.0f) || !std::isfinite(gameMs)) return;
    CLaser::Update(gameMs);
    const float t = gameMs / 1000.0f;
    const float speed = GetVelocity().Length();
    mPathPoint += mLaunchDirection * (speed * t);
    mSinceReAim += t;
    if (mSinceReAim < mCurrentInterval) return;
    ReAim(speed);
}

void CClusterMissile::ReAim(float speed)
{
    const float v = mAdjustVariance;
    const float spread = 2.0f * v * ClusterDraw();
    mCurrentInterval = mAdjustInterval + (spread <= v ? spread : v - spread);
    mSinceReAim = 0.0f;
    CVector3 aim = mPathPoint + mLaunchDirection * (speed * mCurrentInterval);
    aim.x += RandomOffset(mMinOffset, mMaxOffset);
    aim.y += RandomOffset(mMinOffset, mMaxOffset);
    aim.z += RandomOffset(mMinOffset, mMaxOffset);
    if (!aim.IsFinite()) return;
    mAimPoint = aim;
    LookAt(aim);
    CVector3 forward;
    GetForwardVector(forward);
    const CVector3 velocity = forward * speed;
    if (velocity.IsFinite()) SetVelocity(velocity);
}
