#include "craft/Craft.h"

#include <cmath>

#include "collision/CollisionStrategy.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/NodeBounds.h"
#include "engine3d/SGNode.h"
#include "gameflow/MissionPlayerInfo.h"
#include "god/AbsGameObjectDB.h"
#include "hud/PageManager.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "motion/FlightModel.h"
#include "platform/host/ShownText.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "weapons/Explosion.h"

namespace {

constexpr float kDefaultCollisionValues[CCraft::kCollisionValueCount] = {
    15.0f,   // minterraindamage
    45.0f,   // maxterraindamage
    0.7853982f,  // terraindeathangle
    100.0f,  // terraindoubledamagevelocity
    60.0f,   // terrainhalfdamagevelocity
    0.2f,    // terrainreflectionfactor
    0.7853982f,  // craftcollisionkillangle
    150.0f,  // craftcollisionkilldamage
    75.0f,   // smallcraftcollisionkilldamage
    25.0f,   // minlargecraftdamage
    125.0f,  // maxlargecraftdamage
    5.0f,    // minsmallcraftdamage
    25.0f,   // maxsmallcraftdamage
    60.0f,   // crafthalfdamagevelocity
    120.0f,  // craftdoubledamagevelocity
    0.2f,    // craftreflectionfactor
    0.8f,    // craftcollisionvelmult
    0.8f,    // terraincollisionvelmult
};

// A craft's own explosion is counted with the impacts on the ground.
constexpr uint8_t kCraftExplosionKind = EXPLOSION_TERRAIN;

}  // namespace

