#include "weapons/Weapon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/GameClock.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/Targeter.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "platform/host/ShownText.h"
#include "weapons/Emitter.h"
#include "weapons/Projectile.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/ListenerFrame.h"
#include "media/sound/SoundManager.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/WeaponEvents.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsHost.h"
#include "weapons/WeaponsManager.h"

namespace {

// The longest stretch of game time whose missed held-fire shots one update
// still launches.
constexpr float kHeldFireCatchUpMs = 1000.0f;

constexpr float kWeaponDegreesToRadians = 0.017453292f;

// Details a lock reads as it changes in play, named once: a name this long
// made at each change would be taken from the heap.
const std::string kAcquireLockDuration = "acquirelockduration";
const std::string kLoseLockDuration = "loselockduration";

// Unit-wide services, which tests and the program may replace: each is kept
// between uses and looked up by name again only when the named instances
// may have changed, so a shot in a busy frame makes no look-up by name and
// a kept pointer never outlives its object. The caches are made with the
// program, so that a first shot in play makes none (nor its name, nor the
// C library's record of its destructor).
CNamedObjectCache<CLevelOfDifficultyInfo> gDifficultyCache("LevelOfDifficulty");
CLevelOfDifficultyInfo* Difficulty() { return gDifficultyCache.Get(); }
CNamedObjectCache<CProjectileCtrl> gProjectilesCache("ProjectileCtrl");
CProjectileCtrl* Projectiles() { return gProjectilesCache.Get(); }
CNamedObjectCache<CRandom> gRandomCache("Random");
CRandom* Random() { return gRandomCache.Get(); }
CNamedObjectCache<CCameraMan> gCameraManCache("CameraMan");
CCameraMan* CameraMan() { return gCameraManCache.Get(); }
CNamedObjectCache<CCatalogManager> gCatalogCache("CatalogMgr");
CCatalogManager* Catalog() { return gCatalogCache.Get(); }
CNamedObjectCache<C3DSoundManager> gSoundManagerCache("3DSoundMgr");
C3DSoundManager* SoundManager() { return gSoundManagerCache.Get(); }
CNamedObjectCache<CGameClock> gGameClockCache("GameClock");

// Where the player camera nearest to the point hears from; false with none.
bool NearestListener(const CVector3& point, SListenerFrame& listener)
{
    CCameraMan* cameras = CameraMan();
    return cameras && GetListenerFrame(cameras->GetNearestPlayerCamera(point.x, point.y, point.z), listener);
}

// A shot's sound is placed by the catalog; these are its near radius and
// the factor it is raised by within it.
constexpr float kShotNearRadius = 10.0f;
constexpr float kShotNearFactor = 0.75f;
// Held fire's attached loop is heard within this distance.
constexpr float kHeldFireLoopDistance = 10.0f;

float GameTimeNow()
{
    CGameClock* clock = gGameClockCache.Get();
    return clock ? clock->GetGameTime() : 0.0f;
}

// A float of data as an unsigned count: 0 for a negative value or one that
// is not a number, all bits set beyond the 32-bit range.
uint32_t SaturateToUnsigned(float f)
{
    if (!(f > 0.0f)) return 0;
    if (f >= 4294967296.0f) return CWeapon::kUnlimited;
    return static_cast<uint32_t>(f);
}

uint32_t ReadUnsigned(const CValue& value)
{
    return value.GetType() == kValueFloat ? SaturateToUnsigned(value.AsFloat()) : value.AsULong();
}

float ReadCount(const CValue& value)
{
    return (value.GetType() == kValueFloat || value.GetType() == kValueString) ? value.AsFloat()
                                                                               : static_cast<float>(value.AsULong());
}

std::string ReadItem(const CValue& value) { return NormalizedKey(value.ToString()); }

// A rotation given row by row.
CMatrix3 RowsOf(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    CMatrix3 r;
    r.m[0][0] = a; r.m[0][1] = b; r.m[0][2] = c;
    r.m[1][0] = d; r.m[1][1] = e; r.m[1][2] = f;
    r.m[2][0] = g; r.m[2][1] = h; r.m[2][2] = i;
    return r;
}

// An interval between shots that moves time forward.
bool IsUsableInterval(float ms) { return std::isfinite(ms) && ms > 0.0f; }

// The shots due from `first` to `time`, one interval apart, at most
// `limit` of them: counted rather than stepped through, so that an interval
// of microseconds costs no step per due time. A frame launches no more than
// the projectile pool holds, the latest due; the earlier ones are skipped.
struct SDueShots {
    double skipped = 0.0;
    uint32_t launched = 0;
};

SDueShots CountDueShots(double first, float time, float interval, double limit)
{
    SDueShots shots;
    if (!(first <= time)) return shots;
    const double due = std::min(std::floor((time - first) / interval) + 1.0, limit);
    if (!(due > 0.0)) return shots;
    shots.launched = static_cast<uint32_t>(std::min<double>(due, kProjectilePoolLimit));
    shots.skipped = due - shots.launched;
    return shots;
}

// The current difficulty level's index (0 easy, 1 medium, 2 hard), or -1.
int DifficultyIndex()
{
    CLevelOfDifficultyInfo* info = Difficulty();
    if (!info) return -1;
    const std::string& name = info->GetLevelOfDifficulty();
    if (name == "easy") return 0;
    if (name == "medium") return 1;
    if (name == "hard") return 2;
    return -1;
}

bool IsDamageKey(const std::string& key)
{
    return key == "damage" || key == "mindamage" || key == "maxdamage" || key == "damageondirecthit" ||
           key == "damageatepicenter";
}

// The projectile pool: the spare projectiles of each (model, class) kind.
struct SProjectileKind {
    std::string modelName;
    uint32_t classID = 0;
    std::vector<CProjectile*> spare;
};

// The model a class loads by default, learnt from its first such launch, so
// that launches without a model name reuse spares as named ones do.
struct SDefaultProjectileModel {
    uint32_t classID = 0;
    std::string modelName;
};

struct SWeaponUnitPools {
    std::vector<SProjectileKind> projectileKinds;
    std::vector<SDefaultProjectileModel> defaultModels;
    uint32_t projectileCount = 0;
    CItemPool<CWeapon> weapons;
    CItemPool<CWeaponsGroup> groups;

