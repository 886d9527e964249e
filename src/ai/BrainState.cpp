#include "ai/BrainState.h"

#include <cstring>

#include "ai/Brain.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsHost.h"

namespace {

struct STargetingMethod {
    const char* keyword;
    uint8_t value;
};

// The keywords of the targeting methods and the values they store.
constexpr STargetingMethod kTargetingMethods[] = {
    {"nextfriendly", CBrainState::kTargetNextFriendly},
    {"nexthostile", CBrainState::kTargetNextHostile},
    {"nextneutral", CBrainState::kTargetNextNeutral},
    {"nextunknown", CBrainState::kTargetNextUnknown},
    {"nextopponent", CBrainState::kTargetNextOpponent},
    {"nextally", CBrainState::kTargetNextAlly},
    {"prevfriendly", CBrainState::kTargetPrevFriendly},
    {"prevhostile", CBrainState::kTargetPrevHostile},
    {"prevneutral", CBrainState::kTargetPrevNeutral},
    {"prevunknown", CBrainState::kTargetPrevUnknown},
    {"prevopponent", CBrainState::kTargetPrevOpponent},
    {"prevally", CBrainState::kTargetPrevAlly},
    {"nearestfriendly", CBrainState::kTargetNearestFriendly},
    {"nearesthostile", CBrainState::kTargetNearestHostile},
    {"nearestneutral", CBrainState::kTargetNearestNeutral},
    {"nearestunknown", CBrainState::kTargetNearestUnknown},
    {"nearestopponent", CBrainState::kTargetNearestOpponent},
    {"nearestally", CBrainState::kTargetNearestAlly},
    {"randomfriendly", CBrainState::kTargetRandomFriendly},
    {"randomhostile", CBrainState::kTargetRandomHostile},
    {"randomneutral", CBrainState::kTargetRandomNeutral},
    {"randomunknown", CBrainState::kTargetRandomUnknown},
    {"randomopponent", CBrainState::kTargetRandomOpponent},
    {"randomally", CBrainState::kTargetRandomAlly},
    {"randomplayer", CBrainState::kTargetRandomPlayer},
};

// The nearest and random choices take the distance 0.0: the targeter's own
// maximum target distance.
void RunTargetingMethod(CTargeter& targeter, uint8_t method)
{
    switch (method) {
    case CBrainState::kTargetNextFriendly: targeter.TargetNextFriendly(); break;
    case CBrainState::kTargetNextHostile: targeter.TargetNextHostile(); break;
    case CBrainState::kTargetNextNeutral: targeter.TargetNextNeutral(); break;
    case CBrainState::kTargetNextUnknown: targeter.TargetNextUnknown(); break;
    case CBrainState::kTargetNextOpponent: targeter.TargetNextOpponent(); break;
    case CBrainState::kTargetNextAlly: targeter.TargetNextAlly(); break;
    case CBrainState::kTargetPrevFriendly: targeter.TargetPrevFriendly(); break;
    case CBrainState::kTargetPrevHostile: targeter.TargetPrevHostile(); break;
    case CBrainState::kTargetPrevNeutral: targeter.TargetPrevNeutral(); break;
    case CBrainState::kTargetPrevUnknown: targeter.TargetPrevUnknown(); break;
    case CBrainState::kTargetPrevOpponent: targeter.TargetPrevOpponent(); break;
    case CBrainState::kTargetPrevAlly: targeter.TargetPrevAlly(); break;
    case CBrainState::kTargetNearestFriendly: targeter.TargetNearFriendly(0.0f); break;
    case CBrainState::kTargetNearestHostile: targeter.TargetNearHostile(0.0f); break;
    case CBrainState::kTargetNearestNeutral: targeter.TargetNearNeutral(0.0f); break;
    case CBrainState::kTargetNearestUnknown: targeter.TargetNearUnknown(0.0f); break;
    case CBrainState::kTargetNearestOpponent: targeter.TargetNearOpponent(0.0f); break;
    case CBrainState::kTargetNearestAlly: targeter.TargetNearAlly(0.0f); break;
    case CBrainState::kTargetRandomFriendly: targeter.TargetRandomFriendly(0.0f); break;
    case CBrainState::kTargetRandomHostile: targeter.TargetRandomHostile(0.0f); break;
    case CBrainState::kTargetRandomNeutral: targeter.TargetRandomNeutral(0.0f); break;
    case CBrainState::kTargetRandomUnknown: targeter.TargetRandomUnknown(0.0f); break;
    case CBrainState::kTargetRandomOpponent: targeter.TargetRandomOpponent(0.0f); break;
    case CBrainState::kTargetRandomAlly: targeter.TargetRandomAlly(0.0f); break;
    case CBrainState::kTargetRandomPlayer: targeter.TargetRandomPlayer(); break;
    default: break;
    }
}

// True when the point lies ahead of the firing point and within the radius
// of its forward line. The forward axis is taken at unit length: a craft's
// rotation drifts from orthonormal as it turns (its rows grow by about a
// hundredth in twenty seconds of AI flight), and a longer axis would make
// the distance from the line come out short, or negative, for points
// several degrees off it, so that a brain would fire far wide of its aim.
bool IsInLine(const CVector3& point, const CVector3& origin, const CVector3& forward, float radius)
{
    const CVector3 d(point.x - origin.x, point.y - origin.y, point.z - origin.z);
    const CVector3 unit = CVector3::Normalize(forward);
    const float along = CVector3::Dot(d, unit);
    if (along < 0.0f) return false;
    return d.LengthSquared() - along * along < radius * radius;
}

}  // namespace

