#include "weapons/Projectile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "collision/CollisionCounters.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/MeshNode.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"

namespace {

const char* const kShouldAddToGod = "shouldaddtogod";
const char* const kDamageToAlly = "damagetoally";
const char* const kLifespan = "lifespan";
const uint32_t kShouldAddToGodHash = SecondaryHashString(kShouldAddToGod);
const uint32_t kDamageToAllyHash = SecondaryHashString(kDamageToAlly);
const uint32_t kLifespanHash = SecondaryHashString(kLifespan);

bool HasValue(const CValue& value) { return value.GetType() != kValueEmpty && value.GetType() != kValueInvalid; }

CVector3 NodePosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

}  // namespace

CProjectile::CProjectile()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetCollision(kRoleCollider);
}

void CProjectile::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    CActor::AddBuiltinPropertyNames(names);
    names.insert(kShouldAddToGod);
    names.insert(kDamageToAlly);
    names.insert(kLifespan);
}

CPropertyNameSet& CProjectile::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CProjectile::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const uint32_t hash = SecondaryHashString(name);
    if (hash == kShouldAddToGodHash)
        value.SetBool(mbAddToDatabase);
    else if (hash == kDamageToAllyHash)
        value.SetFloat(mDamageToAlly);
    else if (hash == kLifespanHash)
        value.SetFloat(mLifespan);
    else
        return CActor::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CProjectile::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const uint32_t hash = SecondaryHashString(name);
    if (hash == kShouldAddToGodHash)
        mbAddToDatabase = value.AsBool();
    else if (hash == kDamageToAllyHash)
        mDamageToAlly = value.AsFloat();
    else if (hash == kLifespanHash)
        mLifespan = value.AsFloat();
    else
        return CActor::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CProjectile::GetBuiltinProperties(CPropertyMap& properties)
{
    CActor::GetBuiltinProperties(properties);
    properties[kShouldAddToGod] = CValue(mbAddToDatabase);
    properties[kDamageToAlly] = CValue(mDamageToAlly);
    properties[kLifespan] = CValue(mLifespan);
}

bool CProjectile::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                   CVector3& contact)
{
    if (!CollisionSpheresOverlap(own, other)) return false;
    CVector3 point;
    if (!SweptSegmentHits(own, other, mHitRadius, point)) return false;
    contact = point;
    entry = 0.0f;
    exit = 0.0f;
    return true;
}

bool CProjectile::SweptSegmentHits(CCollisionRecord* own, CCollisionRecord* other, float radius, CVector3& point)
{
    if (CCollisionCounters* counters = GetCollisionCounters()) ++counters->laserVsActorChecks;
    CSGNode* node = GetNode();
    CVector3 direction = NodePosition(node) - own->GetStoredPosition();
    if (direction.LengthSquared() != 0.0f) direction.Normalize();
    const CVector3 centre = node ? node->GetBoundingSphere().GetCentre() : CVector3();
    const CVector3 tip = centre + direction * GetBoundingRadius();
    return CollisionRecordHitBySegment(other, own->GetPreviousCentre(), tip, point, radius);
}

bool CProjectile::IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance,
                                CVector3& normal)
{
    const CVector3 position = NodePosition(GetNode());
    CVector3 direction = position - own->GetStoredPosition();
    if (direction.LengthSquared() < 0.001f) direction = GetVelocity();
    if (direction.LengthSquared() != 0.0f) direction.Normalize();
    const CVector3 tip = position + direction * GetBoundingRadius();
    return shape->ClipSegment(own->GetStoredPosition(), tip, distance, normal);
}

bool CProjectile::OnCollision(CCollisionEvent* event, uint32_t)
{
    if (event && !event->IsWorldCollision() && mpOwner && event->GetCollider() == mpOwner) return true;
    mLifespan = 0.0f;
    return true;
}

int32_t CProjectile::LoadModel(const std::string& name)
{
    const int32_t result = CActor::LoadModel(name);
    if (result == 0) SetModelName(name);
    return result;
}

int32_t CProjectile::LoadDefaultModel() { return LoadModel("default.pmdl"); }