    SWeaponUnitPools()
    {
        weapons.limit = 100;
        weapons.itemTypeName = "CWeapon";
        weapons.ownerName = "CWeaponsGroup";
        weapons.items.reserve(weapons.limit);
        groups.limit = 40;
        groups.itemTypeName = "CWeaponsGroup";
        groups.ownerName = "CWeaponsHost";
        groups.items.reserve(groups.limit);
    }
    ~SWeaponUnitPools() { EmptyAtExit(); }

    void EmptyAtExit()
    {
        // Groups first: their weapons go to the weapon pool, freed with it.
        while (!groups.items.empty()) {
            CWeaponsGroup* group = groups.items.back();
            groups.items.pop_back();
            group->ReleaseWeapons();
            delete group;
        }
        while (!weapons.items.empty()) {
            CWeapon* weapon = weapons.items.back();
            weapons.items.pop_back();
            delete weapon;
        }
        // Pooled projectiles are game objects made with the class manager;
        // a mission's unload and the application's shut-down or destruction
        // destroy them, never this late.
        projectileKinds.clear();
        projectileCount = 0;
    }
};

SWeaponUnitPools& Pools()
{
    static SWeaponUnitPools pools;
    return pools;
}

uint32_t gMaxProjectiles = 0;

void DestroyProjectileObject(CProjectile* projectile)
{
    if (CClassManager* manager = GetClassManager())
        manager->DestroyObject(projectile);
    else
        delete projectile;
}

}  // namespace

C3DSoundManager* CWeapon::GetSoundManager() { return SoundManager(); }

CItemPool<CWeaponsGroup>& GetWeaponsGroupPool() { return Pools().groups; }

// --- Weapon ---

CWeapon::CWeapon() = default;

CWeapon::~CWeapon()
{
    LeaveFireWatcher();
    if (CProjectileCtrl* projectiles = Projectiles()) projectiles->ForgetWeapon(this);
    StopLockSound();
    StopLoopSound();
}

void CWeapon::Reset()
{
    mProjectileClassID = 0;
    mMaxAmmo = kUnlimited;
    mAmmo = kUnlimited;
    mAmmoPerShot = 1;
    mFireInterval = 0.0f;
    mContinuousFireInterval = 0.0f;
    mLastFireTime = 0.0f;
    mLockRange = 1000000.0f;
    mLockAngle = 0.174533f;
    mbTriggerHeld = false;
    mbPanFireSound = true;
    mpEmitter = nullptr;
    mpEmitterObject = nullptr;
    mpOwnerActor = nullptr;
    mpHost = nullptr;
    mpTarget = nullptr;
    mbHostCastKnown = false;
    mbTargetCastKnown = false;
    mpDetails = nullptr;
    mLockMode = kLockNone;
    mLockState = kLockIdle;
    mbRecharges = false;
    mRechargeAccumulator = 0.0f;
    mPowerupTime = 2000.0f;
    mPowerupAmmo = 1;
    mFireItem.clear();
    mNoAmmoItem.clear();
    mRepeatingFireItems.clear();
    mRepeatingFireEntries.clear();
    mOverrides.clear();
    StopLockSound();
    StopLoopSound();
    mFireDelay = 0.0f;
    mFireRequestTime = 0.0f;
    mbDelayedShotPending = false;
    TellFireWatcher();
}

void CWeapon::SetEmitter(CGameObject* emitter)
{
    if (emitter) {
        CGameObject* top = emitter->GetParent();
        while (top && top->GetParent()) top = top->GetParent();
        if (!top || !top->IsKindOf(CActor::kClassID)) return;
        mpOwnerActor = static_cast<CActor*>(top);
    }
    mpEmitter = emitter;
    mpEmitterObject = (emitter && emitter->IsKindOf(CSGGameObject::kClassID)) ? static_cast<CSGGameObject*>(emitter)
                                                                              : nullptr;
    if (emitter && emitter->IsKindOf(CEmitter::kClassID)) static_cast<CEmitter*>(emitter)->SetWeaponsHost(mpHost);
}

bool CWeapon::IsPlayerCraft() const
{
    if (!mpOwnerActor || !mpOwnerActor->IsKindOf(CCraft::kClassID)) return false;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    return db && db->IsPlayer(mpOwnerActor);
}

const CValue* CWeapon::FindDetail(const std::string& key) const
{
    CClassInfo* info = mpDetails ? mpDetails->GetClassInfo() : nullptr;
    CVariableInfo* variable = info ? info->FindVariable(key) : nullptr;
    return variable ? &variable->GetDefaultValue() : nullptr;
}

