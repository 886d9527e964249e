#include "weapons/Bomblet.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/VectorAxis.h"
#include "god/AbsGameObjectDB.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/ListenerFrame.h"
#include "motion/CameraMan.h"
#include "script/scene/Scene.h"
#include "weapons/BlastSphere.h"
#include "weapons/BombletManager.h"
#include "weapons/ExplosionEvents.h"
#include "weapons/ExplosionManager.h"
#include "weapons/FiniteNumber.h"
#include "weapons/HashedKeys.h"
#include "weapons/LaunchScatter.h"
#include "weapons/PropertyText.h"

namespace {

constexpr CVector3 kWaterGravity{0.0f, 0.0f, -40.0f};
constexpr float kSpaceBurstSeconds = 3.0f;
constexpr float kFlashGrowth = 240.0f;
constexpr float kFlashEndRadius = 120.0f;

enum EBombletKey {
    kMuzzleVelX, kMuzzleVelY, kMuzzleVelZ, kMuzzleVarX, kMuzzleVarY, kMuzzleVarZ, kDamageAtEpicenter,
    kDamageAtExtents, kDamageOnDirectHit, kExpansionRate, kMaxRadius, kInitialRadius, kBombletKeyEnd,
    kNoBombletKey = kBombletKeyEnd
};
const char* const kBombletKeys[kBombletKeyEnd] = {
    "muzzlevelx", "muzzlevely", "muzzlevelz", "muzzlevarx", "muzzlevary", "muzzlevarz",
    "damageatepicenter", "damageatextents", "damageondirecthit", "expansionrate", "maxradius", "initialradius"};

EBombletKey FindBombletKey(const std::string& name)
{
    static const THashedKeys<kBombletKeyEnd> keys(kBombletKeys);
    return static_cast<EBombletKey>(keys.Find(name));
}

CVector3 BombletPosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

CRandom* BombletRandom()
{
    static CNamedObjectCache<CRandom> random("Random");
    return random.Get();
}

CScene* BombletScene()
{
    static CNamedObjectCache<CScene> scene("Scene");
    return scene.Get();
}

CExplosionManager* BombletExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions("ExplosionMgr");
    return explosions.Get();
}

CBombletManager* Bomblets()
{
    static CNamedObjectCache<CBombletManager> bomblets("BombletMgr");
    return bomblets.Get();
}

// A game object goes through the database when it is registered there,
// else straight through the class manager.
void DestroyGameObject(CGameObject* object)
{
    if (!object) return;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (object->IsInDatabase() && db && db->DestroyObjectByNetID(object->GetNetID()) == 0) return;
    if (CGameObject* parent = object->GetParent()) parent->RemoveChild(object);
    if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
}

std::string SceneText(const char* key)
{
    CScene* scene = BombletScene();
    return scene ? PropertyText(*scene, key) : std::string();
}

// A channel of 0..1 as a byte, truncated.
uint32_t ChannelByte(float channel)
{
    if (!(channel > 0.0f)) return 0;
    return channel >= 1.0f ? 255u : static_cast<uint32_t>(channel * 255.0f);
}

CAbsSubMesh* SphereSubMesh(CBombletShockwave* sphere)
{
    CAnimatedMesh* mesh = sphere ? sphere->GetMesh() : nullptr;
    return mesh ? mesh->GetWritableSubMesh(0) : nullptr;
}

// Grows a sphere from its built radius by scaling its node.
void ScaleSphere(CBombletShockwave* sphere, float radius)
{
    const float built = sphere->GetRadius();
    if (!(built > 0.0f)) return;
    const float scale = radius / built;
    if (!std::isfinite(scale)) return;
    if (auto* node = dynamic_cast<CWorldNode*>(sphere->GetNode())) node->SetScale(CVector3(scale, scale, scale));
}

}  // namespace

// --- CBombletSuperClass ---