void CProjectile::SetModelName(const std::string& name) { mModelName = NormalizedKey(name); }

void CProjectile::ResetForReuse()
{
    mpOwner = nullptr;
    mpTarget = nullptr;
    mpWeapon = nullptr;
    mLifespan = 0.0f;
    mDamageToAlly = 1.0f;
    mbAddToDatabase = false;
    mHitRadius = 0.0f;
    // What its last flight stored (its weapon's overrides, a shield's
    // parameters) is not the next launcher's, when its making stored
    // nothing. The room stays for the next launch.
    if (!mbMadeWithStored) RemoveStoredKeepingRoom();
}

void CProjectile::MakeRoomForOverrides(const std::map<std::string, CValue>& overrides)
{
    const CPropertyNameSet& builtins = GetBuiltinPropertyNames();
    size_t stored = 0;
    for (const auto& [key, value] : overrides)
        if (!builtins.contains(key)) ++stored;
    if (stored != 0) ReserveStored(stored);
}

namespace {

// The meshes of a model, in the order CollectModelMeshes lists them, each
// handed to visit: the node itself when it is a mesh, else every mesh node
// below it (a mesh's own children are not its model's). Walked in place,
// so that a launch that reads the meshes builds no list.
template <class TVisit>
void VisitModelMeshes(CSGNode* node, TVisit& visit)
{
    if (!node) return;
    if (node->IsKindOf(CMeshNode::kClassID)) {
        visit(static_cast<CMeshNode*>(node));
        return;
    }
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) VisitModelMeshes(child, visit);
}

}  // namespace

void CollectModelMeshes(CSGNode* node, std::vector<CMeshNode*>& meshes)
{
    auto add = [&](CMeshNode* mesh) { meshes.push_back(mesh); };
    VisitModelMeshes(node, add);
}

namespace {
// Made with the program rather than at the first launch in play.
const std::string gHasWidthKey = NormalizedKey("haswidth");
const std::string gWidthMultiplierKey = NormalizedKey("widthmultiplier");
}  // namespace
void CProjectile::OnEnterPlay()
{
    CSGNode* node = GetNode();
    if (!node) return;
    // Read at every launch: kept in their normal form, so that a launch
    // copies no name.
    const std::string& kHasWidth = gHasWidthKey;
    const std::string& kWidthMultiplier = gWidthMultiplierKey;
    const CValue& hasWidth = GetNormalProperty(kHasWidth);
    if (!HasValue(hasWidth) || !hasWidth.AsBool()) return;
    const CValue& multiplierValue = GetNormalProperty(kWidthMultiplier);
    const float multiplier = HasValue(multiplierValue) ? multiplierValue.AsFloat() : 1.0f;
    float a = 0.0f;
    float c = 0.0f;
    auto widen = [&](CMeshNode* mesh) {
        float hx = 0.0f, hy = 0.0f, hz = 0.0f;
        mesh->GetMesh()->GetBoundingBox().GetHalfExtents(hx, hy, hz);
        a = std::max(a, hx / 2.0f);
        c = std::max(c, hz / 2.0f);
    };
    VisitModelMeshes(node, widen);
    mHitRadius = multiplier * std::sqrt(a * a + c * c);
}

void CProjectile::SetLaunchTransform(const CMatrix3& rotation)
{
    SetRotation(rotation);
    CVector3 forward;
    GetForwardVector(forward);
    // Data can make a speed huge but finite (a tracker's top speed), and a
    // pooled projectile comes back with the speed of its last flight: the
    // square of such a speed overflows a float, so the length is taken in
    // double and held to the float range. A velocity that is still no
    // number is not stored; the projectile keeps its last finite one.
    const CVector3& velocity = GetVelocity();
    const double speed = std::sqrt(double(velocity.x) * velocity.x + double(velocity.y) * velocity.y +
                                   double(velocity.z) * velocity.z);
    const CVector3 aimed = forward * static_cast<float>(std::min(speed, double(std::numeric_limits<float>::max())));
    if (aimed.IsFinite()) SetVelocity(aimed);
}