void CWeapon::ReadProperties(CClassInfoDetails* details)
{
    mpDetails = details;
    const CValue* value = FindDetail("lodmultiplier");
    if (value) {
        CValueList list;
        list.Split(value->ToString(), ',', 1, 0);
        if (list.GetCount() >= 1) mDifficultyMultipliers[0] = list.GetAt(0).AsFloat();
        if (list.GetCount() >= 2) mDifficultyMultipliers[1] = list.GetAt(1).AsFloat();
        if (list.GetCount() == 3) mDifficultyMultipliers[2] = list.GetAt(2).AsFloat();
    } else {
        mDifficultyMultipliers[0] = mDifficultyMultipliers[1] = mDifficultyMultipliers[2] = 1.0f;
    }
    const int level = DifficultyIndex();
    const float m = level < 0 ? 1.0f : mDifficultyMultipliers[level];
    auto interval = [m](const CValue& rate, float& field) {
        const float r = rate.AsFloat();
        if (r != 0.0f) field = 1000.0f / (m * r);
    };

    if ((value = FindDetail("maxammo"))) {
        mMaxAmmo = SaturateToUnsigned(ReadCount(*value) * m);
        mAmmo = mMaxAmmo;
        if (mMaxAmmo == kUnlimited) mAmmoPerShot = 0;
    }
    if ((value = FindDetail("startammo")) && mMaxAmmo != kUnlimited) mAmmo = std::min(ReadUnsigned(*value), mMaxAmmo);
    if ((value = FindDetail("pershotammo"))) mAmmoPerShot = ReadUnsigned(*value);
    if ((value = FindDetail("maxfirerate"))) interval(*value, mFireInterval);
    if ((value = FindDetail("continuousfirerate"))) interval(*value, mContinuousFireInterval);
    if ((value = FindDetail("fireitem"))) mFireItem = ReadItem(*value);
    if ((value = FindDetail("noammoitem"))) mNoAmmoItem = ReadItem(*value);
    if ((value = FindDetail("repeatingfireitems"))) {
        mRepeatingFireItems = ReadItem(*value);
        mRepeatingFireEntries.clear();
        size_t start = 0;
        while (start <= mRepeatingFireItems.size()) {
            size_t end = mRepeatingFireItems.find('|', start);
            if (end == std::string::npos) end = mRepeatingFireItems.size();
            std::string entry = NormalizedKey(mRepeatingFireItems.substr(start, end - start));
            if (!entry.empty()) mRepeatingFireEntries.push_back(entry);
            start = end + 1;
        }
    }
    if ((value = FindDetail("useslock")) && value->AsBool()) mLockMode = kLockUsed;
    if ((value = FindDetail("requireslock")) && value->AsBool()) mLockMode = kLockRequired;
    if ((value = FindDetail("lockrange"))) mLockRange = value->AsFloat();
    if ((value = FindDetail("lockangle"))) mLockAngle = value->AsFloat() * kWeaponDegreesToRadians;
    if ((value = FindDetail("lockfriendly"))) mbLockFriendly = value->AsBool();
    if ((value = FindDetail("recharges"))) mbRecharges = value->AsBool();
    if ((value = FindDetail("rechargetime"))) mRechargeTime = value->AsFloat();
    if ((value = FindDetail("rechargeamount"))) mRechargeAmount = ReadUnsigned(*value);
    if ((value = FindDetail("poweruptime"))) mPowerupTime = value->AsFloat();
    if ((value = FindDetail("powerupammo"))) mPowerupAmmo = ReadUnsigned(*value);
    if ((value = FindDetail("nosoundpan"))) mbPanFireSound = !value->AsBool();
    if ((value = FindDetail("randrotx"))) mRandomRotationX = value->AsFloat() * kWeaponDegreesToRadians;
    if ((value = FindDetail("randrotz"))) mRandomRotationZ = value->AsFloat() * kWeaponDegreesToRadians;
    if ((value = FindDetail("volleyfirerate"))) interval(*value, mVolleyInterval);
    if ((value = FindDetail("volleysize"))) mVolleySize = ReadUnsigned(*value);
    if ((value = FindDetail("firedelaytime"))) mFireDelay = value->AsFloat();
    TellFireWatcher();
}

void CWeapon::SetProperty(const std::string& key, const CValue& value)
{
    const std::string name = NormalizedKey(key);
    if (value.GetType() == kValueString && IsDamageKey(name)) {
        CValue picked;
        if (CLevelOfDifficultyInfo* info = Difficulty())
            info->PickValueForDifficulty(picked, value, ',');
        else
            CLevelOfDifficultyInfo::PickValueForDifficulty(picked, "", value, ',');
        mOverrides[name] = picked;
        return;
    }
    mOverrides[name] = value;
}

void CWeapon::GetProperty(const std::string& key, CValue& value) const
{
    auto found = mOverrides.find(NormalizedKey(key));
    if (found == mOverrides.end())
        value = CValue();
    else
        value = found->second;
}

// --- Ammunition ---

void CWeapon::RaiseAmmoChange()
{
    if (!mpHost) return;
    CWeaponAmmoChangeEvent event;
    event.pHost = mpHost;
    event.pWeapon = this;
    static_cast<CEventSink<CWeaponAmmoChangeEvent>*>(mpHost)->HandleEvent(event, nullptr);
}

void CWeapon::RefillAmmo()
{
    mAmmo = mMaxAmmo;
    if (mMaxAmmo != kUnlimited) RaiseAmmoChange();
}

void CWeapon::ConsumeAmmo(uint32_t amount)
{
    if (!(GetFlags() & kFlagCountsAmmo) || mMaxAmmo == kUnlimited) return;
    mAmmo = amount > mAmmo ? 0 : mAmmo - amount;
    RaiseAmmoChange();
    if (!HasShotAmmo() && !mbVolleyInProgress) SetLockState(kLockIdle);
}

bool CWeapon::HasShotAmmo()
{
    return !(GetFlags() & kFlagCountsAmmo) || mMaxAmmo == kUnlimited || mAmmo >= mAmmoPerShot;
}

void CWeapon::Recharge(bool poweredUp, float seconds)
{
    if (!mbRecharges || mMaxAmmo == kUnlimited || mAmmo >= mMaxAmmo) return;
    if (poweredUp && mAmmo >= mPowerupAmmo) return;
    mRechargeAccumulator += seconds;
    // A recharge time that does not count down would never end the loop.
    if (!IsUsableInterval(mRechargeTime)) return;
    while (mRechargeAccumulator >= mRechargeTime) {
        const uint64_t refilled = static_cast<uint64_t>(mAmmo) + mRechargeAmount;
        mAmmo = static_cast<uint32_t>(std::min<uint64_t>(refilled, mMaxAmmo));
        RaiseAmmoChange();
        if (mAmmo >= mMaxAmmo) {
            mRechargeAccumulator = 0.0f;
            return;
        }
        mRechargeAccumulator -= mRechargeTime;
    }
}

// --- Firing ---

bool CWeapon::CanFire(float time)
{
    if (!mpEmitter || (mLockMode == kLockRequired && mLockState != kLocked) || !HasShotAmmo()) return false;
    if (!mbTriggerHeld) return mLastFireTime == 0.0f || time - mLastFireTime >= mFireInterval;
    return time - mLastFireTime >= mContinuousFireInterval;
}

