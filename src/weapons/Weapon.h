#pragma once
// A CWeapon is one gun of a weapons host. It is a plain object, not a game
// object: the host's builder takes it from the weapon pool, fills it from a
// weapon's class details, links it to an emitter and puts it into a group.
// Each shot launches one projectile of the configured class from the
// emitter's position and orientation. The weapon counts and recharges
// ammunition, keeps a lock on its target when its data asks for one, and
// tells its host of every ammunition and lock change. It refers to, and
// never owns, its emitter, owner actor, host, target and details.
//
// The same unit keeps the shared stores of the weapon code: the pool of
// spent projectiles kept for reuse, the pool of spare weapons and the limit
// of live projectiles for hosts that are not the player's craft.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Value.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"

class CClassInfoDetails;
class CGameObject;
class CProjectile;
class CSGGameObject;
class CTargeter;
class CWeaponsHost;
class CWeaponsManager;

class C3DSoundManager;
// Aligned to a cache line, so that its first block of fields is one line.
class alignas(64) CWeapon : public Aligned16<CWeapon> {
public:
    enum : uint8_t { kLockNone = 1, kLockRequired = 2, kLockUsed = 3 };
    enum : uint8_t { kLockIdle = 1, kLockAcquiring = 2, kLockLosing = 3, kLocked = 4 };
    enum : uint32_t { kFlagCountsAmmo = 0x1, kFlagFiresContinuously = 0x2 };
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    CWeapon();
    // Clears itself from the projectiles still in play that name it.
    virtual ~CWeapon();
    // The positioned-sound manager "3DSoundMgr" (the firing sounds), looked
    // up at each use: weapons outlive the application's managers in their
    // pools.
    static C3DSoundManager* GetSoundManager();
    CWeapon(const CWeapon&) = delete;
    CWeapon& operator=(const CWeapon&) = delete;

    // --- Virtual operations ---
    virtual uint32_t GetFlags() { return kFlagCountsAmmo | kFlagFiresContinuously; }
    // A press and release at the same time. 0.
    virtual int32_t FireOnce(float time);
    // The trigger press: the first shot, or the start of a volley, of held
    // fire or of a delayed shot. The launch's result, or 0.
    virtual int32_t Fire(float time);
    // The trigger release. 0.
    virtual int32_t EndFire(float time);
    // Held fire, volleys and delayed shots due by the time. Does nothing
    // while `IsHeldFireWaiting` at the time.
    virtual void Update(float time);
    // Prepares a pooled weapon for reuse (only the per-use fields).
    virtual void Reset();

    // --- Configuration ---
    void SetProjectileClassID(uint32_t classID) { mProjectileClassID = classID; }
    uint32_t GetProjectileClassID() const { return mProjectileClassID; }
    void SetProjectileModel(const std::string& model) { mProjectileModel = model; }
    const std::string& GetProjectileModel() const { return mProjectileModel; }
    // The owner actor becomes the top of the object's parent chain (nothing
    // changes when that is not an actor); the emitter's host becomes this
    // weapon's host, so set the host first.
    void SetEmitter(CGameObject* emitter);
    CGameObject* GetEmitter() const { return mpEmitter; }
    void SetHost(CWeaponsHost* host)
    {
        mpHost = host;
        mbHostCastKnown = false;
    }
    CWeaponsHost* GetHost() const { return mpHost; }
    // While a disabled group of its host holds it.
    bool IsDisabled() const;
    CActor* GetOwnerActor() const { return mpOwnerActor; }
    void SetTarget(CGameObject* target)
    {
        mpTarget = target;
        mbTargetCastKnown = false;
    }
    CGameObject* GetTarget() const { return mpTarget; }
    CClassInfoDetails* GetDetails() const { return mpDetails; }
    // Reads the weapon keys of the details' class (and its bases); an absent
    // key leaves its field alone.
    void ReadProperties(CClassInfoDetails* details);
    // Every launched projectile receives these. The damage keys given as a
    // list store the entry of the current difficulty.
    void SetProperty(const std::string& key, const CValue& value);
    // The stored value, or an empty one.
    void GetProperty(const std::string& key, CValue& value) const;