CCraft::CCraft()
{
    for (int i = 0; i < kCollisionValueCount; ++i) mafCollision[i] = kDefaultCollisionValues[i];
    SetCollision(kActorCollider | kActorCollidee | kActorTerrainCollisionOff);
    // The destructible's constructor gave the craft its collidee groups
    // only, so the role added here brings no collider groups by itself; a
    // craft without them would never strike anything.
    if (GetColliderGroups() == 0) SetColliderGroups(kDefaultColliderGroups);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CCraft::~CCraft()
{
    if (mMovementLoopHandle != 0 || mEngineSoundHandle != 0) {
        if (CCatalogManager* catalog = GetCatalogManager()) {
            if (mMovementLoopHandle != 0) catalog->StopSoundItem(mMovementLoopHandle);
            if (mEngineSoundHandle != 0) catalog->StopSoundItem(mEngineSoundHandle);
        }
        mMovementLoopHandle = mEngineSoundHandle = 0;
    }
    if (mpZenthHost) {
        if (CZenthHostMgr* manager = mZenthHostMgr.Get()) manager->RemoveHost(mpZenthHost);
        // A power of this host may be destroying the craft from its update.
        CZenthHost::Dispose(mpZenthHost);
        mpZenthHost = nullptr;
    }
    DropCollisionStrategy();
    if (mpFlightModel) mpFlightModel->UnlinkCraft();
}

void CCraft::OnCreate()
{
    CDestructible::OnCreate();
    LoadHud();
}

void CCraft::OnAddedToDatabase()
{
    CDestructible::OnAddedToDatabase();
    BuildWeaponGroups();
    BuildZenthPowers();
    // A player craft configured so can select no secondary group.
    if (mHudPageID != 0) {
        const CValue& limit = GetProperty("maxselectablesecondary");
        if (limit.IsNumeric() && limit.AsFloat() == 0.0f) ClearWeaponSelection();
    }
    StartEngineSound();
}

int32_t CCraft::StartEngineSound()
{
    // A name of "ucl_" and at least one more character asks for no engine.
    const std::string& name = CGameObject::GetName();
    if (name.size() >= 5 && name.compare(0, 4, "ucl_") == 0) return 0;
    const CValue& radius = GetProperty("enginesoundradius");
    if (!radius.IsEmpty()) mfEngineSoundRadius = radius.AsFloat();
    const CValue& item = GetProperty("engineitem");
    if (item.IsEmpty()) return 0;
    // Read before the catalog's work refills the ring of temporary values
    // the text may live in.
    const std::string itemID = item.ToString();
    if (CCatalogManager* catalog = GetCatalogManager())
        catalog->AttachSoundItem(itemID, this, mEngineSoundHandle, mfEngineSoundRadius);
    return 0;
}

void CCraft::SetHidden(bool hide)
{
    CDestructible::SetHidden(hide);
    PauseLoops(IsHidden() || !IsEnabled());
}

void CCraft::Enable()
{
    CDestructible::Enable();
    PauseLoops(IsHidden() || !IsEnabled());
}

void CCraft::Disable()
{
    CDestructible::Disable();
    PauseLoops(IsHidden() || !IsEnabled());
}

void CCraft::PauseLoops(bool pause)
{
    if (mMovementLoopHandle == 0 && mEngineSoundHandle == 0) return;
    C3DSoundManager* sounds = GetSoundManager();
    if (!sounds) return;
    for (int32_t handle : {mMovementLoopHandle, mEngineSoundHandle}) {
        if (handle == 0) continue;
        if (pause)
            sounds->PauseSample(handle);
        else
            sounds->ResumeSample(handle);
    }
}

int32_t CCraft::LoadHud()
{
    const CValue& hud = GetProperty("hud");
    if (hud.IsEmpty()) return 0;
    // Read before the page manager's work refills the ring of temporary
    // values the name may live in.
    std::string pageName = hud.ToString();
    // Two players share the screen: a craft with a HUD needs its split-screen one.
    const auto* players = FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo");
    if (players && players->GetNumPlayers() >= 2) {
        const CValue& splitHud = GetProperty("hud2player");
        if (splitHud.IsEmpty()) {
            Log(kLogError, "No 2 player HUD property for craft \"%s\"",
                host::CShownText(CGameObject::GetName()).c_str());
            return 1;
        }
        pageName = splitHud.ToString();
    }
    CPageManager* pages = FindNamedObject<CPageManager>("PageMgr");
    if (!pages) return 1;
    int32_t pageID = 0;
    const int32_t result = pages->LoadPage(pageName, pageID, this, 0);
    if (result == 0) mHudPageID = static_cast<uint32_t>(pageID);
    return result;
}

// --- Positions ---

int32_t CCraft::GetPosition(CVector3& position)
{
    CSGNode* node = GetNode();
    if (GetParent() || !node) return CActor::GetPosition(position);
    if (mAvoidFlags & kUseWorldPositionForCenter)
        position = CVector3::FromArray(GetNodeWorldPosition(node));
    else
        position = BoundsCentreInWorld(node, GetLocalBounds());
    return 0;
}

int32_t CCraft::GetPositionAndRadius(CVector3& position, float& radius)
{
    if (GetParent() || !GetNode()) return CActor::GetPositionAndRadius(position, radius);
    GetPosition(position);
    radius = BoundsRadius(GetLocalBounds());
    return 0;
}

C3DSoundManager* CCraft::GetSoundManager() { return mSoundMgr.Get(); }
CCatalogManager* CCraft::GetCatalogManager() { return mCatalogMgr.Get(); }

uint8_t CCraft::GetTerrainBelow(float& height, CVector3& normal)
{
    CSGNode* node = GetNode();
    if (!node) return 0;
    CVector3 position = CVector3::FromArray(GetNodeWorldPosition(node));
    if (mTerrainHint != 0 && position.x == mTerrainCachePosition.x && position.y == mTerrainCachePosition.y) {
        height = mfTerrainCacheHeight;
        normal = mTerrainCacheNormal;
        return mTerrainCacheResult;
    }
    CCollisionTask* task = mCollisionTask.Get();
    if (!task) return 0;
    mTerrainCachePosition = position;
    mTerrainCacheResult = static_cast<uint8_t>(task->GetTerrainHeight(position, mTerrainCacheNormal, &mTerrainHint));
    mfTerrainCacheHeight = position.z;
    height = mfTerrainCacheHeight;
    normal = mTerrainCacheNormal;
    return mTerrainCacheResult;
}

// --- Explosion ---

void CCraft::Explode(const CVector3* point, const CVector3* normal, bool onPlane)
{
    if (mExplosionClassID == 0) {
        CActor::Explode(point, normal, onPlane);
        return;
    }
    CExplosion* explosion = CreateObjectAs<CExplosion>(mExplosionClassID);
    if (!explosion) return;
    explosion->SetName(CGameObject::GetName() + "-explosion" + std::to_string(GetNetID()));
    explosion->SetExplosionKind(kCraftExplosionKind);
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!db || db->AddObject(explosion, nullptr) != 0) {
        GetClassManager()->DestroyObject(explosion);
        return;
    }
    CVector3 position;
    if (point)
        position = *point;
    else if (CSGNode* node = GetNode())
        position = CVector3::FromArray(GetNodeWorldPosition(node));
    explosion->SetLocalPosition(position);
    const CVector3 d = normal ? *normal : CVector3(0.0f, 0.0f, 1.0f);
    if (!(FastAcos(d.z) > 0.01f)) return;
    // Any row at right angles to the direction will do; this one has no
    // length when the three components are equal, and then the default
    // orientation stays.
    const CVector3 side(d.y * d.y - d.z * d.x, d.z * d.z - d.x * d.y, d.x * d.x - d.y * d.z);
    if (!(side.LengthSquared() > 0.0f) || !std::isfinite(side.LengthSquared())) return;
    CMatrix3 rotation;
    const CVector3 r0 = CVector3::Normalize(side);
    rotation.SetRow(0, r0);
    rotation.SetRow(1, CVector3::Cross(d, r0));
    rotation.SetRow(2, d);
    explosion->SetRotation(rotation);
}