bool CWeapon::NeedsUpdate()
{
    return ((GetFlags() & kFlagFiresContinuously) && mContinuousFireInterval != 0.0f) || mVolleySize >= 2 ||
           mFireDelay > 0.0f;
}

void CWeapon::SetContinuousFireInterval(float ms)
{
    mContinuousFireInterval = ms;
    TellFireWatcher();
}

void CWeapon::TellFireWatcher()
{
    if (mpFireWatcher) mpFireWatcher->NoteHeldFireDue(this);
}

int32_t CWeapon::Fire(float time)
{
    const int32_t result = PressTrigger(time);
    // The manager's frame walks only the weapons whose fire is under way.
    if (mpFireWatcher && !mbFireListed && IsFireUnderway()) mpFireWatcher->ListFiringWeapon(this);
    TellFireWatcher();
    return result;
}

int32_t CWeapon::PressTrigger(float time)
{
    mbTriggerHeld = false;
    if (!mpEmitter || (mLockMode == kLockRequired && mLockState != kLocked) || mbVolleyInProgress) return 0;
    // A request while a delayed shot waits neither moves it (a request every
    // frame would put it off for ever) nor adds one: it holds the trigger,
    // as a request inside the interval does.
    if (mbDelayedShotPending ||
        (mLastFireTime != 0.0f && time - mLastFireTime < mFireInterval)) {
        mbTriggerHeld = true;
        return 0;
    }
    if (!HasShotAmmo()) {
        if (HasNoAmmoItem() && IsPlayerCraft()) ActivateNoAmmoItem();
        return 0;
    }
    mbTriggerHeld = true;
    if (HasRepeatingFireItems()) {
        PlayFireStartSound();
        mbLoopStarted = false;
    }
    mVolleyShotsFired = 0;
    mFireRequestTime = time;
    if (mVolleySize >= 2) mbVolleyInProgress = true;
    if (mFireDelay > 0.0f) {
        mbDelayedShotPending = true;
        return 0;
    }
    const int32_t result = LaunchProjectile(!HasRepeatingFireItems(), 0.0f);
    mVolleyShotsFired = 1;
    // A volley without a usable interval could never fire its later shots:
    // it ends with the first.
    mbVolleyInProgress = mVolleySize > 1 && IsUsableInterval(mVolleyInterval);
    if (result == 0) ConsumeShotAmmo();
    if (UsesLock() && !mbVolleyInProgress) SetLockState(kLockIdle);
    mLastFireTime = mLastVolleyShotTime = time;
    return result;
}

void CWeapon::LeaveFireWatcher()
{
    if (mpFireWatcher) mpFireWatcher->ForgetWatchedWeapon(this);
}

bool CWeapon::IsDisabled() const
{
    if (!mpHost) return false;
    for (const CWeaponsGroup* group : mpHost->GetWeaponGroups())
        if (group->IsDisabled() && group->ContainsWeapon(this)) return true;
    return false;
}

int32_t CWeapon::EndFire(float)
{
    if (mbTriggerHeld && HasRepeatingFireItems()) PlayFireEndSound();
    mbTriggerHeld = false;
    TellFireWatcher();
    return 0;
}

int32_t CWeapon::FireOnce(float time)
{
    Fire(time);
    EndFire(time);
    return 0;
}

void CWeapon::UpdateVolley(float time)
{
    if (!mbVolleyInProgress || !mpEmitter) return;
    if (!IsUsableInterval(mVolleyInterval)) {
        mbVolleyInProgress = false;
        return;
    }
    const double first = static_cast<double>(mLastVolleyShotTime) + mVolleyInterval;
    const SDueShots shots =
        CountDueShots(first, time, mVolleyInterval, static_cast<double>(mVolleySize) - mVolleyShotsFired);
    mVolleyShotsFired += static_cast<uint32_t>(shots.skipped);
    for (uint32_t i = 0; i < shots.launched; ++i) {
        const double exact = first + (shots.skipped + i) * static_cast<double>(mVolleyInterval);
        const float due = static_cast<float>(exact);
        LaunchProjectile(false, exact + mVolleyInterval > time ? 0.0f : time - due);
        mLastVolleyShotTime = due;
        ++mVolleyShotsFired;
    }
    mbVolleyInProgress = mVolleyShotsFired < mVolleySize;
}

void CWeapon::LaunchDelayedShot(float time)
{
    mbDelayedShotPending = false;
    if (!HasShotAmmo()) {
        mbVolleyInProgress = false;
        if (HasNoAmmoItem() && IsPlayerCraft()) ActivateNoAmmoItem();
        return;
    }
    // The shot was due when the delay ended; it is the frame's last shot,
    // launched where the emitter is, unless a volley's or held fire's next
    // shot is due in this frame too.
    const float due = mFireRequestTime + mFireDelay * 1000.0f;
    const bool volley = mVolleySize > 1 && IsUsableInterval(mVolleyInterval);
    const float step = volley ? mVolleyInterval : (mbTriggerHeld ? mContinuousFireInterval : 0.0f);
    const bool last = !IsUsableInterval(step) || due + step > time;
    const int32_t result = LaunchProjectile(!HasRepeatingFireItems(), last ? 0.0f : time - due);
    mVolleyShotsFired = 1;
    mbVolleyInProgress = volley;
    if (result == 0) ConsumeShotAmmo();
    if (UsesLock() && !mbVolleyInProgress) SetLockState(kLockIdle);
    mLastFireTime = mLastVolleyShotTime = due;
}

void CWeapon::Update(float time)
{
    // Most frames of held fire have no shot due and nothing to start: told
    // from the weapon's own fields before the emitter is visited. The steps
    // would do nothing either.
    if (IsHeldFireWaiting(time)) return;
    AdvanceFire(time);
    TellFireWatcher();
}