    // --- Ammunition ---
    uint32_t GetMaxAmmo() const { return mMaxAmmo; }
    uint32_t GetAmmo() const { return mAmmo; }
    uint32_t GetAmmoPerShot() const { return mAmmoPerShot; }
    void RefillAmmo();
    void ConsumeAmmo(uint32_t amount);
    void ConsumeShotAmmo() { ConsumeAmmo(mAmmoPerShot); }
    bool HasShotAmmo();
    bool Recharges() const { return mbRecharges; }
    void SetRechargeTime(float seconds) { mRechargeTime = seconds; }
    float GetRechargeTime() const { return mRechargeTime; }
    uint32_t GetRechargeAmount() const { return mRechargeAmount; }
    // One step of recharging (seconds); with `poweredUp` it stops at the
    // power-up ammunition.
    void Recharge(bool poweredUp, float seconds);
    void SetPowerupTime(float ms) { mPowerupTime = ms; }
    float GetPowerupTime() const { return mPowerupTime; }
    uint32_t GetPowerupAmmo() const { return mPowerupAmmo; }

    // --- Firing ---
    void SetFireInterval(float ms) { mFireInterval = ms; }
    float GetFireInterval() const { return mFireInterval; }
    void SetContinuousFireInterval(float ms);
    float GetContinuousFireInterval() const { return mContinuousFireInterval; }
    void SetVolleyFireInterval(float ms) { mVolleyInterval = ms; }
    float GetVolleyFireInterval() const { return mVolleyInterval; }
    uint32_t GetVolleySize() const { return mVolleySize; }
    bool IsVolleyInProgress() const { return mbVolleyInProgress; }
    bool IsTriggerHeld() const { return mbTriggerHeld; }
    // A delayed request whose first shot has not been launched yet.
    bool IsDelayedShotPending() const { return mbDelayedShotPending; }
    // Whether `Update` has work: held fire, a volley or a delayed shot.
    bool IsFireUnderway() const { return mbTriggerHeld || mbVolleyInProgress || mbDelayedShotPending; }
    // Held fire alone, its loop sound started (or none), and its next shot
    // not due yet: most frames of held fire. Read from the weapon's first
    // fields only.
    bool IsHeldFireWaiting(float time) const
    {
        return HoldsFireBetweenShots() && !(mLastFireTime + mContinuousFireInterval <= time);
    }
    // The time before which `IsHeldFireWaiting` holds, or minus infinity
    // when it does not hold at all: the weapons manager keeps it, so that its
    // frame passes a waiting weapon without reading the weapon.
    float GetHeldFireDue() const
    {
        return HoldsFireBetweenShots() ? mLastFireTime + mContinuousFireInterval : -HUGE_VALF;
    }
    // The weapons manager whose frame walks this weapon while its fire is
    // under way, or none; the weapon tells it when a press gets fire under
    // way and when the weapon goes back to the pool or is deleted.
    CWeaponsManager* GetFireWatcher() const { return mpFireWatcher; }
    // Out of the watching manager's bookkeeping (the weapon leaves its group).
    void LeaveFireWatcher();
    float GetLastFireTime() const { return mLastFireTime; }
    float GetFireDelay() const { return mFireDelay; }
    bool CanFire(float time);
    // Whether the weapon needs the weapons manager's per-frame work.
    bool NeedsUpdate();
    // 0 when the shot counts as fired (also when the live limit dropped it),
    // 1 when it failed.
    int32_t LaunchProjectile(bool playSound, float timeOffset);

    // --- Lock ---
    bool RequiresLock() const { return mLockMode == kLockRequired; }
    bool UsesLock() const { return mLockMode == kLockRequired || mLockMode == kLockUsed; }
    uint8_t GetLockMode() const { return mLockMode; }
    uint8_t GetLockState() const { return mLockState; }
    float GetLockTimer() const { return mLockTimer; }
    float GetLockRange() const { return mLockRange; }
    float GetLockAngle() const { return mLockAngle; }
    bool IsLockFriendly() const { return mbLockFriendly; }
    void SetLockState(uint8_t state);
    void UpdateLock(float time);
    bool IsTargetInLockCone();
    bool IsSelected() const { return mbSelected; }
    void SetSelected(bool selected);