CBombletSuperClass::CBombletSuperClass()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    if (CBombletManager* bomblets = Bomblets()) bomblets->Add(this);
    CScene* scene = BombletScene();
    SetLifespan(scene && !scene->GetTerrainFlag() ? 5.0f : 20.0f);
}

CBombletSuperClass::~CBombletSuperClass()
{
    if (CBombletManager* bomblets = Bomblets()) bomblets->Remove(this);
}

void CBombletSuperClass::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kBombletKeys) names.insert(key);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CBombletSuperClass::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CBombletSuperClass::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const EBombletKey key = FindBombletKey(name);
    switch (key) {
    case kMuzzleVelX:
    case kMuzzleVelY:
    case kMuzzleVelZ: value.SetFloat(VectorAxis(mMuzzleVelocity, key - kMuzzleVelX)); break;
    case kMuzzleVarX:
    case kMuzzleVarY:
    case kMuzzleVarZ: value.SetFloat(VectorAxis(mMuzzleVariance, key - kMuzzleVarX)); break;
    case kDamageAtEpicenter: value.SetFloat(mDamageAtEpicenter); break;
    case kDamageAtExtents: value.SetFloat(mDamageAtExtents); break;
    case kDamageOnDirectHit: value.SetFloat(mDamageOnDirectHit); break;
    case kExpansionRate: value.SetFloat(mExpansionRate); break;
    case kMaxRadius: value.SetFloat(mMaxRadius); break;
    case kInitialRadius: value.SetFloat(mShockwaveRadius); break;
    default: return CProjectile::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CBombletSuperClass::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const EBombletKey key = FindBombletKey(name);
    if (key == kNoBombletKey) return CProjectile::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kMuzzleVelX:
    case kMuzzleVelY:
    case kMuzzleVelZ: VectorAxis(mMuzzleVelocity, key - kMuzzleVelX) = number; break;
    case kMuzzleVarX:
    case kMuzzleVarY:
    case kMuzzleVarZ: VectorAxis(mMuzzleVariance, key - kMuzzleVarX) = number; break;
    case kDamageAtEpicenter: mDamageAtEpicenter = number; break;
    case kDamageAtExtents: mDamageAtExtents = number; break;
    case kDamageOnDirectHit: mDamageOnDirectHit = number; break;
    case kExpansionRate: mExpansionRate = number; break;
    case kMaxRadius:
        // The falloff divides by it.
        if (!(number > 0.0f)) return kPropertyRefused;
        mMaxRadius = number;
        mMaxRadiusReciprocal = 1.0f / number;
        break;
    default: mShockwaveRadius = number; break;
    }
    return kPropertyHandled;
}

void CBombletSuperClass::GetBuiltinProperties(CPropertyMap& properties)
{
    CProjectile::GetBuiltinProperties(properties);
    for (const char* key : kBombletKeys) GetBuiltinProperty(key, properties[key]);
}

void CBombletSuperClass::Update(float gameMs)
{
    if (!(gameMs > 0.0f) || !std::isfinite(gameMs)) return;
    SetLifespan(GetLifespan() - gameMs / 1000.0f);
    if (mbExploded) {
        UpdateExplosion(gameMs);
        return;
    }
    if (!mbLaunched) {
        Launch();
        mbLaunched = true;
    }
    Fly(gameMs);
}

void CBombletSuperClass::Launch()
{
    CRandom* random = BombletRandom();
    if (CActor* owner = GetOwnerActor()) {
        const CVector3 velocity = ScatteredLaunchVelocity(*owner, GetNode(), mMuzzleVelocity, mMuzzleVariance, random);
        if (velocity.IsFinite()) SetVelocity(velocity);
    }
    DrawRandomSpin(random, mSpinAxis, mSpinRate);
}