void CWeapon::AdvanceFire(float time)
{
    if (!mpEmitterObject || !mpEmitterObject->GetNode()) return;
    if ((time - mFireRequestTime) * 0.001f <= mFireDelay) return;
    if (HasRepeatingFireItems() && !mbLoopStarted) {
        StartFireLoopSound();
        mbLoopStarted = true;
    }
    if (mbDelayedShotPending) LaunchDelayedShot(time);
    if (mbVolleyInProgress) {
        UpdateVolley(time);
        mLastFireTime = mLastVolleyShotTime;
        if (UsesLock() && !mbVolleyInProgress) SetLockState(kLockIdle);
    }
    if (mbVolleyInProgress || !mbTriggerHeld || mContinuousFireInterval == 0.0f) return;
    if (!IsUsableInterval(mContinuousFireInterval)) {
        // A negative or broken interval would step backwards for ever.
        mbTriggerHeld = false;
        return;
    }
    // A frame catches up at most the shots of its last second: a clock set
    // forward by hours while the trigger is held must not launch a shot for
    // every interval of the jump.
    const double first = std::max(static_cast<double>(mLastFireTime) + mContinuousFireInterval,
                                  static_cast<double>(time) - kHeldFireCatchUpMs);
    const SDueShots shots = CountDueShots(first, time, mContinuousFireInterval, HUGE_VAL);
    for (uint32_t i = 0; i < shots.launched && !mbVolleyInProgress; ++i) {
        if (mLockMode == kLockRequired && mLockState != kLocked) return;
        const float due =
            static_cast<float>(first + (shots.skipped + i) * static_cast<double>(mContinuousFireInterval));
        const bool last = i + 1 == shots.launched;
        if (!HasShotAmmo()) {
            if (HasNoAmmoItem() && IsPlayerCraft() && last) ActivateNoAmmoItem();
            return;
        }
        const int32_t result =
            last ? LaunchProjectile(!HasRepeatingFireItems(), 0.0f) : LaunchProjectile(false, time - due);
        mVolleyShotsFired = 1;
        mbVolleyInProgress = mVolleySize > 1 && IsUsableInterval(mVolleyInterval);
        if (result == 0) ConsumeShotAmmo();
        mLastFireTime = mLastVolleyShotTime = due;
    }
}

CMatrix3 CWeapon::LaunchRotation(const CMatrix3& emitter) const
{
    if (mRandomRotationX == 0.0f && mRandomRotationZ == 0.0f) return emitter;
    CRandom* random = Random();
    auto draw = [random]() { return random ? random->NextUnit() : 0.0f; };
    CMatrix3 deviation;
    CMatrix3::Identity(deviation);
    if (mRandomRotationX != 0.0f) {
        const float r1 = draw();
        const float r2 = draw();
        const float a = r1 < 0.5f ? mRandomRotationX * r2 : -mRandomRotationX * r2;
        if (a != 0.0f) {
            const float c = FastCos(a);
            const float s = FastSin(a);
            const CMatrix3 turn = RowsOf(1, 0, 0, 0, c, -s, 0, s, c);
            CMatrix3 product;
            CMatrix3::Multiply(product, deviation, turn);
            deviation = product;
        }
    }
    if (mRandomRotationZ != 0.0f) {
        const float r1 = draw();
        const float r2 = draw();
        const float b = r1 < 0.5f ? mRandomRotationZ * r2 : -mRandomRotationZ * r2;
        if (b != 0.0f) {
            const float c = FastCos(b);
            const float s = FastSin(b);
            const CMatrix3 turn = RowsOf(c, -s, 0, s, c, 0, 0, 0, 1);
            CMatrix3 product;
            CMatrix3::Multiply(product, deviation, turn);
            deviation = product;
        }
    }
    // M = E times the transpose of D: element (j, i) is row i of D dotted
    // with row j of E.
    CMatrix3 launch;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            launch.m[j][i] = deviation.m[i][0] * emitter.m[j][0] + deviation.m[i][1] * emitter.m[j][1] +
                             deviation.m[i][2] * emitter.m[j][2];
    return launch;
}

int32_t CWeapon::LaunchProjectile(bool playSound, float timeOffset)
{
    if (mProjectileClassID == 0) return 1;
    CProjectileCtrl* projectiles = Projectiles();
    if (!projectiles) return 1;
    if (gMaxProjectiles != 0 && projectiles->GetProjectileCount() >= gMaxProjectiles && !IsPlayerCraft()) return 0;
    CSGNode* emitterNode = mpEmitterObject ? mpEmitterObject->GetNode() : nullptr;
    if (!emitterNode) return 1;
    CProjectile* projectile = AcquireProjectile(mProjectileClassID, mProjectileModel);
    if (!projectile) return 1;
    for (const auto& [key, value] : mOverrides)
        if (projectile->SetBuiltinProperty(key, value) != kPropertyHandled) projectile->SetProperty(key, value);
    projectile->SetLocalPosition(CVector3::FromArray(GetNodeWorldPosition(emitterNode)));
    projectile->SetLaunchTransform(LaunchRotation(*GetNodeWorldOrientation(emitterNode)));
    projectile->SetOwner(mpOwnerActor);
    projectile->OnOwnerChanged();
    projectile->SetWeapon(this);
    projectile->SetTarget((mLockMode == kLockNone || mLockState == kLocked) ? mpTarget : nullptr);
    projectiles->AddProjectile(projectile);
    if (timeOffset != 0.0f) projectile->Update(timeOffset);
    if (!playSound) return 0;
    PlayFireSound(projectile);
    return 0;
}

void CWeapon::ReserveLaunchItem(CProjectile& projectile)
{
    if (mFireItem.empty()) mLaunchItem.reserve(std::char_traits<char>::length(projectile.GetLaunchSoundName()));
}

