#include "weapons/ProceduralLaser.h"

#include <algorithm>

#include "collision/CollisionCounters.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"
#include "engine3d/SGNode.h"

static_assert(CProceduralLaser::kClassID == kStretchedBoltClassID, "the collision record asks for this class");

CProceduralLaser::CProceduralLaser()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(kInitialLifespan);
}

CPropertyNameSet& CProceduralLaser::GetBuiltinPropertyNames() { return msBuiltinNames; }

CVector3 CProceduralLaser::Heading(CCollisionRecord* own, bool velocityWhenStill)
{
    CSGNode* node = GetNode();
    const CVector3 position = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
    CVector3 d = position - own->GetStoredPosition();
    if (velocityWhenStill && d.LengthSquared() == 0.0f) d = GetVelocity();
    if (d.LengthSquared() != 0.0f) d.Normalize();
    return d;
}

bool CProceduralLaser::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                        CVector3& contact)
{
    if ((mHitState & kHeadStopped) || !CollisionSpheresOverlap(own, other)) return false;
    if (CCollisionCounters* counters = GetCollisionCounters()) ++counters->laserVsActorChecks;
    CSGNode* node = GetNode();
    const CVector3 d = Heading(own, false);
    const CVector3 centre = node ? node->GetBoundingSphere().GetCentre() : CVector3();
    CVector3 point;
    if (!CollisionRecordHitBySegment(other, centre - d * GetBoundingRadius(), own->GetPreviousCentre(), point,
                                     GetHitRadius()))
        return false;
    entry = 0.0f;
    exit = 0.0f;
    contact = point;
    return true;
}

bool CProceduralLaser::IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance,
                                     CVector3& normal)
{
    if (mHitState & kHitWorld) return false;
    CSGNode* node = GetNode();
    const CVector3 position = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
    const CVector3 d = Heading(own, true);
    return shape->ClipSegment(position - d * GetBoundingRadius(), own->GetStoredPosition(), distance, normal);
}

bool CProceduralLaser::OnCollision(CCollisionEvent* event, uint32_t)
{
    if (!event) return true;
    if (event->IsWorldCollision()) {
        mHitState |= kWorldHitPending;
        return true;
    }
    if (event->GetCollider() == GetOwnerActor()) return true;
    mBolt.NoteImpact(*this, event);
    mHitState |= kObjectHitPending;
    return true;
}

void CProceduralLaser::ResetForReuse()
{
    // Owner, weapon and target go too, as for every pooled bolt.
    CProjectile::ResetForReuse();
    mBolt = SLaserBolt();
    SetLifespan(kInitialLifespan);
    StretchLaserModel(*this, 0.0f);
    mHitState = 0;
    mLengthFraction = 0.0f;
    mTravelled = 0.0f;
}

void CProceduralLaser::OnEnterPlay()
{
    CProjectile::OnEnterPlay();
    mModelLength = LaserModelLength(GetNode());
    StretchLaserModel(*this, 0.0f);
}

void CProceduralLaser::Update(float gameMs)
{
    if (!(gameMs > 0.0f)) return;
    const float s = 0.001f * gameMs;
    SLaserBolt::CountDown(*this, s);
    if (mHitState & kObjectHitPending) mHitState = (mHitState & ~kObjectHitPending) | kHeadStopped;
    if (mHitState & kWorldHitPending) mHitState = (mHitState & ~kWorldHitPending) | kHitWorld;
    const float step = s * mBolt.speed;
    if (mHitState != 0) {
        // A model with no length to measure shrinks away at once.
        mLengthFraction = mModelLength > 0.0f ? mLengthFraction - step / mModelLength : 0.0f;
        if (mLengthFraction <= 0.0f) {
            mLengthFraction = 0.0f;
            SetLifespan(0.0f);
        }
    } else {
        SLaserBolt::Fly(*this, s);
        mTravelled += step;
        if (!(mModelLength > 0.0f))
            mLengthFraction = 1.0f;  // nothing to grow over: full length at once
        else if (mTravelled <= mModelLength)
            mLengthFraction = mTravelled / mModelLength;
        else
            mLengthFraction = std::max(1.0f, step / mModelLength);
    }
    StretchLaserModel(*this, mLengthFraction);
}