    // --- Sounds' state ---
    bool HasNoAmmoItem() const { return !mNoAmmoItem.empty(); }
    bool HasRepeatingFireItems() const { return !mRepeatingFireItems.empty(); }
    const std::string& GetFireItem() const { return mFireItem; }
    // Room, as the mission loads, for the name of the launch sound a shot of
    // the projectile plays when the weapon names no fire item.
    void ReserveLaunchItem(CProjectile& projectile);
    // The properties each launch sets on its projectile, by normalised name.
    const std::map<std::string, CValue>& GetOverrides() const { return mOverrides; }
    const std::string& GetNoAmmoItem() const { return mNoAmmoItem; }
    const std::string& GetRepeatingFireItems() const { return mRepeatingFireItems; }
    // The held-fire entries (start, loop, end), trimmed, lower-cased, no
    // empty ones.
    const std::vector<std::string>& GetRepeatingFireEntries() const { return mRepeatingFireEntries; }
    bool IsLoopStarted() const { return mbLoopStarted; }
    // The catalog's play IDs of the attached held-fire loop and of the last
    // lock item kept; 0 while none plays.
    int32_t GetLoopSoundHandle() const { return mLoopSoundHandle; }
    int32_t GetLockSoundHandle() const { return mLockSoundHandle; }
    bool PansFireSound() const { return mbPanFireSound; }

    // --- Other fields ---
    float GetDifficultyMultiplier(int level) const { return mDifficultyMultipliers[level]; }
    float GetRandomRotationX() const { return mRandomRotationX; }
    float GetRandomRotationZ() const { return mRandomRotationZ; }
    int32_t GetDronesInFlight() const { return mDronesInFlight; }
    void SetDronesInFlight(int32_t count) { mDronesInFlight = count; }
    // The owner actor is a craft that the database reports as a player.
    bool IsPlayerCraft() const;

private:
    friend class CWeaponsManager;

    // Held fire alone, its loop sound started (or none), at a usable rate.
    bool HoldsFireBetweenShots() const
    {
        return mbTriggerHeld && !mbVolleyInProgress && !mbDelayedShotPending &&
               (mbLoopStarted || mRepeatingFireItems.empty()) && std::isfinite(mContinuousFireInterval) &&
               mContinuousFireInterval > 0.0f;
    }
    // The watching manager learns the held-fire due time again; every
    // operation that changes the fire fields ends with it.
    void TellFireWatcher();
    // The trigger press itself (`Fire` then tells the manager).
    int32_t PressTrigger(float time);
    // The steps of `Update`.
    void AdvanceFire(float time);
    void UpdateVolley(float time);
    // Launches the first shot of a delayed request once its delay is over.
    void LaunchDelayedShot(float time);
    void RaiseAmmoChange();
    const CValue* FindDetail(const std::string& key) const;
    // The held-fire entries by index: start and end play once at the
    // emitter, the loop is attached to the owner actor.
    enum : size_t { kHeldFireStart = 0, kHeldFireLoop = 1, kHeldFireEnd = 2 };
    void PlayFireSound(CProjectile* projectile);
    void PlayHeldFireSound(size_t entry);
    void PlayFireStartSound();
    void StartFireLoopSound();
    void PlayFireEndSound();
    void StopLockSound();
    void StopLoopSound();
    void ActivateNoAmmoItem();
    // The details' item of a lock change, its play ID kept as the lock
    // sound's when asked.
    void ActivateLockItem(const char* key, bool keepHandle);
    CMatrix3 LaunchRotation(const CMatrix3& emitter) const;

    // What the manager's frame reads of every weapon with fire under way,
    // and all that a frame with no shot due reads, in the first cache line.
    bool mbTriggerHeld = false;
    bool mbVolleyInProgress = false;
    bool mbDelayedShotPending = false;
    bool mbLoopStarted = false;
    float mContinuousFireInterval = 0.0f;
    float mLastFireTime = 0.0f;
    std::string mRepeatingFireItems;
    float mFireRequestTime = 0.0f;
    float mFireDelay = 0.0f;
    // Then what a shot, the lock walk and recharging read.
    CSGGameObject* mpEmitterObject = nullptr;
    CGameObject* mpTarget = nullptr;
    uint32_t mMaxAmmo = kUnlimited;
    uint32_t mAmmo = kUnlimited;
    uint32_t mAmmoPerShot = 1;
    uint32_t mPowerupAmmo = 1;
    float mRechargeTime = 10.0f;
    uint32_t mRechargeAmount = 1;
    float mRechargeAccumulator = 0.0f;
    bool mbRecharges = false;
    bool mbSelected = false;
    uint8_t mLockMode = kLockNone;
    uint8_t mLockState = kLockIdle;
    float mLastVolleyShotTime = 0.0f;
    float mVolleyInterval = 0.0f;
    uint32_t mVolleySize = 1;
    uint32_t mVolleyShotsFired = 0;