void CWeapon::PlayFireSound(CProjectile* projectile)
{
    // The shot is heard from the player camera nearest to it; with none it
    // flies silent. The handle is not kept: a shot's sound ends by itself.
    CCatalogManager* catalog = Catalog();
    if (!catalog) return;
    CVector3 position;
    projectile->GetPosition(position);
    SListenerFrame listener;
    if (!NearestListener(position, listener)) return;
    if (mFireItem.empty()) mLaunchItem.assign(projectile->GetLaunchSoundName());
    const std::string& item = !mFireItem.empty() ? mFireItem : mLaunchItem;
    const float source[3] = {position.x, position.y, position.z};
    int32_t handle = 0;
    if (mbPanFireSound)
        catalog->PlaySoundItemEx(item, handle, source, listener.position, listener.axes, nullptr, kShotNearRadius,
                                 kShotNearFactor);
    else
        catalog->PlaySoundItem(item, handle, source, listener.position, nullptr, kShotNearRadius, kShotNearFactor);
}

// --- Sounds of held fire, lock changes and an empty magazine ---

void CWeapon::PlayHeldFireSound(size_t entry)
{
    // Each held-fire sound first ends the loop, and all of them are
    // silent without the 3D sound manager.
    C3DSoundManager* sounds = GetSoundManager();
    if (!sounds) return;
    StopLoopSound();
    CCatalogManager* catalog = Catalog();
    CSGNode* node = mpEmitterObject ? mpEmitterObject->GetNode() : nullptr;
    if (!catalog || !node || entry >= mRepeatingFireEntries.size()) return;
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(node));
    SListenerFrame listener;
    if (!NearestListener(position, listener)) return;
    const std::string& item = mRepeatingFireEntries[entry];
    if (entry == kHeldFireLoop) {
        const int32_t result = catalog->AttachSoundItem(item, mpOwnerActor, mLoopSoundHandle, kHeldFireLoopDistance);
        if (result != 0)
            Log(kLogWarning, "Could not attach sound to Actor. Item = \"%s\", Err = %d",
                host::CShownText(item).c_str(), result);
        return;
    }
    const float source[3] = {position.x, position.y, position.z};
    int32_t handle = 0;
    catalog->PlaySoundItem(item, handle, source, listener.position, nullptr, 0.0f, 0.0f);
}

void CWeapon::PlayFireStartSound() { PlayHeldFireSound(kHeldFireStart); }
void CWeapon::StartFireLoopSound() { PlayHeldFireSound(kHeldFireLoop); }
void CWeapon::PlayFireEndSound() { PlayHeldFireSound(kHeldFireEnd); }

// Both stops look their manager up now, and stop only a handle that was
// given: pooled weapons are deleted at program exit, after the
// application and its managers are gone.
void CWeapon::StopLockSound()
{
    if (mLockSoundHandle == 0) return;
    if (CCatalogManager* catalog = Catalog()) catalog->StopSoundItem(mLockSoundHandle);
    mLockSoundHandle = 0;
}

void CWeapon::StopLoopSound()
{
    if (mLoopSoundHandle == 0) return;
    if (C3DSoundManager* sounds = GetSoundManager()) sounds->StopSample(mLoopSoundHandle);
    mLoopSoundHandle = 0;
}

void CWeapon::ActivateNoAmmoItem()
{
    CCatalogManager* catalog = Catalog();
    if (!catalog) return;
    int32_t handle = 0;
    catalog->ActivateItemByID(mNoAmmoItem, handle, nullptr, std::string());
}

void CWeapon::ActivateLockItem(const char* key, bool keepHandle)
{
    const CValue* item = FindDetail(key);
    CCatalogManager* catalog = item ? Catalog() : nullptr;
    if (!catalog) return;
    int32_t handle = 0;
    catalog->ActivateItemByID(item->ToString(), keepHandle ? mLockSoundHandle : handle, nullptr, std::string());
}

// --- Lock ---

void CWeapon::SetSelected(bool selected)
{
    if (selected != mbSelected) SetLockState(kLockIdle);
    mbSelected = selected;
}

bool CWeapon::IsTargetInLockCone()
{
    // The host aims through its targeter (crafts and turrets are both).
    if (!mbHostCastKnown) {
        mpHostTargeter = dynamic_cast<CTargeter*>(mpHost);
        mbHostCastKnown = true;
    }
    if (!mbTargetCastKnown) {
        mpTargetActor = dynamic_cast<CActor*>(mpTarget);
        mbTargetCastKnown = true;
    }
    CTargeter* targeter = mpHostTargeter;
    CActor* target = mpTargetActor;
    if (!targeter || !target) return false;
    const uint8_t own = targeter->GetAffiliation();
    if (!mbLockFriendly && own == target->GetAffiliation() &&
        (own == kAffiliationFriendly || own == kAffiliationHostile))
        return false;
    CTargetManager* manager = CTargeter::GetTargetManager();
    if (!manager) return false;
    float angle = mLockAngle;
    float range = mLockRange;
    return manager->TestBoresightCandidate(target, targeter, angle, range);
}

void CWeapon::UpdateLock(float time)
{
    if (!mpTarget || !mbSelected || !HasShotAmmo()) return;
    const bool inCone = IsTargetInLockCone();
    switch (mLockState) {
    case kLocked:
        if (!inCone) SetLockState(kLockLosing);
        break;
    case kLockAcquiring:
        if (inCone && time <= mLockTimer) break;
        SetLockState(inCone ? kLocked : kLockLosing);
        break;
    case kLockLosing:
        if (inCone)
            SetLockState(kLockAcquiring);
        else if (time > mLockTimer)
            SetLockState(kLockIdle);
        break;
    default:
        if (inCone) SetLockState(kLockAcquiring);
        break;
    }
}