void CBombletSuperClass::Fly(float gameMs)
{
    CSGNode* node = GetNode();
    if (!node) return;
    const float t = gameMs / 1000.0f;
    CMatrix3 spin;
    CMatrix3::SetAxisAngle(spin, mSpinAxis, mSpinRate * t);
    CMatrix3 turned;
    CMatrix3::Multiply(turned, *GetNodeWorldOrientation(node), spin);
    const CVector3 old = BombletPosition(node);
    CVector3 position = old + GetVelocity() * t;
    CVector3 velocity = GetVelocity();
    CVector3 gravity;
    bool falls = false;
    if (CScene* scene = BombletScene()) {
        if (scene->GetGravityAt(old, gravity) == 0) {
            falls = true;
        } else if (scene->GetTerrainFlag()) {
            gravity = kWaterGravity;
            falls = true;
        }
    }
    if (falls) {
        velocity += gravity * t;
        position += gravity * (t * t * 0.5f);
    }
    // Data can make a sum overflow; the bomblet keeps its last finite state.
    if (position.IsFinite()) SetLocalPosition(position);
    if (velocity.IsFinite()) SetVelocity(velocity);
    if (IsFiniteRotation(turned)) SetRotation(turned);
}

bool CBombletSuperClass::OnCollision(CCollisionEvent* event, uint32_t)
{
    std::string item;
    // A craft's hull comes as a shape of the world, but it is a hit on that
    // craft: no shockwave there.
    if (event && event->IsWorldCollision() && !event->GetStruckOwner()) {
        mbExploded = true;
        if (IsTerrainCollide()) SetTerrainCollide(false);
    } else {
        if (!mbExploded) SetLifespan(0.0f);
        item = PropertyText(*this, "objecthititem");
    }
    if (!item.empty()) {
        CVector3 point = BombletPosition(GetNode());
        if (event && event->pRecord) event->GetCollisionPoint(point);
        PlayHitItem(point, item);
    }
    return true;
}

void CBombletSuperClass::Disarm()
{
    mbExploded = true;
    mbDisarmed = true;
    if (CBombletManager* bomblets = Bomblets()) bomblets->Remove(this);
}

void CBombletSuperClass::PlayHitItem(const CVector3& point, const std::string& itemName)
{
    if (itemName.empty()) return;
    CCameraMan* cameras = FindNamedObject<CCameraMan>("CameraMan");
    CCamera* camera = cameras ? cameras->GetPlayerCamera(0) : nullptr;
    CCatalogManager* catalog = FindNamedObject<CCatalogManager>("CatalogMgr");
    if (!camera || !catalog) return;
    SListenerFrame listener;
    if (!GetListenerFrame(camera, listener)) return;
    const float source[3] = {point.x, point.y, point.z};
    int32_t playId = 0;
    catalog->PlaySoundItemEx(itemName, playId, source, listener.position, listener.axes, nullptr, 0.0f, 0.0f);
}

float CBombletSuperClass::ShockwaveDamage() const
{
    return mDamageAtEpicenter - mShockwaveRadius * mMaxRadiusReciprocal * (mDamageAtEpicenter - mDamageAtExtents);
}

float CBombletSuperClass::ShockwaveLifespan() const
{
    // A shockwave that cannot grow ends at once.
    if (!(mExpansionRate > 0.0f)) return 0.0f;
    const float seconds = (mMaxRadius - mShockwaveRadius) / mExpansionRate;
    return std::isfinite(seconds) ? seconds : 0.0f;
}

bool CBombletSuperClass::ShockwaveHits(CActor* object, CVector3& contact)
{
    return BlastSphereReaches(BombletPosition(GetNode()), mShockwaveRadius, object, mHitNetIDs, contact);
}

bool CBombletSuperClass::HasHit(const CActor* object) const
{
    return std::find(mHitNetIDs.begin(), mHitNetIDs.end(), NetIDSerial(object->GetNetID())) != mHitNetIDs.end();
}

// --- CBomblet ---

CBomblet::CBomblet()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CBomblet::~CBomblet() { ClearShockwaves(); }

CPropertyNameSet& CBomblet::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CBomblet::ClearShockwaves()
{
    DestroyGameObject(mpMainShockwave);
    DestroyGameObject(mpFlashShockwave);
    mpMainShockwave = nullptr;
    mpFlashShockwave = nullptr;
}

