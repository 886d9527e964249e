#include "god/Actor.h"

#include <cmath>
#include <cstdio>

#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Angles.h"

namespace {
// A velocity whose square is at most this reads as magnitude 0.
constexpr float kMinVelocitySquared = 1e-6f;

// h = h * 5 + c over the signed bytes, as the game object's names are keyed.
constexpr uint32_t KeyHash(const char* text)
{
    uint32_t h = 0;
    for (; *text; ++text) h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
    return h;
}

// The actor's built-in names are recognised by these hashes; a name whose
// hash collides with one of them is taken for it.
constexpr uint32_t kHashCollision = 0x02F29408;
constexpr uint32_t kHashColliderGroup = 0x3228EA83;
constexpr uint32_t kHashCollideeGroup = 0x32284BD2;
constexpr uint32_t kHashTerrainCollide = 0x525C9F21;
constexpr uint32_t kHashVelocityMag = 0x53977480;
constexpr uint32_t kHashTransparency = 0xA27A48FE;
static_assert(KeyHash("collision") == kHashCollision);
static_assert(KeyHash("collidergroup") == kHashColliderGroup);
static_assert(KeyHash("collideegroup") == kHashCollideeGroup);
static_assert(KeyHash("terraincollide") == kHashTerrainCollide);
static_assert(KeyHash("velocitymag") == kHashVelocityMag);
static_assert(KeyHash("transparency") == kHashTransparency);

const char* const kRoleTexts[] = {"NonParticipant", "Collider", "Collidee", "ColliderAndCollidee"};
// The words a role is set by, matched by hash like the property names.
constexpr uint32_t kRoleWordHashes[] = {0, KeyHash("collider"), KeyHash("collidee"), KeyHash("colliderandcollidee")};

std::string FormatVector(const float* v)
{
    char text[128];
    std::snprintf(text, sizeof text, "(%f, %f, %f)", static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]));
    return text;
}
}  // namespace

const char* GetCollisionRoleText(uint8_t role) { return role <= kRoleColliderAndCollidee ? kRoleTexts[role] : nullptr; }

std::string GetLockText(uint8_t lockFlags)
{
    std::string text;
    auto add = [&text](const char* part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    if ((lockFlags & kLockPosition) == kLockPosition) {
        add("LockPosition");
    } else {
        if (lockFlags & kLockX) add("LockXAxis");
        if (lockFlags & kLockY) add("LockYAxis");
        if (lockFlags & kLockZ) add("LockZAxis");
    }
    if ((lockFlags & kLockRotation) == kLockRotation) {
        add("LockRotation");
    } else {
        if (lockFlags & kLockYaw) add("LockYaw");
        if (lockFlags & kLockPitch) add("LockPitch");
        if (lockFlags & kLockRoll) add("LockRoll");
    }
    return text.empty() ? std::string("None") : text;
}

// --- Construction ---

CActor::CActor()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CActor::~CActor() = default;

void CActor::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert("collision");
    names.insert("collidergroup");
    names.insert("collideegroup");
    names.insert("terraincollide");
    names.insert("velocitymag");
    names.insert("transparency");
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CActor::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Events ---

void CActor::SendActorChangeToSinks(uint8_t kind)
{
    CActorChangeEvent event;
    event.pActor = this;
    event.ucKind = kind;
    CActorChangeSource::SendEvent(event);
}

void CActor::SendAttributeChangeEvent(const std::string& name)
{
    if (!CAttributeChangeSource::HasSinks()) return;
    CAttributeChangeEvent event;
    event.pObject = this;
    event.name = name;
    CAttributeChangeSource::SendEvent(event);
}

// --- Collision settings ---

void CActor::SetCollision(uint8_t flags)
{
    if (flags == mCollisionFlags) return;
    mCollisionFlags = flags;
    if (mColliderGroups == 0 && mCollideeGroups == 0) {
        if (flags & kActorCollidee) mCollideeGroups = kDefaultCollideeGroups;
        if (flags & kActorCollider) mColliderGroups = kDefaultColliderGroups;
    }
    SendAttributeChangeEvent("collision");
}

void CActor::SetTerrainCollide(bool on)
{
    if (on == IsTerrainCollide()) return;
    if (on) mCollisionFlags &= static_cast<uint8_t>(~kActorTerrainCollisionOff);
    else mCollisionFlags |= kActorTerrainCollisionOff;
    SendAttributeChangeEvent("collision");
}

float CActor::GetBoundingRadius() const
{
    CSGNode* node = GetNode();
    return node ? node->GetStoredBoundingSphere().radius : 0.0f;
}

float CActor::GetVelocityMagnitude() const
{
    const float square = mVelocity.LengthSquared();
    return square > kMinVelocitySquared ? std::sqrt(square) : 0.0f;
}

// --- Virtual defaults ---

bool CActor::IntersectSegment(CCollisionRecord*, CCollisionRecord*, float&, float&, CVector3&) { return false; }

bool CActor::IntersectMesh(CCollisionRecord*, CMeshCollisionShape*, float&, CVector3&) { return false; }

void CActor::Explode(const CVector3*, const CVector3*, bool) {}

void CActor::SetTransparency(uint32_t opacity, uint8_t flag, bool recursive)
{
    mOpacity = static_cast<uint8_t>(opacity & 0xFF);
    if (CSGNode* node = GetNode()) node->SetAlpha(mOpacity, flag, recursive);
}

float CActor::GetDamageAgainst(CActor*) { return 0.0f; }

bool CActor::OnCollision(CCollisionEvent*, uint32_t) { return true; }

// --- Properties ---

uint8_t CActor::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (SecondaryHashString(name)) {
    case kHashCollision:
        if (mCollisionFlags & 0xF8) {
            value.Clear();
        } else {
            const uint8_t role = GetCollisionRole();
            value.SetEnum(role, kRoleTexts[role]);
        }
        return kPropertyHandled;
    case kHashColliderGroup:
        value.SetULong(mColliderGroups);
        return kPropertyHandled;
    case kHashCollideeGroup:
        value.SetULong(mCollideeGroups);
        return kPropertyHandled;
    case kHashTerrainCollide:
        value.SetBool(IsTerrainCollide());
        return kPropertyHandled;
    case kHashVelocityMag:
        value.SetFloat(GetVelocityMagnitude());
        return kPropertyHandled;
    case kHashTransparency:
        value.SetULong(mOpacity);
        return kPropertyHandled;
    default:
        return CGameObject::GetBuiltinProperty(name, value);
    }
}