void CWeapon::SetLockState(uint8_t state)
{
    if (state == mLockState) return;
    StopLockSound();
    const float now = GameTimeNow();
    const CValue* duration = nullptr;
    switch (state) {
    case kLocked:
        ActivateLockItem("lockitem", true);
        mLockTimer = 0.0f;
        break;
    case kLockAcquiring:
        ActivateLockItem("acquirelockitem", true);
        duration = FindDetail(kAcquireLockDuration);
        mLockTimer = now + (duration ? 1000.0f * duration->AsFloat() : 5000.0f);
        break;
    case kLockLosing:
        ActivateLockItem("loselockitem", false);
        duration = FindDetail(kLoseLockDuration);
        mLockTimer = now + (duration ? 1000.0f * duration->AsFloat() : 2000.0f);
        break;
    default:
        mLockTimer = 0.0f;
        break;
    }
    const uint8_t previous = mLockState;
    mLockState = state;
    if (!mpHost) return;
    CWeaponLockChangeEvent event;
    event.pHost = mpHost;
    event.pWeapon = this;
    event.pTarget = mpTarget;
    event.ucPreviousState = previous;
    event.ucNewState = state;
    static_cast<CEventSink<CWeaponLockChangeEvent>*>(mpHost)->HandleEvent(event, nullptr);
}

// --- Weapon pool ---

CItemPool<CWeapon>& GetWeaponPool() { return Pools().weapons; }

CWeapon* AllocatePooledWeapon()
{
    CItemPool<CWeapon>& pool = GetWeaponPool();
    CWeapon* weapon = nullptr;
    if (!pool.items.empty() && !pool.disabled) {
        weapon = pool.items.back();
        pool.items.pop_back();
    } else {
        weapon = new (std::nothrow) CWeapon();
        if (!weapon) return nullptr;
        ++pool.madeCount;
    }
    weapon->Reset();
    return weapon;
}

void ReturnPooledWeapon(CWeapon* weapon)
{
    if (!weapon) return;
    // A pooled weapon is walked by no manager until a group holds it again.
    weapon->LeaveFireWatcher();
    if (CProjectileCtrl* projectiles = Projectiles()) projectiles->ForgetWeapon(weapon);
    CItemPool<CWeapon>& pool = GetWeaponPool();
    if (pool.disabled || pool.items.size() >= pool.limit) {
        ++pool.deletedCount;
        delete weapon;
        return;
    }
    pool.items.push_back(weapon);
    pool.highWaterCount = std::max(pool.highWaterCount, static_cast<uint32_t>(pool.items.size()));
}

void PreallocateWeaponPool()
{
    CItemPool<CWeapon>& pool = GetWeaponPool();
    while (pool.items.size() < pool.limit) {
        CWeapon* weapon = new (std::nothrow) CWeapon();
        if (!weapon) return;
        pool.items.push_back(weapon);
    }
    pool.highWaterCount = std::max(pool.highWaterCount, static_cast<uint32_t>(pool.items.size()));
}

void FreeWeaponPool()
{
    CItemPool<CWeapon>& pool = GetWeaponPool();
    for (CWeapon* weapon : pool.items) delete weapon;
    pool.items.clear();
}

void EmptyWeaponPoolsAtExit() { Pools().EmptyAtExit(); }

// --- Projectile pool ---

namespace {

// A spare of the kind, shown again; null when there is none.
CProjectile* TakeSpareProjectile(SWeaponUnitPools& pools, uint32_t classID, const std::string& key)
{
    for (SProjectileKind& kind : pools.projectileKinds) {
        if (kind.classID != classID || kind.spare.empty() || kind.modelName != key) continue;
        CProjectile* projectile = kind.spare.back();
        kind.spare.pop_back();
        --pools.projectileCount;
        if (projectile->IsHidden()) projectile->SetHidden(false);
        return projectile;
    }
    return nullptr;
}

// The pool's entry for a kind, made on first need with room for the whole
// pool: a busy fight fills it a shot at a time.
SProjectileKind& KindOf(SWeaponUnitPools& pools, uint32_t classID, const std::string& modelName)
{
    SProjectileKind* kind = nullptr;
    for (SProjectileKind& candidate : pools.projectileKinds)
        if (candidate.classID == classID && candidate.modelName == modelName) kind = &candidate;
    if (kind) return *kind;
    pools.projectileKinds.push_back(SProjectileKind{modelName, classID, {}});
    pools.projectileKinds.back().spare.reserve(kProjectilePoolLimit);
    return pools.projectileKinds.back();
}

}  // namespace

namespace {

// A new projectile of the class with its model loaded, or none.
CProjectile* MakeProjectile(SWeaponUnitPools& pools, uint32_t classID, const std::string& modelName)
{
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager ? manager->CreateObject(classID, nullptr) : nullptr;
    if (!object) return nullptr;
    CProjectile* projectile = dynamic_cast<CProjectile*>(object);
    if (!projectile) {
        manager->DestroyObject(object);
        return nullptr;
    }
    const int32_t loaded = modelName.empty() ? projectile->LoadDefaultModel() : projectile->LoadModel(modelName);
    if (loaded != 0) {
        manager->DestroyObject(projectile);
        return nullptr;
    }
    projectile->NoteMade();
    if (modelName.empty()) {
        bool known = false;
        for (const SDefaultProjectileModel& model : pools.defaultModels) known = known || model.classID == classID;
        if (!known) pools.defaultModels.push_back(SDefaultProjectileModel{classID, projectile->GetModelName()});
    }
    // Its kind's entry is made now, beside the new object, so that its
    // retirement in a later frame takes nothing from the heap.
    if (projectile->IsRecyclable()) KindOf(pools, classID, projectile->GetModelName());
    return projectile;
}

// A kind the weapons in the world fire (the model as a weapon names it,
// and as the pool keys it), and how many of them fire it.
struct SFiredKind {
    uint32_t classID = 0;
    std::string modelName;
    std::string key;
    double shotsASecond = 0.0;  // of all its weapons firing as fast as they may
    std::vector<CWeapon*> firing;
};

// How many shots a second the weapon may fire, pressed or held: a weapon
// without a least interval fires at most once a frame.
double ShotsASecond(const CWeapon& weapon)
{
    constexpr double kFramesASecond = 60.0;
    float interval = weapon.GetFireInterval();
    const float held = weapon.GetContinuousFireInterval();
    if (held > 0.0f && (!(interval > 0.0f) || held < interval)) interval = held;
    if (!(interval > 0.0f) || !std::isfinite(interval)) return kFramesASecond;
    return std::min(kFramesASecond, 1000.0 / interval);
}

// The spares of the kind that a launch would take.
size_t SpareCount(const SWeaponUnitPools& pools, uint32_t classID, const std::string& modelName)
{
    std::string key = NormalizedKey(modelName);
    if (modelName.empty()) {
        for (const SDefaultProjectileModel& known : pools.defaultModels)
            if (known.classID == classID) key = known.modelName;
        if (key.empty()) return 0;
    }
    for (const SProjectileKind& kind : pools.projectileKinds)
        if (kind.classID == classID && kind.modelName == key) return kind.spare.size();
    return 0;
}

}  // namespace