bool CBomblet::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                CVector3& contact)
{
    if (IsDisarmed()) return false;
    if (!IsExploded()) return CProjectile::IntersectSegment(own, other, entry, exit, contact);
    if (!ShockwaveHits(other ? other->GetObject() : nullptr, contact)) return false;
    entry = 0.0f;
    exit = 0.0f;
    return true;
}

float CBomblet::GetDamageAgainst(CActor*) { return IsExploded() ? ShockwaveDamage() : GetDamageOnDirectHit(); }

CBombletShockwave* CBomblet::MakeShockwave(float radius, uint32_t colour)
{
    auto* sphere = CreateObjectAs<CBombletShockwave>(CBombletShockwave::kClassID);
    if (!sphere) return nullptr;
    if (sphere->LoadDefaultModel() != 0) {
        DestroyGameObject(sphere);
        return nullptr;
    }
    // Built once at this radius; it grows by the scale of its node.
    sphere->SetProperty("radius", CValue(radius));
    sphere->SetColor(colour);
    sphere->SetLocalPosition(BombletPosition(GetNode()));
    return sphere;
}

void CBomblet::Fly(float gameMs)
{
    CScene* scene = BombletScene();
    if (GetLifespan() >= 0.0f || (scene && scene->GetTerrainFlag())) {
        CBombletSuperClass::Fly(gameMs);
        return;
    }
    const std::string explosionClass = SceneText("bombletspaceexplosionclass");
    const std::string item = PropertyText(*this, "terrainhititem");
    const CVector3 at = BombletPosition(GetNode());
    if (!explosionClass.empty()) {
        mpMainShockwave = nullptr;
        mpFlashShockwave = nullptr;
        if (CExplosionManager* explosions = BombletExplosions())
            explosions->PlayImpact(this, at, CVector3(0.0f, 1.0f, 0.0f), explosionClass, item, EXPLOSION_BOMBLET);
        return;
    }
    ClearShockwaves();
    mpMainShockwave = MakeShockwave(GetShockwaveRadius(), kMainColour);
    SetExploded();
    SetTerrainCollide(false);
    if (mpMainShockwave) ColorShockwaveTerrain(mpMainShockwave);
    SetHidden(true);
    if (mpMainShockwave) mpMainShockwave->SetHidden(false);
    SetLifespan(kSpaceBurstSeconds);
    mpFlashShockwave = MakeShockwave(mFlashRadius, kFlashColour);
    if (mpFlashShockwave) {
        mpFlashShockwave->SetCollision(kActorTerrainCollisionOff);
        mpFlashShockwave->SetHidden(false);
    }
    PlayHitItem(at, item);
}

void CBomblet::Explode(const CVector3* point, const CVector3* normal, bool onPlane)
{
    const std::string explosionClass =
        SceneText(onPlane ? "bombletplaneexplosionclass" : "bombletterrainexplosionclass");
    SetLifespan(ShockwaveLifespan());
    SetHidden(true);
    DestroyChildren();
    const std::string item = PropertyText(*this, onPlane ? "planehititem" : "terrainhititem");
    const CVector3 at = point && point->IsFinite() ? *point : BombletPosition(GetNode());
    if (explosionClass.empty()) {
        ClearShockwaves();
        mpMainShockwave = MakeShockwave(GetShockwaveRadius(), kMainColour);
        if (mpMainShockwave) {
            if (onPlane) ColorShockwavePlane(mpMainShockwave);
            else ColorShockwaveTerrain(mpMainShockwave);
            mpMainShockwave->SetHidden(false);
        }
        mpFlashShockwave = MakeShockwave(mFlashRadius, kFlashColour);
        if (mpFlashShockwave) mpFlashShockwave->SetHidden(false);
        PlayHitItem(at, item);
        return;
    }
    ClearShockwaves();
    const CVector3 direction = normal && normal->IsFinite() ? *normal : CVector3(0.0f, 0.0f, 1.0f);
    if (CExplosionManager* explosions = BombletExplosions())
        explosions->PlayImpact(this, at, direction, explosionClass, item, EXPLOSION_BOMBLET);
}

