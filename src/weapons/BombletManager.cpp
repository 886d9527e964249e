#include "weapons/BombletManager.h"

#include "engine3d/SGNode.h"
#include "weapons/Bomblet.h"

namespace {
float BombletDistanceSquared(CBombletSuperClass* bomblet, const CVector3& point)
{
    CSGNode* node = bomblet->GetNode();
    const CVector3 at = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
    return CVector3::LengthSquared(at - point);
}
}  // namespace

CBombletSuperClass* CBombletManager::FindNearestBomblet(const CVector3& point, float minDistanceSquared) const
{
    CBombletSuperClass* found = nullptr;
    float best = -1.0f;
    for (CBombletSuperClass* bomblet : mBomblets) {
        if (bomblet->IsHidden()) continue;
        const float d2 = BombletDistanceSquared(bomblet, point);
        if ((d2 <= best || best < 0.0f) && d2 >= minDistanceSquared) {
            best = d2;
            found = bomblet;
        }
    }
    return found;
}

CBombletSuperClass* CBombletManager::FindNearestBombletOfOwnerAffiliation(const CVector3& point, uint8_t affiliation,
                                                                          float minDistanceSquared) const
{
    CBombletSuperClass* found = nullptr;
    float best = -1.0f;
    for (CBombletSuperClass* bomblet : mBomblets) {
        if (bomblet->IsHidden()) continue;
        CActor* owner = bomblet->GetOwnerActor();
        if (owner && owner->GetAffiliation() != affiliation) continue;
        const float d2 = BombletDistanceSquared(bomblet, point);
        if ((d2 < best || best == -1.0f) && d2 > minDistanceSquared) {
            best = d2;
            found = bomblet;
        }
    }
    return found;
}