CProjectile* AcquireProjectile(uint32_t classID, const std::string& modelName)
{
    SWeaponUnitPools& pools = Pools();
    if (!modelName.empty()) {
        if (CProjectile* spare = TakeSpareProjectile(pools, classID, NormalizedKey(modelName))) return spare;
    } else {
        for (const SDefaultProjectileModel& known : pools.defaultModels)
            if (known.classID == classID) {
                if (CProjectile* spare = TakeSpareProjectile(pools, classID, known.modelName)) return spare;
                break;
            }
    }
    return MakeProjectile(pools, classID, modelName);
}

void FillProjectilePool()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    std::vector<SFiredKind> kinds;
    double shotsASecond = 0.0;
    for (CGameObject* object : objects) {
        const auto* host = dynamic_cast<const CWeaponsHost*>(object);
        if (!host) continue;
        for (const CWeaponsGroup* group : host->GetWeaponGroups()) {
            if (!group) continue;
            for (CWeapon* weapon : group->GetWeapons()) {
                if (!weapon || weapon->GetProjectileClassID() == 0) continue;
                const std::string& model = weapon->GetProjectileModel();
                const std::string key = NormalizedKey(model);
                SFiredKind* kind = nullptr;
                for (SFiredKind& known : kinds)
                    if (known.classID == weapon->GetProjectileClassID() && known.key == key) kind = &known;
                if (!kind) kind = &kinds.emplace_back(SFiredKind{weapon->GetProjectileClassID(), model, key, 0.0, {}});
                const double shots = ShotsASecond(*weapon);
                kind->shotsASecond += shots;
                shotsASecond += shots;
                kind->firing.push_back(weapon);
            }
        }
    }
    if (kinds.empty()) return;
    // Each kind's share of the pool follows how fast its weapons may fire
    // it, all of them together: a kind fired faster has more shots in flight
    // at once (a laser at six shots a second against a missile rack at one).
    // What the rounding leaves goes to the kinds in the order found.
    SWeaponUnitPools& pools = Pools();
    auto shareOf = [&](const SFiredKind& kind) {
        return static_cast<uint32_t>(kProjectilePoolLimit * (kind.shotsASecond / shotsASecond));
    };
    uint32_t left = kProjectilePoolLimit;
    for (const SFiredKind& kind : kinds) left -= std::min(left, shareOf(kind));
    std::vector<CProjectile*> made;
    made.reserve(kProjectilePoolLimit);
    for (const SFiredKind& kind : kinds) {
        uint32_t share = shareOf(kind);
        if (left > 0) --left, ++share;
        size_t have = SpareCount(pools, kind.classID, kind.modelName);
        const size_t first = made.size();
        while (have < share && pools.projectileCount + made.size() < kProjectilePoolLimit) {
            CProjectile* projectile = MakeProjectile(pools, kind.classID, kind.modelName);
            if (!projectile) break;
            // A kind the pool does not keep is left to be made at launch.
            if (!projectile->IsRecyclable() || projectile->ShouldAddToDatabase()) {
                ReleaseProjectile(projectile);
                break;
            }
            // Room for what the launches of the weapons firing it will set,
            // and none of their values: a spare carries no weapon's
            // overrides to another's shot.
            for (CWeapon* weapon : kind.firing) projectile->MakeRoomForOverrides(weapon->GetOverrides());
            made.push_back(projectile);
            ++have;
        }
        if (made.size() > first)
            for (CWeapon* weapon : kind.firing) weapon->ReserveLaunchItem(*made[first]);
    }
    // All of them in the collision task at once, then out again, as shots in
    // flight come and go: the task's room for that many, their shapes and
    // their meshes' collision data are made now too.
    static CNamedObjectCache<CCollisionTask> collisionCache("CollisionTask");
    if (CCollisionTask* collision = collisionCache.Get()) {
        for (CProjectile* projectile : made) collision->AddRootObject(projectile);
        for (CProjectile* projectile : made) collision->UnregisterObject(projectile);
    }
    for (CProjectile* projectile : made) ReleaseProjectile(projectile);
}

void ReleaseProjectile(CProjectile* projectile)
{
    SWeaponUnitPools& pools = Pools();
    // One the database lists is never pooled: the pool would outlive the
    // database's hold on it.
    if (!projectile->IsRecyclable() || projectile->LivesInDatabase() ||
        pools.projectileCount >= kProjectilePoolLimit) {
        DestroyProjectileObject(projectile);
        return;
    }
    projectile->ResetForReuse();
    if (!projectile->IsHidden()) projectile->SetHidden(true);
    KindOf(pools, projectile->GetClassID(), projectile->GetModelName()).spare.push_back(projectile);
    ++pools.projectileCount;
}

void FreeProjectilePool()
{
    SWeaponUnitPools& pools = Pools();
    for (SProjectileKind& kind : pools.projectileKinds)
        for (CProjectile* projectile : kind.spare) DestroyProjectileObject(projectile);
    pools.projectileKinds.clear();
    pools.defaultModels.clear();
    pools.projectileCount = 0;
}

uint32_t GetPooledProjectileCount() { return Pools().projectileCount; }

void SetMaxProjectiles(uint32_t count)
{
    gMaxProjectiles = count;
    // The controller's lists make room for the new cap now, not in a frame.
    if (CProjectileCtrl* projectiles = Projectiles()) projectiles->ReserveRoom(CProjectileCtrl::RoomFor(count));
}
uint32_t GetMaxProjectiles() { return gMaxProjectiles; }