    uint32_t mProjectileClassID = 0;
    std::string mProjectileModel;
    int32_t mLockSoundHandle = 0;
    float mFireInterval = 0.0f;
    float mLockTimer = 0.0f;
    float mLockRange = 1000000.0f;
    float mLockAngle = 0.174533f;
    float mPowerupTime = 2000.0f;
    bool mbPanFireSound = true;
    bool mbLockFriendly = true;
    std::string mFireItem;
    // The projectile's own launch item when the weapon names none, kept
    // from shot to shot so that a shot copies no name.
    std::string mLaunchItem;
    std::string mNoAmmoItem;
    std::vector<std::string> mRepeatingFireEntries;
    CGameObject* mpEmitter = nullptr;
    CActor* mpOwnerActor = nullptr;
    CWeaponsHost* mpHost = nullptr;
    // The host as a targeter and the target as an actor, cast once after
    // each is set: the lock walk asks every frame for every weapon, and a
    // cross-cast compares the type names.
    CTargeter* mpHostTargeter = nullptr;
    CActor* mpTargetActor = nullptr;
    bool mbHostCastKnown = false;
    bool mbTargetCastKnown = false;
    CClassInfoDetails* mpDetails = nullptr;
    std::map<std::string, CValue> mOverrides;
    float mDifficultyMultipliers[3] = {0.0f, 0.0f, 0.0f};
    float mRandomRotationX = 0.0f;
    float mRandomRotationZ = 0.0f;
    int32_t mDronesInFlight = 0;
    int32_t mLoopSoundHandle = 0;
    // The manager's bookkeeping (its slot for this weapon; whether the
    // weapon is in its list of weapons with fire under way).
    CWeaponsManager* mpFireWatcher = nullptr;
    uint32_t mFireWatchSlot = 0;
    bool mbFireListed = false;
};

// --- Item pools of the weapon code ---
// Spare items kept for reuse, used as a stack, with the counts the
// statistics show. A disabled pool neither hands out nor keeps items.
template <class T>
struct CItemPool {
    uint32_t limit = 0;
    uint32_t deletedCount = 0;  // items deleted instead of kept
    uint32_t madeCount = 0;     // items made because the pool was empty
    uint32_t highWaterCount = 0;
    bool disabled = false;
    const char* itemTypeName = "";
    const char* ownerName = "";
    std::vector<T*> items;
};

CItemPool<CWeapon>& GetWeaponPool();
// The last spare weapon or a new one, reset; none when memory runs out.
CWeapon* AllocatePooledWeapon();
// Into the pool while it is under its limit, else deleted. Either way the
// projectiles in play forget the weapon first.
void ReturnPooledWeapon(CWeapon* weapon);
void PreallocateWeaponPool();
void FreeWeaponPool();

// --- Projectile pool (at most 200 spent projectiles of all kinds) ---
constexpr uint32_t kProjectilePoolLimit = 200;
// A projectile of the class ready to launch (a spare one of the same class
// and model when the model is named), or none.
CProjectile* AcquireProjectile(uint32_t classID, const std::string& modelName);
// Kept for reuse when recyclable, not a database projectile and the pool is
// under its limit; otherwise destroyed through the class manager.
void ReleaseProjectile(CProjectile* projectile);
// Fills the pool, as a mission's load ends, with projectiles of the kinds
// the weapons of the world's weapon hosts fire (their models loaded), so
// that shots in play take spares rather than make projectiles. Each kind's
// share of the pool's limit follows how many shots a second its weapons
// may fire, all of them together.
void FillProjectilePool();
// Destroys every pooled projectile.
void FreeProjectilePool();
uint32_t GetPooledProjectileCount();

// The limit of live projectiles for hosts that are not the player's craft;
// 0 for none.
void SetMaxProjectiles(uint32_t count);
uint32_t GetMaxProjectiles();

// Empties the pools as at program exit: the spare groups' weapons go into
// the weapon pool while it is under its limit, then the spare weapons are
// deleted, then the projectile pool forgets its entries without destroying
// them.
void EmptyWeaponPoolsAtExit();