CGameObject* CBrainState::GetTarget() const { return mpCraft ? mpCraft->GetTarget() : nullptr; }

bool CBrainState::SetTargetingMethod(const std::string& keyword)
{
    const std::string key = NormalizedKey(keyword);
    for (const STargetingMethod& method : kTargetingMethods) {
        if (key == method.keyword) {
            mTargetingMethod = method.value;
            return true;
        }
    }
    return false;
}

void CBrainState::AcquireTarget()
{
    if (mAcquiring) return;
    if (mPersistTarget && !mReacquireRequest) return;
    if (!mpCraft) return;
    mAcquiring = 1;
    mReacquireRequest = 0;
    RunTargetingMethod(*mpCraft, mTargetingMethod);
    if (mpBrain) mpBrain->ShareTargetWithSubBrains();
    mAcquiring = 0;
}

void CBrainState::SetTarget(CGameObject* object)
{
    if (!mpCraft) return;
    if (object) {
        mpCraft->SetTarget(object);
    } else {
        mpCraft->ReleaseTarget();
    }
    if (mpBrain) mpBrain->ShareTargetWithSubBrains();
}

CGameObject* CBrainState::GetWeaponEmitter() const
{
    if (!mpWeaponCraft) return nullptr;
    CWeaponsGroup* group = static_cast<CWeaponsHost*>(mpWeaponCraft)->GetWeaponGroup(mWeaponGroup);
    if (!group || group->GetWeapons().empty()) return nullptr;
    return group->GetWeapons().front()->GetEmitter();
}

bool CBrainState::IsAimPointInLineOfFire(CWeaponsHost* host, uint8_t group, float scale)
{
    if (!host && mpWeaponCraft) {
        host = mpWeaponCraft;
        group = mWeaponGroup;
    }
    if (!host) {
        if (!mpCraft) return false;
        CVector3 position;
        CVector3 forward;
        mpCraft->GetPosition(position);
        mpCraft->GetForwardVector(forward);
        return IsInLine(mAimPoint, position, forward, mFiringRadius);
    }
    CWeaponsGroup* weapons = host->GetWeaponGroup(group);
    if (!weapons || weapons->GetWeapons().empty()) return false;
    auto* emitter = dynamic_cast<CSGGameObject*>(weapons->GetWeapons().front()->GetEmitter());
    if (!emitter || !emitter->GetNode()) return false;
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(emitter->GetNode()));
    CVector3 forward;
    emitter->GetForwardVector(forward);
    const float radius = scale != 0.0f ? mFiringRadius * scale : mFiringRadius;
    return IsInLine(mAimPoint, position, forward, radius);
}

void CBrainState::FireWeaponGroup(CWeaponsHost* host, uint8_t group)
{
    if (!host && mpWeaponCraft) {
        host = mpWeaponCraft;
        group = mWeaponGroup;
    }
    if (host) host->FireWeaponGroup(group, 2);
}

bool CBrainState::IsWeaponGroupReady(CWeaponsHost* host, uint8_t group)
{
    if (!host && mpWeaponCraft) {
        host = mpWeaponCraft;
        group = mWeaponGroup;
    }
    return host && host->IsWeaponGroupReady(group, 2);
}