CFactory* CCraft::SetExplosionClass(const std::string& className)
{
    CFactory* factory = GetClassManager()->FindFactoryByName(className);
    mExplosionClassID = factory ? factory->GetClassID() : 0;
    return factory;
}

std::string CCraft::GetExplosionClassName() const
{
    if (mExplosionClassID == 0) return std::string();
    CFactory* factory = GetClassManager()->FindFactory(mExplosionClassID);
    return factory ? factory->GetClassName() : std::string();
}

void CCraft::ResetState() { DisableAllWeaponGroups(); }

// --- Hit shakes ---

namespace {
const std::string kHullHitCameraShakeDuration = "hullhitcamerashakeduration";
const std::string kHullHitCameraShakeAmplitude = "hullhitcamerashakeamplitude";
const std::string kShieldHitCameraShakeDuration = "shieldhitcamerashakeduration";
const std::string kShieldHitCameraShakeAmplitude = "shieldhitcamerashakeamplitude";
const std::string kHullHitControllerShakeDuration = "hullhitcontrollershakeduration";
const std::string kHullHitControllerShakeAmplitude = "hullhitcontrollershakeamplitude";
}  // namespace

float CCraft::ShakeValue(const std::string& normalKey, float fallback)
{
    const CValue& value = GetNormalProperty(normalKey);
    return value.IsEmpty() ? fallback : value.AsFloat();
}

float CCraft::GetHullHitCameraShakeDuration() { return ShakeValue(kHullHitCameraShakeDuration, 1.0f); }
float CCraft::GetHullHitCameraShakeAmplitude() { return ShakeValue(kHullHitCameraShakeAmplitude, 1.0f); }
float CCraft::GetShieldHitCameraShakeDuration() { return ShakeValue(kShieldHitCameraShakeDuration, 1.0f); }
float CCraft::GetShieldHitCameraShakeAmplitude() { return ShakeValue(kShieldHitCameraShakeAmplitude, 0.4f); }
float CCraft::GetHullHitControllerShakeDuration() { return ShakeValue(kHullHitControllerShakeDuration, 1.0f); }
float CCraft::GetHullHitControllerShakeAmplitude() { return ShakeValue(kHullHitControllerShakeAmplitude, 1.0f); }

// --- The targeter's questions ---

CVector3 CCraft::GetPosition()
{
    CSGNode* node = GetNode();
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

float CCraft::GetDistanceTo(CGameObject* other)
{
    auto* object = dynamic_cast<CSGGameObject*>(other);
    return object ? DistanceTo(object) : 0.0f;
}

CVector3 CCraft::GetForwardDirection()
{
    CVector3 forward;
    GetForwardVector(forward);
    return forward;
}

bool CCraft::IsOpponentOf(CGameObject* other)
{
    return other && AreOpponentAffiliations(CGameObject::GetAffiliation(), other->GetAffiliation());
}

// --- Relays ---

bool CCraft::HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*)
{
    CWeaponLockChangeSource::SendEvent(event);
    return true;
}

bool CCraft::HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event)
{
    if (!CWeaponAmmoChangeSource::HasSinks()) return true;
    const uint32_t index = FindGroupIndexOf(event.pWeapon);
    if (index < GetWeaponGroups().size()) event.ucGroupIndex = static_cast<uint8_t>(index);
    CWeaponAmmoChangeSource::SendEvent(event);
    return true;
}

bool CCraft::HandleZenthPowerEvent(CZenthPowerEvent& event, CZenthPowerSink::SourceType*)
{
    CZenthPowerSource::SendEvent(event);
    return true;
}

bool CCraft::HandleDialogEvent(CDialogEvent& event, CDialogEventSink::SourceType*)
{
    CDialogEventSource::SendEvent(event);
    return true;
}

// --- Collision strategy ---

int32_t CCraft::SetCollisionStrategy(CCollisionStrategy* strategy)
{
    if (!strategy) {
        DropCollisionStrategy();
        return 0;
    }
    if (mpCollisionStrategy) return 1;
    mpCollisionStrategy = strategy;
    mbOwnsCollisionStrategy = false;
    return 0;
}

void CCraft::DropCollisionStrategy()
{
    if (mpCollisionStrategy && mbOwnsCollisionStrategy) GetClassManager()->DestroyObject(mpCollisionStrategy);
    mpCollisionStrategy = nullptr;
    mbOwnsCollisionStrategy = false;
}