void CBomblet::DestroyChildren()
{
    // Each pass removes the first child, or the loop stops.
    while (const ChildSet* children = GetChildren()) {
        if (children->empty()) break;
        CGameObject* child = *children->begin();
        DestroyGameObject(child);
        const ChildSet* left = GetChildren();
        if (left && !left->empty() && *left->begin() == child) RemoveChild(child);
    }
}

void CBomblet::UpdateExplosion(float gameMs)
{
    const float t = gameMs / 1000.0f;
    if (!IsHidden()) SetHidden(true);
    if (mpFlashShockwave && !mbFlashFinished) {
        mFlashRadius += kFlashGrowth * t;
        ScaleSphere(mpFlashShockwave, mFlashRadius);
        FadeShockwave(mpFlashShockwave, t);
        if (mFlashRadius >= kFlashEndRadius) {
            mbFlashFinished = true;
            mpFlashShockwave->SetHidden(true);
        }
    }
    const float radius = GetShockwaveRadius() + GetExpansionRate() * t;
    if (std::isfinite(radius)) SetShockwaveRadius(radius);
    if (mpMainShockwave) {
        ScaleSphere(mpMainShockwave, GetShockwaveRadius());
        FadeShockwave(mpMainShockwave, t);
    }
}

void CBomblet::ColorShockwaveTerrain(CBombletShockwave* sphere) { ColorShockwave(sphere, false); }

void CBomblet::ColorShockwavePlane(CBombletShockwave* sphere) { ColorShockwave(sphere, true); }

void CBomblet::ColorShockwave(CBombletShockwave* sphere, bool plane)
{
    CAbsSubMesh* sub = SphereSubMesh(sphere);
    if (!sub) return;
    sub->EnableVertexColors(true);
    CRandom* random = BombletRandom();
    const uint32_t count = sub->GetNumActiveVertices();
    for (uint32_t i = 0; i < count; ++i) {
        const float r1 = UnitDraw(random), r2 = UnitDraw(random), r3 = UnitDraw(random), r4 = UnitDraw(random), r5 = UnitDraw(random);
        const float s1 = r1 <= 0.5f ? -1.0f : 1.0f;
        const float s2 = r4 <= 0.5f ? -1.0f : 1.0f;
        const float red = std::min(0.8f + 0.3f * r5 * s2, 1.0f);
        const float green = 0.5f - 0.1f * r3;
        const float blue = 0.1f + 0.1f * r2 * s1;
        const uint32_t alpha = plane && (i > count / 2 || i == 1) ? 0u : kShockwaveAlpha;
        sub->SetVertexColor(i, ChannelByte(red) | ChannelByte(green) << 8 | ChannelByte(blue) << 16 | alpha << 24);
    }
    sub->SetVertexAlpha(true);
}

void CBomblet::FadeShockwave(CBombletShockwave* sphere, float seconds)
{
    CAbsSubMesh* sub = SphereSubMesh(sphere);
    if (!sub || !sub->HasVertexColors()) return;
    const float step = 0.4f * seconds * 255.0f;
    const uint32_t fall = !(step > 0.0f) ? 0u : step >= 255.0f ? 255u : static_cast<uint32_t>(step);
    const float rise = 0.2f * seconds;
    const uint32_t count = sub->GetNumActiveVertices();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t colour = sub->GetVertexColor(i);
        const float red = std::min(static_cast<float>(colour & 0xFF) / 255.0f + rise, 1.0f);
        const uint32_t alpha = colour >> 24;
        const uint32_t faded = alpha > fall ? alpha - fall : 0u;
        sub->SetVertexColor(i, ChannelByte(red) | (colour & 0x00FFFF00u) | faded << 24);
    }
}
