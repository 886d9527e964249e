#include "actorctrl/OutOfWorldCtrl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "god/AbsMeshObject.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"

using namespace cameramath;

namespace {

constexpr float kBouncePi = 3.1415927f;
constexpr float kBounceMinSquared = 1e-6f;

// The bounce's properties, their names in normal form and made with the
// program, so that a bounce in play copies no name.
const std::string kReflectionKey = "constraintreflectionfactor";
const std::string kVelocityKey = "constraintvelmult";

// The actor's own value of the factor, or the default when it has none or
// it is not a finite number.

float BounceFactor(CActor* actor, const std::string& normalName, float fallback)
{
    const CValue& value = actor->GetNormalProperty(normalName);
    if (value.IsEmpty()) return fallback;
    const float number = value.AsFloat();
    return std::isfinite(number) ? number : fallback;
}

// Some unit vector perpendicular to the unit vector n.
CVector3 PerpendicularAxisOf(const CVector3& n)
{
    CVector3 axis = CVector3::Cross(n, CVector3(1, 0, 0));
    if (axis.LengthSquared() < 0.01f) axis = CVector3::Cross(n, CVector3(0, 1, 0));
    TryNormalize(axis);
    return axis;
}

CActor* PlayerActorOf(CAbsGameObjectDB* database, uint32_t index)
{
    return dynamic_cast<CActor*>(database->GetPlayer(index));
}

}  // namespace

COutOfWorldCtrl::COutOfWorldCtrl() { RaiseActivation(); }

COutOfWorldCtrl::~COutOfWorldCtrl()
{
    Leave();
    mVolumes.clear();
    CConstraintsExitedSource::RemoveAllSinks();
}

void COutOfWorldCtrl::OnAddedToDatabase()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && !mpDatabase) {
        mpDatabase = database;
        database->AddLifecycleSink(CAbsMeshObject::kClassID, this);
        static_cast<CPlayerChangeSource*>(database)->AddSink(this);
        std::vector<CGameObject*> objects;
        database->GetObjectListOfClass(CAbsMeshObject::kClassID, objects, true);
        for (CGameObject* object : objects) {
            auto* volume = dynamic_cast<CAbsMeshObject*>(object);
            if (volume && volume->IsConstraintVolume() &&
                std::find(mVolumes.begin(), mVolumes.end(), volume) == mVolumes.end())
                mVolumes.push_back(volume);
        }
        for (uint32_t i = 0; i < kNumPlayers; ++i) {
            if (CActor* player = PlayerActorOf(database, i)) {
                mLastPos[i] = WorldPosition(player);
                mpCurrent[i] = nullptr;
            }
        }
    }
    CController::OnAddedToDatabase();
}

void COutOfWorldCtrl::OnRemovedFromDatabase()
{
    Leave();
    CController::OnRemovedFromDatabase();
}

void COutOfWorldCtrl::Leave()
{
    // A database that was deleted, or replaced, is not asked.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) {
        mpDatabase->RemoveLifecycleSink(this);
        static_cast<CPlayerChangeSource*>(mpDatabase)->RemoveSink(this);
    }
    mpDatabase = nullptr;
}

int32_t COutOfWorldCtrl::Update(float, float gameMs)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return 1;
    if (!(gameMs > 0.0f)) {
        for (uint32_t i = 0; i < kNumPlayers; ++i)
            if (CActor* player = PlayerActorOf(database, i)) mLastPos[i] = WorldPosition(player);
        return 0;
    }
    for (uint32_t i = 0; i < kNumPlayers; ++i) {
        CActor* actor = PlayerActorOf(database, i);
        if (!actor) {
            if (i == 1) return 0;
            continue;
        }
        const CVector3 position = WorldPosition(actor);
        bool inside = mpCurrent[i] && mpCurrent[i]->ContainsPoint(position);
        for (auto it = mVolumes.begin(); !inside && it != mVolumes.end(); ++it) {
            if ((*it)->ContainsPoint(position)) {
                mpCurrent[i] = *it;
                inside = true;
            }
        }
        if (!inside) {
            if (mpCurrent[i]) {
                BounceActor(mpCurrent[i]->GetCrossingNormal(mLastPos[i], position), actor, mLastPos[i]);
                if (i == 0) {
                    CConstraintsExitedEvent event{0};
                    CConstraintsExitedSource::SendEvent(event);
                }
            } else if (!mVolumes.empty() && actor->GetVelocity().LengthSquared() >= kBounceMinSquared) {
                CVector3 normal = actor->GetVelocity();
                TryNormalize(normal);
                BounceActor(normal, actor, mLastPos[i]);
                if (i == 1) {
                    CConstraintsExitedEvent event{1};
                    CConstraintsExitedSource::SendEvent(event);
                }
            }
        }
        mLastPos[i] = WorldPosition(actor);
    }
    return 0;
}

void COutOfWorldCtrl::BounceActor(const CVector3& normal, CActor* actor, const CVector3& lastPosition)
{
    if (!actor) return;
    const float reflection = BounceFactor(actor, kReflectionKey, kDefaultReflectionFactor);
    const float velocityMult = BounceFactor(actor, kVelocityKey, kDefaultVelocityMultiplier);

    // The direction of the last move; the nose when the actor did not move.
    CVector3 d = WorldPosition(actor) - lastPosition;
    if (d.LengthSquared() < kBounceMinSquared) actor->GetForwardVector(d);
    CVector3 n = normal;
    const bool turn = TryNormalize(d) && TryNormalize(n);

    CVector3 velocity = actor->GetVelocity();
    const bool moving = velocity.LengthSquared() > kBounceMinSquared;
    CMatrix3 rotation = WorldRotation(actor);
    if (turn) {
        float a = AngleBetween(n, d);
        if (a < 0.0f) {
            n = -n;
            a = AngleBetween(n, d);
        }
        const float theta = 2.0f * a - kBouncePi;
        CVector3 axis = CVector3::Cross(n, d);
        if (axis.LengthSquared() > kBounceMinSquared) TryNormalize(axis);
        else axis = PerpendicularAxisOf(n);
        if (moving) velocity = RotateVector(velocity, axis, -theta);
        // A factor so large that the nose's turn is no number leaves the nose.
        const float noseTurn = -reflection * theta;
        if (std::isfinite(noseTurn)) rotation = RotateMatrix(rotation, axis, noseTurn);
    }
    velocity = velocity * velocityMult;
    if (moving && std::isfinite(velocity.LengthSquared())) actor->SetVelocity(velocity);
    actor->SetPosition(lastPosition);
    if (turn) actor->SetWorldRotation(rotation);
}

bool COutOfWorldCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* volume = dynamic_cast<CAbsMeshObject*>(event.pObject);
    if (!volume || !volume->IsConstraintVolume()) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (std::find(mVolumes.begin(), mVolumes.end(), volume) == mVolumes.end()) mVolumes.push_back(volume);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        mVolumes.erase(std::remove(mVolumes.begin(), mVolumes.end(), volume), mVolumes.end());
        // Either player may have been attached to it.
        for (CAbsMeshObject*& current : mpCurrent)
            if (current == volume) current = nullptr;
    }
    return true;
}

bool COutOfWorldCtrl::HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource*)
{
    if (event.ulIndex >= kNumPlayers) return true;
    mpCurrent[event.ulIndex] = nullptr;
    if (auto* actor = dynamic_cast<CActor*>(event.pObject)) mLastPos[event.ulIndex] = WorldPosition(actor);
    return true;
}