uint8_t CActor::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    switch (SecondaryHashString(name)) {
    case kHashCollision: {
        const uint32_t wordHash = SecondaryHashString(NormalizedKey(value.ToString()));
        uint8_t role = kRoleNonParticipant;
        for (uint8_t code = kRoleCollider; code <= kRoleColliderAndCollidee; ++code) {
            if (wordHash == kRoleWordHashes[code]) {
                role = code;
                break;
            }
        }
        // The role bits take the word's role, the terrain bit stays, the rest clear.
        mCollisionFlags = static_cast<uint8_t>((mCollisionFlags & kActorTerrainCollisionOff) | role);
        return kPropertyHandled;
    }
    case kHashColliderGroup:
        mColliderGroups = value.AsULong();
        return kPropertyHandled;
    case kHashCollideeGroup:
        mCollideeGroups = value.AsULong();
        return kPropertyHandled;
    case kHashTerrainCollide:
        SetTerrainCollide(value.AsBool());
        return kPropertyHandled;
    case kHashVelocityMag: {
        // A speed that is no number would carry the actor to positions that
        // are none.
        const float magnitude = value.AsFloat();
        if (!std::isfinite(magnitude)) return kPropertyHandled;
        CVector3 forward;
        GetForwardVector(forward);
        mVelocity = forward * magnitude;
        SendActorChange(CActorChangeEvent::kVelocity);
        return kPropertyHandled;
    }
    case kHashTransparency: {
        uint32_t opacity = value.AsULong();
        if (opacity >= 256) opacity = 255;
        mOpacity = static_cast<uint8_t>(opacity);
        SetTransparency(opacity, 1, true);
        return kPropertyHandled;
    }
    default:
        return CGameObject::SetBuiltinProperty(name, value);
    }
}

void CActor::GetBuiltinProperties(CPropertyMap& properties)
{
    properties["collidergroup"] = CValue(mColliderGroups);
    properties["collideegroup"] = CValue(mCollideeGroups);
    properties["collision"] = CValue((mCollisionFlags & 0xF8) ? "" : kRoleTexts[GetCollisionRole()]);
    properties["terraincollide"] = CValue(IsTerrainCollide());
    properties["velocitymag"] = CValue(GetVelocityMagnitude());
    properties["transparency"] = CValue(static_cast<uint32_t>(mOpacity));
    CGameObject::GetBuiltinProperties(properties);
}

void CActor::GetDebugInfo(CPropertyMap& info)
{
    CGameObject::GetDebugInfo(info);
    const float velocity[3] = {mVelocity.x, mVelocity.y, mVelocity.z};
    info["Velocity"] = CValue(FormatVector(velocity));
    info["Locks"] = CValue(GetLockText(mLockFlags));
    CSGNode* node = GetNode();
    if (!node) return;
    info["Position (o)"] = CValue(FormatVector(node->GetLocalPosition()));
    info["Position (w)"] = CValue(FormatVector(GetNodeWorldPosition(node)));
    const CBoundingSphere& bound = node->GetBoundingSphere();
    char text[192];
    std::snprintf(text, sizeof text, "(%f, %f, %f) radius = %f", static_cast<double>(bound.centre[0]),
                  static_cast<double>(bound.centre[1]), static_cast<double>(bound.centre[2]),
                  static_cast<double>(bound.radius));
    info["Bounding volume"] = CValue(text);
    info["Pitch"] = CValue(GetPitch() * kRadiansToDegrees);
    info["Yaw"] = CValue(GetYaw() * kRadiansToDegrees);
    info["Roll"] = CValue(GetRoll() * kRadiansToDegrees);
}
